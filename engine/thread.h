#pragma once

// The search threads: the main thread and up to seven helpers, which share
// the nodes of one search at split points. The first part is for the rest of
// the engine (start, stop, node count, figures); the records after it are
// shared by the units of the search only.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "misc.h"
#include "movepick.h"
#include "position.h"
#include "searchstate.h"

constexpr int THREAD_MAX = 8;  // the main thread and seven helpers

// Start-up and shutdown of the helper threads.
void init_threads();  // last of the start-up builders; starts threads 1 to 7
void stop_threads();  // wakes, stops and joins the helpers; safe to call more than once

// Nodes searched so far in the current (or last) search over the threads in use.
uint64_t nodes_searched();

// Where a search thread's time went in the current (or last) search: the
// figures the search benchmark reports per thread.
struct ThreadFigures {
  uint64_t nodes          = 0;
  int64_t  idleUs         = 0;  // in its wait loop with no work while the search ran
  int64_t  ownSplitWaitUs = 0;  // the part of idleUs spent as a master waiting at its own split point
  uint64_t splitPoints    = 0;  // split points it opened
  uint64_t refusedSplits  = 0;  // splits it tried that found no helper after all, or no free split point
  uint64_t helpersJoined  = 0;  // helpers its split points were handed to
  int64_t  lockWaitUs     = 0;  // waiting for the split-point locks
};
ThreadFigures thread_figures(int threadID);

// ---------------------------------------------------------------------------
// Inside the search
// ---------------------------------------------------------------------------

constexpr int MAX_ACTIVE_SPLIT_POINTS = 8;  // open split points per master thread

// Per-thread record. Every field is read by other threads without a lock,
// hence atomic. The node counter, written at every node, has a cache line of
// its own, apart from the flags that other threads poll.
struct alignas(64) Thread {
  std::atomic<SplitPoint*> splitPoint{ nullptr };   // split point last handed to or opened by the thread
  std::atomic<int>         activeSplitPoints{ 0 };  // split points opened as master, still open
  std::atomic<bool>        failHighPly1{ false };   // re-searching a fail high at ply 1 under the first root move
  std::atomic<bool>        stop{ false };           // leave the split-point work now
  std::atomic<bool>        running{ false };        // inside the idle loop
  std::atomic<bool>        idle{ false };           // has no work and may be handed a split point
  std::atomic<bool>        workIsWaiting{ false };  // a split point was handed over, not yet taken up
  std::atomic<bool>        printCurrentLine{ false };
  alignas(64) std::atomic<uint64_t> nodes{ 0 };  // nodes of the current search (written by the owner only)

  // The rest of the thread's figures of the current search (ThreadFigures),
  // also written by the owner only.
  std::atomic<int64_t>  idleNs{ 0 };
  std::atomic<int64_t>  ownSplitWaitNs{ 0 };
  std::atomic<uint64_t> splitPoints{ 0 };
  std::atomic<uint64_t> refusedSplits{ 0 };
  std::atomic<uint64_t> helpersJoined{ 0 };
  std::atomic<int64_t>  lockWaitNs{ 0 };

  void add(std::atomic<int64_t>& figure, int64_t n) {
    figure.store(figure.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  }
  void count(std::atomic<uint64_t>& figure) {
    figure.store(figure.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
};

// Nanoseconds on the steady clock, for the thread figures.
inline int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One turn of a busy wait: a pause, and now and then the processor is left to
// other threads, so that waiting helpers cost little on a loaded machine.
inline void cpu_relax() {
  static thread_local unsigned turns = 0;
  if (++turns % 64 == 0)
    std::this_thread::yield();
  else
    __builtin_ia32_pause();
}

// The lock of a split point and of split-point creation. Its holders keep it
// for a few microseconds (one step of a move picker, a best-value update, the
// filling of a split point), so a thread that finds it taken spins instead of
// sleeping: waking a sleeping thread costs a system call and a trip through
// the scheduler, far longer than the wait, and the woken thread is late
// besides. The spin reads before it tries again, so waiting threads do not
// take the line away from the holder; it yields now and then (cpu_relax) for
// a holder that lost its processor on a loaded machine.
class SpinLock {
public:
  bool try_lock() {
    return !locked.load(std::memory_order_relaxed) && !locked.exchange(true, std::memory_order_acquire);
  }
  void lock() {
    while (!try_lock())
      while (locked.load(std::memory_order_relaxed))
        cpu_relax();
  }
  void unlock() { locked.store(false, std::memory_order_release); }

private:
  std::atomic<bool> locked{ false };
};

// A lock as one thread takes it: the time the thread waits for it while
// another holds it goes into the thread's lock-wait figure. An uncontended
// lock costs no clock reading.
class CountedLock {
public:
  CountedLock(SpinLock& l, Thread& t) : spinLock(l), thread(t) {}
  void lock() {
    if (!spinLock.try_lock()) {
      int64_t start = now_ns();
      spinLock.lock();
      thread.add(thread.lockWaitNs, now_ns() - start);
    }
  }
  void unlock() { spinLock.unlock(); }

private:
  SpinLock& spinLock;
  Thread&   thread;
};

// A node whose remaining moves are shared between a master and its helpers.
// The master fills the plain fields before it publishes the split point
// (release store of each thread's workIsWaiting); the fields that change
// while the threads search are atomic or guarded by lock.
struct SplitPoint {
  // Set up by the master before it publishes the split point.
  Position     pos;
  SearchStack  sstack[THREAD_MAX][PLY_MAX_PLUS_2];  // one private stack per thread
  SearchStack* parentSstack = nullptr;              // the master's stack; receives the best line
  int          ply          = 0;
  Depth        depth        = DEPTH_ZERO;
  bool         pvNode       = false;
  Bitboard     dcCandidates = 0;
  int          master       = 0;
  MovePicker*  mp           = nullptr;

  // Read by every thread below this split point at every node, and written
  // only when the split point opens or cuts off: a line that stays in the
  // readers' caches.
  alignas(64) std::atomic<SplitPoint*> parent{ nullptr };  // the master's split point when this one was opened
  std::atomic<bool>  stopRequest{ false };                 // a cut-off here: everything below stops
  std::atomic<Value> beta{ VALUE_DRAW };

  // Changed while the threads search, under lock.
  alignas(64) SpinLock lock;
  std::atomic<Value> alpha{ VALUE_DRAW };
  std::atomic<Value> bestValue{ VALUE_DRAW };
  std::atomic<int>   moveCount{ 0 };

  // Helpers working here (never the master): set as each joins, cleared as
  // each leaves.
  alignas(64) std::atomic<bool> slaves[THREAD_MAX] = {};

  // Threads still working here; the master polls it while it waits.
  alignas(64) std::atomic<int> cpus{ 0 };
};

// The threads and split points, and the locks they share.
struct ThreadPool {
  Thread                  threads[THREAD_MAX];
  SplitPoint              splitPointStack[THREAD_MAX][MAX_ACTIVE_SPLIT_POINTS];
  std::thread             helperThreads[THREAD_MAX];
  SpinLock                mpLock;    // split-point creation and closing
  std::mutex              ioLock;    // output lines of the threads
  std::mutex              waitLock;  // guards the helpers' sleep between searches
  std::condition_variable waitCond;
};

extern ThreadPool Pool;

// The static values each thread computed lately, by position key (a memo of
// evaluate, one row per thread, so no lock). The search asks again for many
// positions: the razoring test and the quiescence search it calls evaluate
// the same node, and the quiescence search, which has no table of its own,
// meets the same positions along different orders of captures. An entry
// keeps what the search reads of an evaluation: the value and the side to
// move's king-safety margin. The rows are allocated and cleared once, by
// init_threads, as one large table.
struct StaticValueEntry {
  Key   key    = 0;  // the position's key mixed with Run.staticValueSalt
  Value value  = VALUE_DRAW;
  Value margin = VALUE_DRAW;
};
constexpr int StaticValueEntries = 1 << 13;  // 128 KB per thread: it stays in the core's own cache

struct FreeLargeTable {
  void operator()(StaticValueEntry* table) const { free_large_table(table); }
};
extern std::unique_ptr<StaticValueEntry[], FreeLargeTable> StaticValues;  // row t at t * StaticValueEntries

// The threads and split points (thread.cpp), for the node searches and the
// search entry.
bool thread_should_stop(int threadID);
bool fail_high_ply_1();
bool idle_thread_exists(int master);
bool split(const Position& pos, SearchStack* ss, int ply, Value* alpha, Value* beta, Value* bestValue, Depth depth,
           int* moves, MovePicker* mp, Bitboard dcCandidates, int master, bool pvNode);
void wake_sleeping_threads();
void wait_for_helpers();
