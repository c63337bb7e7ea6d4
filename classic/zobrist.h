// Zobrist keys of the classic engine.  Their values belong to the opening
// book and learning file formats: the seed, the draw order and the way a key
// is composed must never change.  A position's keys are composed with the
// board (compute_hash_key, compute_phash_key in position.h).
#pragma once

#include <cstdint>

using hashkey_t = uint64_t;

extern hashkey_t Zobrist[14][64];  // row piece code - 1, column sq64(square)
extern hashkey_t ZobEP[64];        // by sq64(ep_square); entry 0 (no square) is 0
extern hashkey_t ZobCastle[16];    // by the whole castle_flags value
extern hashkey_t ZobColour;        // in the key when Black is to move

void init_zobrist();  // right after init_mersenne, before any other draw
