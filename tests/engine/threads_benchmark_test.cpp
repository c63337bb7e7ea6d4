// The benchmark run in this process with a short move time: the fifteen
// positions are searched in order and every search appends its log record
// (header, principal variations, node counts, best and ponder moves in SAN)
// to "bench.txt"; and a run with its standard input at its end or closed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "benchmark.h"
#include "engine_setup.h"
#include "position.h"
#include "san.h"
#include "thread.h"
#include "think.h"
#include "tt.h"
#include "ucioption.h"

namespace {

// The benchmark positions as the log's FEN shows them (without the move
// counters). Position 14 is given with two blanks after its side to move,
// which leave it without castling rights or en-passant square.
const char* const ExpectedFens[15] = {
  "r4rk1/1b2qppp/p1n1p3/1p6/1b1PN3/3BRN2/PP3PPP/R2Q2K1 b - -",
  "4r1k1/ppq3pp/3b4/2pP4/2Q1p3/4B1P1/PP5P/R5K1 b - -",
  "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - -",
  "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - -",
  "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - -",
  "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - -",
  "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq -",
  "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - -",
  "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - -",
  "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ -",
  "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - -",
  "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - -",
  "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - -",
  "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - -",
  "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - -",
};

// One search's record in the log.
struct LogRecord {
  std::string              fen;
  std::string              flags;
  std::vector<std::string> pvLines;
  std::string              nodes, nps, bestMove, ponderMove;
};

bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Whether each of the count characters of s from `from` on is one of `allowed`.
bool chars_in(const std::string& s, size_t from, size_t count, std::string_view allowed) {
  for (size_t i = from; i < from + count; i++)
    if (allowed.find(s[i]) == std::string_view::npos)
      return false;
  return true;
}

// A line of the principal variation: depth in 2 columns, two blanks, score in
// 8, time in 8, a blank, nodes in 8 (7 digits and a digit, "k" or "M"), a
// blank, then the moves, which begin with a non-blank and end with a blank.
bool is_pv_line(const std::string& line) {
  return line.size() >= 32 && chars_in(line, 0, 2, " 0123456789") && line.compare(2, 2, "  ") == 0
      && chars_in(line, 4, 8, " +-#.0123456789") && chars_in(line, 12, 8, " :0123456789") && line[20] == ' '
      && chars_in(line, 21, 7, " 0123456789") && chars_in(line, 28, 1, "kM0123456789") && line[29] == ' '
      && !std::isspace(static_cast<unsigned char>(line[30])) && line.back() == ' '
      && line.find_first_of("\n\r") == std::string::npos;
}

// Whether s is label followed by one or more decimal digits and nothing else.
bool is_label_and_number(const std::string& s, const std::string& label) {
  return s.size() > label.size() && starts_with(s, label)
      && chars_in(s, label.size(), s.size() - label.size(), "0123456789");
}

// Splits the log into records; a record that breaks the format fails the test.
std::vector<LogRecord> read_log(const std::string& name) {
  std::ifstream            in(name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);

  const std::string      indent(30, ' ');
  std::vector<LogRecord> records;
  size_t                 i = 0;
  while (i < lines.size()) {
    LogRecord r;
    EXPECT_TRUE(starts_with(lines[i], "Searching: ")) << "line " << i << ": " << lines[i];
    r.fen   = lines[i++].substr(11);
    r.flags = i < lines.size() ? lines[i++] : "";
    while (i < lines.size() && !starts_with(lines[i], "Nodes: ")) {
      if (starts_with(lines[i], indent) && !r.pvLines.empty())
        r.pvLines.back() += "\n" + lines[i];  // continuation of a long line
      else {
        EXPECT_TRUE(is_pv_line(lines[i])) << "line " << i << ": '" << lines[i] << "'";
        r.pvLines.push_back(lines[i]);
      }
      i++;
    }
    if (i + 4 >= lines.size()) {
      ADD_FAILURE() << "record of " << r.fen << " ends early";
      break;
    }
    r.nodes      = lines[i++];
    r.nps        = lines[i++];
    r.bestMove   = lines[i++];
    r.ponderMove = lines[i++];
    EXPECT_EQ(lines[i++], "") << "a record ends with an empty line";
    records.push_back(r);
  }
  return records;
}

std::vector<std::string> bestmove_lines(const std::string& output) {
  std::istringstream       in(output);
  std::vector<std::string> result;
  for (std::string line; std::getline(in, line);)
    if (starts_with(line, "bestmove "))
      result.push_back(line);
  return result;
}

// A short benchmark of `positions` positions in the directory `dir`, with
// standard input closed or at its end and standard output discarded; what
// reaches the error stream is the number of records in the log. Run in a
// child process: an engine that took the end of input for "quit" would end
// the process early, with exit code 0 and no count.
void run_without_input(const char* dir, bool closeInput, int positions) {
  int devNull = ::open("/dev/null", O_RDWR);
  if (closeInput)
    ::close(0);
  else
    ::dup2(devNull, 0);
  ::dup2(devNull, 1);
  ::mkdir(dir, 0700);
  if (::chdir(dir) != 0)
    std::exit(2);
  ::unlink("bench.txt");
  init_engine_tables();
  init_threads();
  benchmark("16", "1", 20, positions);
  std::fprintf(stderr, "%zu records\n", read_log("bench.txt").size());
  stop_threads();
  std::exit(0);
}

// The whole engine as the program starts it. Standard input becomes a pipe
// that stays open and silent.
class BenchmarkRun : public ::testing::Test {
protected:
  // The pipe and the tables once per process; the helper threads for each
  // suite, stopped at its end (SearchRun shares these), so that no suite
  // finds them stopped by another or leaves them running for the next.
  static void SetUpTestSuite() {
    silence_standard_input();
    init_engine_tables();
    init_threads();
  }
  // The tables stay: they are the process's (engine_setup.h).
  static void TearDownTestSuite() {
    stop_threads();
    init_uci_options(1);
  }
  void SetUp() override {
    ASSERT_TRUE(getcwd(home, sizeof home));
    ::mkdir("benchmark_run", 0700);
    ASSERT_EQ(::chdir("benchmark_run"), 0);
    ::unlink("bench.txt");
  }
  void TearDown() override { EXPECT_EQ(::chdir(home), 0); }
  char home[4096] = {};
};

}  // namespace

TEST_F(BenchmarkRun, FifteenPositionsAppendTheirLogsToBenchTxt) {
  constexpr int MoveTime = 40;  // milliseconds, in place of a minute
  testing::internal::CaptureStdout();
  benchmark("16", "2", MoveTime, 15);
  std::string output = testing::internal::GetCapturedStdout();

  std::vector<std::string> bestmoves = bestmove_lines(output);
  ASSERT_EQ(bestmoves.size(), 15u) << output;
  EXPECT_EQ(output.find("Tarnwick"), std::string::npos) << "no banner in bench mode";
  EXPECT_EQ(get_option_value_string("Search Log Filename"), "bench.txt");
  EXPECT_FALSE(get_option_value_bool("OwnBook"));
  EXPECT_EQ(TT.cluster_count(), TranspositionTable::clusters_for(16)) << "the search applies the hash size set";

  std::vector<LogRecord> log = read_log("bench.txt");
  ASSERT_EQ(log.size(), 15u);
  for (int i = 0; i < 15; i++) {
    const LogRecord& r = log[i];
    EXPECT_EQ(r.fen, ExpectedFens[i]) << "position " << i + 1;
    EXPECT_EQ(r.flags, "infinite: 1 ponder: 0 time: 0 increment: 0 moves to go: 0");
    EXPECT_FALSE(r.pvLines.empty()) << "position " << i + 1;
    EXPECT_TRUE(is_label_and_number(r.nodes, "Nodes: ")) << r.nodes;
    EXPECT_TRUE(is_label_and_number(r.nps, "Nodes/second: ")) << r.nps;

    // The SAN moves of the record are the "bestmove" and "ponder" moves.
    Position pos;
    ASSERT_TRUE(pos.from_fen(ExpectedFens[i]));
    std::istringstream words(bestmoves[i]);
    std::string        word, best, ponder;
    words >> word >> best >> word >> ponder;
    Move m = move_from_string(pos, best);
    EXPECT_EQ(r.bestMove, "Best move: " + move_to_san(pos, m)) << bestmoves[i];
    if (!ponder.empty()) {
      UndoInfo u;
      pos.do_move(m, u);
      EXPECT_EQ(r.ponderMove, "Ponder move: " + move_to_san(pos, move_from_string(pos, ponder))) << bestmoves[i];
    }
  }

  // A second run appends: the file keeps the first run's records. Arguments
  // pass the range checks on their leading digits and reach the options as
  // they were written.
  testing::internal::CaptureStdout();
  benchmark("8MB", "1 thread", MoveTime, 1);
  testing::internal::GetCapturedStdout();
  for (const UCIOption& o : UCIOptions) {
    if (o.name == "Hash" || o.name == "Threads") {
      EXPECT_EQ(o.currentValue, o.name == "Hash" ? "8MB" : "1 thread");
    }
  }
  log = read_log("bench.txt");
  ASSERT_EQ(log.size(), 16u);
  EXPECT_EQ(log[15].fen, ExpectedFens[0]);
}

// The benchmark reads no standard input: at its end or closed, every
// position is still searched and logged.
TEST(BenchmarkDeathTest, RunsToItsEndWithoutStandardInput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_without_input("benchmark_input_closed", true, 3), testing::ExitedWithCode(0), "3 records");
  EXPECT_EXIT(run_without_input("benchmark_input_ended", false, 3), testing::ExitedWithCode(0), "3 records");
}

// The engine set up as for the benchmark, but in the test's own directory:
// the benchmark's directory and its bench.txt belong to the benchmark test,
// which may run at the same time in another process.
class SearchRun : public BenchmarkRun {
protected:
  void SetUp() override {}
  void TearDown() override {}
};

// The per-thread figures of a search on four threads: their node counts add
// up to the search's, each split point had at least one helper, and no
// thread waited longer than the search lasted.
TEST_F(SearchRun, ThreadFiguresAccountForTheSearch) {
  set_option_value("Threads", "4");
  set_option_value("Minimum Split Depth", "4");
  set_option_value("Use Search Log", "false");
  Position pos;
  ASSERT_TRUE(pos.from_fen(ExpectedFens[0]));
  SearchLimits limits;
  limits.infinite = true;
  limits.maxDepth = 9;
  testing::internal::CaptureStdout();
  auto start = std::chrono::steady_clock::now();
  think(pos, limits);
  int64_t searchUs =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  std::string output = testing::internal::GetCapturedStdout();
  ASSERT_EQ(bestmove_lines(output).size(), 1u) << output;

  uint64_t nodes = 0, splitPoints = 0, helpers = 0;
  for (int t = 0; t < 4; t++) {
    ThreadFigures f = thread_figures(t);
    nodes += f.nodes;
    splitPoints += f.splitPoints;
    helpers += f.helpersJoined;
    EXPECT_GE(f.idleUs, 0) << "thread " << t;
    EXPECT_LE(f.idleUs, searchUs) << "thread " << t;
    EXPECT_GE(f.ownSplitWaitUs, 0) << "thread " << t;
    EXPECT_LE(f.ownSplitWaitUs, f.idleUs) << "thread " << t;
    EXPECT_GE(f.lockWaitUs, 0) << "thread " << t;
  }
  EXPECT_EQ(nodes, nodes_searched());
  EXPECT_GE(helpers, splitPoints);
}
