#pragma once

#include <atomic>
#include <cstdint>

#include "depth.h"
#include "move.h"
#include "piece.h"

// Score limit of the history table: move_ordering_score stays below it, so the
// move picker's killer scores (50001, 50002) always rank first.
constexpr int HistoryMax = 50000;

// How useful quiet moves of each piece to each square have been in the current
// search. An entry is found by the piece that makes the move (on the
// from-square before the move, on the to-square after it) and the to-square.
//
//   scores     move-ordering score; grows by depth squared per cutoff and the
//              whole table is halved when an entry reaches HistoryMax
//   successes  cutoffs by such moves
//   failures   such moves searched before another move cut off
//
// All search threads share the one table `H` without a lock. Every element is
// a relaxed atomic: an increment racing with another can be lost and a reader
// may see a table halfway through halving, which only changes move order and
// pruning. The counters are 64-bit, so no search can overflow them.
//
// The threads write the table at every cutoff, so each access that finds its
// cache line changed by another thread waits for it: the two counters of an
// entry sit side by side, so that an update or a pruning test costs one such
// line, not two.
class alignas(64) History {
public:
  History();

  void clear();
  void success(Piece p, Move m, Depth d);
  void failure(Piece p, Move m);
  int  move_ordering_score(Piece p, Move m) const;
  bool ok_to_prune(Piece p, Move m, Depth d) const;

private:
  struct Counters {
    std::atomic<int64_t> successes;
    std::atomic<int64_t> failures;
  };

  std::atomic<int> scores[16][64];
  Counters         counters[16][64];
};

// The one history table of the search, cleared at the start of every search.
// Defined in history.cpp.
extern History H;
