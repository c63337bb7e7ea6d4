#include "zobrist.h"

#include "mersenne.h"

hashkey_t Zobrist[14][64];
hashkey_t ZobEP[64];
hashkey_t ZobCastle[16];
hashkey_t ZobColour;

// The draw order is part of the book and learning file formats: 1792 piece
// keys row by row, 63 en-passant keys, 16 castling keys, the side key.
void init_zobrist() {
  for (auto& row : Zobrist)
    for (hashkey_t& k : row)
      k = genrand_int64();
  ZobEP[0] = 0;
  for (int i = 1; i < 64; i++)
    ZobEP[i] = genrand_int64();
  for (hashkey_t& k : ZobCastle)
    k = genrand_int64();
  ZobColour = genrand_int64();
}
