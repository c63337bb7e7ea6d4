// The full-width alpha-beta search below the root, the quiescence search and
// the per-node bookkeeping (the main thread's time check is in polling.h). Units
// and the search stack are in record.h. A node that searched its moves
// returns its alpha.
#pragma once

#include "options.h"
#include "position.h"
#include "record.h"

// A count of one thread on a cache line of its own: the threads write their
// counts at every node, and counts side by side would have the threads take
// one line from each other all the time.
struct alignas(64) thread_count_t {
  int             value = 0;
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

extern thread_count_t QNodes[MAX_THREADS];  // per thread: quiescence nodes since it last came from search

int  search(position_t* pos, search_stack_t* sstack, int ply, int alpha, int beta, int depth, int follow_pv,
            int nullmove, int thread_id);
int  qsearch(position_t* pos, search_stack_t* sstack, int ply, int alpha, int beta, int depth, int follow_pv,
             int check_depth, int thread_id);
void init_node(position_t* pos, search_stack_t* sstack, int ply, int thread_id);

// The depth of the null move's search from a node of the given depth: R + 1
// plies less, R being the middle-game reduction ("Null move reduction factor
// (middle game)") while both sides together keep more than 5168 of material
// besides their pawns, else the endgame's.
int  null_move_depth(const position_t* pos, int depth);
void update_pv(search_stack_t* sstack, int ply);

// Hands the threads the routines they run at split points (SplitSearch,
// WaitPoll): at start-up, before the first search.
void init_search();
