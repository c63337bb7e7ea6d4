#include "zobrist.h"

#include <initializer_list>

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

hashkey_t compute_hash_key(const position_t* pos) {
  hashkey_t key = 0;
  for (int c = WHITE; c <= BLACK; c++)
    for (int sq = king_square(pos, c); sq != LIST_END; sq = pos->piece_list[sq].n)
      if (sq <= 0x77)
        key ^= zobrist_key(pos->board(sq), sq);
  key ^= ZobEP[sq64(pos->ep_square)] ^ ZobCastle[pos->castle_flags];
  if (pos->side == BLACK)
    key ^= ZobColour;
  return key;
}

hashkey_t compute_phash_key(const position_t* pos) {
  hashkey_t key = 0;
  for (int code : { WP, BP })
    for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n)
      key ^= zobrist_key(code, sq);
  return key;
}
