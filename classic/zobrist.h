// Zobrist keys of the classic engine.  Their values belong to the opening
// book and learning file formats: the seed, the draw order and the way a key
// is composed must never change.
#pragma once

#include "position.h"

extern hashkey_t Zobrist[14][64];  // row piece code - 1, column sq64(square)
extern hashkey_t ZobEP[64];        // by sq64(ep_square); entry 0 (no square) is 0
extern hashkey_t ZobCastle[16];    // by the whole castle_flags value
extern hashkey_t ZobColour;        // in the key when Black is to move

void      init_zobrist     ();     // right after init_mersenne, before any other draw
hashkey_t compute_hash_key (const position_t* pos);
hashkey_t compute_phash_key(const position_t* pos);

inline hashkey_t zobrist_key(int code, int sq) { return Zobrist[code - 1][sq64(sq)]; }
