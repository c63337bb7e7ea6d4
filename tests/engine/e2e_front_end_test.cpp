// The command loop's rules that only the real program shows: "position" with
// an unknown word, the table cleared by "ucinewgame" and "Clear Hash", the
// random warm-up at start-up; and the failing path of the symmetry self test.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "evaluate.h"
#include "search_test_util.h"
#include "test.h"
#include "ucioption.h"

using namespace search_test;

namespace {

const char* const Italian = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

// The "key" line of the root position after the commands.
std::string key_after(Engine& engine, const std::vector<std::string>& commands) {
  for (const std::string& c : commands)
    engine.send(c);
  engine.send("key");
  std::vector<std::string> lines;
  EXPECT_TRUE(engine.process.read_until("key: ", &lines));
  return lines.empty() ? "" : lines.back();
}

// The node count of the last progress line of a search.
uint64_t nodes_of(const std::vector<std::string>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (starts_with(*it, "info") && !field(*it, "nodes").empty())
      return std::stoull(field(*it, "nodes"));
  return 0;
}

}  // namespace

// A word other than "startpos" or "fen" keeps the old root position (here not
// the start position), and moves after it are played on that position.
TEST(E2eFrontEnd, PositionWithAnUnknownWordKeepsTheRootPosition) {
  Engine engine;
  ASSERT_TRUE(engine.ok);
  const std::string italian = key_after(engine, { std::string("position fen ") + Italian });
  const std::string castled = key_after(engine, { std::string("position fen ") + Italian + " moves e1g1" });
  const std::string start   = key_after(engine, { "position startpos" });
  ASSERT_NE(italian, start);
  ASSERT_NE(castled, italian);

  struct Row {
    const char*        command;
    const std::string& key;
  };
  const Row rows[] = {
    { "position nonsense", italian },
    { "position fenn 8/8/8/8/8/8/8/K6k w - - 0 1", italian },
    { "position nonsense moves e1g1", castled },
  };
  for (const Row& r : rows) {
    EXPECT_EQ(key_after(engine, { std::string("position fen ") + Italian, r.command }), r.key) << r.command;
  }
  EXPECT_EQ(engine.quit(), 0);
}

// A second fixed-depth search of the same position finds the first one's
// work in the table and visits far fewer nodes; after "ucinewgame", or with
// "Clear Hash" pressed, the table is empty and the count is the first one's.
// (One thread; the count may still move by a few nodes between searches, so
// "the first one's" is taken within 2 %, far from the warm table's count.)
TEST(E2eFrontEnd, NewGameAndClearHashEmptyTheTable) {
  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name Threads value 1");
  const std::string position = std::string("position fen ") + Italian;
  const double      first    = double(nodes_of(engine.search({ position, "go depth 7" })));
  ASSERT_GT(first, 0.0);
  EXPECT_LT(double(nodes_of(engine.search({ position, "go depth 7" }))), 0.8 * first) << "the table kept nothing";

  EXPECT_NEAR(double(nodes_of(engine.search({ "ucinewgame", position, "go depth 7" }))), first, 0.02 * first)
      << "ucinewgame";
  engine.search({ position, "go depth 7" });
  EXPECT_NEAR(double(nodes_of(engine.search({ "setoption name Clear Hash", position, "go depth 7" }))), first,
              0.02 * first)
      << "Clear Hash";
  EXPECT_EQ(engine.quit(), 0);
}

// Start-up advances the random generator by an amount taken from the clock:
// two programs started some milliseconds apart draw different piece-square
// noise at "ucinewgame" with "Randomness" set, and so print different sums.
TEST(E2eFrontEnd, StartUpSkipsARandomAmount) {
  auto noisy_sums = [] {
    Engine engine;
    EXPECT_TRUE(engine.ok);
    engine.send("setoption name Randomness value 10");
    engine.send("ucinewgame");
    engine.send("position startpos moves e2e4 e7e5 g1f3");
    engine.send("eval");
    std::vector<std::string> lines;
    EXPECT_TRUE(engine.process.read_until("Full eval: ", &lines));
    EXPECT_EQ(engine.quit(), 0);
    std::string sums;
    for (const std::string& l : lines)
      if (starts_with(l, "Incremental "))
        sums += l + "\n";
    EXPECT_FALSE(sums.empty());
    return sums;
  };
  std::vector<std::string> runs;
  for (int i = 0; i < 3; i++) {
    runs.push_back(noisy_sums());
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  // Two of three runs may meet by chance; all three alike means no warm-up.
  EXPECT_FALSE(runs[0] == runs[1] && runs[1] == runs[2]) << runs[0];
}

// The failing path of the "test" self test: an evaluation that is not
// colour-symmetric (the king-safety weights of the two colours apart) makes
// run_all_tests print its failure lines and answer false; the grain it set
// for the comparison is put back.
TEST(E2eFrontEnd, SelfTestReportsAnAsymmetricEvaluation) {
  init_engine_tables();
  init_uci_options(1);
  read_weights(WHITE);
  WeightKingSafety[WHITE] = 0;
  WeightKingSafety[BLACK] = 512;
  testing::internal::CaptureStdout();
  const bool        passed = ::Test::run_all_tests();
  const std::string out    = testing::internal::GetCapturedStdout();
  read_weights(WHITE);
  EXPECT_FALSE(passed);
  EXPECT_EQ(out.rfind("Testing evaluation symmetry... ", 0), 0u) << out;
  EXPECT_NE(out.find("In Test::test_eval_symmetry: Symmetry test failed.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("***FAILED***\nDid you remember to set GrainSize to 1 in evaluate?\nSome tests failed.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Alles gute"), std::string::npos) << out;
  EXPECT_EQ(GrainSize, 4);
}
