// End-to-end tests of when a search answers: "go infinite" waits for "stop"
// whatever limit the line also holds, a ponder search for "ponderhit" or
// "stop" and then the rules of the rest of its line, and a strength-limited
// search with many threads answers "isready" and "stop" at once.

#include <gtest/gtest.h>

#include <string>

#include "search_test_util.h"

using namespace search_test;

namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

}  // namespace

// Each limit is reached well within the wait (not stretched for the
// sanitizers: a correct engine never answers here), and the answer still
// comes only after "stop". A "ponderhit" turns the ponder search into the infinite
// one its line asks for.
TEST(E2eGoStop, InfiniteSearchWaitsForStopWhateverItsLimits) {
  struct Case {
    const char* go;
    bool        ponderhit;
  };
  const Case cases[] = {
    { "go infinite depth 3", false },       { "go infinite nodes 20000", false },
    { "go infinite movetime 200", false },  { "go depth 3 infinite", false },
    { "go ponder infinite depth 3", true }, { "go ponder infinite movetime 200", true },
  };
  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name Threads value 1");
  for (const Case& c : cases) {
    engine.send("position startpos");
    engine.send(c.go);
    std::vector<std::string> lines;
    EXPECT_FALSE(engine.process.read_until("bestmove", &lines, 1000)) << c.go;
    if (c.ponderhit) {
      engine.send("ponderhit");
      EXPECT_FALSE(engine.process.read_until("bestmove", &lines, 700)) << c.go;
    }
    engine.send("isready");
    ASSERT_TRUE(engine.process.read_until("readyok", &lines)) << c.go;
    engine.send("stop");
    ASSERT_TRUE(engine.process.read_until("bestmove", &lines)) << c.go;
    EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines))) << c.go << ": " << lines.back();
  }
  // Without "infinite" the same limits answer on their own; after "ponderhit"
  // a finished ponder search answers at once.
  for (const char* go : { "go depth 3", "go nodes 20000", "go movetime 200" }) {
    auto lines = engine.search({ "position startpos", go }, 20000 * TimeScale);
    EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines))) << go;
  }
  engine.send("go ponder depth 3");
  EXPECT_FALSE(engine.process.read_until("bestmove", nullptr, 1000));
  auto lines = engine.search({ "ponderhit" });
  EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines)));
  EXPECT_EQ(engine.quit(), 0);
}

// The weakest strength slows every node down and 7 threads share the work:
// "isready" behind a hundred other lines, and "stop", are still answered at
// once in every kind of search (the interval of the strength applies under a
// node limit too, one poll reads every line waiting, and the main thread
// polls while it waits for its helpers).
TEST(E2eGoStop, StrengthLimitedSearchAnswersAtOnce) {
  std::string junk;
  for (int i = 0; i < 100; i++)
    junk += "not a command " + std::to_string(i) + "\n";
  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name UCI_LimitStrength value true");
  engine.send("setoption name UCI_Elo value 1000");
  engine.send("setoption name Threads value 7");
  for (const char* go : { "go nodes 100000000", "go infinite", "go ponder", "go movetime 1000000" }) {
    engine.send("position startpos");
    engine.send(go);
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.process.read_until("info depth 3", &lines, 60000)) << go;
    auto start = Clock::now();
    engine.process.send_raw(junk + "isready\n");
    ASSERT_TRUE(engine.process.read_until("readyok", &lines, 60000)) << go;
    EXPECT_LE(elapsed_ms(start), LatencyMs) << go;
    for (const std::string& l : lines)
      EXPECT_FALSE(starts_with(l, "bestmove")) << go << ": " << l;
    start = Clock::now();
    engine.send("stop");
    ASSERT_TRUE(engine.process.read_until("bestmove", &lines, 60000)) << go;
    EXPECT_LE(elapsed_ms(start), LatencyMs) << go;
    EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines))) << go << ": " << lines.back();
  }
  EXPECT_EQ(engine.quit(), 0);
}
