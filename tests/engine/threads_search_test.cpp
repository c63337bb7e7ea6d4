// The parallel search through the real program: fixed-depth searches on 1 to 8
// threads, many go/stop cycles with thread-count changes, and the strength
// limit. Under ThreadSanitizer a report makes the program's exit code non-zero.

#include <gtest/gtest.h>

#include "search_test_util.h"
#include "test_data.h"

using namespace search_test;

namespace {

// Middle-game and endgame positions with plenty of moves to share.
const char* const Fens[] = {
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
  "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

// The score of an "info" line as its two words, "cp 150" or "mate 2".
std::string score_of(const std::string& line) {
  std::string kind = field(line, "score");
  return kind.empty() ? "" : kind + " " + field(line, kind);
}

}  // namespace

// Helpers change the order in which a node's moves are searched, never what a
// fixed-depth search finds where the answer is forced: on every mate-in-two
// problem of the test data, Rg5+ mating in four and a knight fork that wins
// the queen (for either colour), 2, 4 and 8 threads play the move of one
// thread with its score, and one thread finds the forced answer. Splits are
// allowed from the smallest depth on, so that the searches share work near
// the root. The middle-game positions are not forced: there each search plays
// a legal move.
TEST(ThreadsSearch, FixedDepthOnOneToEightThreads) {
  // forced: the score one thread must find, "cp" for a queen won (900 or more);
  // best: the forced move, "" where the problem's key is checked elsewhere.
  struct Case {
    std::string fen;
    int         depth;
    std::string forced;
    std::string best;
  };
  std::vector<Case> cases;
  for (const std::string& row : read_test_rows("mate-in-2.epd"))
    cases.push_back({ row.substr(0, row.find(" bm ")) + " 0 1", 7, "mate 2", "" });
  cases.push_back({ "3q1r2/6k1/p2pQb2/4pR1p/4B3/2P3P1/P4PK1/8 w - - 0 1", 10, "mate 4", "f5g5" });
  cases.push_back({ "r3k2r/ppp2ppp/2n1b3/1N1q4/8/8/PPP2PPP/R1BQKB1R w KQkq - 0 1", 9, "cp", "b5c7" });
  cases.push_back({ "r1bqkb1r/ppp2ppp/8/8/1n1Q4/2N1B3/PPP2PPP/R3K2R b KQkq - 0 1", 9, "cp", "b4c2" });

  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name Minimum Split Depth value 4");
  std::vector<std::string> oneThreadScore(cases.size()), oneThreadMove(cases.size());
  for (int threads : { 1, 2, 4, 8 }) {
    engine.send("setoption name Threads value " + std::to_string(threads));
    for (size_t i = 0; i < cases.size(); i++) {
      const Case& c = cases[i];
      auto lines    = engine.search({ "ucinewgame", "position fen " + c.fen, "go depth " + std::to_string(c.depth) });
      std::string score = score_of(last_pv_line(lines));
      std::string move  = bestmove_of(lines);
      if (threads == 1) {
        oneThreadScore[i] = score;
        oneThreadMove[i]  = move;
        if (c.forced == "cp") {
          EXPECT_TRUE(starts_with(score, "cp ") && std::stoi(score.substr(3)) >= 900) << c.fen << ": " << score;
        } else {
          EXPECT_EQ(score, c.forced) << c.fen;
        }
        if (!c.best.empty()) {
          EXPECT_EQ(move, c.best) << c.fen;
        }
        continue;
      }
      EXPECT_EQ(score, oneThreadScore[i]) << threads << " threads, " << c.fen;
      EXPECT_EQ(move, oneThreadMove[i]) << threads << " threads, " << c.fen;
    }
    for (const char* fen : Fens) {
      auto lines = engine.search({ "ucinewgame", std::string("position fen ") + fen, "go depth 5" });
      EXPECT_TRUE(contains(legal_moves(fen), bestmove_of(lines)))
          << threads << " threads, " << fen << ": " << (lines.empty() ? "" : lines.back());
    }
  }
  EXPECT_EQ(engine.quit(), 0);
}

TEST(ThreadsSearch, ManyGoStopCyclesWithThreadChanges) {
  Engine engine;
  ASSERT_TRUE(engine.ok);
  const std::vector<std::string> legal = legal_moves(Fens[2]);
  engine.send(std::string("position fen ") + Fens[2]);
  // Most searches end by themselves, every eighth by "stop": some after a
  // while, some at once, before the helpers have even been handed work.
  for (int cycle = 0; cycle < 200; cycle++) {
    if (cycle % 7 == 0)
      engine.send("setoption name Threads value " + std::to_string(1 + cycle % 8));
    if (cycle % 8) {
      engine.send("go depth " + std::to_string(1 + cycle % 4));
    } else {
      engine.send("go infinite");
      if (cycle % 16 == 0)
        engine.process.read_until("info depth 3");
      engine.send("stop");
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.process.read_until("bestmove", &lines, 30000)) << "cycle " << cycle;
    ASSERT_TRUE(contains(legal, bestmove_of(lines))) << "cycle " << cycle << ": " << lines.back();
  }
  EXPECT_EQ(engine.quit(), 0);
}

TEST(ThreadsSearch, DeeperSearchSplitsOnEightThreads) {
  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name Threads value 8");
  engine.send("setoption name Minimum Split Depth value 4");
  auto lines = engine.search({ std::string("position fen ") + Fens[4], "go movetime 1500" });
  EXPECT_TRUE(contains(legal_moves(Fens[4]), bestmove_of(lines))) << lines.back();
  // Fewer threads afterwards: the helpers above the count sleep again.
  engine.send("setoption name Threads value 3");
  lines = engine.search({ "go depth 5" });
  EXPECT_TRUE(contains(legal_moves(Fens[4]), bestmove_of(lines))) << lines.back();
  EXPECT_EQ(engine.quit(), 0);
}

TEST(ThreadsSearch, LimitedStrengthSpendsMoreWorkPerNode) {
  // The same node-limited search on one thread, at full and at the lowest
  // strength: the node counts agree (the slowdown changes nothing in the
  // search), and the weak one costs the engine far more processor time.
  // Processor time, not the clock: a loaded machine slows both alike.
  Engine engine;
  ASSERT_TRUE(engine.ok);
  auto search_cost = [&](const char* limitStrength, long long* nodes) {
    engine.send("setoption name Threads value 1");
    engine.send(std::string("setoption name UCI_LimitStrength value ") + limitStrength);
    engine.send("setoption name UCI_Elo value 1000");
    engine.send("ucinewgame");
    engine.send(std::string("position fen ") + Fens[1]);
    EXPECT_TRUE(engine.sync());
    int  before = cpu_time_ms(engine.process.pid());
    auto lines  = engine.search({ "go nodes 20000" });
    int  cost   = cpu_time_ms(engine.process.pid()) - before;
    *nodes      = lines.size() >= 2 ? std::stoll(field(lines[lines.size() - 2], "nodes")) : -1;
    return cost;
  };
  long long fullNodes = 0, weakNodes = 0;
  int       full = search_cost("false", &fullNodes);
  int       weak = search_cost("true", &weakNodes);
  EXPECT_GE(fullNodes, 20000);
  EXPECT_EQ(weakNodes, fullNodes);
  // About twenty times the work on an idle machine; the processor time is
  // counted in ticks of 10 ms, so the full-strength figure may be one tick
  // short, and on a loaded machine cache misses inflate the short
  // full-strength search most, so the ratio asked for is well below that. A
  // build that checks the whole position at every make and unmake spends
  // most of a node's time there, which leaves the ratio nearer four.
#ifdef TARNWICK_CHECK_INVARIANTS
  constexpr int MinRatio = 2;
#else
  constexpr int MinRatio = 3;
#endif
  EXPECT_GT(weak, MinRatio * (full + 10)) << "processor ms: full " << full << " weak " << weak;
  EXPECT_EQ(engine.quit(), 0);
}
