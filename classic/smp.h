// Search threads and split points. Thread 0 is the main thread (the command
// loop and the root search); helpers 1 to 3 live from start-up to exit and
// share the search below the root at split points.
//
// A node of search deep enough, with its first move searched, may split: it
// offers the rest of its move list to idle threads, and the node's owner (the
// master) and its helpers (the slaves) take moves one at a time until the
// list runs out or a move fails high. A master that has searched its share
// waits for its slaves and meanwhile may work for them, and only for them,
// at the split points they open. Between searches the helpers sleep; during
// a search a helper that may be given work waits for it awake, in a loop
// that gives up its time slice at every round.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "movegen.h"
#include "options.h"
#include "position.h"
#include "record.h"

constexpr int MAX_SPLIT_POINTS = 8;  // per master thread

struct split_point_t;

// The locks of the split points and SMPLock, each held for a microsecond or
// two at most: taking a move, raising alpha, opening or closing a split
// point. A thread that finds one taken waits until it is free without
// sleeping in the kernel as std::mutex does, whose sleep and wake-up by the
// owner's unlock cost far longer than the lock is ever held.
struct spin_lock_t {
  std::atomic<bool> locked{ false };

  void lock() {
    while (locked.exchange(true, std::memory_order_acquire))
      wait_until_free();
  }
  void unlock() { locked.store(false, std::memory_order_release); }
  void wait_until_free() const;  // spins a little, then gives up the time slice until it is free
};

// One search thread. Its flags are read by other threads in their loops, so
// every field but split_point is an atomic; split_point is handed over with
// work_is_waiting (written with release, read with acquire) and otherwise
// touched under SMPLock only. The node counter, written by the thread at
// every node, has a cache line of its own; the flags share the next one,
// which its owner reads at every node and others read when they look for
// help, so that neither keeps taking the line from the other.
struct alignas(64) thread_t {
  std::atomic<uint64_t> nodes;
  alignas(64) split_point_t* split_point;  // the split point the thread works for, or was last given
  std::atomic<bool> stop;                  // abandon the current split-point work
  std::atomic<bool> running;               // inside its idle loop
  std::atomic<bool> idle;                  // may be given work
  std::atomic<bool> work_is_waiting;       // work assigned and not yet taken
  std::atomic<bool> print_currline;        // print the current line at the next node
};

// A thread's copy of the position at a split point, on cache lines of its
// own: a position is no whole number of lines, and copies side by side would
// have one thread's make and unmake take a line from under the next thread
// at every node.
struct alignas(64) sp_position_t {
  position_t pos;
};

// One split point: the node's window, its unsearched moves and one copy of
// the position and stacks per thread. Split points live in static storage
// (eight per master, used as a stack), never on a thread's stack. The
// position copies, the stacks and the shared fields each start on a cache
// line of their own, for the same reason (where one thread's stack meets the
// next thread's, the last entries are never used).
//
// The lock guards taking moves from [current, end), the move counter, raising
// alpha and bestvalue, the parent's line, history and killers, and the stop
// flags a fail high sends. Fields without a lock are written by the master
// before it hands the split point over and only read afterwards.
struct alignas(64) split_point_t {
  sp_position_t pos[MAX_THREADS];                               // one copy per thread
  alignas(64) search_stack_t sstack[MAX_THREADS][STACK_PLIES];  // entries 0 to ply copied from the master
  alignas(64) move_stack_t mstack[MAX_THREADS][MOVE_STACK_SIZE];
  alignas(64) search_stack_t* parent_sstack;  // the master's stack: line and killers of the node
  split_point_t*   parent;                    // the split point the master works for; nullptr at the root's level
  int              ply;
  int              depth;
  std::atomic<int> alpha;
  std::atomic<int> beta;
  std::atomic<int> bestvalue;
  bool             pvnode;
  int              master;
  std::atomic<int> slaves[MAX_THREADS];  // 1 for each helper working here
  spin_lock_t      lock;
  move_stack_t*    current;  // the unsearched rest of the master's list
  move_stack_t*    end;
  std::atomic<int> moves;  // moves searched here so far
  std::atomic<int> cpus;   // threads still working here, the master included
};

extern thread_t                Threads[MAX_THREADS];
extern split_point_t           SplitPointStack[MAX_THREADS][MAX_SPLIT_POINTS];
extern std::atomic<int>        ActiveSplitPoints[MAX_THREADS];
extern spin_lock_t             SMPLock;   // opening and closing split points, assigning threads
extern std::mutex              WaitLock;  // the helpers' sleep between searches
extern std::condition_variable WaitCond;
extern std::atomic<bool>       AllThreadsShouldExit;

// Start-up and shutdown. init_threads (after init_split_point_stack) makes the
// pawn tables of n thread slots and starts helpers 1 to 3; stop_threads ends
// and joins them (also on any exit of the process once they run) and may be
// called again. signal_helper_threads wakes the sleeping helpers when a
// search starts.
//
// A helper the system refuses (no memory for its stack, no more threads)
// ends the start-up of helpers: StartedThreads counts the main thread and the
// helpers before it, and no more threads than that ever search, whatever
// "Number of threads" says (init_engine_options says so in one line).
void init_split_point_stack();
void destroy_split_point_stack();
bool init_threads(int n);  // false: not one pawn table (one line said so)
void stop_threads();
void signal_helper_threads();
bool running_thread_exists();  // any helper still inside its loop

extern std::atomic<int> StartedThreads;  // threads 0 to StartedThreads - 1 run; 1 to MAX_THREADS

// Starts helper thread_id (1 to MAX_THREADS - 1) in helper, running its idle
// loop; false, with helper left empty, when the system refuses the thread.
// Tests replace it to see how the engine lives with fewer threads.
extern bool (*HelperStarter)(std::thread& helper, int thread_id);

// Whether slave may be given work at a split point of master: it must be
// idle, and a thread that waits at split points of its own helps only its
// own helpers (with two threads, anyone).
bool thread_is_available(int slave, int master);
bool idle_thread_exists(int master);

// Whether a node of the search, after a move, offers the rest of its moves to
// other threads (then split is tried): more than one thread searches, the
// window is still open, the remaining depth (1/60 ply) is at least the
// minimum split depth, the node has found no mate threat, the iteration is
// within the search's limit and some other thread is available.
inline bool node_may_split(int depth, int alpha, int beta, int mate_threat, int thread_id) {
  return Options.threads > 1 && alpha < beta && depth >= Options.split_depth * ONE_PLY && !mate_threat
      && RSI.iteration.load(std::memory_order_relaxed) <= LAST_ITERATION && idle_thread_exists(thread_id);
}

// Hands the rest of a node's moves [current, end) to the available threads
// and searches them together; false when no split was made (the caller goes
// on alone), true when alpha, beta and bestvalue hold the merged result.
bool split(position_t* pos, search_stack_t* sstack, int ply, int* alpha, int* beta, bool pvnode, int* bestvalue,
           int depth, int* moves, move_stack_t* current, move_stack_t* end, int master);

// The waiting loop: of a helper between tasks (wait_sp nullptr, returns only
// at exit), and of a master at its split point wait_sp (returns once every
// thread has left it). Either takes the work it is given meanwhile.
void idle_loop(int thread_id, split_point_t* wait_sp);

// One thread's share of a split point's moves.
void smp_search(split_point_t* sp, int thread_id);

// The routines of the layers above that the threads run: SplitSearch searches
// a move of a split point (the search's own node search), WaitPoll is the
// main thread's poll of input and clock while it waits at a split point. The
// search sets both at start-up (init_search), before any split is made.
using node_search_t = int (*)(position_t* pos, search_stack_t* sstack, int ply, int alpha, int beta, int depth,
                              int follow_pv, int nullmove, int thread_id);
extern node_search_t SplitSearch;
extern void (*WaitPoll)();

// A new best line at a split point, written into the thread's stack and the
// master's.
void sp_update_pv(search_stack_t* parent_sstack, search_stack_t* sstack, int ply);
