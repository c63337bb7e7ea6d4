// Pawn structure of the classic engine, analysed once per pawn configuration
// and kept in a pawn hash table per search thread.
#pragma once

#include <cstdint>

#include "options.h"
#include "position.h"

// One analysed pawn configuration.  Scores are per colour in 1/256 pawn;
// passed_pawn_squares lists a colour's passed pawns in piece-list order, ended
// by 0 when there are fewer than 8; bit f of open_files[c] is set when colour
// c has no pawn on file f; the storms are what colour c's pawns are worth
// against a king on the king side or the queen side; centre is the type of
// the centre, 1 to 6.
struct p_hashentry_t {
  uint64_t key;
  int16_t  score[2];
  int16_t  e_score[2];
  uint8_t  passed_pawn_squares[2][8];
  uint8_t  open_files[2];
  int16_t  k_storm[2];
  int16_t  q_storm[2];
  uint8_t  space[2];
  uint8_t  centre;
};

// Rank masks of a pawn file byte (bit r = rank r): the ranks ahead of rank r
// from colour c's side, and the ranks behind it.
constexpr int ranks_ahead(int c, int r) { return c == WHITE ? 0xFF & (0xFF << (r + 1)) : (1 << r) - 1; }
constexpr int ranks_behind(int c, int r) { return ranks_ahead(c ^ 1, r); }

// The pawn hash tables, one per search thread: PAWN_HASH_SIZE entries each,
// indexed by the low bits of the pawn key, replaced on every miss.  An entry
// is valid when its key equals the pawn key; an empty entry holds a key whose
// low bits differ from its own index, so that no pawn key (not even the key 0
// of a position without pawns) ever takes it for a hit.
constexpr int PAWN_HASH_THREADS = MAX_THREADS;  // one table per search thread
constexpr int PAWN_HASH_SIZE    = 65536;

extern p_hashentry_t* PawnHashTable[PAWN_HASH_THREADS];
extern int            PawnHashTables;  // threads 0 to PawnHashTables - 1 have a table

// Makes one table, uncleared, or nullptr when memory runs out; tests replace
// it to see how the engine lives with fewer tables.
extern p_hashentry_t* (*PawnTableAllocator)();

// Gives each of the first num_of_threads threads (bounded to 1..MAX_THREADS) an empty
// table and frees the others; returns the number of threads that have a
// table (PawnHashTables), which is less than asked only when memory ran out.
// No more threads may search than have a table: the callers act on the count.
int  init_pawn_hash_table(int num_of_threads);
void free_pawn_hash_table();

// The entry of the position's pawns in the table of thread_id, analysed on a
// miss.  Never fails once the thread has a table.
p_hashentry_t* analyse_pawn_structure(const position_t* pos, int thread_id);

// Asks for that entry to be loaded (both cache lines it may span), so that
// its load runs alongside other work: the evaluation asks before it probes
// its own cache, whose miss is the one case that then needs the entry.
inline void prefetch_pawn_entry(const position_t* pos, int thread_id) {
  const char* e = reinterpret_cast<const char*>(&PawnHashTable[thread_id][pos->pkey & (PAWN_HASH_SIZE - 1)]);
  __builtin_prefetch(e);
  __builtin_prefetch(e + sizeof(p_hashentry_t) - 1);
}
