#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bitboard.h"
#include "engine_setup.h"
#include "pawns.h"
#include "position.h"

namespace {

class PawnTable : public ::testing::Test {
protected:
  void SetUp() override {
    init_engine_tables();
    table = std::make_unique<PawnInfoTable>(16384);
  }
  std::unique_ptr<PawnInfoTable> table;
};

Bitboard squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  for (Square s : list)
    b |= SetMaskBB[s];
  return b;
}

Bitboard flip_bitboard(Bitboard b) {
  Bitboard f = 0;
  while (b)
    f |= SetMaskBB[flip_square(pop_1st_bit(&b))];
  return f;
}

// One entry checked against the expected structure values, passed pawns and
// storm sums; the colour-mirrored position gives the mirrored entry.
struct PawnCase {
  const char* name;
  const char* fen;
  int         mg, eg;
  Bitboard    passed;
  int         kStorm[2], qStorm[2];
};

}  // namespace

TEST_F(PawnTable, StructureStormsAndPassedPawns) {
  const PawnCase cases[] = {
    // Isolated on a file without enemy pawns: one and a half times 34/40.
    { "isolated e4", "4k3/8/8/8/4P3/8/8/4K3 w - -", -51, -60, squares({ SQ_E4 }), { 120 + 9, 120 }, { 105 + 9, 105 } },
    // Doubled d-pawns: only the front one stays passed.
    { "doubled d4 d5",
      "4k3/8/8/3P4/3P4/8/8/4K3 w - -",
      -51 - 51 - 34,
      -60 - 60 - 40,
      squares({ SQ_D5 }),
      { 120, 120 },
      { 105 + 18 + 22, 105 } },
    // d3 is backward (its advance meets e5's guard), c4 a passed chain pawn,
    // e5 an isolated pawn on a file without white pawns.
    { "backward d3",
      "4k3/8/8/4p3/2P5/3P4/8/4K3 w - -",
      (-40 + 17) - (-51),
      (-48 + 16) - (-60),
      squares({ SQ_C4 }),
      { 90 - 4, 120 + 9 },
      { 105 + 22 - 9, 105 + 9 } },
    // g5 storm with an enemy pawn on a neighbouring file ahead: 27 + 13 + 6.
    // White's sum, 166, does not fit in a signed byte.
    { "storm g5 f6", "4k3/8/5p2/6P1/8/8/8/4K3 w - -", -45 - (-51), -60 - (-60), 0, { 120 + 46, 120 - 13 }, { 60, 75 } },
    // An enemy pawn straight ahead does not raise the king-side value.
    { "storm g5 g6", "4k3/8/6p1/6P1/8/8/8/4K3 w - -", 0, 0, 0, { 120 + 27, 120 - 18 }, { 60, 60 } },
  };

  for (const PawnCase& c : cases) {
    SCOPED_TRACE(c.name);
    Position pos;
    ASSERT_TRUE(pos.from_fen(c.fen)) << c.fen;
    const PawnInfo* pi = table->get_pawn_info(pos);
    Position        flipped;
    flipped.flipped_copy(pos);
    const PawnInfo  copy = *pi;
    const PawnInfo* fi   = table->get_pawn_info(flipped);

    EXPECT_EQ(copy.mg_value(), c.mg);
    EXPECT_EQ(copy.eg_value(), c.eg);
    EXPECT_EQ(copy.passed_pawns(), c.passed);
    for (Color col = WHITE; col <= BLACK; ++col) {
      EXPECT_EQ(copy.kingside_storm_value(col), c.kStorm[col]) << "colour " << col;
      EXPECT_EQ(copy.queenside_storm_value(col), c.qStorm[col]) << "colour " << col;
      EXPECT_EQ(fi->kingside_storm_value(opposite_color(col)), c.kStorm[col]) << "flipped, colour " << col;
      EXPECT_EQ(fi->queenside_storm_value(opposite_color(col)), c.qStorm[col]) << "flipped, colour " << col;
    }
    EXPECT_EQ(fi->mg_value(), -c.mg);
    EXPECT_EQ(fi->eg_value(), -c.eg);
    EXPECT_EQ(fi->passed_pawns(), flip_bitboard(c.passed));
  }
}

TEST_F(PawnTable, HalfOpenFiles) {
  Position pos;
  ASSERT_TRUE(pos.from_fen("4k3/p7/8/8/8/8/1P5P/4K3 w - -"));
  const PawnInfo* pi = table->get_pawn_info(pos);
  for (File f = FILE_A; f <= FILE_H; ++f) {
    EXPECT_EQ(pi->file_is_half_open(WHITE, f), f != FILE_B && f != FILE_H) << f;
    EXPECT_EQ(pi->file_is_half_open(BLACK, f), f != FILE_A) << f;
  }
  // White has a half-open file left of b (a) and right of b (c..g), none right of h.
  EXPECT_TRUE(pi->has_open_file_to_left(WHITE, FILE_B));
  EXPECT_TRUE(pi->has_open_file_to_right(WHITE, FILE_B));
  EXPECT_FALSE(pi->has_open_file_to_right(WHITE, FILE_H));
  EXPECT_FALSE(pi->has_open_file_to_left(BLACK, FILE_A));
}

// A position without pawns has pawn key 0, the key of every zeroed slot.
// Its entry must be the one a fill computes (every file half-open, the
// open-file storm bonuses), in a fresh table as in a used one.
TEST_F(PawnTable, PawnlessPositionIsComputedNotTakenFromZeroedSlot) {
  Position pos;
  ASSERT_TRUE(pos.from_fen("4k3/8/8/8/8/8/8/R3K3 w - -"));
  ASSERT_EQ(pos.get_pawn_key(), 0u);

  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    const PawnInfo* pi = table->get_pawn_info(pos);
    EXPECT_EQ(pi->mg_value(), 0);
    EXPECT_EQ(pi->eg_value(), 0);
    EXPECT_EQ(pi->passed_pawns(), 0u);
    for (Color c = WHITE; c <= BLACK; ++c) {
      EXPECT_EQ(pi->kingside_storm_value(c), 120);
      EXPECT_EQ(pi->queenside_storm_value(c), 105);
      for (File f = FILE_A; f <= FILE_H; ++f)
        EXPECT_TRUE(pi->file_is_half_open(c, f));
    }
    // Use the table for another pawn structure, then ask again.
    Position other;
    ASSERT_TRUE(other.from_fen("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - -"));
    table->get_pawn_info(other);
  }
}
