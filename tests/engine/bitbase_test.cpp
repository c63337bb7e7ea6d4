// KPK bitbase: textbook results, a full check of every position against the
// rules of chess one move deep, and probes outside the table.

#include <gtest/gtest.h>

#include "bitbase.h"
#include "bitboard.h"
#include "distance.h"
#include "endgame.h"
#include "engine_setup.h"

namespace {

bool adjacent(Square a, Square b) { return square_distance(a, b) <= 1; }

struct KPKCase {
  const char* what;
  Square      wk, wp, bk;
  bool        whiteToMoveWins, blackToMoveWins;
};

// White king, pawn, black king, and the result with each side to move.
constexpr KPKCase TextbookCases[] = {
  { "stalemate pattern a8/a7 vs c7", SQ_A8, SQ_A7, SQ_C7, false, false },
  { "stalemate pattern a8/a7 vs c8", SQ_A8, SQ_A7, SQ_C8, false, false },
  { "pawn on the seventh, king far away", SQ_H1, SQ_B7, SQ_H8, true, true },
  { "unguarded pawn next to the black king", SQ_H1, SQ_D4, SQ_E5, false, false },
  { "king on a key square (sixth rank)", SQ_D6, SQ_D5, SQ_D8, true, true },
  { "king on a key square, b-pawn", SQ_B6, SQ_B5, SQ_B8, true, true },
  { "opposition: whoever moves gives way", SQ_D5, SQ_D4, SQ_D7, false, true },
  { "opposition on the c-file", SQ_C5, SQ_C4, SQ_C7, false, true },
  { "pawn on the sixth, defender in front", SQ_D5, SQ_D6, SQ_D8, false, false },
  { "rook pawn, defender in the corner", SQ_C6, SQ_A5, SQ_A8, false, false },
  { "rook pawn, white king owns the corner", SQ_B7, SQ_A4, SQ_D7, true, true },
  { "rule of the square: outside / inside", SQ_H1, SQ_A5, SQ_E5, true, false },
  { "double step wins the race", SQ_H8, SQ_B2, SQ_H3, true, false },
  { "single step's successor is drawn", SQ_H8, SQ_B3, SQ_H3, true, false },
};

}  // namespace


TEST(Bitbase, TextbookPositions) {
  init_engine_tables();
  for (const KPKCase& c : TextbookCases) {
    EXPECT_EQ(probe_kpk(c.wk, c.wp, c.bk, WHITE) != 0, c.whiteToMoveWins) << c.what << ", White to move";
    EXPECT_EQ(probe_kpk(c.wk, c.wp, c.bk, BLACK) != 0, c.blackToMoveWins) << c.what << ", Black to move";
  }
}

// Every position agrees with its successors under the real rules: White to
// move wins when some legal move (king step, single or double push, or a
// promotion to a queen or rook that is neither lost nor stalemating) wins;
// Black to move loses when it has moves and every one loses.  Impossible
// positions read 0.
TEST(Bitbase, EveryPositionAgreesWithItsSuccessors) {
  init_engine_tables();
  int mismatches = 0;

  for (int pi = 0; pi < 24; pi++)
    for (Square wk = SQ_A1; wk <= SQ_H8; ++wk)
      for (Square bk = SQ_A1; bk <= SQ_H8; ++bk)
        for (Color stm = WHITE; stm <= BLACK; ++stm) {
          Square   p           = make_square(File(pi % 4), Rank(pi / 4 + 1));
          int      got         = probe_kpk(wk, p, bk, stm);
          Bitboard pawnAttacks = StepAttackBB[WP][p];

          bool impossible =
              wk == p || wk == bk || bk == p || adjacent(wk, bk) || (stm == WHITE && bit_is_set(pawnAttacks, bk));
          if (impossible) {
            if (got)
              ADD_FAILURE() << "impossible position reads as a win: " << wk << " " << p << " " << bk << " " << stm;
            continue;
          }

          bool win = false;
          if (stm == WHITE) {
            for (Square to = SQ_A1; to <= SQ_H8 && !win; ++to)
              if (adjacent(wk, to) && to != wk && to != p && !adjacent(to, bk))
                win = probe_kpk(to, p, bk, BLACK);

            Square front = p + 8;
            if (!win && front != wk && front != bk) {
              if (square_rank(front) == RANK_8) {
                for (PieceType pt : { QUEEN, ROOK }) {
                  if (adjacent(bk, front) && !adjacent(wk, front))
                    break;  // the new piece is taken
                  Bitboard occ      = set_mask_bb(wk) | set_mask_bb(front);
                  Bitboard attacked = StepAttackBB[WK][wk] | rook_attacks_bb(front, occ)
                                    | (pt == QUEEN ? bishop_attacks_bb(front, occ) : 0);
                  bool inCheck = bit_is_set(attacked, bk);
                  if (inCheck || (StepAttackBB[BK][bk] & ~attacked))
                    win = true;
                }
              } else {
                win = probe_kpk(wk, front, bk, BLACK);
                if (!win && square_rank(p) == RANK_2 && front + 8 != wk && front + 8 != bk)
                  win = probe_kpk(wk, front + 8, bk, BLACK);
              }
            }
          } else {
            int moves = 0;
            win       = true;
            for (Square to = SQ_A1; to <= SQ_H8; ++to) {
              if (!adjacent(bk, to) || to == bk || adjacent(to, wk) || bit_is_set(pawnAttacks, to))
                continue;
              moves++;
              if (to == p || !probe_kpk(wk, p, to, WHITE))
                win = false;
            }
            if (moves == 0)
              win = bit_is_set(pawnAttacks, bk);  // mate; stalemate otherwise
          }

          if (win != (got != 0) && ++mismatches <= 10)
            ADD_FAILURE() << "wk " << wk << " pawn " << p << " bk " << bk << " stm " << stm << ": bitbase " << got
                          << ", successors say " << win;
        }
  EXPECT_EQ(mismatches, 0);
}

// Inputs outside the table's domain answer "no win" without reading outside
// it (the sanitizer build checks the reading).
TEST(Bitbase, ProbeOutsideTheDomainIsNoWin) {
  init_engine_tables();
  struct Probe {
    Square wk, wp, bk;
    Color  stm;
  };
  const Probe probes[] = {
    { SQ_E1, SQ_E2, SQ_E8, WHITE },                                    // pawn on file e (callers mirror first)
    { SQ_H1, SQ_H7, SQ_A1, WHITE },   { SQ_E1, SQ_A1, SQ_E8, WHITE },  // pawn on the first rank
    { SQ_E1, SQ_D8, SQ_H1, BLACK },                                    // pawn on the last rank
    { SQ_NONE, SQ_D4, SQ_E8, WHITE }, { SQ_E1, SQ_NONE, SQ_E8, WHITE },
    { SQ_E1, SQ_D4, SQ_NONE, BLACK }, { SQ_E1, SQ_D4, SQ_E8, COLOR_NONE },
  };
  for (const Probe& p : probes)
    EXPECT_EQ(probe_kpk(p.wk, p.wp, p.bk, p.stm), 0)
        << "wk " << p.wk << " pawn " << p.wp << " bk " << p.bk << " stm " << p.stm;
}
