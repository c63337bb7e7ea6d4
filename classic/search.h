// The full-width alpha-beta search below the root, the quiescence search, the
// per-node bookkeeping and the main thread's time check.
//
// Units: depth in 1/60 ply, scores in 1/256 pawn, mate at ply n scores
// 30000 - n. A node that searched its moves returns its alpha.
#pragma once

#include "eval.h"
#include "movegen.h"
#include "position.h"

constexpr int ONE_PLY        = 60;
constexpr int MAX_SEARCH_PLY = 60;      // a node this deep returns the static evaluation
constexpr int VALUE_MATE     = 30000;
constexpr int VALUE_INFINITE = 30001;

// Entries of one thread's search stack, and of its move stack: every ply
// that generates moves (0 to MAX_SEARCH_PLY - 1) has room for a full list.
constexpr int STACK_PLIES     = 64;
constexpr int MOVE_STACK_SIZE = STACK_PLIES * MAX_MOVES;

struct search_stack_t {
  move_stack_t* ms_ptr;         // first move of this ply; the ply's moves end at sstack[ply + 1].ms_ptr
  move_t        pv[STACK_PLIES]; // the line found below this ply, from index ply on, ended by 1
  move_t        move;           // being searched here (0 null move, 1 none)
  move_t        killer;
  move_t        killer2;
  move_t        mate_killer;    // the last move here that mated at once
  move_t        threat_move;    // the reply that refuted the null move here (1 none)
  int           eval;           // static evaluation, side to move
  bool          evaluated;      // eval and eval_vector are valid
  eval_vector_t eval_vector;
  int           check;          // checkers at the node
  int           num_of_evasions;
  int           extension;      // given to the move being searched
  bool          reduction;      // the move being searched here is reduced
  bool          last_moved_piece_hanging;
};

// A count of one thread on a cache line of its own: the threads write their
// counts at every node, and counts side by side would have the threads take
// one line from each other all the time.
struct alignas(64) thread_count_t {
  int value = 0;
  operator int() const { return value; }
  thread_count_t& operator=(int v) {
    value = v;
    return *this;
  }
  thread_count_t& operator++() {
    ++value;
    return *this;
  }
};

extern thread_count_t QNodes[4];   // per thread: quiescence nodes since it last came from search

int  search          (position_t* pos, search_stack_t* sstack, int ply, int alpha, int beta, int depth,
                      int follow_pv, int nullmove, int thread_id);
int  qsearch         (position_t* pos, search_stack_t* sstack, int ply, int alpha, int beta, int depth,
                      int follow_pv, int check_depth, int thread_id);
void init_node       (position_t* pos, search_stack_t* sstack, int ply, int thread_id);
void update_pv       (search_stack_t* sstack, int ply);
void check_for_timeout();   // main thread only, every nodes_between_polls nodes
// The main thread's poll of input and clock: every nodes_between_polls
// nodes, and now and then while it waits at a split point for its helpers.
void poll_input_and_time();
