// The transposition table of the classic search: one table shared by all
// search threads, probed and stored without a lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "position.h"

// Bound types of an entry; exact is both bounds at once.
constexpr int TT_LOWER = 1;  // the node failed high: the value is at least the score
constexpr int TT_UPPER = 2;  // the node failed low: the value is at most the score
constexpr int TT_EXACT = 3;

// The "Hash" sizes the table accepts, in megabytes; init_tt clamps into them.
constexpr int TT_MIN_MB = 4;
constexpr int TT_MAX_MB = 1024;

// One entry: 16 bytes as two 64-bit words.
//
//   key    the full Zobrist key of the position (0 in a cleared entry)
//   value  bits  0-31  data:  bits  0-16 the move's low 17 bits (0 = none),
//                              bits 19-20 the bound type, bit 21 mate threat,
//                              bits 22-31 the generation of the search
//          bits 32-47  score  (signed 16-bit, the classic scale)
//          bits 48-63  depth  (signed 16-bit, 1/60 ply; 0 for quiescence)
//
// Each word is a relaxed atomic: threads read and write entries without a
// lock, so a reader may pair one writer's key with another writer's value,
// but never sees half a word. Data, score and depth always belong together.
// A wrong pairing only costs accuracy: a stored move is never played, it only
// raises the ordering score of the generated move with the same low 17 bits.
struct hashentry_t {
  std::atomic<uint64_t> key_word{ 0 };
  std::atomic<uint64_t> value_word{ 0 };

  hashkey_t key() const { return key_word.load(std::memory_order_relaxed); }
  uint64_t  value() const { return value_word.load(std::memory_order_relaxed); }

  void write(hashkey_t k, uint32_t data, int score, int depth) {
    key_word.store(k, std::memory_order_relaxed);
    value_word.store(uint64_t(data) | uint64_t(uint16_t(score)) << 32 | uint64_t(uint16_t(depth)) << 48,
                     std::memory_order_relaxed);
  }
};

// Fields of a value word.
constexpr uint32_t tt_data(uint64_t v) { return uint32_t(v); }
constexpr move_t   tt_move(uint64_t v) { return move_t(v & MOVE_ID); }
constexpr int      tt_type(uint64_t v) { return int(v >> 19) & 3; }
constexpr int      tt_mate_threat(uint64_t v) { return int(v >> 21) & 1; }
constexpr int      tt_generation(uint64_t v) { return int(v >> 22) & 0x3FF; }
constexpr int      tt_score(uint64_t v) { return int16_t(uint16_t(v >> 32)); }
constexpr int      tt_depth(uint64_t v) { return int16_t(uint16_t(v >> 48)); }

constexpr uint32_t tt_pack_data(move_t m, int type, int mate_threat, int generation) {
  return uint32_t(m & MOVE_ID) | uint32_t(type) << 19 | uint32_t(mate_threat) << 21 | uint32_t(generation) << 22;
}

// A bucket is four consecutive entries (one 64-byte line); the bucket of a
// key is TT + (key & (TT_size - 1)) x 4.
//
// Replacement: a store for a key already in the bucket rewrites that entry
// (keeping its move when the store brings none); otherwise the victim is the
// shallowest entry of an earlier search when there is one, else the
// shallowest entry of this search, the lowest index among equal depths.
extern hashentry_t* TT;          // TT_size x 4 entries
extern uint64_t     TT_size;     // buckets, a power of two; 0 before init_tt
extern uint8_t      Generation;  // of the current search, wraps at 256
// entries newly written since the search began; on a cache line of its own,
// as every thread adds to it while the table's globals are read at every probe
extern std::atomic<uint32_t>& HashWrites;

// Asks for the bucket of key to be loaded into the cache: issued as soon as a
// move is made, it overlaps the memory access with the work before the probe.
inline void prefetch_tt(hashkey_t key) {
  if (TT)
    __builtin_prefetch(TT + (key & (TT_size - 1)) * 4);
}

uint64_t tt_bucket_count(int size_mb);  // the largest power of two of 64-byte buckets in size_mb (at least 512)

// (Re)allocates the table for size_mb megabytes (clamped to TT_MIN_MB..TT_MAX_MB),
// cleared. Nothing happens when the bucket count stays the same. When memory
// cannot be had, one line says so and the old table stays; false only when
// there is then no table at all (start-up, which ends the program with exit
// code 1).
bool init_tt(int size_mb);
void free_tt();
void clear_tt();       // every entry to zero
void tt_new_search();  // Generation + 1, HashWrites = 0
int  hashfull();       // estimated fill in per mille, 0 at the start of each search

// The entry of the bucket holding key, or nullptr.
inline hashentry_t* tt_probe(hashkey_t key) {
  hashentry_t* bucket = TT + (key & (TT_size - 1)) * 4;
  for (int i = 0; i < 4; i++)
    if (bucket[i].key() == key)
      return &bucket[i];
  return nullptr;
}

// Stores a search result for pos. mv 1 (no move) is taken as 0, and 0 keeps
// the move an entry for the same key already has.
void store_tt(const position_t* pos, int value, int depth, move_t mv, int type, int mthreat);
