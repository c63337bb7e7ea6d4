/*
 * Checks the bitboard tables that init_engine_tables builds, each against hand-written square
 * sets, counts or an independent reference. The fixture builds the tables once for the whole
 * suite, squares() turns a list of squares into the expected bitboard, and ray_walk() gives a slow
 * slider reference. Squares index bits as 8 * rank + file, so a1 is bit 0 and h8 is bit 63. The
 * slider tests rely on RMask/BMask, the shifts and the attack-index offsets agreeing with one
 * another.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>

#include "bitboard.h"
#include "direction.h"
#include "engine_setup.h"

namespace {

class Bitboards : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_engine_tables(); }
};

// Duplicate squares set the same bit only once, and an empty list gives 0.
Bitboard squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  for (Square s : list)
    b |= 1ULL << s;
  return b;
}

// Reference slider: walk each ray square by square.
Bitboard ray_walk(Square s, Bitboard occupied, bool rook) {
  // Each pair is a step as (file delta, rank delta).
  static const int rookDirs[4][2]   = { { 0, 1 }, { 0, -1 }, { 1, 0 }, { -1, 0 } };
  static const int bishopDirs[4][2] = { { 1, 1 }, { -1, 1 }, { 1, -1 }, { -1, -1 } };
  const int(*dirs)[2]               = rook ? rookDirs : bishopDirs;
  Bitboard result                   = 0;
  // Each ray starts one step away from s and runs until it leaves the board.
  for (int i = 0; i < 4; ++i)
    for (int f = s % 8 + dirs[i][0], r = s / 8 + dirs[i][1]; f >= 0 && f < 8 && r >= 0 && r < 8;
         f += dirs[i][0], r += dirs[i][1]) {
      // The blocker is added before the break, so a ray includes the first occupied square but
      // nothing past it. For example, a rook on a1 with a4 occupied gets a2, a3 and a4.
      result |= 1ULL << (8 * r + f);
      if (occupied & (1ULL << (8 * r + f)))
        break;
    }
  return result;
}

}  // namespace

TEST_F(Bitboards, ConstantTables) {
  // One byte per rank, and file C is bit 2 of each byte.
  EXPECT_EQ(FileBB[FILE_C], 0x0404040404040404ULL);
  EXPECT_EQ(RankBB[RANK_3], 0x0000000000FF0000ULL);
  EXPECT_EQ(RelativeRankBB[BLACK][RANK_2], RankBB[RANK_7]);
  EXPECT_EQ(InFrontBB[WHITE][RANK_7], RankBB[RANK_8]);
  // Nothing lies ahead of the last rank for White or of the first rank for Black.
  EXPECT_EQ(InFrontBB[WHITE][RANK_8], 0u);
  EXPECT_EQ(InFrontBB[BLACK][RANK_1], 0u);
  EXPECT_EQ(InFrontBB[BLACK][RANK_3], RankBB[RANK_1] | RankBB[RANK_2]);
  EXPECT_EQ(NeighboringFilesBB[FILE_A], FileBB[FILE_B]);
  EXPECT_EQ(ThisAndNeighboringFilesBB[FILE_H], FileBB[FILE_G] | FileBB[FILE_H]);
  for (Square s = SQ_A1; s <= SQ_H8; ++s)
    EXPECT_TRUE(bit_is_set(SquaresByColorBB[square_color(s)], s)) << square_to_string(s);
  EXPECT_EQ(squares_in_front_of(BLACK, SQ_E4), squares({ SQ_E3, SQ_E2, SQ_E1 }));
}

TEST_F(Bitboards, Masks) {
  // The a1 rook mask leaves out a1 itself and the edge squares h1 and a8, which gives 12 squares.
  EXPECT_EQ(RMask[SQ_A1],
            squares({ SQ_B1, SQ_C1, SQ_D1, SQ_E1, SQ_F1, SQ_G1, SQ_A2, SQ_A3, SQ_A4, SQ_A5, SQ_A6, SQ_A7 }));
  EXPECT_EQ(BMask[SQ_D4], squares({ SQ_B2, SQ_F2, SQ_C3, SQ_E3, SQ_C5, SQ_E5, SQ_B6, SQ_F6, SQ_G7 }));
  // Files d to f on ranks 5 to 8 make 3 × 4 = 12 squares, as the next line checks.
  EXPECT_EQ(PassedPawnMask[WHITE][SQ_E4],
            (FileBB[FILE_D] | FileBB[FILE_E] | FileBB[FILE_F]) & InFrontBB[WHITE][RANK_4]);
  EXPECT_EQ(count_1s(PassedPawnMask[WHITE][SQ_E4]), 12);
  EXPECT_EQ(OutpostMask[WHITE][SQ_E4], (FileBB[FILE_D] | FileBB[FILE_F]) & InFrontBB[WHITE][RANK_4]);
  EXPECT_EQ(PassedPawnMask[BLACK][SQ_A5], (FileBB[FILE_A] | FileBB[FILE_B]) & InFrontBB[BLACK][RANK_5]);
  for (File f = FILE_A; f <= FILE_H; ++f)
    EXPECT_EQ(PassedPawnMask[WHITE][make_square(f, RANK_8)], 0u);
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    EXPECT_EQ(set_mask_bb(s), 1ULL << s);
    EXPECT_EQ(clear_mask_bb(s), ~(1ULL << s));
    // The shifts target a 32-bit index, so 32 minus the shift equals the number of mask bits. For
    // a1, 12 mask bits means RShift is 20.
    EXPECT_EQ(32 - RShift[s], count_1s(RMask[s])) << square_to_string(s);
    EXPECT_EQ(32 - BShift[s], count_1s(BMask[s])) << square_to_string(s);
  }
}

TEST_F(Bitboards, Directions) {
  EXPECT_EQ(SignedDirectionTable[SQ_A1][SQ_H8], SIGNED_DIR_NE);
  EXPECT_EQ(SignedDirectionTable[SQ_H8][SQ_A1], SIGNED_DIR_SW);
  EXPECT_EQ(direction_between_squares(SQ_A1, SQ_H8), DIR_NE);
  // The unsigned direction is the same whichever way the two squares are taken.
  EXPECT_EQ(direction_between_squares(SQ_H8, SQ_A1), DIR_NE);
  EXPECT_EQ(SignedDirectionTable[SQ_A1][SQ_B3], SIGNED_DIR_NONE);
  EXPECT_EQ(SignedDirectionTable[SQ_H1][SQ_A2], SIGNED_DIR_NONE);
  EXPECT_EQ(SignedDirectionTable[SQ_E4][SQ_E4], SIGNED_DIR_NONE);
  EXPECT_EQ(SignedDirectionTable[SQ_H1][SQ_A8], SIGNED_DIR_NW);
  EXPECT_EQ(SignedDirectionTable[SQ_A8][SQ_H1], SIGNED_DIR_SE);
  EXPECT_EQ(SignedDirectionTable[SQ_E4][SQ_A4], SIGNED_DIR_W);
  EXPECT_EQ(SignedDirectionTable[SQ_E4][SQ_E8], SIGNED_DIR_N);

  // The ray tables agree with the direction table: s2 lies on ray d from s1
  // exactly when d leads from s1 to s2.
  for (Square s1 = SQ_A1; s1 <= SQ_H8; ++s1)
    for (Square s2 = SQ_A1; s2 <= SQ_H8; ++s2) {
      // The unsigned table must be symmetric for every pair of squares.
      EXPECT_EQ(DirectionTable[s1][s2], DirectionTable[s2][s1]);
      for (int d = 0; d < 8; ++d)
        EXPECT_EQ(bit_is_set(RayBB[s1][d], s2), SignedDirectionTable[s1][s2] == d)
            << square_to_string(s1) << " " << square_to_string(s2) << " dir " << d;
    }
}

TEST_F(Bitboards, Between) {
  // Between-sets exclude both endpoints. Adjacent or unaligned pairs, and a square with itself,
  // give an empty set.
  EXPECT_EQ(BetweenBB[SQ_A1][SQ_H8], squares({ SQ_B2, SQ_C3, SQ_D4, SQ_E5, SQ_F6, SQ_G7 }));
  EXPECT_EQ(squares_between(SQ_H8, SQ_A1), BetweenBB[SQ_A1][SQ_H8]);
  EXPECT_EQ(BetweenBB[SQ_A1][SQ_B2], 0u);
  EXPECT_EQ(BetweenBB[SQ_A1][SQ_B3], 0u);
  EXPECT_EQ(BetweenBB[SQ_E4][SQ_E4], 0u);
  EXPECT_EQ(BetweenBB[SQ_H1][SQ_A1], squares({ SQ_B1, SQ_C1, SQ_D1, SQ_E1, SQ_F1, SQ_G1 }));
  EXPECT_EQ(BetweenBB[SQ_H1][SQ_A2], 0u);
}

TEST_F(Bitboards, StepAttacks) {
  struct Case {
    Piece    p;
    Square   s;
    Bitboard want;
  };
  const Case cases[] = {
    { WN, SQ_A1, squares({ SQ_C2, SQ_B3 }) },
    { WN, SQ_H8, squares({ SQ_G6, SQ_F7 }) },
    { BN, SQ_E4, squares({ SQ_D2, SQ_F2, SQ_C3, SQ_G3, SQ_C5, SQ_G5, SQ_D6, SQ_F6 }) },
    { WP, SQ_H2, squares({ SQ_G3 }) },
    { WP, SQ_A8, 0 },
    { BP, SQ_A7, squares({ SQ_B6 }) },
    { BP, SQ_E1, 0 },
    { WK, SQ_E1, squares({ SQ_D1, SQ_F1, SQ_D2, SQ_E2, SQ_F2 }) },
    { BK, SQ_H8, squares({ SQ_G8, SQ_G7, SQ_H7 }) },
    { WB, SQ_A1, squares({ SQ_B2 }) },
    { BR, SQ_H1, squares({ SQ_G1, SQ_H2 }) },
    { NO_PIECE, SQ_E4, 0 },
    { Piece(7), SQ_E4, 0 },
    { Piece(15), SQ_E4, 0 },
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepAttackBB[c.p][c.s], c.want) << "piece " << int(c.p) << " on " << square_to_string(c.s);
}

TEST_F(Bitboards, SliderCases) {
  EXPECT_EQ(rook_attacks_bb(SQ_A1, squares({ SQ_A4, SQ_D1, SQ_H8 })),
            squares({ SQ_B1, SQ_C1, SQ_D1, SQ_A2, SQ_A3, SQ_A4 }));
  EXPECT_EQ(rook_attacks_bb(SQ_A1, 0), (FileBB[FILE_A] | RankBB[RANK_1]) & ~(1ULL << SQ_A1));
  // From the centre a bishop sees 13 squares, and from the corner only the long diagonal's 7.
  EXPECT_EQ(count_1s(BishopPseudoAttacks[SQ_D4]), 13);
  EXPECT_EQ(count_1s(BishopPseudoAttacks[SQ_A1]), 7);
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    EXPECT_EQ(count_1s(RookPseudoAttacks[s]), 14) << square_to_string(s);
    EXPECT_EQ(QueenPseudoAttacks[s], RookPseudoAttacks[s] | BishopPseudoAttacks[s]);
    // The queen's step attacks must be a subset of its pseudo attacks.
    EXPECT_EQ(QueenPseudoAttacks[s], StepAttackBB[WQ][s] | QueenPseudoAttacks[s]);
  }
}

// Every subset of every mask, then random full-board occupancies (which must
// be masked down to the same slot), checked against a plain ray walk.
TEST_F(Bitboards, SliderLookupMatchesRayWalk) {
  for (Square s = SQ_A1; s <= SQ_H8; ++s)
    for (bool rook : { true, false }) {
      Bitboard mask   = rook ? RMask[s] : BMask[s];
      Bitboard subset = 0;
      // (subset - mask) & mask steps through every subset of mask and wraps back to 0. With mask
      // 1010b the values are 0, 0010b, 1000b and 1010b, and then 0 ends the loop.
      do {  // enumerates all subsets of mask
        Bitboard got = rook ? rook_attacks_bb(s, subset) : bishop_attacks_bb(s, subset);
        // ASSERT stops the test at the first mismatch, so a broken table does not flood the
        // output.
        ASSERT_EQ(got, ray_walk(s, subset, rook))
            << (rook ? "rook on " : "bishop on ") << square_to_string(s) << " occupancy " << std::hex << subset;
        subset = (subset - mask) & mask;
      } while (subset);
    }

  // The fixed seed makes every run draw the same boards.
  std::mt19937_64 rng(20261214);
  for (Square s = SQ_A1; s <= SQ_H8; ++s)
    for (int i = 0; i < 2000; ++i) {
      // Sparse and dense boards alike.
      Bitboard occupied = i % 2 ? rng() & rng() : rng() | rng();
      ASSERT_EQ(rook_attacks_bb(s, occupied), ray_walk(s, occupied, true))
          << "rook on " << square_to_string(s) << " occupancy " << std::hex << occupied;
      ASSERT_EQ(bishop_attacks_bb(s, occupied), ray_walk(s, occupied, false))
          << "bishop on " << square_to_string(s) << " occupancy " << std::hex << occupied;
    }
}

// The table layout: blocks follow each other from a1 and the multipliers
// leave exactly 640 rook and 170 bishop slots unused (every used slot holds a
// non-empty attack set).
TEST_F(Bitboards, SliderTableLayout) {
  int rookOffset = 0, bishopOffset = 0;
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    EXPECT_EQ(RAttackIndex[s], rookOffset);
    EXPECT_EQ(BAttackIndex[s], bishopOffset);
    // Each square's block holds 2^(mask bits) slots, and the next square's block starts right
    // after it.
    rookOffset += 1 << (32 - RShift[s]);
    bishopOffset += 1 << (32 - BShift[s]);
  }
  EXPECT_EQ(rookOffset, 102400);
  EXPECT_EQ(bishopOffset, 5248);

  int rookUnused = 0, bishopUnused = 0;
  // A used slot always holds at least one attacked square, so an empty entry counts as unused.
  for (Bitboard b : RAttacks)
    rookUnused += b == 0;
  for (Bitboard b : BAttacks)
    bishopUnused += b == 0;
  EXPECT_EQ(rookUnused, 640);
  EXPECT_EQ(bishopUnused, 170);
}

TEST_F(Bitboards, BitOperations) {
  Bitboard b = squares({ SQ_A1, SQ_H8 });
  // pop_1st_bit returns the lowest set square and clears it.
  EXPECT_EQ(pop_1st_bit(&b), SQ_A1);
  EXPECT_EQ(b, squares({ SQ_H8 }));
  EXPECT_EQ(pop_1st_bit(&b), SQ_H8);
  EXPECT_EQ(b, 0u);

  // E4 is bit 28, A5 is bit 32 and C6 is bit 42, so the pops come out as E4 and then A5.
  b = squares({ SQ_E4, SQ_C6, SQ_A5 });  // lowest in the high half
  EXPECT_EQ(pop_1st_bit(&b), SQ_E4);
  EXPECT_EQ(pop_1st_bit(&b), SQ_A5);

  EXPECT_EQ(count_1s(~0ULL), 64);
  EXPECT_EQ(count_1s(0), 0);
  std::mt19937_64 rng(7);
  for (int i = 0; i < 1000; ++i) {
    // Four AND-ed draws average about 16 set bits, so many samples fall within the 15-bit case
    // checked below.
    Bitboard x = rng() & rng() & rng() & rng();
    int      n = 0;
    // y &= y - 1 clears the lowest set bit, so the loop runs once per set bit.
    for (Bitboard y = x; y; y &= y - 1)
      ++n;
    EXPECT_EQ(count_1s(x), n);
    // count_1s_max_15 is only compared when the count is at most 15.
    if (n <= 15) {
      EXPECT_EQ(count_1s_max_15(x), n);
    }
  }

  Bitboard c = 0;
  set_bit(&c, SQ_D5);
  EXPECT_TRUE(bit_is_set(c, SQ_D5));
  clear_bit(&c, SQ_D5);
  EXPECT_EQ(c, 0u);
}
