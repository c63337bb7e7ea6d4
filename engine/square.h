#pragma once

#include <string>

#include "color.h"

enum File : int { FILE_A, FILE_B, FILE_C, FILE_D, FILE_E, FILE_F, FILE_G, FILE_H, FILE_NONE };

enum Rank : int { RANK_1, RANK_2, RANK_3, RANK_4, RANK_5, RANK_6, RANK_7, RANK_8 };

// Squares rank by rank from a1: a square is its file plus 8 times its rank.
// clang-format off
enum Square : int {
  SQ_A1, SQ_B1, SQ_C1, SQ_D1, SQ_E1, SQ_F1, SQ_G1, SQ_H1,
  SQ_A2, SQ_B2, SQ_C2, SQ_D2, SQ_E2, SQ_F2, SQ_G2, SQ_H2,
  SQ_A3, SQ_B3, SQ_C3, SQ_D3, SQ_E3, SQ_F3, SQ_G3, SQ_H3,
  SQ_A4, SQ_B4, SQ_C4, SQ_D4, SQ_E4, SQ_F4, SQ_G4, SQ_H4,
  SQ_A5, SQ_B5, SQ_C5, SQ_D5, SQ_E5, SQ_F5, SQ_G5, SQ_H5,
  SQ_A6, SQ_B6, SQ_C6, SQ_D6, SQ_E6, SQ_F6, SQ_G6, SQ_H6,
  SQ_A7, SQ_B7, SQ_C7, SQ_D7, SQ_E7, SQ_F7, SQ_G7, SQ_H7,
  SQ_A8, SQ_B8, SQ_C8, SQ_D8, SQ_E8, SQ_F8, SQ_G8, SQ_H8,
  SQ_NONE
};
// clang-format on

// Offset of a one-square pawn advance by colour.  Square offsets in general:
// +1 east, +8 north, +9 north-east, +7 north-west.  Nothing checks for
// leaving the board: callers add offsets only where the result stays on it.
inline constexpr int PawnPush[2] = { 8, -8 };

constexpr File& operator++(File& f) { return f = File(f + 1); }
constexpr File  operator++(File& f, int) {
   File old = f;
   ++f;
   return old;
}
constexpr File& operator--(File& f) { return f = File(f - 1); }
constexpr File  operator--(File& f, int) {
   File old = f;
   --f;
   return old;
}
constexpr Rank& operator++(Rank& r) { return r = Rank(r + 1); }
constexpr Rank  operator++(Rank& r, int) {
   Rank old = r;
   ++r;
   return old;
}
constexpr Rank& operator--(Rank& r) { return r = Rank(r - 1); }
constexpr Rank  operator--(Rank& r, int) {
   Rank old = r;
   --r;
   return old;
}
constexpr Square& operator++(Square& s) { return s = Square(s + 1); }
constexpr Square  operator++(Square& s, int) {
   Square old = s;
   ++s;
   return old;
}
constexpr Square& operator--(Square& s) { return s = Square(s - 1); }
constexpr Square  operator--(Square& s, int) {
   Square old = s;
   --s;
   return old;
}

constexpr Square  operator+(Square s, int d) { return Square(int(s) + d); }
constexpr Square  operator-(Square s, int d) { return Square(int(s) - d); }
constexpr Square& operator+=(Square& s, int d) { return s = s + d; }
constexpr Square& operator-=(Square& s, int d) { return s = s - d; }

constexpr File   square_file(Square s) { return File(s & 7); }
constexpr Rank   square_rank(Square s) { return Rank(s >> 3); }
constexpr Square make_square(File f, Rank r) { return Square(f | (r << 3)); }
constexpr Square flip_square(Square s) { return Square(s ^ 56); }  // a1 <-> a8
constexpr Square flop_square(Square s) { return Square(s ^ 7); }   // a1 <-> h1
constexpr Square relative_square(Color c, Square s) { return Square(s ^ (c * 56)); }
// Rank counted from the colour's own back rank (RANK_1).
constexpr Rank pawn_rank(Color c, Square s) { return Rank((s ^ (c * 56)) >> 3); }
// 0 for a1 and every square of its colour, 1 for the others.
constexpr int square_color(Square s) { return (s + (s >> 3)) & 1; }

constexpr bool square_is_ok(Square s) { return s >= SQ_A1 && s <= SQ_H8; }

// Square text: file letter "a"-"h" then rank digit "1"-"8".
constexpr char file_to_char(File f) { return char('a' + f); }
constexpr char rank_to_char(Rank r) { return char('1' + r); }
constexpr File file_from_char(char c) { return File(c - 'a'); }
constexpr Rank rank_from_char(char c) { return Rank(c - '1'); }

std::string square_to_string(Square s);
// Reads the first two characters; SQ_NONE when they are not a square name.
Square square_from_string(const std::string& text);
