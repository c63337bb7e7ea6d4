// The input reader under a memory limit: a line the buffer cannot grow to
// hold is dropped with one line of text, and the next line is read as ever.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "io.h"

namespace {

// Address-space limits and the sanitizers' shadow memory do not mix: the
// release and debug builds run this.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// The bytes of the address space in use now.
size_t address_space_in_use() {
  unsigned long pages = 0;
  FILE*         f     = std::fopen("/proc/self/statm", "r");
  if (!f || std::fscanf(f, "%lu", &pages) != 1)
    std::exit(90);
  std::fclose(f);
  return pages * size_t(sysconf(_SC_PAGESIZE));
}

// Runs in a child of its own: standard input is a file with a line of
// 900,000 characters (below the reader's bound) and "isready" behind it;
// the address space is held at what is in use and half a megabyte more, so
// that the buffer cannot grow to the long line. Exit code 0 when the long
// line was dropped with its one line of text and "isready" read next.
void read_past_a_line_without_memory() {
  FILE* in  = std::tmpfile();
  FILE* out = std::tmpfile();
  if (!in || !out)
    std::exit(91);
  const std::string long_line = "position startpos moves" + std::string(900000 - 23, ' ');
  std::fprintf(in, "%s\nisready\n", long_line.c_str());
  std::fflush(in);
  std::rewind(in);
  std::fflush(stdout);
  if (dup2(fileno(in), 0) < 0 || dup2(fileno(out), 1) < 0)
    std::exit(92);
  std::fputs("start\n", stdout);  // stdout's buffer is had before the limit
  std::fflush(stdout);

  rlimit old;
  getrlimit(RLIMIT_AS, &old);
  rlimit tight   = old;
  tight.rlim_cur = address_space_in_use() + (size_t(1) << 19);
  if (setrlimit(RLIMIT_AS, &tight) != 0)
    std::exit(93);
  std::string line;
  const bool  read = read_input_line(line);
  setrlimit(RLIMIT_AS, &old);

  std::fflush(stdout);
  std::rewind(out);
  char said[256] = {};
  if (std::fread(said, 1, sizeof said - 1, out) == 0)
    std::exit(3);
  if (!read || line != "isready")
    std::exit(1);
  std::exit(std::strcmp(said, "start\ninfo string Not enough memory for an input line: dropped\n") == 0 ? 0 : 2);
}

TEST(ClassicInput, ALineThereIsNoMemoryForIsDroppedWithOneLine) {
  // A child started afresh: its reader has never grown.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(read_past_a_line_without_memory(), testing::ExitedWithCode(0), "");
}

#endif

}  // namespace
