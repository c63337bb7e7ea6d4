// The full-width alpha-beta search below the root, the quiescence search, the
// per-node bookkeeping and the main thread's time check. Units and the
// search stack are in record.h. A node that searched its moves returns its
// alpha.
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
void update_pv(search_stack_t* sstack, int ply);
void check_for_timeout();  // main thread only, every nodes_between_polls nodes
// The main thread's poll of input and clock: every nodes_between_polls
// nodes, and now and then while it waits at a split point for its helpers.
void poll_input_and_time();
