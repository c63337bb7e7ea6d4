/*
 * Expands two half-board tables of middle-game and endgame values into full 64-square bases at
 * compile time, then fills the per-piece tables the engine reads. The mirroring maps files a-d
 * onto e-h and turns the rank-8-first layout so that index 0 is on the first rank.
 * init_piece_square_tables adds one random offset per square and piece type, then derives every
 * black entry from its finished white one. A later call rebuilds both tables with fresh noise.
 */
#include "psqtab.h"

#include <cstdint>

#include "mersenne.h"
#include "ucioption.h"

namespace {

// Middle-game values for White on files a-d by piece type, rank 8 first
// (files e-h mirror them).
// clang-format off
constexpr int MgHalfBoard[7][8][4] = {
  { },                                          // NO_PIECE_TYPE
  { // PAWN
    {    0,    0,    0,    0 },
    {  166,  192,  204,  216 },
    {  166,  192,  210,  216 },
    {  166,  192,  220,  242 },
    {  166,  192,  220,  268 },
    {  166,  192,  210,  242 },
    {  166,  192,  204,  216 },
    {    0,    0,    0,    0 }
  },
  { // KNIGHT
    {  650,  768,  794,  807 },
    {  781,  807,  832,  844 },
    {  820,  844,  870,  883 },
    {  820,  844,  870,  883 },
    {  807,  832,  857,  870 },
    {  781,  807,  832,  844 },
    {  743,  768,  794,  807 },
    {  704,  730,  756,  768 }
  },
  { // BISHOP
    {  812,  812,  817,  822 },
    {  812,  832,  827,  832 },
    {  817,  827,  842,  837 },
    {  822,  832,  837,  852 },
    {  822,  832,  837,  852 },
    {  817,  827,  842,  837 },
    {  812,  832,  827,  832 },
    {  786,  786,  792,  797 }
  },
  { // ROOK
    { 1267, 1275, 1282, 1289 },
    { 1267, 1275, 1282, 1289 },
    { 1267, 1275, 1282, 1289 },
    { 1267, 1275, 1282, 1289 },
    { 1267, 1275, 1282, 1289 },
    { 1267, 1275, 1282, 1289 },
    { 1267, 1275, 1282, 1289 },
    { 1267, 1275, 1282, 1289 }
  },
  { // QUEEN
    { 2560, 2560, 2560, 2560 },
    { 2560, 2560, 2560, 2560 },
    { 2560, 2560, 2560, 2560 },
    { 2560, 2560, 2560, 2560 },
    { 2560, 2560, 2560, 2560 },
    { 2560, 2560, 2560, 2560 },
    { 2560, 2560, 2560, 2560 },
    { 2560, 2560, 2560, 2560 }
  },
  { // KING
    {   98,  124,   72,   21 },
    {  124,  149,   98,   47 },
    {  149,  175,  124,   72 },
    {  175,  200,  149,   98 },
    {  200,  225,  175,  124 },
    {  225,  251,  200,  149 },
    {  276,  302,  251,  200 },
    {  302,  328,  276,  225 }
  }
};
// clang-format on

// Endgame values for White on files a-d by piece type, rank 8 first
// (files e-h mirror them).
// clang-format off
constexpr int EgHalfBoard[7][8][4] = {
  { },                                          // NO_PIECE_TYPE
  { // PAWN
    {    0,    0,    0,    0 },
    {  256,  256,  256,  256 },
    {  256,  256,  256,  256 },
    {  256,  256,  256,  256 },
    {  256,  256,  256,  256 },
    {  256,  256,  256,  256 },
    {  256,  256,  256,  256 },
    {    0,    0,    0,    0 }
  },
  { // KNIGHT
    {  730,  756,  781,  794 },
    {  756,  781,  807,  820 },
    {  781,  807,  832,  844 },
    {  794,  820,  844,  857 },
    {  794,  820,  844,  857 },
    {  781,  807,  832,  844 },
    {  756,  781,  807,  820 },
    {  730,  756,  781,  794 }
  },
  { // BISHOP
    {  786,  802,  809,  817 },
    {  802,  817,  825,  832 },
    {  809,  825,  832,  839 },
    {  817,  832,  839,  847 },
    {  817,  832,  839,  847 },
    {  809,  825,  832,  839 },
    {  802,  817,  825,  832 },
    {  786,  802,  809,  817 }
  },
  { // ROOK
    { 1282, 1282, 1282, 1282 },
    { 1282, 1282, 1282, 1282 },
    { 1282, 1282, 1282, 1282 },
    { 1282, 1282, 1282, 1282 },
    { 1282, 1282, 1282, 1282 },
    { 1282, 1282, 1282, 1282 },
    { 1282, 1282, 1282, 1282 },
    { 1282, 1282, 1282, 1282 }
  },
  { // QUEEN
    { 2499, 2520, 2530, 2540 },
    { 2520, 2540, 2550, 2560 },
    { 2530, 2550, 2560, 2570 },
    { 2540, 2560, 2570, 2580 },
    { 2540, 2560, 2570, 2580 },
    { 2530, 2550, 2560, 2570 },
    { 2520, 2540, 2550, 2560 },
    { 2499, 2520, 2530, 2540 }
  },
  { // KING
    {   16,   78,  108,  139 },
    {   78,  139,  170,  200 },
    {  108,  170,  200,  230 },
    {  139,  200,  230,  261 },
    {  139,  200,  230,  261 },
    {  108,  170,  200,  230 },
    {   78,  139,  170,  200 },
    {   16,   78,  108,  139 }
  }
};
// clang-format on
constexpr PieceSquareBase expand(const int half[7][8][4]) {
  // Value-initialised, so the NO_PIECE_TYPE row stays all zero because the loop starts past it.
  PieceSquareBase t{};
  for (int pt = PAWN; pt <= KING; ++pt)
    for (int s = 0; s < 64; ++s) {
      // The square index is rank * 8 + file. The half tables list rank 8 first, hence row 7 -
      // rank, and files e-h fold onto d-a. Example: s = 12 gives file 4 and rank 1, so row 6,
      // column 3, which is 216 for a middle-game pawn and is the same cell s = 11 reads.
      int file = s & 7, rank = s >> 3;
      t[pt][s] = half[pt][7 - rank][file < 4 ? file : 7 - file];
    }
  return t;
}

}  // namespace

// Evaluated at compile time; the runtime tables start from these.
constexpr PieceSquareBase MgPieceSquareBase = expand(MgHalfBoard);
constexpr PieceSquareBase EgPieceSquareBase = expand(EgHalfBoard);

// Zero, as static storage, until init_piece_square_tables runs.
int MgPieceSquareTable[16][64];
int EgPieceSquareTable[16][64];

void init_piece_square_tables() {
  // Read on every call, so a changed option takes effect at the next rebuild.
  int r = get_option_value_spin("Randomness");

  for (Square s = SQ_A1; s <= SQ_H8; ++s)
    for (PieceType pt = PAWN; pt <= KING; ++pt) {
      // One draw serves both phases, so the middle-game and endgame values shift alike. Example: r
      // = 3 gives genrand % 6 in 0..5, minus 3. The loop order fixes which draw lands on which
      // square and type.
      int noise                 = r ? int(genrand_int32() % uint32_t(2 * r)) - r : 0;
      MgPieceSquareTable[pt][s] = MgPieceSquareBase[pt][s] + noise;
      EgPieceSquareTable[pt][s] = EgPieceSquareBase[pt][s] + noise;
    }

  // Must follow the white pass: black entries copy white entries with their noise already added,
  // so the colours stay exact mirrors.
  for (Square s = SQ_A1; s <= SQ_H8; ++s)
    for (Piece p = BP; p <= BK; ++p) {
      // A black piece's code is its white code plus 8. It takes the white value on flip_square(s),
      // negated so that black material counts against White.
      MgPieceSquareTable[p][s] = -MgPieceSquareTable[p - 8][flip_square(s)];
      EgPieceSquareTable[p][s] = -EgPieceSquareTable[p - 8][flip_square(s)];
    }
}
