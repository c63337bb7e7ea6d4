#pragma once

#include <iosfwd>
#include <string>

#include "piece.h"
#include "square.h"

// A move packed in at most 24 bits:
//   bits  0-5   to-square
//   bits  6-11  from-square
//   bits 12-14  promotion piece type (0 when none)
//   bit  15     en passant
//   bit  16     castling, stored as the king taking its own rook; the one
//               encoding serves standard chess and Chess960 alike.
// No real move has equal from- and to-squares, so MOVE_NONE (a1a1) and
// MOVE_NULL (b1b1) never collide with one.
enum Move : int { MOVE_NONE = 0, MOVE_NULL = 65, MOVE_MAX = 0xFFFFFF };

// One entry of a move list; generators fill only `move`.
struct MoveStack {
  Move move;
  int  score;
};

constexpr Move make_move(Square from, Square to) { return Move(to | (from << 6)); }
constexpr Move make_promotion_move(Square from, Square to, PieceType pt) { return Move(to | (from << 6) | (pt << 12)); }
constexpr Move make_castle_move(Square from, Square to) { return Move(to | (from << 6) | 0x10000); }
constexpr Move make_ep_move(Square from, Square to) { return Move(to | (from << 6) | 0x8000); }

constexpr Square    move_from(Move m) { return Square((m >> 6) & 63); }
constexpr Square    move_to(Move m) { return Square(m & 63); }
constexpr PieceType move_promotion(Move m) { return PieceType((m >> 12) & 7); }
constexpr bool      move_is_ep(Move m) { return (m & 0x8000) != 0; }
constexpr bool      move_is_castle(Move m) { return (m & 0x10000) != 0; }
constexpr bool      move_is_short_castle(Move m) { return move_is_castle(m) && move_to(m) > move_from(m); }
constexpr bool      move_is_long_castle(Move m) { return move_is_castle(m) && move_to(m) < move_from(m); }

// Coordinate move text (move.cpp; reading it back needs a position and is
// done by the command loop, uci.h).  Chess960 selects how castling is
// written; the option registry sets it from "UCI_Chess960" when a search
// starts (apply_chess960_option, ucioption.h).
extern bool Chess960;

std::string   move_to_string(Move m);
std::ostream& operator<<(std::ostream& os, Move m);
