#include <gtest/gtest.h>

#include "mersenne.h"
#include "psqtab.h"
#include "ucioption.h"

namespace {

class PieceSquareTables : public ::testing::Test {
protected:
  void SetUp() override { init_uci_options(1); }
  // The tables themselves go back to the base values: every later test in
  // the process builds its positions from them.
  void TearDown() override {
    set_option_value("Randomness", "0");
    init_piece_square_tables();
  }
};

// The black entry of every square is the negated white entry of the mirrored
// square, and the rows that name no piece stay zero.
void expect_black_mirrors_white() {
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    for (PieceType pt = PAWN; pt <= KING; ++pt) {
      Piece b = piece_of_color_and_type(BLACK, pt);
      ASSERT_EQ(MgPieceSquareTable[b][s], -MgPieceSquareTable[pt][flip_square(s)])
          << int(pt) << " " << square_to_string(s);
      ASSERT_EQ(EgPieceSquareTable[b][s], -EgPieceSquareTable[pt][flip_square(s)])
          << int(pt) << " " << square_to_string(s);
    }
    for (int p : { 0, 7, 8, 15 }) {
      ASSERT_EQ(MgPieceSquareTable[p][s], 0);
      ASSERT_EQ(EgPieceSquareTable[p][s], 0);
    }
  }
}

}  // namespace

// Spot values read off the board diagrams (files e-h mirror a-d).
TEST_F(PieceSquareTables, BaseValues) {
  struct Case {
    PieceType pt;
    Square    s;
    int       mg, eg;
  };
  const Case cases[] = {
    { PAWN, SQ_D4, 268, 256 },    { PAWN, SQ_E4, 268, 256 },   { PAWN, SQ_A1, 0, 0 },
    { PAWN, SQ_C6, 210, 256 },    { PAWN, SQ_H7, 166, 256 },   { PAWN, SQ_E8, 0, 0 },
    { KNIGHT, SQ_A8, 650, 730 },  { KNIGHT, SQ_G1, 730, 756 }, { KNIGHT, SQ_E5, 883, 857 },
    { BISHOP, SQ_D5, 852, 847 },  { BISHOP, SQ_F1, 792, 809 }, { BISHOP, SQ_C3, 842, 832 },
    { ROOK, SQ_E6, 1289, 1282 },  { ROOK, SQ_H3, 1267, 1282 }, { QUEEN, SQ_A1, 2560, 2499 },
    { QUEEN, SQ_E4, 2560, 2580 }, { KING, SQ_G1, 328, 78 },    { KING, SQ_E1, 225, 139 },
    { KING, SQ_D5, 98, 261 },     { KING, SQ_A8, 98, 16 },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MgPieceSquareBase[c.pt][c.s], c.mg) << int(c.pt) << " " << square_to_string(c.s);
    EXPECT_EQ(EgPieceSquareBase[c.pt][c.s], c.eg) << int(c.pt) << " " << square_to_string(c.s);
  }
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    EXPECT_EQ(MgPieceSquareBase[NO_PIECE_TYPE][s], 0);
    for (PieceType pt = PAWN; pt <= KING; ++pt)
      EXPECT_EQ(MgPieceSquareBase[pt][s], MgPieceSquareBase[pt][flop_square(s)]);
  }
}

TEST_F(PieceSquareTables, NoRandomnessCopiesTheBaseAndDrawsNothing) {
  for (const char* value : { "0", "-3", "abc" }) {
    set_option_value("Randomness", value);
    init_mersenne();
    init_piece_square_tables();
    EXPECT_EQ(genrand_int32(), 1067595299U) << "Randomness " << value << " drew a number";
    for (Square s = SQ_A1; s <= SQ_H8; ++s)
      for (PieceType pt = PAWN; pt <= KING; ++pt) {
        ASSERT_EQ(MgPieceSquareTable[pt][s], MgPieceSquareBase[pt][s]);
        ASSERT_EQ(EgPieceSquareTable[pt][s], EgPieceSquareBase[pt][s]);
      }
    expect_black_mirrors_white();
  }
}

// One draw per (square, piece type), squares outer and types inner; the same
// noise in both phases, within -r ... r-1.  Values above 10 count as 10.
TEST_F(PieceSquareTables, RandomnessAddsNoise) {
  struct Case {
    const char* option;
    int         r;
  };
  for (const Case& c : { Case{ "1", 1 }, Case{ "7", 7 }, Case{ "10", 10 }, Case{ "25", 10 } }) {
    set_option_value("Randomness", c.option);
    init_mersenne();
    init_piece_square_tables();

    init_mersenne();
    bool sawNoise = false;
    for (Square s = SQ_A1; s <= SQ_H8; ++s)
      for (PieceType pt = PAWN; pt <= KING; ++pt) {
        int noise = int(genrand_int32() % uint32_t(2 * c.r)) - c.r;
        int mg    = MgPieceSquareTable[pt][s] - MgPieceSquareBase[pt][s];
        int eg    = EgPieceSquareTable[pt][s] - EgPieceSquareBase[pt][s];
        ASSERT_EQ(mg, noise) << "Randomness " << c.option << " " << int(pt) << " " << square_to_string(s);
        ASSERT_EQ(eg, mg);
        ASSERT_GE(mg, -c.r);
        ASSERT_LT(mg, c.r);
        sawNoise |= mg != 0;
      }
    EXPECT_TRUE(sawNoise);
    expect_black_mirrors_white();
  }
}
