#pragma once

#include "color.h"
#include "value.h"

enum PieceType : int { NO_PIECE_TYPE = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

// A piece is its colour times 8 plus its type: bit 3 is the colour, bits 0-2
// the type.  EMPTY fills an empty board square; OUTSIDE marks off-board
// squares.  The codes 7, 8 and 15 name no piece, but tables indexed by piece
// keep rows for them.
// clang-format off
enum Piece : int {
  NO_PIECE = 0,
  WP = 1, WN = 2,  WB = 3,  WR = 4,  WQ = 5,  WK = 6,
  BP = 9, BN = 10, BB = 11, BR = 12, BQ = 13, BK = 14,
  EMPTY = 16, OUTSIDE = 17
};
// clang-format on

constexpr PieceType& operator++(PieceType& pt) { return pt = PieceType(pt + 1); }
constexpr PieceType  operator++(PieceType& pt, int) {
   PieceType old = pt;
   ++pt;
   return old;
}
constexpr Piece& operator++(Piece& p) { return p = Piece(p + 1); }
constexpr Piece  operator++(Piece& p, int) {
   Piece old = p;
   ++p;
   return old;
}

// Material by piece code (17 entries, up to EMPTY, so the piece standing on
// an empty square is worth 0).  Indexing with a PieceType gives the value of
// that type because a white piece's code equals its type.
// clang-format off
inline constexpr Value PieceValueMidgame[17] = {
  VALUE_DRAW,
  PawnValueMidgame, KnightValueMidgame, BishopValueMidgame,
  RookValueMidgame, QueenValueMidgame, VALUE_DRAW,
  VALUE_DRAW, VALUE_DRAW,
  PawnValueMidgame, KnightValueMidgame, BishopValueMidgame,
  RookValueMidgame, QueenValueMidgame, VALUE_DRAW,
  VALUE_DRAW, VALUE_DRAW
};
// clang-format on
// clang-format off
inline constexpr Value PieceValueEndgame[17] = {
  VALUE_DRAW,
  PawnValueEndgame, KnightValueEndgame, BishopValueEndgame,
  RookValueEndgame, QueenValueEndgame, VALUE_DRAW,
  VALUE_DRAW, VALUE_DRAW,
  PawnValueEndgame, KnightValueEndgame, BishopValueEndgame,
  RookValueEndgame, QueenValueEndgame, VALUE_DRAW,
  VALUE_DRAW, VALUE_DRAW
};
// clang-format on

constexpr Piece     piece_of_color_and_type(Color c, PieceType pt) { return Piece((c << 3) | pt); }
constexpr Color     color_of_piece(Piece p) { return Color(p >> 3); }
constexpr PieceType type_of_piece(Piece p) { return PieceType(p & 7); }
constexpr Piece     pawn_of_color(Color c) { return Piece(c * 8 + PAWN); }
constexpr Piece     rook_of_color(Color c) { return Piece(c * 8 + ROOK); }
constexpr Piece     queen_of_color(Color c) { return Piece(c * 8 + QUEEN); }
constexpr Value     piece_value_midgame(Piece p) { return PieceValueMidgame[p]; }
constexpr Value     piece_value_endgame(Piece p) { return PieceValueEndgame[p]; }

// Piece letters " pnbrqk" by type; upper case on request (the blank of
// NO_PIECE_TYPE stays a blank).
char piece_type_to_char(PieceType pt, bool upperCase = false);
