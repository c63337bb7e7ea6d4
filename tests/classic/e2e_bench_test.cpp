// The command-line benchmark through the real program: ten positions with
// standard input closed, as in CI, in a working directory of its own (its
// "learn.bin" lands there, and no "book.bin" answers the positions).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic_files.h"
#include "engine_process.h"

#ifndef TARNWICK_CLASSIC_BINARY
#error "TARNWICK_CLASSIC_BINARY must name the program under test"
#endif

namespace {

// rfind starting at index 0 can only match at the very start, so this tests for a prefix without
// scanning the rest of the string.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

TEST(ClassicBench, RunsAllTenPositionsWithInputClosed) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  // The arguments are time 1, threads 1 and hash 16, as the first line echoes; the scratch
  // directory becomes the program's working directory.
  EngineProcess engine(TARNWICK_CLASSIC_BINARY, { "bench", "1", "1", "16" }, dir.path());
  ASSERT_TRUE(engine.started());
  engine.close_stdin();
  std::vector<std::string> lines = engine.read_all(300000);
  ASSERT_EQ(engine.wait_exit(), 0);

  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Running benchmark with time = 1, threads = 1, hash = 16");
  const std::string        wipe = "\r" + std::string(78, ' ') + "\r";
  std::vector<std::string> fens;
  // best_lines_here is reset at each "fen = " line, so every totals line checks the position
  // announced just before it.
  int                      totals = 0, best_lines = 0, best_lines_here = 0;
  for (const std::string& line : lines) {
    EXPECT_FALSE(starts_with(line, "info") || starts_with(line, "bestmove")) << line;
    if (starts_with(line, "fen = ")) {
      fens.push_back(line.substr(6));
      best_lines_here = 0;
    } else if (starts_with(line, wipe)) {
      // A best line starts by wiping the console line: a carriage return, 78 spaces, then another
      // carriage return.
      best_lines++, best_lines_here++;
    } else if (line.find(" nodes total, ") != std::string::npos) {
      totals++;
      EXPECT_GT(best_lines_here, 0) << "a best line for " << fens.back();
      unsigned long long nodes = 0, per_second = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "%llu nodes total, %llu nodes/second", &nodes, &per_second), 2) << line;
      EXPECT_GT(nodes, 0u) << line;
      // With one second per position, the rate equals the count: 5000 nodes in one second is 5000
      // nodes/second.
      EXPECT_EQ(per_second, nodes) << "one second per position";
    }
  }
  ASSERT_EQ(fens.size(), 10u);
  EXPECT_EQ(fens[0], "r3kb1r/3n1pp1/p6p/2pPp2q/Pp2N3/3B2PP/1PQ2P2/R3K2R w KQkq - bm d6");
  EXPECT_EQ(fens[9], "2rq1rk1/pp1bnpbp/4p1p1/3pP1N1/3P2Q1/2PB4/P4PPP/R1B1R1K1 w - - bm Nxh7");
  EXPECT_EQ(totals, 10);
  EXPECT_GE(best_lines, 10);
  // The learning file is written whole at exit.
  EXPECT_EQ(read_file(dir.file("learn.bin")).size(), 524288u) << "quit saves the learning file";
}

// A time that is not a whole number of seconds above 0 ends the program at
// once with the usage and a failure, before anything starts.
TEST(ClassicBench, BadArgumentsPrintTheUsage) {
  // Each row breaks one argument: a zero or negative time, a time that is not a number (behind an
  // upper-case command), threads that are not a number, and a hash with a suffix.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{ { "bench", "0" },
                                                                                     { "bench", "-5" },
                                                                                     { "BENCH", "five" },
                                                                                     { "bench", "5", "two" },
                                                                                     { "bench", "5", "2", "64MB" } }) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    EngineProcess engine(TARNWICK_CLASSIC_BINARY, args, dir.path());
    ASSERT_TRUE(engine.started());
    engine.close_stdin();
    // Joins the first two or three arguments to name the failing row in messages.
    std::string row = args[0] + " " + args[1] + (args.size() > 2 ? " " + args[2] : "");
    EXPECT_EQ(engine.wait_exit(), 1) << row;
    // The usage goes to standard error only; standard output stays empty.
    EXPECT_TRUE(engine.read_all(2000).empty()) << row;
    std::string error, line;
    while (engine.read_error_line(line, 2000))
      error += line + "\n";
    EXPECT_NE(error.find("Usage: tarnwick-classic bench"), std::string::npos) << row << ": " << error;
    // An empty directory shows the program stopped before it could write "learn.bin".
    EXPECT_TRUE(dir.names().empty()) << row << ": no learn.bin written";
  }
}
