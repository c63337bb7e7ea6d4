#include "info.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>

#include "io.h"
#include "options.h"
#include "smp.h"

namespace {

// The score of the last principal-variation line printed: an aborted
// iteration's score is not trusted and the last one is repeated instead.
int LastScore = 0;

// Scores this near a mate are printed as moves to mate.
constexpr int MATE_PRINT_BOUND = mate_within(300);

}  // namespace

void print_pv(const move_t* pv, int depth, int score, int multipv) {
  if (depth > LAST_ITERATION)
    return;
  if (RSI.thinking_status == THINKING_ABORTED)
    score = LastScore;
  else
    LastScore = score;

  const int64_t  t     = get_time() - RSI.start_time;
  const uint64_t nodes = RSI.nodes;
  line_buffer_t  line;
  line_start(&line);
  if (score > -MATE_PRINT_BOUND && score < MATE_PRINT_BOUND)
    line_append(&line, "info multipv %d depth %d score cp %d ", multipv, depth, score * 100 / 256);
  else
    line_append(&line, "info multipv %d depth %d score mate %d ", multipv, depth,
                score > 0 ? (VALUE_MATE + 1 - score) / 2 : -((score + VALUE_MATE) / 2));
  line_append(&line, "time %" PRId64 " nodes %" PRIu64 " ", t, nodes);
  if (t > 0)
    line_append(&line, "nps %" PRIu64 " ", nodes * 1000 / uint64_t(t));
  line_append(&line, "pv ");
  for (int i = 0; i < MAX_PV && pv[i] != MOVE_NULL && pv[i] != MOVE_END; i++)
    print_move(&line, pv[i]);
  emit_line(&line);
}

void print_multipv() {
  const int n = RSI.root_moves.num < Options.multipv ? RSI.root_moves.num : Options.multipv;
  for (int i = 0; i < n; i++) {
    const root_move_t& rm = RSI.root_moves.moves[i];
    print_pv(rm.pv, rm.depth, rm.score, i + 1);
  }
}

void print_currline(const search_stack_t* ss, int ply, int thread_id) {
  if (!Threads[thread_id].idle) {
    line_buffer_t line;
    line_start(&line);
    line_append(&line, "info currline %d ", thread_id + 1);
    for (int i = 0; i < ply; i++)
      print_move(&line, ss[i].move);
    emit_line(&line);
  }
  // The flag passes to the next thread of the search; a thread count set out
  // of range never sends it past the thread records.
  Threads[thread_id].print_currline = false;
  if (thread_id < std::clamp(Options.threads.load(std::memory_order_relaxed), 1, MAX_THREADS) - 1)
    Threads[thread_id + 1].print_currline = true;
}
