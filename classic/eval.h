// Evaluation of the classic engine.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "position.h"

// Piece-square values by piece code and square, from the owner's point of
// view; the black rows are mirrored from the white ones by mirror_psq_tables.
extern int8_t PSqTables[15][128];

// The two terms of an evaluation the search compares between plies, by
// colour: king safety and passed pawns.
struct eval_vector_t {
  int king_safety[2];
  int passed_pawns[2];
};

int compute_psq     (const position_t* pos, int side);  // king included
int compute_material(const position_t* pos, int side);  // king excluded

// King activity by square difference (king - pawn for a White pawn, pawn -
// king for a Black one), used 128 entries in: a king near pawns, best just in
// front of or beside them.
inline constexpr auto KingActivityBonusTable = [] {
  struct entry { int d, v; };
  // clang-format off
  constexpr entry entries[] = {
    { -49,  5 }, { -48,  8 }, { -47,  5 },
    { -34,  5 }, { -33, 10 }, { -32, 15 }, { -31, 10 }, { -30,  5 },
    { -19,  5 }, { -18, 13 }, { -17, 22 }, { -16, 25 }, { -15, 22 }, { -14, 13 }, { -13,  5 },
    {  -3,  8 }, {  -2, 20 }, {  -1, 30 }, {   1, 30 }, {   2, 20 }, {   3,  8 },
    {  13, 10 }, {  14, 25 }, {  15, 40 }, {  16, 40 }, {  17, 40 }, {  18, 25 }, {  19, 10 },
    {  29, 10 }, {  30, 22 }, {  31, 33 }, {  32, 35 }, {  33, 33 }, {  34, 22 }, {  35, 10 },
    {  45,  7 }, {  46, 14 }, {  47, 22 }, {  48, 22 }, {  49, 22 }, {  50, 14 }, {  51,  7 },
    {  61,  2 }, {  62,  7 }, {  63, 10 }, {  64, 10 }, {  65, 10 }, {  66,  7 }, {  67,  2 },
  };
  // clang-format on
  std::array<int, 256> t{};
  for (entry e : entries)
    t[128 + e.d] = e.v;
  return t;
}();
inline constexpr const int* KingActivityBonus = KingActivityBonusTable.data() + 128;

// ---------------------------------------------------------------------------
// The evaluation
// ---------------------------------------------------------------------------

// The static score of pos for the side to move, 1/256 pawn; thread_id picks
// the pawn hash table.  Fills ev with the king-safety and passed-pawn terms,
// except when an endgame evaluator decides the score or both sides are
// scaled to nothing (ev then keeps what it held).  Reads the weights in
// Options and the evaluation cache when it is on.
int  evaluate         (const position_t* pos, eval_vector_t* ev, int thread_id);

// What a move (pseudo-legal, pos before it) gains by material and
// piece-square values: the futility estimate of the search.
int  approx_eval_delta(const position_t* pos, move_t m);

// A draw by the fifty-move rule, by insufficient material or by repetition
// of an earlier position of the line (the set-up position included).
bool draw             (const position_t* pos);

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

constexpr uint64_t EVAL_CACHE_MIN_ENTRIES = 65536;   // also the entries per megabyte

extern eval_hashentry_t* EvalCache;
extern uint64_t          EvalCacheSize;   // entries, a power of two; 0 without a cache

// Sizes the cache from Options (use_eval_cache, eval_cache_size in MB) and
// clears it when the size changes.  When memory runs out it prints one line
// and keeps the cache it had; it returns false only when there is then no
// cache at all although one is asked for.
bool init_eval_cache();
void free_eval_cache();
