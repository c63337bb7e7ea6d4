// The "bench" command line through the real program: argument checks, and a
// run that reads no standard input.

#include <sys/stat.h>

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarnwick_process.h"

namespace {

struct ArgumentCase {
  std::vector<std::string> args;
  int                      exitCode;
  std::string              out;  // the whole standard output
  std::string              err;  // the whole standard error
};

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines)
    text += l + "\n";
  return text;
}

}  // namespace

TEST(BenchmarkCommandLine, ArgumentChecks) {
  const std::string               usage   = "Usage: tarnwick bench <hash> <threads>\n";
  const std::string               hash    = "The hash table size must be between 4 and 1024\n";
  const std::string               threads = "The number of threads must be between 1 and 8\n";
  const std::vector<ArgumentCase> cases   = {
      { { "bench" }, 0, usage, "" },
      { { "bench", "32" }, 0, usage, "" },
      { { "bench", "32", "1", "extra" }, 0, usage, "" },
      { { "bench", "3", "1" }, 1, "", hash },
      { { "bench", "1025", "1" }, 1, "", hash },
      { { "bench", "-32", "1" }, 1, "", hash },
      { { "bench", "abc", "1" }, 1, "", hash },
      { { "bench", "99999999999999999999", "1" }, 1, "", hash },
      { { "bench", "0", "0" }, 1, "", hash },  // the hash size is checked first
      { { "bench", "32", "0" }, 1, "", threads },
      { { "bench", "32", "9" }, 1, "", threads },
      { { "bench", "32", "x" }, 1, "", threads },
  };
  for (const ArgumentCase& c : cases) {
    std::string name;
    for (const std::string& a : c.args)
      name += a + " ";
    TarnwickProcess engine(c.args);
    ASSERT_TRUE(engine.started());
    engine.close_stdin();
    EXPECT_EQ(engine.wait_exit(), c.exitCode) << name;
    std::vector<std::string> err;
    for (std::string line; engine.read_error_line(line, 2000);)
      err.push_back(line);
    EXPECT_EQ(joined(engine.read_all(2000)), c.out) << name;
    EXPECT_EQ(joined(err), c.err) << name;
  }
}

// Accepted arguments start the first search at once, without a banner.
// The benchmark reads no standard input: neither "quit" nor the end of input
// ends the run (a full run takes fifteen minutes, so the test ends it).
// Trailing non-digits pass on their leading number.
TEST(BenchmarkCommandLine, AcceptedArgumentsStartSearchingAndInputIsNotRead) {
  for (const std::vector<std::string>& args :
       { std::vector<std::string>{ "bench", "4", "1" }, std::vector<std::string>{ "bench", "16", "8" },
         std::vector<std::string>{ "bench", "8MB", "2threads" }, std::vector<std::string>{ "bench", "1024", "1" } }) {
    ::mkdir("bench_input", 0700);
    TarnwickProcess engine(args, "bench_input");
    ASSERT_TRUE(engine.started());
    // A 1024 MB table is made and cleared before the first line: under the
    // thread sanitizer that alone takes half a minute.
    std::string first;
    ASSERT_TRUE(engine.read_line(first, 120000)) << args[1];
    EXPECT_EQ(first.rfind("info", 0), 0u) << first;
    engine.send("quit");
    engine.close_stdin();
    EXPECT_EQ(engine.wait_exit(1000), TarnwickProcess::TimedOut) << args[1] << " " << args[2];
    ::kill(engine.pid(), SIGKILL);
    EXPECT_EQ(engine.wait_exit(), 128 + SIGKILL);
  }
}
