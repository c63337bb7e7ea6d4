// STAND-INS, to be deleted: placeholders for units that other branches are
// still building (the search and its options and threads, the transposition
// table, the book, learning and the benchmark).  Each declaration here
// keeps the real unit's name, so that the program and its front end build
// and run now; when a real unit lands, its header replaces the matching part
// of this file and its definitions leave standins.cpp.  Nothing here writes
// a file.
#pragma once

#include <atomic>
#include <cstdint>

#include "position.h"

// The search settings read from the options at every "go".
struct engine_options_t {
  int ks_weight[2];
  int frc;
  int multipv;
  int threads;
};
extern engine_options_t Options;

// One ply of a search thread's stack.
struct search_stack_t {
  move_t move;
};

struct root_move_t {
  move_t move;
  int    score;
  int    depth;
  move_t pv[64];
};

struct root_move_list_t {
  root_move_t moves[512];
  int         num;
  int         current;
};

// The search record: limits, status, result.  thinking_status: 0 idle,
// 1 thinking, 2 pondering, 3 thinking after "ponderhit", 4 aborted.
struct root_search_info_t {
  root_move_list_t      root_moves;
  std::atomic<int>      thinking_status;
  int64_t               start_time;
  std::atomic<uint64_t> nodes;
  move_t                bestmove;
  move_t                pondermove;
};
extern root_search_info_t RSI;

struct thread_t {
  std::atomic<bool> idle;
  std::atomic<bool> print_currline;
};
extern thread_t Threads[4];

// Search.  The stand-in think plays the first legal move.
void think(position_t* pos, bool inf, int64_t wtime, int64_t btime, int64_t winc, int64_t binc,
           int movestogo, bool ponder, int depth_limit, uint64_t node_limit, int64_t exact_time,
           const move_t* moves);
void ponderhit();

// Tables and threads.
void init_split_point_stack   ();
void init_threads             (int n);
void stop_threads             ();
void destroy_split_point_stack();
void init_tt                  (int megabytes);
void free_tt                  ();

