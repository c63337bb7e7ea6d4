// Evaluation of the classic engine.
#pragma once

#include <atomic>
#include <cstdint>

#include "position.h"

// The two terms of an evaluation the search compares between plies, by
// colour: king safety and passed pawns.
struct eval_vector_t {
  int king_safety[2];
  int passed_pawns[2];
};

// ---------------------------------------------------------------------------
// The evaluation
// ---------------------------------------------------------------------------

// The static score of pos for the side to move, 1/256 pawn; thread_id picks
// the pawn hash table.  Fills ev with the king-safety and passed-pawn terms,
// except when an endgame evaluator decides the score or both sides are
// scaled to nothing (ev then keeps what it held).  Reads the weights in
// Options and the evaluation cache when it is on.
int evaluate(const position_t* pos, eval_vector_t* ev, int thread_id);

// What a move (pseudo-legal, pos before it) gains by material and
// piece-square values: the futility estimate of the search.  Inline: the
// search asks it for nearly every move it considers pruning.
inline int approx_eval_delta(const position_t* pos, move_t m) {
  int from = move_from(m), to = move_to(m);
  int piece    = move_piece(m) + pos->side * 8;
  int captured = move_captured(m) + pos->xside * 8;  // code 0 or 8 (no piece) without a capture
  int gain     = PSqTables[captured][to] + PieceValues[captured] - PSqTables[piece][from];
  if (int promotion = move_promotion(m)) {
    int code = promotion + pos->side * 8;
    return gain + PSqTables[code][to] + PieceValues[code] - PieceValues[WP];
  }
  return gain + PSqTables[piece][to];
}

// The evaluation cache, shared by all search threads without locks.  An
// entry is two atomic words:
//   key_and_score  bits 48-63 the score (signed), 16-47 the key's bits 16-47,
//                  0-15 the entry's own state (bit 0 a writer is busy, bit 1
//                  filled, 2-15 a count of writes);
//   terms          the king-safety and passed-pawn terms, four int16.
// The key's low 16 bits need no room: the index holds them (the table has at
// least EVAL_CACHE_MIN_ENTRIES entries).  A writer first marks the entry busy
// (a failed attempt just skips the store); a reader takes a hit only when
// the first word is filled, not busy, has the key, and reads the same after
// the terms, so a hit never mixes two positions.  Scores and terms that do
// not fit 16 bits are not stored.  Entries are replaced unconditionally.
struct eval_hashentry_t {
  std::atomic<uint64_t> key_and_score;
  std::atomic<uint64_t> terms;
};

constexpr uint64_t EVAL_CACHE_MIN_ENTRIES = 65536;  // also the entries per megabyte

extern eval_hashentry_t* EvalCache;
extern uint64_t          EvalCacheSize;  // entries, a power of two; 0 without a cache

// Asks for the cache entry of key to be loaded, as prefetch_tt does for the
// hash table.
inline void prefetch_eval_cache(hashkey_t key) {
  if (EvalCache)
    __builtin_prefetch(&EvalCache[key & (EvalCacheSize - 1)]);
}

// Sizes the cache from Options (use_eval_cache, eval_cache_size in MB) and
// clears it when the size changes.  When memory runs out it prints one line
// and keeps the cache it had; it returns false only when there is then no
// cache at all although one is asked for.
bool init_eval_cache();
void free_eval_cache();
