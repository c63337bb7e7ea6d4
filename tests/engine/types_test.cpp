/*
 * Checks the engine's small value types against fixed numbers: piece codes and colours, piece
 * values, square arithmetic and distances, the bit layout of moves, Value and Depth arithmetic,
 * and the text forms of squares and values. Every expected result is written out, so any change to
 * an encoding or scale shows here.
 */
#include <gtest/gtest.h>

#include "depth.h"
#include "distance.h"
#include "move.h"
#include "piece.h"
#include "square.h"
#include "types.h"
#include "value.h"

static_assert(sizeof(Move) == sizeof(int) && sizeof(Value) == sizeof(int) && sizeof(Square) == sizeof(int),
              "small value types are int-sized");

TEST(Types, PieceCodesAreColourTimesEightPlusType) {
  for (Color c = WHITE; c <= BLACK; ++c)
    for (PieceType pt = PAWN; pt <= KING; ++pt) {
      Piece p = piece_of_color_and_type(c, pt);
      EXPECT_EQ(int(p), c * 8 + pt);
      EXPECT_EQ(color_of_piece(p), c);
      EXPECT_EQ(type_of_piece(p), pt);
    }
  // EMPTY and OUTSIDE are board fillers, not coloured pieces, so both map to COLOR_NONE.
  EXPECT_EQ(color_of_piece(EMPTY), COLOR_NONE);
  EXPECT_EQ(color_of_piece(OUTSIDE), COLOR_NONE);
  EXPECT_EQ(type_of_piece(EMPTY), NO_PIECE_TYPE);
  EXPECT_EQ(pawn_of_color(BLACK), BP);
  EXPECT_EQ(rook_of_color(WHITE), WR);
  EXPECT_EQ(queen_of_color(BLACK), BQ);
  EXPECT_EQ(opposite_color(WHITE), BLACK);
  EXPECT_EQ(opposite_color(BLACK), WHITE);
}

TEST(Types, PieceValues) {
  // Indexed by piece code, the white values repeat eight codes later for black; only pawns differ
  // between phases, 204 in the midgame against 256 in the endgame.
  const int mg[17] = { 0, 204, 832, 832, 1285, 2560, 0, 0, 0, 204, 832, 832, 1285, 2560, 0, 0, 0 };
  for (int p = 0; p < 17; ++p) {
    EXPECT_EQ(piece_value_midgame(Piece(p)), mg[p]) << "piece " << p;
    EXPECT_EQ(piece_value_endgame(Piece(p)), (p & 7) == PAWN ? 256 : mg[p]) << "piece " << p;
  }
  EXPECT_EQ(piece_value_midgame(EMPTY), 0);
  EXPECT_EQ(piece_value_endgame(BP), 256);
}

TEST(Types, SquareHelpers) {
  struct Case {
    Square got, want;
  };
  const Case cases[] = {
    { relative_square(BLACK, SQ_E1), SQ_E8 },
    { relative_square(WHITE, SQ_E1), SQ_E1 },
    { flip_square(SQ_E1), SQ_E8 },
    { flop_square(SQ_A1), SQ_H1 },
    { make_square(FILE_C, RANK_6), SQ_C6 },
    { SQ_E2 + PawnPush[WHITE], SQ_E3 },
    { SQ_E7 + PawnPush[BLACK], SQ_E6 },
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "row " << i;

  EXPECT_EQ(pawn_rank(BLACK, SQ_E7), RANK_2);
  EXPECT_EQ(pawn_rank(WHITE, SQ_E7), RANK_7);
  EXPECT_EQ(square_file(SQ_G5), FILE_G);
  EXPECT_EQ(square_rank(SQ_G5), RANK_5);
  // Dark corners a1 and h8 give 0, light corners h1 and a8 give 1.
  EXPECT_EQ(square_color(SQ_A1), 0);
  EXPECT_EQ(square_color(SQ_H1), 1);
  EXPECT_EQ(square_color(SQ_A8), 1);
  EXPECT_EQ(square_color(SQ_H8), 0);
  EXPECT_EQ(square_distance(SQ_A1, SQ_H8), 7);
  EXPECT_EQ(square_distance(SQ_A1, SQ_B3), 2);
  EXPECT_EQ(file_distance(SQ_H1, SQ_A8), 7);
  EXPECT_EQ(rank_distance(SQ_H1, SQ_H3), 2);
}

TEST(Types, MoveLayout) {
  EXPECT_EQ(move_from(MOVE_NULL), SQ_B1);
  EXPECT_EQ(move_to(MOVE_NULL), SQ_B1);
  EXPECT_EQ(int(make_move(SQ_B1, SQ_B1)), int(MOVE_NULL));  // ints: move text lives with the board
  EXPECT_EQ(int(make_move(SQ_A1, SQ_A1)), int(MOVE_NONE));

  Move oo = make_castle_move(SQ_E1, SQ_H1), ooo = make_castle_move(SQ_E1, SQ_A1);
  EXPECT_TRUE(move_is_castle(oo));
  EXPECT_TRUE(move_is_short_castle(oo));
  EXPECT_FALSE(move_is_long_castle(oo));
  EXPECT_TRUE(move_is_long_castle(ooo));
  EXPECT_FALSE(move_is_short_castle(ooo));
  // Castling is a flag in the move, not implied by the squares: a plain king move e1h1 is no
  // castle.
  EXPECT_FALSE(move_is_short_castle(make_move(SQ_E1, SQ_H1)));
  EXPECT_FALSE(move_is_long_castle(make_move(SQ_E1, SQ_A1)));

  Move promo = make_promotion_move(SQ_E7, SQ_E8, QUEEN);
  EXPECT_EQ(move_promotion(promo), QUEEN);
  EXPECT_FALSE(move_is_ep(promo));
  EXPECT_FALSE(move_is_castle(promo));
  EXPECT_EQ(move_from(promo), SQ_E7);
  EXPECT_EQ(move_to(promo), SQ_E8);
  EXPECT_EQ(move_promotion(make_move(SQ_E2, SQ_E4)), NO_PIECE_TYPE);

  Move ep = make_ep_move(SQ_E5, SQ_D6);
  EXPECT_TRUE(move_is_ep(ep));
  EXPECT_EQ(move_to(ep), SQ_D6);
  // Even the highest castle encoding stays within MOVE_MAX.
  EXPECT_LE(int(make_castle_move(SQ_H8, SQ_H8)), int(MOVE_MAX));
}

TEST(Types, ValueAndDepthArithmetic) {
  // Division truncates toward zero: -7 / 2 is -3, not -4.
  EXPECT_EQ(Value(-7) / 2, Value(-3));
  EXPECT_EQ(Value(300) / 256, Value(1));
  // Mate scores count down from 30000 by plies: mate in one ply is 29999, mated now is -30000.
  EXPECT_EQ(value_mate_in(1), 29999);
  EXPECT_EQ(value_mated_in(0), -30000);
  Value v = Value(10);
  v += Value(5);
  v -= Value(20);
  EXPECT_EQ(v, Value(-5));
  EXPECT_EQ(-v * 3, Value(15));
  // One ply is two depth units, so 5 plies are Depth(10).
  EXPECT_EQ(5 * DEPTH_ONE_PLY, Depth(10));
  EXPECT_EQ((DEPTH_ONE_PLY * 7) / 2, Depth(7));
}

TEST(Text, SquareText) {
  EXPECT_EQ(square_to_string(SQ_A1), "a1");
  EXPECT_EQ(square_to_string(SQ_H8), "h8");
  EXPECT_EQ(square_from_string("h8"), SQ_H8);
  // Only the first two characters are read; uppercase files and characters just outside a to h or
  // 1 to 8 give SQ_NONE.
  EXPECT_EQ(square_from_string("e4xyz"), SQ_E4);
  for (Square s = SQ_A1; s <= SQ_H8; ++s)
    EXPECT_EQ(square_from_string(square_to_string(s)), s);
  for (const char* bad : { "", "e", "i1", "a9", "a0", "E4", "`1" })
    EXPECT_EQ(square_from_string(bad), SQ_NONE) << '"' << bad << '"';
  EXPECT_EQ(piece_type_to_char(KNIGHT, false), 'n');
  EXPECT_EQ(piece_type_to_char(QUEEN, true), 'Q');
  EXPECT_EQ(piece_type_to_char(NO_PIECE_TYPE, true), ' ');
}

TEST(Text, ValueText) {
  struct Case {
    int         v;
    const char* text;
  };
  // Centipawns are value times 100 over 204, truncated: 35 gives 17. From 29800 up a value reports
  // mate in (30000 - v + 1) / 2 moves, so 29997 is mate 2. From -29800 down it reports -(30000 +
  // v) / 2, so -29999 is mate 0.
  const Case cases[] = {
    { 35, "cp 17" },         { -35, "cp -17" },    { 0, "cp 0" },           { 29799, "cp 14607" },
    { 29999, "mate 1" },     { 29997, "mate 2" },  { 29800, "mate 100" },   { -29998, "mate -1" },
    { -29800, "mate -100" }, { -29999, "mate 0" }, { -29799, "cp -14607" },
  };
  for (const Case& c : cases)
    EXPECT_EQ(value_to_string(Value(c.v)), c.text) << "value " << c.v;
}
