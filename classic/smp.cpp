#include "smp.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <type_traits>

#include "extend.h"
#include "io.h"
#include "move.h"
#include "options.h"
#include "order.h"
#include "pstruct.h"

namespace {

// A thread waiting for a lock spins LOCK_SPIN_ROUNDS rounds of
// PAUSES_PER_ROUND pauses each (about the longest the lock is ever held),
// then gives up its time slice at every round: a holder that takes longer
// has lost its processor, perhaps to the waiter itself.
constexpr int PAUSES_PER_ROUND = 16;
constexpr int LOCK_SPIN_ROUNDS = 16;

// The main thread, waiting at a split point, polls input and the clock this
// often (ms), and as often as it would searching: once its helpers have
// searched nodes_between_polls nodes since the last poll.
constexpr int64_t WAIT_POLL_INTERVAL = 2;

std::thread Helpers[MAX_THREADS];  // index 0 unused: the main thread; empty where a helper never started
bool        ExitHandlerSet = false;

void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

void spin_lock_t::wait_until_free() const {
  for (int round = 0; locked.load(std::memory_order_relaxed); round++)
    if (round < LOCK_SPIN_ROUNDS)
      for (int i = 0; i < PAUSES_PER_ROUND; i++)
        cpu_pause();
    else
      std::this_thread::yield();
}

namespace {

// "Number of threads" as the search may use it: out-of-range values never
// reach the thread records, nor the slots of helpers that never started.
int thread_count() {
  return std::clamp(Options.threads.load(std::memory_order_relaxed), 1, StartedThreads.load(std::memory_order_relaxed));
}

// A helper sleeps while it may not take part in the search: no search runs or
// its index is beyond the thread count.
bool helper_may_sleep(int thread_id) {
  return thread_id >= thread_count() || RSI.thinking_status.load(std::memory_order_acquire) == THINKING_IDLE;
}

// Whether a split point above sp, one whose work sp's master is doing, has
// failed high: the master's own search is then to be abandoned as well.
bool failed_high_above(const split_point_t* sp) {
  for (const split_point_t* up = sp->parent; up; up = up->parent)
    if (up->alpha.load(std::memory_order_relaxed) >= up->beta.load(std::memory_order_relaxed))
      return true;
  return false;
}

// Calls off every helper still working at sp.
void stop_slaves(split_point_t* sp) {
  std::lock_guard<spin_lock_t> guard(sp->lock);
  const int                    threads = thread_count();
  for (int i = 0; i < threads; i++)
    if (sp->slaves[i].load(std::memory_order_relaxed))
      Threads[i].stop.store(true, std::memory_order_relaxed);
}

// A split point's copy of the master's position. Keys past gply in the key
// history are never read (make_move writes the next one before anything
// looks at it), so the copy stops there: most of a position is that
// history, and a copy made under SMPLock for every helper, then read by the
// helper from the master's core, should carry no more than it must.
void copy_position(position_t* to, const position_t* from) {
  static_assert(std::is_trivially_copyable_v<position_t> && std::is_standard_layout_v<position_t>);
  const int    keys = std::clamp(from->gply + 1, 0, PREVIOUS_KEYS_SIZE);
  const size_t head = offsetof(position_t, previous_keys) + size_t(keys) * sizeof(hashkey_t);
  std::memcpy(static_cast<void*>(to), from, head);
  std::memcpy(to->pawn_files_, from->pawn_files_, sizeof from->pawn_files_);
}

void init_thread(int thread_id) { idle_loop(thread_id, nullptr); }

// std::thread reports a refused thread by std::system_error, and a lack of
// memory for the record it hands the new thread by std::bad_alloc.
bool start_helper(std::thread& helper, int thread_id) {
  try {
    helper = std::thread(init_thread, thread_id);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

thread_t                Threads[MAX_THREADS];
split_point_t           SplitPointStack[MAX_THREADS][MAX_SPLIT_POINTS];
std::atomic<int>        ActiveSplitPoints[MAX_THREADS];
spin_lock_t             SMPLock;
std::mutex              WaitLock;
std::condition_variable WaitCond;
std::atomic<bool>       AllThreadsShouldExit{ false };
node_search_t           SplitSearch = nullptr;
void (*WaitPoll)()                  = nullptr;
std::atomic<int> StartedThreads{ 1 };
bool (*HelperStarter)(std::thread& helper, int thread_id) = start_helper;

// The locks are constructed with their split points.
void init_split_point_stack() {}
void destroy_split_point_stack() {}

bool init_threads(int n) {
  // A second start-up first ends the helpers of the first.
  stop_threads();

  // Step 1. Pawn tables for every thread slot. Without a single one nothing
  // can be evaluated; with fewer than asked the searches run on fewer
  // threads (init_engine_options).
  if (init_pawn_hash_table(n) == 0) {
    std::fprintf(stderr, "Cannot allocate a pawn hash table\n");
    return false;
  }

  // Steps 2, 3. No split point in use; helpers idle, the main thread busy.
  for (int i = 0; i < MAX_THREADS; i++) {
    ActiveSplitPoints[i].store(0, std::memory_order_relaxed);
    thread_t& t   = Threads[i];
    t.split_point = nullptr;
    t.nodes.store(0, std::memory_order_relaxed);
    t.stop.store(false, std::memory_order_relaxed);
    t.work_is_waiting.store(false, std::memory_order_relaxed);
    t.idle.store(i != 0, std::memory_order_relaxed);
    t.running.store(false, std::memory_order_relaxed);
    t.print_currline.store(false, std::memory_order_relaxed);
  }
  AllThreadsShouldExit.store(false, std::memory_order_relaxed);

  // Step 4. The helpers, one after the other, each in its loop before the
  // next starts. The first one the system refuses ends the start-up: the
  // threads before it search, and the slots from it on are never idle, so
  // that no split point ever waits for them.
  int started = 1;
  for (; started < MAX_THREADS; started++) {
    if (!HelperStarter(Helpers[started], started))
      break;
    while (!Threads[started].running.load(std::memory_order_acquire))
      std::this_thread::yield();
  }
  for (int i = started; i < MAX_THREADS; i++)
    Threads[i].idle.store(false, std::memory_order_relaxed);
  StartedThreads.store(started, std::memory_order_relaxed);

  // Every way out of the process joins them, not only quit.
  if (!ExitHandlerSet) {
    std::atexit(stop_threads);
    ExitHandlerSet = true;
  }
  return true;
}

void stop_threads() {
  {
    std::lock_guard<std::mutex> guard(WaitLock);
    AllThreadsShouldExit.store(true, std::memory_order_release);
  }
  WaitCond.notify_all();
  for (thread_t& t : Threads)
    t.stop.store(true, std::memory_order_relaxed);
  for (std::thread& helper : Helpers)
    if (helper.joinable())
      helper.join();
  StartedThreads.store(1, std::memory_order_relaxed);
}

void signal_helper_threads() {
  // The search's state changed before this: a helper that tested its wait
  // condition earlier is asleep by the time the lock is ours.
  std::lock_guard<std::mutex> guard(WaitLock);
  WaitCond.notify_all();
}

bool running_thread_exists() {
  for (int i = 1; i < MAX_THREADS; i++)
    if (Threads[i].running.load(std::memory_order_acquire))
      return true;
  return false;
}

bool thread_is_available(int slave, int master) {
  if (!Threads[slave].idle.load(std::memory_order_acquire))
    return false;
  const int active = ActiveSplitPoints[slave].load(std::memory_order_relaxed);
  if (active == 0 || thread_count() == 2)
    return true;
  return SplitPointStack[slave][active - 1].slaves[master].load(std::memory_order_relaxed) != 0;
}

bool idle_thread_exists(int master) {
  const int threads = thread_count();
  for (int i = 0; i < threads; i++)
    if (i != master && thread_is_available(i, master))
      return true;
  return false;
}

void idle_loop(int thread_id, split_point_t* wait_sp) {
  thread_t& self = Threads[thread_id];
  self.running.store(true, std::memory_order_release);
  bool    helpers_stopped = false;
  int64_t last_poll       = thread_id == 0 && wait_sp ? get_time() : 0;

  for (;;) {
    // Step 1. The exit, taken by a helper between tasks only: a master
    // waiting at its split point still has helpers to wait for.
    if (thread_id != 0 && !wait_sp && AllThreadsShouldExit.load(std::memory_order_acquire)) {
      self.running.store(false, std::memory_order_release);
      return;
    }

    // Step 2. Between searches, and beyond the thread count, a helper sleeps.
    if (thread_id != 0 && !wait_sp && !self.work_is_waiting.load(std::memory_order_acquire)
        && helper_may_sleep(thread_id)) {
      std::unique_lock<std::mutex> guard(WaitLock);
      WaitCond.wait(guard, [&] {
        return AllThreadsShouldExit.load(std::memory_order_acquire)
            || self.work_is_waiting.load(std::memory_order_acquire) || !helper_may_sleep(thread_id);
      });
      continue;
    }

    // Step 3. Work given: the split point was filled before the flag was set.
    if (self.work_is_waiting.load(std::memory_order_acquire)) {
      split_point_t* sp = self.split_point;
      self.work_is_waiting.store(false, std::memory_order_relaxed);
      smp_search(sp, thread_id);
      self.idle.store(true, std::memory_order_release);
    }

    // Step 4. A master leaves once every thread has left its split point.
    // While it waits, a fail high above makes its helpers' work useless:
    // they are called off at once rather than when their moves are done.
    // The main thread keeps polling input and the clock meanwhile, or a
    // "stop" or the time limit would wait for the slowest helper.
    if (wait_sp) {
      if (wait_sp->cpus.load(std::memory_order_acquire) == 0)
        return;
      if (!helpers_stopped && failed_high_above(wait_sp)) {
        stop_slaves(wait_sp);
        helpers_stopped = true;
      }
      if (thread_id == 0) {
        const int64_t now   = get_time();
        const int     since = RSI.nodes_since_poll.load(std::memory_order_relaxed);
        if (since >= RSI.nodes_between_polls)
          RSI.nodes_since_poll.fetch_sub(since, std::memory_order_relaxed);
        if (since >= RSI.nodes_between_polls || now - last_poll >= WAIT_POLL_INTERVAL) {
          WaitPoll();
          last_poll = now;
        }
      }
    }

    // Step 5. One round of waiting for work or for the split point to end:
    // the time slice given up. With nothing else to run the call returns at
    // once, so work is still picked up within a microsecond. On a machine
    // where other programs run, they get our waiting time instead of taking
    // their share from our working threads later: the scheduler charges a
    // thread for the processor time it keeps, and a waiting thread that keeps
    // spinning is charged for all of it and then loses its processor more
    // often while it has work, holding up the threads that wait at its split
    // points.
    std::this_thread::yield();
  }
}

bool split(position_t* pos, search_stack_t* sstack, int ply, int* alpha, int* beta, bool pvnode, int* bestvalue,
           int depth, int* moves, move_stack_t* current, move_stack_t* end, int master) {
  const int                     threads = thread_count();
  std::unique_lock<spin_lock_t> guard(SMPLock);

  // Step 1. Nobody to share with, no room for another split point, or the
  // master's search has been called off meanwhile: the master goes on alone.
  const int active = ActiveSplitPoints[master].load(std::memory_order_relaxed);
  if (active >= MAX_SPLIT_POINTS || Threads[master].stop.load(std::memory_order_relaxed) || !idle_thread_exists(master))
    return false;

  // Step 2. The next split point of the master's stack.
  split_point_t* sp = &SplitPointStack[master][active];
  ActiveSplitPoints[master].store(active + 1, std::memory_order_relaxed);
  sp->parent = Threads[master].split_point;
  sp->depth  = depth;
  sp->ply    = ply;
  sp->alpha.store(*alpha, std::memory_order_relaxed);
  sp->beta.store(*beta, std::memory_order_relaxed);
  sp->bestvalue.store(*bestvalue, std::memory_order_relaxed);
  sp->pvnode        = pvnode;
  sp->master        = master;
  sp->parent_sstack = sstack;
  sp->current       = current;
  sp->end           = end;
  sp->moves.store(*moves, std::memory_order_relaxed);
  sp->cpus.store(0, std::memory_order_relaxed);
  for (std::atomic<int>& s : sp->slaves)
    s.store(0, std::memory_order_relaxed);

  // Step 3. The master and every available thread get their own position and
  // the stack up to the node.
  for (int i = 0; i < threads; i++) {
    if (i != master && !thread_is_available(i, master))
      continue;
    copy_position(&sp->pos[i].pos, pos);
    std::copy(sstack, sstack + ply + 1, sp->sstack[i]);
    Threads[i].split_point = sp;
    sp->cpus.store(sp->cpus.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (i != master)
      sp->slaves[i].store(1, std::memory_order_relaxed);
  }

  // Step 4. Hand the work over. A slave's stop flag may be left over from its
  // last task and is cleared; the master's is not touched: set, it can only
  // be a stop from above, which must hold.
  for (int i = 0; i < threads; i++) {
    if (i != master && !sp->slaves[i].load(std::memory_order_relaxed))
      continue;
    if (i != master)
      Threads[i].stop.store(false, std::memory_order_relaxed);
    Threads[i].idle.store(false, std::memory_order_relaxed);
    Threads[i].work_is_waiting.store(true, std::memory_order_release);
  }

  // Step 5. The master's share, then its wait (helping its helpers meanwhile).
  // Helpers that may be given work wait for it awake; one that went to sleep (a
  // search run without the wake-up of the root search) is woken here, so
  // that no split ever waits for a thread that sleeps.
  guard.unlock();
  signal_helper_threads();
  idle_loop(master, sp);

  // Step 6. The merged result. A stop this split point (or one the master
  // helped) sent the master ends here; one from a split point above stays.
  guard.lock();
  *alpha     = sp->alpha.load(std::memory_order_relaxed);
  *beta      = sp->beta.load(std::memory_order_relaxed);
  *bestvalue = sp->bestvalue.load(std::memory_order_relaxed);
  ActiveSplitPoints[master].store(active, std::memory_order_relaxed);
  Threads[master].split_point = sp->parent;
  Threads[master].stop.store(failed_high_above(sp), std::memory_order_relaxed);
  Threads[master].idle.store(false, std::memory_order_relaxed);
  return true;
}

void smp_search(split_point_t* sp, int thread_id) {
  // Step 1. The thread's own copies.
  thread_t&       self   = Threads[thread_id];
  position_t*     pos    = &sp->pos[thread_id].pos;
  search_stack_t* sstack = sp->sstack[thread_id];
  const int       ply    = sp->ply;
  const int       depth  = sp->depth;
  search_stack_t* ss     = &sstack[ply];
  const int       side   = pos->side;
  sstack[ply + 1].ms_ptr = sp->mstack[thread_id];

  // Step 2. Moves until the list runs out, the node fails high or the thread
  // is stopped.
  while (sp->alpha.load(std::memory_order_relaxed) < sp->beta.load(std::memory_order_relaxed)
         && !self.stop.load(std::memory_order_relaxed)) {
    // 2.1: the next move of the shared list.
    move_t move;
    {
      std::lock_guard<spin_lock_t> guard(sp->lock);
      move = pick_move(&sp->current, sp->end, sp->moves.load(std::memory_order_relaxed) < PICK_BEST_MOVES);
    }
    if (!move)
      break;

    // 2.2: counted only when legal.
    if (!move_is_legal(pos, move))
      continue;
    int count;
    {
      std::lock_guard<spin_lock_t> guard(sp->lock);
      count = sp->moves.load(std::memory_order_relaxed) + 1;
      sp->moves.store(count, std::memory_order_relaxed);
    }

    // 2.3: make the move and extend it.
    ss->move = move;
    undo_info_t u;
    make_move(pos, move, &u);
    sstack[ply + 1].evaluated = false;
    const int ext             = extend(pos, ss, 0);
    const int new_depth       = depth + ext - ONE_PLY;

    // 2.4, 2.5: a null window at the node's current alpha (reduced first when
    // the move may be), the full window when it lands inside. Each result is
    // judged against the window it was searched with: alpha may rise
    // meanwhile, and a bound from a lower window says nothing about the new
    // one. A window no longer below beta means the node has failed high.
    const int beta = sp->beta.load(std::memory_order_relaxed);
    int       a    = sp->alpha.load(std::memory_order_relaxed);
    int       v    = a + 1;
    if (a < beta && ext == 0 && count >= LMR_MIN_MOVES && ok_to_reduce(pos, ss, sp->pvnode, move)) {
      ss->reduction = true;
      v             = -SplitSearch(pos, sstack, ply + 1, -a - 1, -a, depth - LMR_REDUCED_DEPTH, 0, 1, thread_id);
      ss->reduction = false;
    }
    if (v > a) {
      a = sp->alpha.load(std::memory_order_relaxed);
      if (a < beta) {
        v = -SplitSearch(pos, sstack, ply + 1, -a - 1, -a, new_depth, 0, 1, thread_id);
        if (v > a && v < beta) {
          a = sp->alpha.load(std::memory_order_relaxed);
          if (a < beta)
            v = -SplitSearch(pos, sstack, ply + 1, -beta, -a, new_depth, 0, 1, thread_id);
        }
      }
    }

    // 2.6: unmake the move; a stopped thread leaves without a result.
    unmake_move(pos, move, &u);
    if (self.stop.load(std::memory_order_relaxed))
      break;

    // 2.7: a new best move; a fail high stops every other thread here.
    std::lock_guard<spin_lock_t> guard(sp->lock);
    if (v > sp->bestvalue.load(std::memory_order_relaxed) && !self.stop.load(std::memory_order_relaxed)) {
      sp->bestvalue.store(v, std::memory_order_relaxed);
      if (v > sp->alpha.load(std::memory_order_relaxed)) {
        sp->alpha.store(v, std::memory_order_relaxed);
        sp_update_pv(sp->parent_sstack, sstack, ply);
        if (v >= beta) {
          inc_history(sp->parent_sstack, ply, move, side, depth, v);
          const int threads = thread_count();
          for (int i = 0; i < threads; i++)
            if (i != thread_id && (i == sp->master || sp->slaves[i].load(std::memory_order_relaxed)))
              Threads[i].stop.store(true, std::memory_order_relaxed);
        }
      }
    }
  }

  // Step 3. A master whose own search was called off calls off its helpers;
  // then the thread leaves (last of all, so that the master may go on).
  if (thread_id == sp->master && self.stop.load(std::memory_order_relaxed))
    stop_slaves(sp);
  std::lock_guard<spin_lock_t> guard(sp->lock);
  sp->slaves[thread_id].store(0, std::memory_order_relaxed);
  sp->cpus.fetch_sub(1, std::memory_order_release);
}

void sp_update_pv(search_stack_t* parent_sstack, search_stack_t* sstack, int ply) {
  const move_t move   = sstack[ply].move;
  sstack[ply].pv[ply] = parent_sstack[ply].pv[ply] = move;
  int i                                            = ply + 1;
  for (; i < STACK_PLIES - 1 && sstack[ply + 1].pv[i] != MOVE_END; i++)
    sstack[ply].pv[i] = parent_sstack[ply].pv[i] = sstack[ply + 1].pv[i];
  sstack[ply].pv[i] = parent_sstack[ply].pv[i] = MOVE_END;
}
