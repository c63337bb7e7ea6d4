// Evaluation of the classic engine.
#pragma once

#include <array>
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
  std::array<int, 256> t{};
  for (entry e : entries)
    t[128 + e.d] = e.v;
  return t;
}();
inline constexpr const int* KingActivityBonus = KingActivityBonusTable.data() + 128;
