#include "thread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include <pthread.h>

#include "evaluate.h"
#include "misc.h"

static_assert(EvalThreadSlots == THREAD_MAX, "one evaluation table slot per search thread");

ThreadPool                                          Pool;
std::unique_ptr<StaticValueEntry[], FreeLargeTable> StaticValues;  // row t at t * StaticValueEntries


namespace {

constexpr int64_t WaitingPollMs = 2;  // thread 0 waiting at its split point polls this often

void idle_loop(int threadID, SplitPoint* waitSp);

// glibc gives a new thread a stack the size of the process's stack limit
// ("ulimit -s"), all of it reserved in the address space whether used or
// not: under a large stack limit and an address-space limit ("ulimit -v")
// seven helpers' stacks would take the room of the tables. The search needs
// far less: the helpers get the stack they have under the usual limit,
// whatever the limit the program was started with.
constexpr std::size_t HelperStackBytes = std::size_t(8) << 20;

void set_helper_stack_size() {
#if defined(__GLIBC__)
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) != 0)
    return;
  if (pthread_attr_setstacksize(&attr, HelperStackBytes) == 0)
    pthread_setattr_default_np(&attr);
  pthread_attr_destroy(&attr);
#endif
}

}  // namespace


// ---------------------------------------------------------------------------
// Threads and split points
// ---------------------------------------------------------------------------

bool thread_should_stop(int threadID) {

  Thread& thread = Pool.threads[threadID];
  if (thread.stop.load(std::memory_order_relaxed))
    return true;

  if (Run.activeThreads > 2)
    for (SplitPoint* sp = thread.splitPoint.load(std::memory_order_relaxed); sp;
         sp             = sp->parent.load(std::memory_order_relaxed))
      if (sp->stopRequest.load(std::memory_order_relaxed)) {
                    thread.stop = true;
                    return true;
      }
  return false;
}


bool fail_high_ply_1() {
  for (int i = 0; i < Run.activeThreads; i++)
    if (Pool.threads[i].failHighPly1.load(std::memory_order_relaxed))
      return true;
  return false;
}


namespace {

// A thread waiting at its own split point may only help the threads that
// work for it there.
bool thread_is_available(int slave, int master) {

  if (!Pool.threads[slave].idle.load(std::memory_order_acquire) || slave == master)
    return false;

  int spCount = Pool.threads[slave].activeSplitPoints.load(std::memory_order_relaxed);
  if (spCount == 0 || Run.activeThreads == 2)
    return true;

  return Pool.splitPointStack[slave][spCount - 1].slaves[master].load(std::memory_order_relaxed);
}

}  // namespace


bool idle_thread_exists(int master) {
  for (int i = 0; i < Run.activeThreads; i++)
    if (thread_is_available(i, master))
      return true;
  return false;
}


namespace {

// A thread joining a split point at ply gets the records 0 to ply of the
// master's stack, all but their lines: a record's line is read only from its
// own ply on and only after the thread's search below wrote it, and the lines
// are most of a record's size. The copies are made under mpLock, which every
// thread that splits waits for.
static_assert(sizeof(SearchStack) == sizeof(Move) * (PLY_MAX_PLUS_2 + 5) + sizeof(Depth),
              "copy_stack_records copies every field but pv");


void copy_stack_records(SearchStack dst[], const SearchStack src[], int ply) {
  for (int i = 0; i <= ply; i++) {
    dst[i].currentMove = src[i].currentMove;
    dst[i].mateKiller  = src[i].mateKiller;
    dst[i].killer1     = src[i].killer1;
    dst[i].killer2     = src[i].killer2;
    dst[i].threatMove  = src[i].threatMove;
    dst[i].reduction   = src[i].reduction;
  }
}

}  // namespace


bool split(const Position& p, SearchStack* sstck, int ply, Value* alpha, Value* beta, Value* bestValue, Depth depth,
           int* moves, MovePicker* mp, Bitboard dcCandidates, int master, bool pvNode) {

  Thread&     masterThread = Pool.threads[master];
  CountedLock mpLock(Pool.mpLock, masterThread);

  mpLock.lock();

  // Step 1. Is there anyone to share with, and room for another split point?
  if (!idle_thread_exists(master) || masterThread.activeSplitPoints >= MAX_ACTIVE_SPLIT_POINTS) {
    mpLock.unlock();
    masterThread.count(masterThread.refusedSplits);
    return false;
  }

  // Step 2. Fill the next split point of the master's row.
  SplitPoint* splitPoint         = &Pool.splitPointStack[master][masterThread.activeSplitPoints];
  masterThread.activeSplitPoints = masterThread.activeSplitPoints + 1;

  splitPoint->stopRequest  = false;
  splitPoint->parent       = masterThread.splitPoint.load(std::memory_order_relaxed);
  splitPoint->ply          = ply;
  splitPoint->depth        = depth;
  splitPoint->pvNode       = pvNode;
  splitPoint->dcCandidates = dcCandidates;
  splitPoint->master       = master;
  splitPoint->mp           = mp;
  splitPoint->alpha        = pvNode ? *alpha : Value(*beta - 1);
  splitPoint->beta         = *beta;
  splitPoint->bestValue    = *bestValue;
  splitPoint->moveCount    = *moves;
  splitPoint->cpus         = 1;
  splitPoint->pos          = p;
  splitPoint->parentSstack = sstck;
  for (int i = 0; i < THREAD_MAX; i++)
    splitPoint->slaves[i] = false;

  // Step 3. The master's own stack copy.
  copy_stack_records(splitPoint->sstack[master], sstck, ply);
  masterThread.splitPoint = splitPoint;

  // Step 4. Hand the split point to available threads.
  for (int i = 0; i < Run.activeThreads && splitPoint->cpus < Params.maxThreadsPerSplitPoint; i++)
    if (thread_is_available(i, master)) {
      copy_stack_records(splitPoint->sstack[i], sstck, ply);
      Pool.threads[i].splitPoint.store(splitPoint, std::memory_order_relaxed);
      splitPoint->slaves[i] = true;
      splitPoint->cpus      = splitPoint->cpus + 1;
      masterThread.count(masterThread.helpersJoined);
    }
  masterThread.count(masterThread.splitPoints);

  // Step 5. Publish: idle and stop are set before workIsWaiting, so a helper
  // that finishes quickly cannot have its "idle again" overwritten.
  for (int i = 0; i < Run.activeThreads; i++)
    if (i == master || splitPoint->slaves[i]) {
      Pool.threads[i].stop = false;
      Pool.threads[i].idle = false;
      Pool.threads[i].workIsWaiting.store(true, std::memory_order_release);
    }

  mpLock.unlock();

  // Step 6. The master searches its share and then waits for the others.
  idle_loop(master, splitPoint);

  // Step 7. Close the split point and hand its result to the node.
  mpLock.lock();
  if (pvNode)
    *alpha = splitPoint->alpha;
  *bestValue                     = splitPoint->bestValue;
  masterThread.stop              = false;
  masterThread.idle              = false;
  masterThread.activeSplitPoints = masterThread.activeSplitPoints - 1;
  masterThread.splitPoint        = splitPoint->parent.load(std::memory_order_relaxed);
  mpLock.unlock();

  return true;
}


namespace {

// The wait-and-work loop of every thread: a helper's whole life, and a
// master's wait at its own split point (waitSp) until all its helpers left.
void idle_loop(int threadID, SplitPoint* waitSp) {

  Thread& thread = Pool.threads[threadID];
  thread.running = true;

  // The thread's idle figure counts the turns of this loop without work while
  // a search runs: from idleSince (0 while asleep) to the next work or exit.
  int64_t idleSince = now_ns();
  int64_t lastPoll  = get_system_time();
  auto    end_idle  = [&] {
    if (idleSince) {
      int64_t ns = now_ns() - idleSince;
      thread.add(thread.idleNs, ns);
      if (waitSp)
        thread.add(thread.ownSplitWaitNs, ns);
    }
    idleSince = 0;
  };

  while (true) {

    if (Run.allThreadsShouldExit && threadID != 0) {
      thread.running = false;
      return;
    }

    // Between searches, and when not in use, a helper sleeps. The predicate
    // is tested under waitLock, so no wake-up can be lost.
    if (threadID != 0 && (Run.idle || threadID >= Run.activeThreads)) {
      end_idle();
      std::unique_lock<std::mutex> lk(Pool.waitLock);
      Pool.waitCond.wait(
          lk, [threadID] { return Run.allThreadsShouldExit || !(Run.idle || threadID >= Run.activeThreads); });
      idleSince = now_ns();
      continue;
    }

    if (thread.workIsWaiting.load(std::memory_order_acquire)) {
      end_idle();
      thread.workIsWaiting = false;
      SplitPoint* sp       = thread.splitPoint.load(std::memory_order_relaxed);
      if (sp->pvNode)
        sp_search_pv(sp, threadID);
      else
        sp_search(sp, threadID);
      thread.idle.store(true, std::memory_order_release);
      idleSince = now_ns();
    }

    if (waitSp && waitSp->cpus.load(std::memory_order_acquire) == 0) {
      end_idle();
      return;
    }

    // Thread 0 visits no nodes while its helpers finish a split point, which
    // at a limited strength can take seconds: it polls by the clock instead,
    // so "stop" and "isready" are answered as quickly as anywhere else.
    if (threadID == 0 && waitSp) {
      int64_t now = get_system_time();
      if (now - lastPoll >= WaitingPollMs) {
        poll();
        lastPoll = now;
      }
    }

    cpu_relax();
  }
}

}  // namespace


void wake_sleeping_threads() {
  if (Run.activeThreads > 1) {
    for (int i = 1; i < Run.activeThreads; i++) {
      Pool.threads[i].idle          = true;
      Pool.threads[i].workIsWaiting = false;
    }
    std::lock_guard<std::mutex> lk(Pool.waitLock);
    Pool.waitCond.notify_all();
  }
}


// The search is over only when every helper in use has left its last split
// point; until then it must not be handed work by the next search.
void wait_for_helpers() {
  for (int i = 1; i < Run.activeThreads; i++)
    while (!Pool.threads[i].idle.load(std::memory_order_acquire))
      cpu_relax();
}


namespace {

void init_split_point_stack() {
  for (int t = 0; t < THREAD_MAX; t++)
    for (int j = 0; j < MAX_ACTIVE_SPLIT_POINTS; j++)
      Pool.splitPointStack[t][j].parent = nullptr;
}


void destroy_split_point_stack() {
  // The locks are plain members and need no explicit release.
}

}  // namespace


// ---------------------------------------------------------------------------
// Public: threads, node count
// ---------------------------------------------------------------------------

void init_threads() {

  // Whatever ends the process later (exit from any path) joins the helpers
  // first; the std::thread objects are destroyed only after this handler ran.
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(stop_threads);
  }

  for (Thread& t : Pool.threads)
    t.activeSplitPoints = 0;
  init_split_point_stack();

  if (!StaticValues) {
    constexpr size_t entries = size_t(THREAD_MAX) * StaticValueEntries;
    void*            table   = allocate_large_table(entries * sizeof(StaticValueEntry));
    if (!table) {
      std::fprintf(stderr, "Failed to allocate the static-value memo\n");
      std::exit(1);
    }
    StaticValues.reset(static_cast<StaticValueEntry*>(table));
    std::uninitialized_value_construct_n(StaticValues.get(), entries);
  }

  // After stop_threads the exit flag is still up and the run marked busy: a
  // restart lowers the one and marks the run idle, or the new helpers would
  // leave at once (or spin instead of sleeping).
  Run.allThreadsShouldExit = false;
  Run.idle                 = true;
  for (int i = 1; i < THREAD_MAX; i++) {
    Pool.threads[i].stop          = false;
    Pool.threads[i].workIsWaiting = false;
    Pool.threads[i].idle          = true;
    Pool.threads[i].running       = false;
  }

  // Each helper gets its index by value, so no thread can read the next one's.
  // A thread that cannot be created (std::system_error), or whose start
  // record cannot be allocated (std::bad_alloc), ends the program instead of
  // being waited for.
  set_helper_stack_size();
  for (int i = 1; i < THREAD_MAX; i++) {
    try {
      Pool.helperThreads[i] = std::thread([i] { idle_loop(i, nullptr); });
    } catch (const std::exception&) {
      fatal("Failed to start search thread " + std::to_string(i));
    }
    while (!Pool.threads[i].running)
      std::this_thread::yield();
  }
}


void stop_threads() {

  bool anyRunning = false;
  for (int i = 1; i < THREAD_MAX; i++)
    anyRunning = anyRunning || Pool.helperThreads[i].joinable();
  if (!anyRunning)
    return;

  Run.activeThreads = THREAD_MAX;
  Run.idle          = false;
  wake_sleeping_threads();
  {
    std::lock_guard<std::mutex> lk(Pool.waitLock);
    Run.allThreadsShouldExit = true;
    Pool.waitCond.notify_all();
  }
  for (int i = 1; i < THREAD_MAX; i++) {
    Pool.threads[i].stop = true;
    if (Pool.helperThreads[i].joinable())
      Pool.helperThreads[i].join();
  }
  destroy_split_point_stack();
}


uint64_t nodes_searched() {
  uint64_t sum = 0;
  for (int i = 0; i < Run.activeThreads; i++)
    sum += Pool.threads[i].nodes.load(std::memory_order_relaxed);
  return sum;
}


ThreadFigures thread_figures(int threadID) {
  const Thread& t = Pool.threads[std::clamp(threadID, 0, THREAD_MAX - 1)];
  ThreadFigures f;
  f.nodes          = t.nodes.load(std::memory_order_relaxed);
  f.idleUs         = t.idleNs.load(std::memory_order_relaxed) / 1000;
  f.ownSplitWaitUs = t.ownSplitWaitNs.load(std::memory_order_relaxed) / 1000;
  f.splitPoints    = t.splitPoints.load(std::memory_order_relaxed);
  f.refusedSplits  = t.refusedSplits.load(std::memory_order_relaxed);
  f.helpersJoined  = t.helpersJoined.load(std::memory_order_relaxed);
  f.lockWaitUs     = t.lockWaitNs.load(std::memory_order_relaxed) / 1000;
  return f;
}
