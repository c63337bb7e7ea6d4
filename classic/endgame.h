// Endgames of the classic engine: recognising material configurations that
// need their own evaluator or a scaled score, and the king-and-pawn bitbase.
#pragma once

#include <array>
#include <cstdint>

#include "position.h"
#include "pstruct.h"

// ---------------------------------------------------------------------------
// The king-and-pawn-against-king bitbase, "kpk.bin"
// ---------------------------------------------------------------------------

// One bit per position with the pawn side as White and its pawn on files a-d,
// ranks 2-7: bit i mod 8 of byte i / 8 is 1 when position i is won for
// White.  Impossible positions read 0.  The file is these bytes, no header.
constexpr int KPK_POSITIONS     = 2 * 64 * 64 * 24;
constexpr int KPK_BITBASE_BYTES = KPK_POSITIONS / 8;

// The index of a position: 0x88 squares, the pawn on files a-d and ranks 2-7,
// side 0 when White (the pawn side) is to move.
constexpr int kpk_index(int wksq, int wpsq, int bksq, int side) {
  int p = 4 * (rank_of(wpsq) - 1) + file_of(wpsq);
  return side + 2 * (sq64(bksq) + 64 * (sq64(wksq) + 64 * p));
}

extern uint8_t KPK_bitbase[KPK_BITBASE_BYTES];

// Reads "kpk.bin" from the working directory, or when it is not there from
// the directory of the running program.  A missing file or one of another
// size prints one line and returns false; the bitbase is then left empty.
bool init_kpk();
int  probe_kpk(int wksq, int wpsq, int bksq, int side);  // non-zero: won for White

// ---------------------------------------------------------------------------
// King activity near pawns, also a term of the full evaluation
// ---------------------------------------------------------------------------

// King activity by square difference (king - pawn for a White pawn, pawn -
// king for a Black one), used 128 entries in: a king near pawns, best just in
// front of or beside them.
inline constexpr auto KingActivityBonusTable = [] {
  struct entry {
    int d, v;
  };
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
// Scaling and evaluators
// ---------------------------------------------------------------------------

// The evaluator to use for the position's material (an index into
// EndgameEvalFunction, 0 for none); may lower scale[WHITE] and scale[BLACK]
// (128 = full) for drawish configurations.  For positions whose total
// material (kings excluded) is below 4685.
int  scale_endgame_eval(const position_t* pos, int* scale, const p_hashentry_t* ph);
bool pawn_endgame(const position_t* pos);  // nothing but kings and pawns

// Evaluators, each a score for the side to move in 1/256 pawn.
using endgame_eval_t = int (*)(const position_t* pos);

int kxk_eval(const position_t* pos);  // enough material against a bare king
int kpk_eval(const position_t* pos);
int krkb_eval(const position_t* pos);
int krkn_eval(const position_t* pos);
int krkp_eval(const position_t* pos);
int kbnk_eval(const position_t* pos);
int krpkr_eval(const position_t* pos);
int kqkr_eval(const position_t* pos);

extern const endgame_eval_t EndgameEvalFunction[9];  // by scale_endgame_eval's index; 0 none
