#include "history.h"

#include <cassert>

History H;

namespace {

constexpr auto Relaxed = std::memory_order_relaxed;

}  // namespace


History::History() { clear(); }

void History::clear() {
  for (int p = 0; p < 16; p++)
    for (int s = 0; s < 64; s++) {
      scores[p][s].store(0, Relaxed);
      counters[p][s].successes.store(0, Relaxed);
      counters[p][s].failures.store(0, Relaxed);
    }
}

// Adds depth squared to the entry. When the entry reaches HistoryMax the whole
// score table is halved, as often as it takes to bring the entry below the
// limit again (once for any depth up to 223 half plies), so that recent
// cutoffs weigh more and the killers keep their place above every score.
void History::success(Piece p, Move m, Depth d) {
  assert(int(p) >= 0 && int(p) < 16);
  Square                to        = move_to(m);
  int64_t               score     = int64_t(scores[p][to].load(Relaxed)) + int64_t(d) * int64_t(d);
  std::atomic<int64_t>& successes = counters[p][to].successes;
  successes.store(successes.load(Relaxed) + 1, Relaxed);

  int halvings = 0;
  while ((score >> halvings) >= HistoryMax)
    halvings++;
  if (halvings == 0) {
    scores[p][to].store(int(score), Relaxed);
    return;
  }
  scores[p][to].store(int(score >> halvings), Relaxed);
  for (int i = 0; i < 16; i++)
    for (int j = 0; j < 64; j++)
      if (i != int(p) || j != int(to))
        scores[i][j].store(scores[i][j].load(Relaxed) >> halvings, Relaxed);
}

void History::failure(Piece p, Move m) {
  assert(int(p) >= 0 && int(p) < 16);
  Square                to       = move_to(m);
  std::atomic<int64_t>& failures = counters[p][to].failures;
  failures.store(failures.load(Relaxed) + 1, Relaxed);
}

int History::move_ordering_score(Piece p, Move m) const {
  assert(int(p) >= 0 && int(p) < 16);
  return scores[p][move_to(m)].load(Relaxed);
}

// True when such moves failed more than d times as often as they succeeded.
bool History::ok_to_prune(Piece p, Move m, Depth d) const {
  assert(int(p) >= 0 && int(p) < 16);
  const Counters& c = counters[p][move_to(m)];
  return int64_t(d) * c.successes.load(Relaxed) < c.failures.load(Relaxed);
}
