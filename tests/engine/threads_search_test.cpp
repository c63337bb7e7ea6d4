// The parallel search through the real program: fixed-depth searches on 1 to 8
// threads, many go/stop cycles with thread-count changes, and the strength
// limit. Under ThreadSanitizer a report makes the program's exit code non-zero.

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "search_test_util.h"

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

// Processor time (user and system) the process has used so far, in ms.
int cpu_time_ms(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> w = words(stat.substr(stat.rfind(')') + 1));
  if (w.size() < 13)
    return -1;
  long long ticks = std::stoll(w[11]) + std::stoll(w[12]);  // fields 14 and 15: utime, stime
  return int(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

} // namespace

TEST(ThreadsSearch, FixedDepthOnOneToEightThreads) {
  Engine engine;
  ASSERT_TRUE(engine.ok);
  for (int threads : {1, 2, 4, 8}) {
    engine.send("setoption name Threads value " + std::to_string(threads));
    for (const char* fen : Fens) {
      auto lines = engine.search({"ucinewgame", std::string("position fen ") + fen, "go depth 5"});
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
  auto lines = engine.search({std::string("position fen ") + Fens[4], "go movetime 1500"});
  EXPECT_TRUE(contains(legal_moves(Fens[4]), bestmove_of(lines))) << lines.back();
  // Fewer threads afterwards: the helpers above the count sleep again.
  engine.send("setoption name Threads value 3");
  lines = engine.search({"go depth 5"});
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
    int before = cpu_time_ms(engine.process.pid());
    auto lines = engine.search({"go nodes 20000"});
    int cost = cpu_time_ms(engine.process.pid()) - before;
    *nodes = lines.size() >= 2 ? std::stoll(field(lines[lines.size() - 2], "nodes")) : -1;
    return cost;
  };
  long long fullNodes = 0, weakNodes = 0;
  int full = search_cost("false", &fullNodes);
  int weak = search_cost("true", &weakNodes);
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
