#include "smp.h"

#include "pstruct.h"
#include "think.h"

thread_t          Threads[MAX_THREADS];
split_point_t     SplitPointStack[MAX_THREADS][MAX_SPLIT_POINTS];
int               ActiveSplitPoints[MAX_THREADS];
std::mutex        SMPLock;
std::mutex        WaitLock;
std::condition_variable WaitCond;
std::atomic<bool> AllThreadsShouldExit{false};

// The locks of the split points are constructed with them.
void init_split_point_stack() {}
void destroy_split_point_stack() {}

void init_threads(int n) {
  init_pawn_hash_table(n);
  for (int i = 0; i < MAX_THREADS; i++) {
    ActiveSplitPoints[i] = 0;
    Threads[i].split_point = nullptr;
    Threads[i].stop.store(false, std::memory_order_relaxed);
    Threads[i].work_is_waiting.store(false, std::memory_order_relaxed);
    // No helper runs yet, so none may be given work.
    Threads[i].idle.store(false, std::memory_order_relaxed);
    Threads[i].running.store(false, std::memory_order_relaxed);
    Threads[i].print_currline.store(false, std::memory_order_relaxed);
  }
  AllThreadsShouldExit.store(false, std::memory_order_relaxed);
}

void stop_threads() {
  AllThreadsShouldExit.store(true, std::memory_order_release);
}

void signal_helper_threads() {}

bool thread_is_available(int slave, int master) {
  if (!Threads[slave].idle.load(std::memory_order_acquire))
    return false;
  const int active = ActiveSplitPoints[slave];
  if (active == 0 || Options.threads == 2)
    return true;
  return SplitPointStack[slave][active - 1].slaves[master].load(std::memory_order_relaxed) != 0;
}

bool idle_thread_exists(int master) {
  for (int i = 0; i < Options.threads; i++)
    if (i != master && thread_is_available(i, master))
      return true;
  return false;
}

bool running_thread_exists() {
  for (int i = 1; i < MAX_THREADS; i++)
    if (Threads[i].running.load(std::memory_order_acquire))
      return true;
  return false;
}

bool split(position_t*, search_stack_t*, int, int*, int*, bool, int*, int, int*, move_stack_t*, move_stack_t*, int) {
  return false;
}
