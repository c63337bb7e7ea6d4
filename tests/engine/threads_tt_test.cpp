#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "history.h"
#include "tt.h"

namespace {

// Every stored result ties value, depth and type to its move, so a probe can
// tell whether what it read belongs together.
Value     value_for(Move m) { return Value(int(m) % 2000 - 1000); }
Depth     depth_for(Move m) { return Depth(int(m) % 61); }
ValueType type_for(Move m) { return ValueType(int(m) & 3); }

}  // namespace

// Several threads store and probe one small table at once, as the search
// threads do. Whatever a probe finds is one writer's complete result.
TEST(ThreadsTranspositionTable, ConcurrentStoresAndProbesStayConsistent) {
  TranspositionTable tt(1);
  tt.new_search();
  constexpr int    Threads = 4, Operations = 200000;
  std::atomic<int> torn{ 0 }, hits{ 0 };

  auto work = [&](int id) {
    std::mt19937_64 rng(id * 7919 + 1);
    for (int i = 0; i < Operations; ++i) {
      Key  k = rng() % 50000 + 1;  // a small key range: many collisions
      Move m = Move(1 + rng() % 0x1FFFF);
      if (rng() & 1)
        tt.store(k, value_for(m), depth_for(m), m, type_for(m));
      else {
        Value     v;
        Depth     d;
        Move      mv;
        ValueType t;
        if (tt.retrieve(k, &v, &d, &mv, &t)) {
          hits.fetch_add(1, std::memory_order_relaxed);
          if (v != value_for(mv) || d != depth_for(mv) || t != type_for(mv))
            torn.fetch_add(1, std::memory_order_relaxed);
        }
      }
      if (i % 1000 == 0)
        (void)tt.full();
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < Threads; ++i)
    threads.emplace_back(work, i);
  for (std::thread& t : threads)
    t.join();

  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(hits.load(), 1000);
  EXPECT_GT(tt.full(), 0);
}

TEST(ThreadsHistory, ConcurrentUpdatesKeepScoresInRange) {
  History       h;
  constexpr int Threads = 4, Operations = 100000;
  auto          work = [&](int id) {
    std::mt19937 rng(id + 11);
    for (int i = 0; i < Operations; ++i) {
      Piece p = Piece(1 + rng() % 14);
      Move  m = Move(rng() & 0xFFF);
      switch (rng() % 4) {
      case 0: h.success(p, m, Depth(1 + rng() % 60)); break;
      case 1: h.failure(p, m); break;
      case 2: (void)h.ok_to_prune(p, m, Depth(rng() % 40)); break;
      default: EXPECT_LT(h.move_ordering_score(p, m), HistoryMax); break;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < Threads; ++i)
    threads.emplace_back(work, i);
  for (std::thread& t : threads)
    t.join();
  for (int p = 0; p < 16; ++p)
    for (int s = 0; s < 64; ++s) {
      int v = h.move_ordering_score(Piece(p), make_move(SQ_A1, Square(s)));
      EXPECT_GE(v, 0);
      EXPECT_LT(v, HistoryMax);
    }
}
