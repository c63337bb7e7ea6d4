// Endgame evaluation and scaling functions: each case on its FEN with the
// White-stronger object, and on the colour-mirrored FEN with the
// Black-stronger object, which must give the same answer.

#include <gtest/gtest.h>

#include "distance.h"
#include "endgame.h"
#include "endgame_setup.h"
#include "evaluation_setup.h"
#include "material.h"

namespace {

struct EvalCase {
  const char*                      fen;
  const EndgameEvaluationFunction& white;     // stronger side White
  const EndgameEvaluationFunction& black;     // the same class, stronger side Black
  int                              expected;  // for the side to move
};

const EvalCase EvalCases[] = {
  // Queen, losing king in the corner two steps from the winner: 2560 + 100 + 100 + 15000.
  { "8/7Q/8/8/8/2K5/8/k7 w - - 0 1", evaluate_kxk, evaluate_kkx, 17760 },
  { "8/7Q/8/8/8/2K5/8/k7 b - - 0 1", evaluate_kxk, evaluate_kkx, -17760 },
  // Rook and pawns: 1285 + 2 * 256 + 20 + 60, and the known win.
  { "8/8/8/4k3/8/8/3PP3/R3K3 w - - 0 1", evaluate_kxk, evaluate_kkx, 16877 },
  // Two knights and a pawn, or bishop, knight and pawn: no known win.
  { "8/8/8/4k3/8/8/4P3/1NN1K3 w - - 0 1", evaluate_kxk, evaluate_kkx, 2000 },
  { "8/8/8/4k3/8/8/4P3/1BN1K3 w - - 0 1", evaluate_kxk, evaluate_kkx, 2000 },
  // Bishop on a1's colour: a1 is the target corner.
  { "8/8/8/8/8/2K5/8/k1B3N1 w - - 0 1", evaluate_kbnk, evaluate_kkbn, 15300 },
  // The other bishop, kings mirrored across the d/e line: the same score.
  { "8/8/8/8/8/5K2/8/1N1B3k w - - 0 1", evaluate_kbnk, evaluate_kkbn, 15300 },
  // KPK: a drawn opposition exactly 0, a won one from the bitbase.
  { "8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", evaluate_kpk, evaluate_kkp, 0 },
  { "8/3k4/8/3K4/3P4/8/8/8 b - - 0 1", evaluate_kpk, evaluate_kkp, -15259 },
  { "8/4k3/8/4K3/4P3/8/8/8 w - - 0 1", evaluate_kpk, evaluate_kkp, 0 },
  { "8/4k3/8/4K3/4P3/8/8/8 b - - 0 1", evaluate_kpk, evaluate_kkp, -15259 },
  { "7k/1P6/8/8/8/8/8/7K w - - 0 1", evaluate_kpk, evaluate_kkp, 15262 },
  // KRKP: king in front of the pawn; the escorted pawn; the general formula.
  { "7R/8/k7/3p4/8/8/3K4/8 w - - 0 1", evaluate_krkp, evaluate_kpkr, 1282 },
  { "7R/8/k7/3p4/8/8/3K4/8 b - - 0 1", evaluate_krkp, evaluate_kpkr, -1282 },
  { "R7/8/7K/8/8/2k5/3p4/8 w - - 0 1", evaluate_krkp, evaluate_kpkr, 48 },
  { "8/8/8/8/8/2k5/3p4/6RK w - - 0 1", evaluate_krkp, evaluate_kpkr, 192 },
  // The defending king three steps from its pawn and far from the rook: 1285 - 4.
  { "7R/8/8/3p4/8/8/8/k5K1 w - - 0 1", evaluate_krkp, evaluate_kpkr, 1281 },
  // KRKB depends on the defending king alone.
  { "k7/8/1K6/8/8/8/8/4R2b w - - 0 1", evaluate_krkb, evaluate_kbkr, 100 },
  { "k7/8/8/8/3b4/8/7K/R7 b - - 0 1", evaluate_krkb, evaluate_kbkr, -100 },
  // KRKN: corner 100, knight seven steps from its king 70, plus 10.
  { "k7/8/2K5/8/8/8/8/1R5n w - - 0 1", evaluate_krkn, evaluate_knkr, 180 },
  // KQKR: 1275 + 100 + 100.
  { "k7/8/2K5/8/8/8/8/1Q5r w - - 0 1", evaluate_kqkr, evaluate_krkq, 1475 },
  // KBBKN: 832 + 100 + 32 * 7 + 64 - 8 * 2.
  { "k7/8/2K5/8/8/8/8/2BB3n w - - 0 1", evaluate_kbbkn, evaluate_knkbb, 1204 },
  // Only minor pieces: 0 even a piece up.
  { "k7/8/8/8/8/8/8/KBN4n w - - 0 1", evaluate_kmmkm, evaluate_kmmkm, 0 },
};

struct ScaleCase {
  const char*            fen;
  const ScalingFunction& white;
  const ScalingFunction& black;
  int                    expected;
};

constexpr int NONE = SCALE_FACTOR_NONE;
constexpr int ZERO = SCALE_FACTOR_ZERO;

const ScaleCase ScaleCases[] = {
  // KBPK: wrong bishop with the king at the corner; right bishop; a second file.
  { "1k6/8/8/P7/8/8/8/2B1K3 w - - 0 1", scale_kbpk, scale_kkbp, ZERO },
  { "1k6/8/8/P7/8/8/8/1B2K3 w - - 0 1", scale_kbpk, scale_kkbp, NONE },
  { "1k6/8/8/P7/8/8/1P6/2B1K3 w - - 0 1", scale_kbpk, scale_kkbp, NONE },
  // KQKRP: the fortress, and without the pawn guarding the rook.
  { "6k1/6p1/5r2/8/4K3/8/8/Q7 w - - 0 1", scale_kqkrp, scale_krpkq, ZERO },
  { "6k1/7p/5r2/8/4K3/8/8/Q7 w - - 0 1", scale_kqkrp, scale_krpkq, NONE },
  // KRPKR: pawn on the seventh, rook behind it, king near: 128 - 2 * 2.
  { "7r/1P6/2K5/8/8/8/1R6/7k w - - 0 1", scale_krpkr, scale_krkrp, 124 },
  { "7r/1P6/2K5/8/8/8/1R6/7k b - - 0 1", scale_krpkr, scale_krkrp, 124 },
  // The defending king on the queening square, rook on the third rank.
  { "4k3/8/r7/4P3/4K3/8/8/7R w - - 0 1", scale_krpkr, scale_krkrp, ZERO },
  // Pawn on the sixth, the defending king next to the queening square, the
  // stronger king low enough and the defending rook on the first rank.
  { "8/2k5/2P5/8/8/4K3/8/1R5r w - - 0 1", scale_krpkr, scale_krkrp, ZERO },
  // The defending king on the queening square, its rook on the first rank,
  // the stronger king two steps from its pawn (it is up too high for the rule before).
  { "2k5/8/2P1K3/8/8/8/8/1R5r w - - 0 1", scale_krpkr, scale_krkrp, ZERO },
  // a7 with the rook in front on a8, the king on g7, the defending rook low on the a-file.
  { "R7/P5k1/8/8/8/8/r7/4K3 w - - 0 1", scale_krpkr, scale_krkrp, ZERO },
  // The defending king right in front of a fourth-rank pawn, the stronger
  // king and rook too far to drive it (two steps even with the move).
  { "8/8/8/2k5/2P5/8/7r/1R2K3 w - - 0 1", scale_krpkr, scale_krkrp, ZERO },
  // Rook behind the fifth-rank pawn, the stronger king nearer both the
  // queening square (2) and the square in front (1): 128 - 2 * 2 - 8 * 3.
  { "r7/8/3K4/2P5/8/7k/8/2R5 w - - 0 1", scale_krpkr, scale_krkrp, 100 },
  // A third-rank pawn with the defending king ahead: on the pawn's file 10;
  // on the next file, five steps from the stronger king, 24 - 2 * 5.
  { "r7/8/2k5/8/8/2P5/8/4K2R w - - 0 1", scale_krpkr, scale_krkrp, 10 },
  { "r7/8/3k4/8/8/2P5/8/4K2R w - - 0 1", scale_krpkr, scale_krkrp, 14 },
  // KRPPKRP: the king in front of both pawns, front pawn on the sixth / fourth; a passed pawn.
  { "r5k1/6p1/6P1/5P2/8/8/8/R5K1 w - - 0 1", scale_krppkrp, scale_krpkrpp, 40 },
  { "r7/8/6k1/6p1/5P2/6P1/8/R5K1 w - - 0 1", scale_krppkrp, scale_krpkrpp, 15 },
  { "r7/8/6k1/6p1/2P5/6P1/8/R5K1 w - - 0 1", scale_krppkrp, scale_krpkrpp, NONE },
  // KPsK: h-pawns with the king in the corner; a pawn on another file.
  { "7k/8/8/7P/8/7P/8/K7 w - - 0 1", scale_kpsk, scale_kkps, ZERO },
  { "7k/8/8/7P/8/7P/1P6/K7 w - - 0 1", scale_kpsk, scale_kkps, NONE },
  // a-pawn with the king ahead of it on the file, and behind it.
  { "8/8/k7/8/P7/8/8/7K w - - 0 1", scale_kpsk, scale_kkps, ZERO },
  { "8/8/8/P7/8/k7/8/7K w - - 0 1", scale_kpsk, scale_kkps, NONE },
  // KBPKB: opposite bishops, pawn on the fifth; same bishops; king blocking on
  // the other colour; path under the defending bishop, and free.
  { "2b5/8/8/4P3/8/8/8/2B1K2k w - - 0 1", scale_kbpkb, scale_kbkbp, ZERO },
  { "3b4/8/8/4P3/8/8/8/2B1K2k w - - 0 1", scale_kbpkb, scale_kbkbp, NONE },
  { "3b4/8/4k3/4P3/8/8/8/2B1K3 w - - 0 1", scale_kbpkb, scale_kbkbp, ZERO },
  { "8/8/4P3/8/7b/8/8/3BK2k w - - 0 1", scale_kbpkb, scale_kbkbp, ZERO },
  { "8/8/4P3/8/8/8/1b6/3BK2k w - - 0 1", scale_kbpkb, scale_kbkbp, NONE },
  // KBPKN: the king blocks on the bishop's other colour; on its colour and far up.
  { "8/8/4k3/4P3/8/8/8/2B1K2n w - - 0 1", scale_kbpkn, scale_knkbp, ZERO },
  { "8/4k3/8/4P3/8/8/8/2B1K2n w - - 0 1", scale_kbpkn, scale_knkbp, NONE },
  // KNPK: a7 with the king at the corner; a6.
  { "k7/P7/8/8/8/8/8/4K1N1 w - - 0 1", scale_knpk, scale_kknp, ZERO },
  { "1k6/8/P7/8/8/8/8/4K1N1 w - - 0 1", scale_knpk, scale_kknp, NONE },
  // KPKP: a fifth-rank pawn off the rook file is left alone; the opposition.
  { "k7/8/8/3P4/8/8/5p2/K7 w - - 0 1", scale_kpkp_white, scale_kpkp_black, NONE },
  { "8/3k3p/8/3K4/3P4/8/8/8 w - - 0 1", scale_kpkp_white, scale_kpkp_black, ZERO },
  { "8/3k3p/8/3K4/3P4/8/8/8 b - - 0 1", scale_kpkp_white, scale_kpkp_black, NONE },
};

// White king, white pawn and black king on the given squares.
std::string kpk_fen(Square wk, Square wp, Square bk, Color stm) {
  return fen_of({ { 'K', wk }, { 'P', wp }, { 'k', bk } }, stm);
}

}  // namespace


TEST(Endgame, EvaluationFunctions) {
  init_engine_tables();
  for (const EvalCase& c : EvalCases) {
    Position pos = position(c.fen);
    EXPECT_EQ(int(c.white.apply(pos)), c.expected) << c.fen;

    std::string mirrored = mirror_fen(c.fen);
    Position    flipped  = position(mirrored);
    EXPECT_EQ(int(c.black.apply(flipped)), c.expected) << mirrored;
  }
}

TEST(Endgame, ScalingFunctions) {
  init_engine_tables();
  for (const ScaleCase& c : ScaleCases) {
    Position pos = position(c.fen);
    EXPECT_EQ(int(c.white.apply(pos)), c.expected) << c.fen;

    std::string mirrored = mirror_fen(c.fen);
    Position    flipped  = position(mirrored);
    EXPECT_EQ(int(c.black.apply(flipped)), c.expected) << mirrored;
  }
}

// KPK and KPKP read the bitbase through one normalisation: for every
// placement that passes KPKP's rank filter (the pawn on its second to fourth
// rank, or anywhere on a rook file), both sides to move, the two agree.
TEST(Endgame, KPKEvaluationAndKPKPScalingAgree) {
  init_engine_tables();
  int compared = 0;
  for (Square p = SQ_A2; p <= SQ_H7; ++p) {
    const int file = int(p) % 8, rank = int(p) / 8;
    if (rank > 3 && file != 0 && file != 7)
      continue;
    for (Square wk = SQ_A1; wk <= SQ_H8; ++wk)
      for (Square bk = SQ_A1; bk <= SQ_H8; ++bk) {
        if (wk == p || bk == p || wk == bk || square_distance(wk, bk) <= 1)
          continue;
        for (const Color stm : { WHITE, BLACK }) {
          // White to move with the black king in the pawn's reach is no position.
          if (stm == WHITE && ((file > 0 && bk == p + 7) || (file < 7 && bk == p + 9)))
            continue;
          const std::string fen = kpk_fen(wk, p, bk, stm);
          const Position    pos = position(fen);
          const bool        won = evaluate_kpk.apply(pos) != VALUE_DRAW;
          ASSERT_EQ(scale_kpkp_white.apply(pos), won ? SCALE_FACTOR_NONE : SCALE_FACTOR_ZERO) << fen;
          compared++;
        }
      }
  }
  EXPECT_GT(compared, 100000);
}
