// STAND-INS, to be deleted with standins.h once the real units land.
#include "standins.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

#include "init.h"
#include "io.h"
#include "move.h"
#include "movegen.h"

engine_options_t   Options = {{0, 0}, 0, 1, 1};
root_search_info_t RSI;
thread_t           Threads[4];

// Plays the first legal move.  An infinite or ponder search waits for "stop"
// or "quit" first, as a real one would.
void think(position_t* pos, bool inf, int, int, int, int, int, bool ponder, int, uint32_t, int,
           const move_t* moves) {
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
  while ((inf || RSI.thinking_status == 2) && RSI.thinking_status != 4) {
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
void init_threads(int) {}
void stop_threads() {}
void destroy_split_point_stack() {}
void init_tt(int) {}
void free_tt() {}
void init_safety() {}
void free_pawn_hash_table() {}

// The bitbase is looked for in the working directory, then beside the
// program; only its presence and size are checked.
void init_kpk() {
  constexpr long KPK_SIZE = 24576;
  std::string beside;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    beside = self;
    beside = beside.substr(0, beside.rfind('/') + 1) + "kpk.bin";
  }
  for (const std::string& path : {std::string("kpk.bin"), beside}) {
    if (path.empty())
      continue;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
      continue;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    if (size == KPK_SIZE)
      return;
  }
  print_line("kpk.bin not found!");
  quit(1);
}
