// STAND-INS, to be deleted with standins.h once the real units land.
#include "standins.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "init.h"
#include "io.h"
#include "move.h"
#include "movegen.h"
#include "pstruct.h"

engine_options_t   Options = {{0, 0}, 0, 1, 1};
root_search_info_t RSI;
thread_t           Threads[4];

// Plays the first legal move.  An infinite search polls for "stop" or
// "quit" first; a ponder search goes straight to the wait that ends a ponder
// search which has run out of iterations.
void think(position_t* pos, bool inf, int64_t, int64_t, int64_t, int64_t, int, bool ponder, int, uint64_t,
           int64_t, const move_t* moves) {
  RSI.start_time = get_time();
  RSI.nodes = 0;
  RSI.bestmove = MOVE_NULL;
  RSI.pondermove = MOVE_END;
  RSI.thinking_status = ponder ? 2 : 1;
  move_stack_t list[MAX_MOVES];
  move_stack_t* end = generate_moves(pos, list);
  for (move_stack_t* ms = list; ms < end && !RSI.bestmove; ms++) {
    bool wanted = !moves[0];
    for (int i = 0; moves[i]; i++)
      wanted |= (moves[i] & MOVE_ID) == (ms->move & MOVE_ID);
    if (wanted && move_is_legal(pos, ms->move))
      RSI.bestmove = ms->move;
  }
  if (ponder && !inf)
    wait_for_stop_or_ponderhit();
  while (inf && RSI.thinking_status != 4) {
    check_for_input();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (EngineShouldQuit)
    quit();
}

void ponderhit() {
  RSI.thinking_status = 3;
}

void init_split_point_stack() {}
void init_threads(int n) {
  init_pawn_hash_table(n);
}
void stop_threads() {}
void destroy_split_point_stack() {}
void init_tt(int) {}
void free_tt() {}
