#include "polling.h"

#include <cinttypes>
#include <string>

#include "io.h"
#include "options.h"
#include "record.h"
#include "smp.h"
#include "tt.h"

bool EngineShouldQuit = false;

namespace {

// An easy move that took this share of the nodes (per cent) after this share
// of the planned time (1/n) ends the search, from this iteration on.
constexpr int EASY_MOVE_ITERATION = 5;
constexpr int EASY_NODES_PERCENT  = 85;
constexpr int EASY_TIME_DIVISOR   = 16;
constexpr int EASY_NODES_PERCENT2 = 99;
constexpr int EASY_TIME_DIVISOR2  = 32;

// The progress line's interval (ms); a search that is not re-searching a
// root move that failed high stops at this many times its planned time.
constexpr int64_t PROGRESS_INTERVAL     = 1000;
constexpr int     FAIL_HIGH_TIME_FACTOR = 6;

int64_t LastProgressTime = 0;  // main thread only

// The line read during a search, kept from one poll to the next with its room.
std::string SearchInputLine;

int64_t elapsed() { return get_time() - RSI.start_time; }

// The handling shared by the poll and the ponder wait. True when the line
// ends the wait ("quit", "stop", "ponderhit"); in the wait, which ends the
// search anyway, "ponderhit" changes nothing else.
bool handle_search_input(const char* line, bool ended, bool waiting) {
  if (ended || win32_strncasecmp(line, "quit", 4) == 0) {
    RSI.thinking_status = THINKING_ABORTED;
    EngineShouldQuit    = true;
    return true;
  }
  if (win32_strncasecmp(line, "stop", 4) == 0) {
    RSI.thinking_status = THINKING_ABORTED;
    return true;
  }
  if (win32_strncasecmp(line, "ponderhit", 9) == 0) {
    if (!waiting)
      ponderhit();
    return true;
  }
  // The protocol wants "readyok" whatever the engine is doing; the search goes on.
  if (win32_strncasecmp(line, "isready", 7) == 0)
    print_line("readyok");
  return false;
}

}  // namespace

void check_for_input() {
  if (RSI.thinking_status == THINKING_ABORTED || !Bioskey())
    return;
  const bool ended = !read_input_line(SearchInputLine);
  handle_search_input(SearchInputLine.c_str(), ended, false);
}

void wait_for_stop_or_ponderhit() {
  for (;;) {
    const bool ended = !read_input_line(SearchInputLine);
    if (handle_search_input(SearchInputLine.c_str(), ended, true))
      return;
  }
}

void check_for_timeout() {
  const int64_t t = get_time() - RSI.start_time;

  // The progress line, once a second after the first.
  if (t < PROGRESS_INTERVAL)
    LastProgressTime = 0;
  else if (t - LastProgressTime >= PROGRESS_INTERVAL) {
    const uint64_t nodes = RSI.nodes.load(std::memory_order_relaxed);
    if (!RunningBenchmark)
      print_line("info nodes %" PRIu64 " nps %" PRIu64 " time %" PRId64 " hashfull %d", nodes,
                 nodes * 1000 / uint64_t(t), t, hashfull());
    LastProgressTime = t;
    if (Options.currline)
      Threads[0].print_currline.store(true, std::memory_order_relaxed);
  }

  // The node limit holds in any case. The clock does not run while the
  // search ponders: the move time counts only when not pondering, the time
  // rules only from the first iteration on and without "infinite".
  const int status = RSI.thinking_status.load(std::memory_order_relaxed);
  if (status == THINKING_ABORTED)
    return;
  bool abort = RSI.node_limit && RSI.nodes.load(std::memory_order_relaxed) >= RSI.node_limit;
  if (status != PONDERING) {
    if (RSI.exact_time && t >= RSI.exact_time)
      abort = true;
    if (!RSI.infinite && RSI.iteration.load(std::memory_order_relaxed) >= 2) {
      const int64_t planned = RSI.max_time + RSI.extra_time;
      if (t > RSI.absolute_max_time || (RSI.root_moves.current == 1 && t > planned)
          || (!RSI.fail_high && t > FAIL_HIGH_TIME_FACTOR * planned))
        abort = true;
    }
  }
  if (abort) {
    RSI.stopped_by_limit = true;
    RSI.thinking_status.store(THINKING_ABORTED, std::memory_order_relaxed);
  }
}

void poll_input_and_time() {
  if (!RunningBenchmark)
    check_for_input();
  check_for_timeout();
}

bool easy_move_done(int64_t t) {
  if (RSI.iteration.load(std::memory_order_relaxed) < EASY_MOVE_ITERATION || !RSI.easymove)
    return false;
  const uint64_t nodes = RSI.nodes.load(std::memory_order_relaxed);
  const uint64_t spent = RSI.root_moves.moves[0].cumulative_nodes;
  return (spent > nodes * EASY_NODES_PERCENT / 100 && t > RSI.max_time / EASY_TIME_DIVISOR)
      || (spent > nodes * EASY_NODES_PERCENT2 / 100 && t > RSI.max_time / EASY_TIME_DIVISOR2);
}

void ponderhit() {
  // "go infinite" waits for "stop" alone.
  if (RSI.infinite_asked)
    return;
  RSI.answer_held = false;
  // Without a clock there are no time rules to start: the search goes on to
  // its depth, node or move-time limit, now as a search after "ponderhit".
  if (RSI.infinite) {
    RSI.thinking_status.store(THINKING_PONDERHIT, std::memory_order_relaxed);
    return;
  }
  const int64_t t       = elapsed();
  const int64_t planned = RSI.max_time + RSI.extra_time;
  const bool    stop    = (RSI.iteration.load(std::memory_order_relaxed) >= 2 && RSI.root_moves.num == 1)
                 || RSI.mate_found >= MATES_TO_STOP || t > RSI.absolute_max_time
                 || (t > planned && (RSI.root_moves.current == 1 || !RSI.problem)) || easy_move_done(t);
  RSI.thinking_status.store(stop ? THINKING_ABORTED : THINKING_PONDERHIT, std::memory_order_relaxed);
}
