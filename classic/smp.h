// Search threads and split points. Thread 0 is the main thread (the command
// loop and the root search); helpers 1 to 3 share the search below the root
// at split points, each guarded by its own lock.
//
// The helpers themselves come with the parallel search; until then split
// refuses (the caller searches on alone) and no helper is ever idle.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "movegen.h"
#include "position.h"
#include "search.h"

constexpr int MAX_THREADS           = 4;
constexpr int MAX_SPLIT_POINTS      = 8;   // per master thread

struct split_point_t;

// Every flag is read by other threads in their loops, so every field but
// split_point is an atomic (the split point is handed over through
// work_is_waiting, written with release and read with acquire).
struct thread_t {
  split_point_t*        split_point;       // the split point the thread was last given
  std::atomic<uint64_t> nodes;
  std::atomic<bool>     stop;              // abandon the current split-point work
  std::atomic<bool>     running;           // inside its idle loop
  std::atomic<bool>     idle;              // may be given work
  std::atomic<bool>     work_is_waiting;   // work assigned and not yet taken
  std::atomic<bool>     print_currline;    // print the current line at the next node
};

struct split_point_t {
  position_t            pos[MAX_THREADS];                   // one copy per thread
  search_stack_t        sstack[MAX_THREADS][STACK_PLIES];   // entries 0 to ply copied from the master
  search_stack_t*       parent_sstack;                      // the master's stack: pv and killers of the node
  move_stack_t          mstack[MAX_THREADS][MOVE_STACK_SIZE];
  int                   ply;
  int                   depth;
  std::atomic<int>      alpha;
  std::atomic<int>      beta;
  std::atomic<int>      bestvalue;
  bool                  pvnode;
  int                   master;
  std::atomic<int>      slaves[MAX_THREADS];
  std::mutex            lock;               // the move list, the counters, the bounds, pv and history updates
  move_stack_t*         current;            // the unsearched rest of the master's list
  move_stack_t*         end;
  std::atomic<int>      moves;
  std::atomic<int>      cpus;               // threads still working here, the master included
};

extern thread_t          Threads[MAX_THREADS];
extern split_point_t     SplitPointStack[MAX_THREADS][MAX_SPLIT_POINTS];
extern int               ActiveSplitPoints[MAX_THREADS];
extern std::mutex        SMPLock;           // opening split points and assigning threads
extern std::mutex        WaitLock;          // sleeping helpers
extern std::condition_variable WaitCond;
extern std::atomic<bool> AllThreadsShouldExit;

void init_split_point_stack   ();
void destroy_split_point_stack();
void init_threads             (int n);      // n thread slots: pawn tables for each, flags reset
void stop_threads             ();           // ends the helpers; safe to call more than once
void signal_helper_threads    ();           // a search starts: wake helpers 1 to 3
bool thread_is_available      (int slave, int master);
bool idle_thread_exists       (int master);
bool running_thread_exists    ();

// Hands the rest of a node's moves [current, end) to idle threads and
// searches them together; false when no split was made (the caller goes on
// alone), true when alpha, beta and bestvalue hold the merged result.
bool split(position_t* pos, search_stack_t* sstack, int ply, int* alpha, int* beta, bool pvnode,
           int* bestvalue, int depth, int* moves, move_stack_t* current, move_stack_t* end, int master);
