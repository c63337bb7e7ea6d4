// The classic program's searches end to end: "go" with each kind of limit,
// "stop", "ponderhit", "searchmoves", MultiPV and "quit" during a search.
// Each program runs in a directory of its own without "book.bin" (the book
// would answer depth, node and move-time searches at once).

#include <thread>

#include "classic_setup.h"
#include "time_bounds.h"
#include "uci_player.h"

namespace {

constexpr const char* Midgame   = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
constexpr const char* Stalemate = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
constexpr const char* OneMove   = "4k3/8/8/8/8/7b/3q4/4K3 w - - 0 1";
constexpr const char* MateInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";

// Time bounds (time_bounds.h): an answer may come LatencyMs late on a loaded
// machine. The faults they guard answer far later or never: a search that
// ignores "stop", its move time or its clock runs on until the test's wait
// (a minute) is over.

// The legal move of fen written as text, or 0.
move_t legal_move(const std::string& fen, const std::string& text) {
  position_t   pos = position_from(fen);
  const move_t m   = parse_move(&pos, text.c_str());
  return m && legal_by_trial(&pos, m) ? m : MOVE_NULL;
}

void send_position(UciPlayer& engine, const std::string& fen) { engine.send("position fen " + fen); }

class ClassicSearchProgram : public testing::Test {
protected:
  UciPlayer engine;

  void SetUp() override {
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.handshake());
  }
  void TearDown() override { EXPECT_EQ(engine.quit(), 0); }

  void position(const std::string& fen) { send_position(engine, fen); }
};

TEST_F(ClassicSearchProgram, GoDepthPrintsIterationsLinesAndALegalMove) {
  engine.send("position startpos moves e2e4 e7e5 g1f3");
  const Answer      a   = engine.go("go depth 6");
  const std::string fen = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2";
  EXPECT_TRUE(legal_move(fen, a.bestmove)) << a.bestmove;
  EXPECT_EQ(starting_with(a.lines, "info depth ").size(), 5u) << "iterations 2 to 6";
  const std::vector<std::string> pvs = starting_with(a.lines, "info multipv 1 depth ");
  ASSERT_FALSE(pvs.empty());
  EXPECT_EQ(pvs.back().rfind("info multipv 1 depth 6 score ", 0), 0u) << pvs.back();
  EXPECT_NE(pvs.back().find(" pv " + a.bestmove + " "), std::string::npos) << pvs.back();
  if (!a.ponder.empty()) {
    EXPECT_NE(pvs.back().find(" pv " + a.bestmove + " " + a.ponder + " "), std::string::npos);
  }
}

TEST_F(ClassicSearchProgram, GoMovetimeAnswersOnTime) {
  const int64_t movetime = 500 * TimeScale;
  position(Midgame);
  const Answer a = engine.go("go movetime " + std::to_string(movetime));
  EXPECT_TRUE(legal_move(Midgame, a.bestmove)) << a.bestmove;
  EXPECT_GE(a.ms, movetime - 50) << "the whole move time is used";
  EXPECT_LT(a.ms, movetime + LatencyMs);
}

TEST_F(ClassicSearchProgram, ClockSearchesAnswerWellInsideTheBudget) {
  struct Row {
    int64_t time, inc;
    int     movestogo;
    int64_t limit;
  };
  // The clocks are large enough that a hard limit plus the latency stays
  // well inside them: an engine that overruns its budget by more than a busy
  // machine's delays, or thinks on towards the end of its clock, fails.
  const int64_t s      = TimeScale;
  const Row     rows[] = {
        { 16000 * s, 0, 0, 16000 * s / 8 },    // sudden death: at most an eighth
        { 12000 * s, 100, 0, 12000 * s / 4 },  // increment: at most a quarter
        { 12000 * s, 0, 10, 12000 * s / 3 },   // moves to go: at most a third
  };
  for (const Row& row : rows) {
    std::string go = "go wtime " + std::to_string(row.time) + " btime " + std::to_string(row.time);
    if (row.inc)
      go += " winc " + std::to_string(row.inc) + " binc " + std::to_string(row.inc);
    if (row.movestogo)
      go += " movestogo " + std::to_string(row.movestogo);
    position(Midgame);
    const Answer a = engine.go(go);
    EXPECT_TRUE(legal_move(Midgame, a.bestmove)) << go;
    EXPECT_LT(a.ms, row.limit + LatencyMs) << go;
  }
}

TEST_F(ClassicSearchProgram, GoInfiniteRunsUntilStop) {
  position(Midgame);
  engine.send("go infinite");
  EXPECT_TRUE(starting_with(engine.lines_within(700), "bestmove").empty()) << "no answer before stop";
  const Clock::time_point stop = Clock::now();
  engine.send("stop");
  const Answer a = engine.await_bestmove(stop);
  EXPECT_TRUE(legal_move(Midgame, a.bestmove)) << a.bestmove;
  EXPECT_LT(a.ms, LatencyMs) << "at once";
}

TEST_F(ClassicSearchProgram, GoPonderWaitsForPonderhitThenSearchesOnTheClock) {
  position(Midgame);
  engine.send("go ponder wtime 60000 btime 60000");
  EXPECT_TRUE(starting_with(engine.lines_within(500), "bestmove").empty()) << "no answer while pondering";
  const Clock::time_point hit = Clock::now();
  engine.send("ponderhit");
  const Answer a = engine.await_bestmove(hit);
  EXPECT_TRUE(legal_move(Midgame, a.bestmove)) << a.bestmove;
  EXPECT_LT(a.ms, 60000 / 8 + LatencyMs) << "the timed search's hard limit";
}

TEST_F(ClassicSearchProgram, GoNodes) {
  for (const char* go : { "go nodes 1", "go nodes 5000", "go nodes 50000" }) {
    position(Midgame);
    const Answer a = engine.go(go);
    EXPECT_TRUE(legal_move(Midgame, a.bestmove)) << go << ": " << a.bestmove;
  }
}

TEST_F(ClassicSearchProgram, SearchMovesRestrictTheRootMoves) {
  position(Midgame);
  const Answer a = engine.go("go depth 5 searchmoves a2a3 h2h3");
  EXPECT_TRUE(a.bestmove == "a2a3" || a.bestmove == "h2h3") << a.bestmove;
  for (const std::string& line : starting_with(a.lines, "info multipv"))
    EXPECT_TRUE(line.find(" pv a2a3") != std::string::npos || line.find(" pv h2h3") != std::string::npos) << line;
}

TEST_F(ClassicSearchProgram, MultiPvThreePrintsThreeLines) {
  engine.send("setoption name MultiPV value 3");
  position(Midgame);
  const Answer a = engine.go("go depth 5");
  EXPECT_TRUE(legal_move(Midgame, a.bestmove));
  for (const char* n : { "1", "2", "3" })
    EXPECT_FALSE(starting_with(a.lines, std::string("info multipv ") + n + " depth 5 ").empty()) << n;
  EXPECT_TRUE(starting_with(a.lines, "info multipv 4 ").empty());
}

TEST_F(ClassicSearchProgram, InfiniteSearchesOfPositionsWithInstantIterationsWaitForStop) {
  struct Row {
    const char* fen;
    const char* answer;
  };
  const Row rows[] = { { Stalemate, "0000" }, { OneMove, "e1d2" }, { MateInOne, "a1a8" } };
  for (const Row& row : rows) {
    position(row.fen);
    engine.send("go infinite");
    EXPECT_TRUE(starting_with(engine.lines_within(500), "bestmove").empty()) << row.fen;
    engine.send("stop");
    const Answer a = engine.await_bestmove();
    EXPECT_EQ(a.bestmove, row.answer) << row.fen;
  }
}

TEST(ClassicSearchProgramQuit, QuitDuringASearchEndsTheProgramCleanly) {
  UciPlayer engine;
  ASSERT_TRUE(engine.started());
  ASSERT_TRUE(engine.handshake());
  engine.send("position startpos");
  engine.send("go infinite");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  engine.send("quit");
  EXPECT_EQ(engine.io().wait_exit(30000), 0);
  std::string line;
  while (engine.io().read_line(line, 1000))
    EXPECT_NE(line.rfind("bestmove", 0), 0u) << "no answer after quit";
}

// Address-space limits and the sanitizers' shadow memory do not mix: the
// release build alone runs this.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(ClassicSearchProgramMemory, AHashTableThatCannotBeHadLeavesTheOldOneInPlace) {
  UciPlayer engine("/bin/sh", { "-c", std::string("ulimit -v 400000 && exec ") + TARNWICK_CLASSIC_BINARY });
  ASSERT_TRUE(engine.started());
  ASSERT_TRUE(engine.handshake());
  engine.send("setoption name Hash value 1024");
  send_position(engine, Midgame);
  const Answer a = engine.go("go depth 4");
  EXPECT_TRUE(legal_move(Midgame, a.bestmove)) << a.bestmove;
  const std::vector<std::string> said = starting_with(a.lines, "info string ");
  ASSERT_EQ(said.size(), 1u) << "one line about the table";
  EXPECT_NE(said[0].find("1024 MB"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("keeping 32 MB"), std::string::npos) << said[0];
  EXPECT_EQ(engine.quit(), 0);
}
#endif

}  // namespace
