#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "engine_setup.h"
#include "movegen.h"
#include "movepick.h"
#include "position.h"

namespace {}  // namespace

// The threads of a split point share the node's one picker through the locked
// form: together they get every legal move exactly once, and each of them
// keeps getting MOVE_NONE once the list has ended.
TEST(ThreadsMovePicker, SharedPickerHandsOutEachMoveOnce) {
  init_engine_tables();
  const char* fens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1",
  };
  for (const char* fen : fens)
    for (int round = 0; round < 20; ++round) {
      Position  pos(fen);
      MoveStack legal[256];
      int       n = generate_legal_moves(pos, legal);

      std::mutex lock;
      MovePicker mp(pos, round % 2 == 0, legal[round % n].move, MOVE_NONE, MOVE_NONE, MOVE_NONE, Depth(8));
      std::vector<std::vector<Move>> got(4);
      std::vector<std::thread>       threads;
      for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
          for (Move m; (m = mp.get_next_move(lock)) != MOVE_NONE;)
            got[t].push_back(m);
          for (int i = 0; i < 3; ++i)
            if (mp.get_next_move(lock) != MOVE_NONE)
              got[t].push_back(MOVE_NULL);  // shows up as a move too many
        });
      for (std::thread& t : threads)
        t.join();

      std::vector<Move> all;
      for (const auto& g : got)
        all.insert(all.end(), g.begin(), g.end());
      ASSERT_EQ(int(all.size()), n) << fen;
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(std::count(all.begin(), all.end(), legal[i].move), 1) << fen << " " << legal[i].move;
    }
}
