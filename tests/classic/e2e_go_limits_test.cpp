// The limits of "go" through the program: answers that wait for "stop" or
// "ponderhit" whatever else the line holds, and clocks of any size.

#include "classic_setup.h"
#include "time_bounds.h"
#include "uci_player.h"

namespace {

constexpr const char* Midgame = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

// An answer due at once may come LatencyMs late (time_bounds.h); the faults
// guarded (a "stop" not heard, a negative clock read as a huge one) never
// answer on their own.

bool legal(const std::string& text) {
  position_t   pos = position_from(Midgame);
  const move_t m   = parse_move(&pos, text.c_str());
  return m && legal_by_trial(&pos, m);
}

class ClassicGoLimits : public testing::Test {
protected:
  UciPlayer engine;

  void SetUp() override {
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.handshake());
    engine.send("position fen " + std::string(Midgame));
  }
  void TearDown() override { EXPECT_EQ(engine.quit(), 0); }
};

// A depth, node or time limit ends the search long before the wait is over;
// the answer comes only on the command that releases it.
TEST_F(ClassicGoLimits, InfiniteAndPonderAnswerOnlyOnTheirCommand) {
  struct Row {
    const char*              go;
    std::vector<std::string> release;
  };
  const Row rows[] = {
    { "go infinite depth 2", { "ponderhit", "stop" } },
    { "go infinite nodes 2000", { "stop" } },
    { "go infinite movetime 50", { "stop" } },
    { "go ponder depth 2", { "ponderhit" } },
    { "go ponder wtime 60000 btime 60000 nodes 2000", { "stop" } },
  };
  for (const Row& row : rows) {
    engine.send(row.go);
    for (const std::string& command : row.release) {
      EXPECT_TRUE(starting_with(engine.lines_within(600), "bestmove").empty()) << row.go << ", before " << command;
      engine.send(command);
    }
    const Answer a = engine.await_bestmove();
    EXPECT_TRUE(legal(a.bestmove)) << row.go << ": " << a.bestmove;
  }
}

// A clock beyond any game is a long search that "stop" ends; a negative one
// answers at once.
TEST_F(ClassicGoLimits, HugeClocksThinkNegativeOnesAnswerAtOnce) {
  engine.send("go wtime 9223372036854775807 btime 9223372036854775807");
  EXPECT_TRUE(starting_with(engine.lines_within(1000), "bestmove").empty()) << "a long search";
  const Clock::time_point stop = Clock::now();
  engine.send("stop");
  Answer a = engine.await_bestmove(stop);
  EXPECT_TRUE(legal(a.bestmove)) << a.bestmove;
  EXPECT_LT(a.ms, LatencyMs) << "stop ends it at once";

  for (const char* go :
       { "go wtime -9223372036854775808 btime -9223372036854775808", "go wtime -1 winc 99999999999999999999" }) {
    a = engine.go(go);
    EXPECT_TRUE(legal(a.bestmove)) << go << ": " << a.bestmove;
    EXPECT_LT(a.ms, LatencyMs) << go;
  }
}

}  // namespace
