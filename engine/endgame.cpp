#include "endgame.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "bitbase.h"
#include "bitboard.h"
#include "distance.h"

namespace {

// Tables laid out like the board: rank 1 first, files a to h left to right.

// Bonus for driving the lone king to the edge and into a corner.
// clang-format off
  constexpr std::uint8_t MateTable[64] = {
    100, 90, 80, 70, 70, 80, 90, 100,
     90, 70, 60, 50, 50, 60, 70,  90,
     80, 60, 40, 30, 30, 40, 60,  80,
     70, 50, 30, 20, 20, 30, 50,  70,
     70, 50, 30, 20, 20, 30, 50,  70,
     80, 60, 40, 30, 30, 40, 60,  80,
     90, 70, 60, 50, 50, 60, 70,  90,
    100, 90, 80, 70, 70, 80, 90, 100
  };
// clang-format on

// KBNK: highest in a1 and h8, the corners of a1's colour.  The bishop's
// colour is folded onto a1's by mirroring the kings across the d/e line.
// clang-format off
  constexpr std::uint8_t KBNKMateTable[64] = {
    200, 190, 180, 170, 160, 150, 140, 130,
    190, 180, 170, 160, 150, 140, 130, 140,
    180, 170, 155, 140, 140, 125, 140, 150,
    170, 160, 140, 120, 110, 140, 150, 160,
    160, 150, 140, 110, 120, 140, 160, 170,
    150, 140, 125, 140, 140, 155, 170, 180,
    140, 130, 140, 150, 160, 170, 180, 190,
    130, 140, 150, 160, 170, 180, 190, 200
  };
// clang-format on

// Bonus for the stronger king near the losing king, by king distance.
constexpr int DistanceBonus[8] = { 0, 0, 100, 80, 60, 40, 20, 10 };

// KRKN: the farther the knight from its own king, the better for the rook.
constexpr int KRKNKingKnightDistancePenalty[8] = { 0, 0, 4, 10, 20, 32, 48, 70 };

// Rook-ending patterns that are sure wins scale up to this (in 64ths).
constexpr int MaxScaleFactor = 128;

// One bit per KPK position; see bitbase.h for the index layout.
std::uint8_t KPKBitbase[KPKBitbaseBytes];

int mate_table(Square s) { return MateTable[s]; }
int kbnk_mate_table(Square s) { return KBNKMateTable[s]; }
int distance_bonus(int d) { return DistanceBonus[d]; }
int krkn_king_knight_distance_penalty(int d) { return KRKNKingKnightDistancePenalty[d]; }

// Evaluation functions compute v for the stronger side; the caller wants
// it from the side to move's point of view.
Value for_side_to_move(const Position& pos, Color strongerSide, int v) {
  return Value(pos.side_to_move() == strongerSide ? v : -v);
}

// KPK and KPKP see the position as White's king and pawn (files a-d)
// against Black's king, so one bitbase serves both colours and all files.
struct KPKSquares {
  Square wksq, bksq, psq;
  Color  stm;
};

KPKSquares normalised_kpk(const Position& pos, Color strongerSide) {
  KPKSquares k;
  if (strongerSide == WHITE) {
    k.wksq = pos.king_square(WHITE);
    k.bksq = pos.king_square(BLACK);
    k.psq  = pos.pawn_list(WHITE, 0);
    k.stm  = pos.side_to_move();
  } else {
    k.wksq = flip_square(pos.king_square(BLACK));
    k.bksq = flip_square(pos.king_square(WHITE));
    k.psq  = flip_square(pos.pawn_list(BLACK, 0));
    k.stm  = opposite_color(pos.side_to_move());
  }
  if (square_file(k.psq) >= FILE_E)
    for (Square* sq : { &k.wksq, &k.bksq, &k.psq })
      *sq = flop_square(*sq);
  return k;
}

// Bishop and pawn against a defender: the defending king stands in front
// of the pawn on a square the bishop (on sb) cannot attack, or early
// enough that it cannot be driven away.
bool king_blocks_pawn(Color strongerSide, Square psq, Square sb, Square ksq) {
  return square_file(ksq) == square_file(psq) && pawn_rank(strongerSide, psq) < pawn_rank(strongerSide, ksq)
      && (square_color(ksq) != square_color(sb) || pawn_rank(strongerSide, ksq) <= RANK_6);
}

}  // namespace


// The objects, in the order the material table's documentation lists them.
// Constant-initialised, so they exist before any code runs.
const KXKEvaluationFunction   evaluate_kxk(WHITE), evaluate_kkx(BLACK);
const KBNKEvaluationFunction  evaluate_kbnk(WHITE), evaluate_kkbn(BLACK);
const KPKEvaluationFunction   evaluate_kpk(WHITE), evaluate_kkp(BLACK);
const KRKPEvaluationFunction  evaluate_krkp(WHITE), evaluate_kpkr(BLACK);
const KRKBEvaluationFunction  evaluate_krkb(WHITE), evaluate_kbkr(BLACK);
const KRKNEvaluationFunction  evaluate_krkn(WHITE), evaluate_knkr(BLACK);
const KQKREvaluationFunction  evaluate_kqkr(WHITE), evaluate_krkq(BLACK);
const KBBKNEvaluationFunction evaluate_kbbkn(WHITE), evaluate_knkbb(BLACK);
const KmmKmEvaluationFunction evaluate_kmmkm;

const KBPKScalingFunction    scale_kbpk(WHITE), scale_kkbp(BLACK);
const KQKRPScalingFunction   scale_kqkrp(WHITE), scale_krpkq(BLACK);
const KRPKRScalingFunction   scale_krpkr(WHITE), scale_krkrp(BLACK);
const KRPPKRPScalingFunction scale_krppkrp(WHITE), scale_krpkrpp(BLACK);
const KPsKScalingFunction    scale_kpsk(WHITE), scale_kkps(BLACK);
const KBPKBScalingFunction   scale_kbpkb(WHITE), scale_kbkbp(BLACK);
const KBPKNScalingFunction   scale_kbpkn(WHITE), scale_knkbp(BLACK);
const KNPKScalingFunction    scale_knpk(WHITE), scale_kknp(BLACK);
const KPKPScalingFunction    scale_kpkp_white(WHITE), scale_kpkp_black(BLACK);


// ---------------------------------------------------------------------------
// Evaluation functions

Value KXKEvaluationFunction::apply(const Position& pos) const {

  Square winnerKSq = pos.king_square(strongerSide);
  Square loserKSq  = pos.king_square(weakerSide);

  int v = pos.non_pawn_material(strongerSide) + pos.pawn_count(strongerSide) * PawnValueEndgame + mate_table(loserKSq)
        + distance_bonus(square_distance(winnerKSq, loserKSq));

  // Material that mates by force.
  if (pos.queen_count(strongerSide) || pos.rook_count(strongerSide) || pos.bishop_count(strongerSide) > 1)
    v += VALUE_KNOWN_WIN;

  return for_side_to_move(pos, strongerSide, v);
}


Value KBNKEvaluationFunction::apply(const Position& pos) const {

  Square winnerKSq = pos.king_square(strongerSide);
  Square loserKSq  = pos.king_square(weakerSide);

  // Mate comes in a corner of the bishop's colour.
  if (square_color(pos.bishop_list(strongerSide, 0)) == 1) {
    winnerKSq = flop_square(winnerKSq);
    loserKSq  = flop_square(loserKSq);
  }

  int v = VALUE_KNOWN_WIN + distance_bonus(square_distance(winnerKSq, loserKSq)) + kbnk_mate_table(loserKSq);

  return for_side_to_move(pos, strongerSide, v);
}


Value KPKEvaluationFunction::apply(const Position& pos) const {

  KPKSquares k = normalised_kpk(pos, strongerSide);

  if (!probe_kpk(k.wksq, k.psq, k.bksq, k.stm))
    return VALUE_DRAW;

  // A won ending: the further the pawn, the nearer the win.
  int v = VALUE_KNOWN_WIN + PawnValueEndgame + int(square_rank(k.psq));
  return for_side_to_move(pos, strongerSide, v);
}


Value KRKPEvaluationFunction::apply(const Position& pos) const {

  // Seen with the pawn running towards rank 1.
  Square wksq = pos.king_square(strongerSide);
  Square rsq  = pos.rook_list(strongerSide, 0);
  Square bksq = pos.king_square(weakerSide);
  Square psq  = pos.pawn_list(weakerSide, 0);

  if (strongerSide == BLACK)
    for (Square* sq : { &wksq, &rsq, &bksq, &psq })
      *sq = flip_square(*sq);

  Square frontSq        = psq - 8;
  Square queeningSq     = make_square(square_file(psq), RANK_1);
  int    strongerToMove = pos.side_to_move() == strongerSide;
  int    weakerToMove   = 1 - strongerToMove;
  int    v;

  // The stronger king is in front of the pawn.
  if (wksq < psq && square_file(wksq) == square_file(psq))
    v = RookValueEndgame - square_distance(wksq, psq);

  // The defending king is far from both its pawn and the rook.
  else if (square_distance(bksq, psq) - weakerToMove >= 3 && square_distance(bksq, rsq) >= 3)
    v = RookValueEndgame - square_distance(wksq, psq);

  // The defending king escorts an advanced pawn and the stronger king is far.
  else if (square_rank(bksq) <= RANK_3 && square_distance(bksq, psq) == 1 && square_rank(wksq) >= RANK_4
           && square_distance(wksq, psq) - strongerToMove > 2)
    v = 80 - 8 * square_distance(wksq, psq);

  else
    v = 200 - 8 * square_distance(wksq, frontSq) + 8 * square_distance(bksq, frontSq)
      + 8 * square_distance(psq, queeningSq);

  return for_side_to_move(pos, strongerSide, v);
}


Value KRKBEvaluationFunction::apply(const Position& pos) const {

  int v = mate_table(pos.king_square(weakerSide));
  return for_side_to_move(pos, strongerSide, v);
}


Value KRKNEvaluationFunction::apply(const Position& pos) const {

  Square loserKSq = pos.king_square(weakerSide);
  Square nsq      = pos.knight_list(weakerSide, 0);

  int v = mate_table(loserKSq) + krkn_king_knight_distance_penalty(square_distance(loserKSq, nsq)) + 10;

  return for_side_to_move(pos, strongerSide, v);
}


Value KQKREvaluationFunction::apply(const Position& pos) const {

  Square winnerKSq = pos.king_square(strongerSide);
  Square loserKSq  = pos.king_square(weakerSide);

  int v = QueenValueEndgame - RookValueEndgame + mate_table(loserKSq)
        + distance_bonus(square_distance(winnerKSq, loserKSq));

  return for_side_to_move(pos, strongerSide, v);
}


Value KBBKNEvaluationFunction::apply(const Position& pos) const {

  Square winnerKSq = pos.king_square(strongerSide);
  Square loserKSq  = pos.king_square(weakerSide);
  Square nsq       = pos.knight_list(weakerSide, 0);

  // Keep the kings close, the knight away from its king and short of squares.
  int v = BishopValueEndgame + distance_bonus(square_distance(winnerKSq, loserKSq))
        + 32 * square_distance(loserKSq, nsq) + 64 - 8 * count_1s_max_15(pos.knight_attacks(nsq));

  return for_side_to_move(pos, strongerSide, v);
}


Value KmmKmEvaluationFunction::apply(const Position&) const { return VALUE_DRAW; }


// ---------------------------------------------------------------------------
// Scaling functions

ScaleFactor KBPKScalingFunction::apply(const Position& pos) const {

  Bitboard pawns    = pos.pawns_of_color(strongerSide);
  File     pawnFile = square_file(pos.pawn_list(strongerSide, 0));

  // Only rook pawns, all on one file.
  if ((pawnFile != FILE_A && pawnFile != FILE_H) || (pawns & ~FileBB[pawnFile]))
    return SCALE_FACTOR_NONE;

  Square queeningSq = relative_square(strongerSide, make_square(pawnFile, RANK_8));
  Square bishopSq   = pos.bishop_list(strongerSide, 0);

  // The right bishop drives the king out of the corner.
  if (square_color(queeningSq) == square_color(bishopSq))
    return SCALE_FACTOR_NONE;

  Square kingSq = pos.king_square(weakerSide);
  if (std::abs(int(square_file(kingSq)) - int(pawnFile)) > 1)
    return SCALE_FACTOR_NONE;

  // The most advanced pawn's rank, as seen from the stronger side.
  int r = RANK_7;
  while (r > RANK_2 && !(pawns & relative_rank_bb(strongerSide, Rank(r))))
    r--;

  if (square_distance(kingSq, queeningSq) <= 1)
    return SCALE_FACTOR_ZERO;

  return int(pawn_rank(strongerSide, kingSq)) >= r ? SCALE_FACTOR_ZERO : SCALE_FACTOR_NONE;
}


ScaleFactor KQKRPScalingFunction::apply(const Position& pos) const {

  Square   kingSq = pos.king_square(weakerSide);
  Square   rsq    = pos.rook_list(weakerSide, 0);
  Bitboard pawns  = pos.pawns_of_color(weakerSide);

  // A rook on the third rank, protected by a pawn, with the king behind its
  // pawns: the queen cannot break through.
  if (pawn_rank(weakerSide, kingSq) <= RANK_2 && pawn_rank(weakerSide, pos.king_square(strongerSide)) >= RANK_4
      && (pos.pieces_of_color_and_type(weakerSide, ROOK) & relative_rank_bb(weakerSide, RANK_3))
      && (pawns & relative_rank_bb(weakerSide, RANK_2)) && (pos.king_attacks(kingSq) & pawns)
      && (pos.pawn_attacks(strongerSide, rsq) & pawns))
    return SCALE_FACTOR_ZERO;

  return SCALE_FACTOR_NONE;
}


ScaleFactor KRPKRScalingFunction::apply(const Position& pos) const {

  // Seen as White's pawn on files a-d running up the board.
  Square wksq = pos.king_square(strongerSide);
  Square wrsq = pos.rook_list(strongerSide, 0);
  Square wpsq = pos.pawn_list(strongerSide, 0);
  Square bksq = pos.king_square(weakerSide);
  Square brsq = pos.rook_list(weakerSide, 0);

  const auto squares = { &wksq, &wrsq, &wpsq, &bksq, &brsq };
  if (strongerSide == BLACK)
    for (Square* sq : squares)
      *sq = flip_square(*sq);
  if (square_file(wpsq) >= FILE_E)
    for (Square* sq : squares)
      *sq = flop_square(*sq);

  File   f          = square_file(wpsq);
  Rank   r          = square_rank(wpsq);
  Square queeningSq = make_square(f, RANK_8);
  int    tempo      = pos.side_to_move() == strongerSide;

  // The defending king holds the queening square and the rook the third
  // rank (the Philidor position).
  if (r <= RANK_5 && square_distance(bksq, queeningSq) <= 1 && wksq <= SQ_H5
      && (square_rank(brsq) == RANK_6 || (r <= RANK_3 && square_rank(wrsq) != RANK_6)))
    return SCALE_FACTOR_ZERO;

  // The pawn on the sixth: the defending rook checks from behind.
  if (r == RANK_6 && square_distance(bksq, queeningSq) <= 1 && int(square_rank(wksq)) + tempo <= int(RANK_6)
      && (square_rank(brsq) == RANK_1 || (!tempo && file_distance(brsq, wpsq) >= 3)))
    return SCALE_FACTOR_ZERO;

  if (r >= RANK_6 && bksq == queeningSq && square_rank(brsq) == RANK_1 && (!tempo || square_distance(wksq, wpsq) >= 2))
    return SCALE_FACTOR_ZERO;

  // a7 with the rook in front of it and the defending king on g7 or h7.
  if (wpsq == SQ_A7 && wrsq == SQ_A8 && (bksq == SQ_H7 || bksq == SQ_G7) && square_file(brsq) == FILE_A
      && (square_rank(brsq) <= RANK_3 || square_file(wksq) >= FILE_D || square_rank(wksq) <= RANK_5))
    return SCALE_FACTOR_ZERO;

  // The defending king blocks the pawn and the stronger king is far away.
  if (r <= RANK_5 && bksq == wpsq + 8 && square_distance(wksq, wpsq) - tempo >= 2
      && square_distance(wksq, brsq) - tempo >= 2)
    return SCALE_FACTOR_ZERO;

  // Winning patterns: the pawn on the seventh with the rook behind it, or
  // the stronger king ahead of the defender in the race to the queening
  // square.  These weigh more than a normal ending.
  if (r == RANK_7 && f != FILE_A && square_file(wrsq) == f && wrsq != queeningSq
      && (square_distance(wksq, queeningSq) < square_distance(bksq, queeningSq) - 2 + tempo)
      && (square_distance(wksq, queeningSq) < square_distance(bksq, wrsq) + tempo))
    return ScaleFactor(MaxScaleFactor - 2 * square_distance(wksq, queeningSq));

  if (f != FILE_A && square_file(wrsq) == f && wrsq < wpsq
      && (square_distance(wksq, queeningSq) < square_distance(bksq, queeningSq) - 2 + tempo)
      && (square_distance(wksq, wpsq + 8) < square_distance(bksq, wpsq + 8) - 2 + tempo)
      && (square_distance(bksq, wrsq) + tempo >= 3
          || (square_distance(wksq, queeningSq) < square_distance(bksq, wrsq) + tempo
              && square_distance(wksq, wpsq + 8) < square_distance(bksq, wrsq) + tempo)))
    return ScaleFactor(MaxScaleFactor - 2 * square_distance(wksq, queeningSq) - 8 * square_distance(wpsq, queeningSq));

  // The pawn is still far back and the defending king stands in front of it.
  if (r <= RANK_4 && bksq > wpsq) {
    if (square_file(bksq) == square_file(wpsq))
      return ScaleFactor(10);
    if (file_distance(bksq, wpsq) == 1 && square_distance(wksq, bksq) > 2)
      return ScaleFactor(24 - 2 * square_distance(wksq, bksq));
  }
  return SCALE_FACTOR_NONE;
}


ScaleFactor KRPPKRPScalingFunction::apply(const Position& pos) const {

  Square wpsq1 = pos.pawn_list(strongerSide, 0);
  Square wpsq2 = pos.pawn_list(strongerSide, 1);
  Square bksq  = pos.king_square(weakerSide);

  // A passed pawn wins more often than not.
  if (pos.pawn_is_passed(strongerSide, wpsq1) || pos.pawn_is_passed(strongerSide, wpsq2))
    return SCALE_FACTOR_NONE;

  // The defending king must stand in front of both pawns.
  if (file_distance(bksq, wpsq1) > 1 || file_distance(bksq, wpsq2) > 1)
    return SCALE_FACTOR_NONE;

  Rank r = std::max(pawn_rank(strongerSide, wpsq1), pawn_rank(strongerSide, wpsq2));
  if (pawn_rank(strongerSide, bksq) <= r)
    return SCALE_FACTOR_NONE;

  switch (r) {
  case RANK_2:
  case RANK_3: return ScaleFactor(10);
  case RANK_4: return ScaleFactor(15);
  case RANK_5: return ScaleFactor(20);
  case RANK_6: return ScaleFactor(40);
  default: return SCALE_FACTOR_NONE;
  }
}


ScaleFactor KPsKScalingFunction::apply(const Position& pos) const {

  Bitboard pawns = pos.pawns_of_color(strongerSide);
  Square   ksq   = pos.king_square(weakerSide);

  // Rook pawns only: the defending king in the corner, or anywhere on the
  // file ahead of every pawn, is a draw.
  for (File f : { FILE_A, FILE_H })
    if (!(pawns & ~FileBB[f])) {
      Square queeningSq = relative_square(strongerSide, make_square(f, RANK_8));
      if (square_distance(ksq, queeningSq) <= 1)
        return SCALE_FACTOR_ZERO;
      if (square_file(ksq) == f && !(in_front_bb(strongerSide, ksq) & pawns))
        return SCALE_FACTOR_ZERO;
      return SCALE_FACTOR_NONE;
    }

  return SCALE_FACTOR_NONE;
}


ScaleFactor KBPKBScalingFunction::apply(const Position& pos) const {

  Square psq = pos.pawn_list(strongerSide, 0);
  Square sb  = pos.bishop_list(strongerSide, 0);
  Square wb  = pos.bishop_list(weakerSide, 0);
  Square ksq = pos.king_square(weakerSide);

  if (king_blocks_pawn(strongerSide, psq, sb, ksq))
    return SCALE_FACTOR_ZERO;

  if (square_color(wb) == square_color(sb))
    return SCALE_FACTOR_NONE;

  // Opposite-coloured bishops: the defender holds unless the pawn is far
  // advanced with a free path.
  if (pawn_rank(strongerSide, psq) <= RANK_5)
    return SCALE_FACTOR_ZERO;

  Bitboard path = ray_bb(psq, strongerSide == WHITE ? SIGNED_DIR_N : SIGNED_DIR_S);

  if (path & pos.kings_of_color(weakerSide))
    return SCALE_FACTOR_ZERO;

  if ((pos.bishop_attacks(wb) & path) && square_distance(wb, psq) >= 3)
    return SCALE_FACTOR_ZERO;

  return SCALE_FACTOR_NONE;
}


ScaleFactor KBPKNScalingFunction::apply(const Position& pos) const {

  Square psq = pos.pawn_list(strongerSide, 0);
  Square sb  = pos.bishop_list(strongerSide, 0);
  Square ksq = pos.king_square(weakerSide);

  return king_blocks_pawn(strongerSide, psq, sb, ksq) ? SCALE_FACTOR_ZERO : SCALE_FACTOR_NONE;
}


ScaleFactor KNPKScalingFunction::apply(const Position& pos) const {

  Square psq = pos.pawn_list(strongerSide, 0);
  Square ksq = pos.king_square(weakerSide);

  // A rook pawn on the seventh with the defending king in the corner.
  if (psq == relative_square(strongerSide, SQ_A7) && square_distance(ksq, relative_square(strongerSide, SQ_A8)) <= 1)
    return SCALE_FACTOR_ZERO;

  if (psq == relative_square(strongerSide, SQ_H7) && square_distance(ksq, relative_square(strongerSide, SQ_H8)) <= 1)
    return SCALE_FACTOR_ZERO;

  return SCALE_FACTOR_NONE;
}


ScaleFactor KPKPScalingFunction::apply(const Position& pos) const {

  // The weaker side's pawn is ignored: the ending is judged as KPK.
  KPKSquares k = normalised_kpk(pos, strongerSide);

  // An advanced pawn off the rook file is left to the general evaluation.
  if (square_rank(k.psq) >= RANK_5 && square_file(k.psq) != FILE_A)
    return SCALE_FACTOR_NONE;

  return probe_kpk(k.wksq, k.psq, k.bksq, k.stm) ? SCALE_FACTOR_NONE : SCALE_FACTOR_ZERO;
}


// ---------------------------------------------------------------------------
// KPK bitbase

void init_bitbases() { generate_kpk_bitbase(KPKBitbase); }


int probe_kpk(Square wksq, Square wpsq, Square bksq, Color stm) {

  // Only positions the bitbase covers; everything else is no win.
  if (unsigned(wksq) > 63 || unsigned(bksq) > 63 || unsigned(wpsq) > 63 || square_file(wpsq) > FILE_D
      || square_rank(wpsq) < RANK_2 || square_rank(wpsq) > RANK_7 || (stm != WHITE && stm != BLACK))
    return 0;

  int pawnIndex = int(square_file(wpsq)) + 4 * (int(square_rank(wpsq)) - 1);
  int index     = int(stm) + 2 * int(bksq) + 128 * int(wksq) + 8192 * pawnIndex;

  return (KPKBitbase[index / 8] >> (index % 8)) & 1;
}
