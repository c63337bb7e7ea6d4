#include "move.h"

#include <ostream>

#include "distance.h"
#include "position.h"

bool Chess960 = false;

std::string move_to_string(Move m) {
  if (m == MOVE_NONE)
    return "(none)";
  if (m == MOVE_NULL)
    return "0000";

  Square from = move_from(m), to = move_to(m);

  // Standard chess writes castling as the king's two-square move.
  if (!Chess960 && move_is_castle(m)) {
    if (from == SQ_E1)
      return to > from ? "e1g1" : "e1c1";
    if (from == SQ_E8)
      return to > from ? "e8g8" : "e8c8";
  }

  std::string text = square_to_string(from) + square_to_string(to);
  if (move_promotion(m))
    text += piece_type_to_char(move_promotion(m), false);
  return text;
}

std::ostream& operator<<(std::ostream& os, Move m) {
  return os << move_to_string(m);
}

// Decodes coordinate text against pos without testing legality.  Castling is
// read in both forms: the king's two-square move and king-takes-own-rook.
// Text that does not start with two square names gives MOVE_NONE.
Move move_from_string(const Position& pos, const std::string& text) {
  if (text.size() < 4)
    return MOVE_NONE;

  Square from = square_from_string(text.substr(0, 2));
  Square to = square_from_string(text.substr(2, 2));
  if (from == SQ_NONE || to == SQ_NONE)
    return MOVE_NONE;

  Piece p = pos.piece_on(from);
  if (type_of_piece(p) == PAWN && p != EMPTY && text.size() >= 5) {
    switch (text[4]) {
    case 'q': case 'Q': return make_promotion_move(from, to, QUEEN);
    case 'r': case 'R': return make_promotion_move(from, to, ROOK);
    case 'b': case 'B': return make_promotion_move(from, to, BISHOP);
    case 'n': case 'N': return make_promotion_move(from, to, KNIGHT);
    default: break;
    }
  }

  Color us = pos.side_to_move();
  Piece rook = rook_of_color(us);

  if (p == piece_of_color_and_type(us, KING)) {
    if (pos.piece_on(to) == rook)
      return make_castle_move(from, to);
    if (square_distance(from, to) <= 1)
      return make_move(from, to);

    // The two-square form: walk from the king towards `to` along the first
    // rank; the first own rook met is the castling rook.
    int step = (to > from ? 1 : -1);
    for (int s = from + step; s >= 0 && s < 64 && ((s ^ (us * 56)) >> 3) == 0; s += step)
      if (pos.piece_on(Square(s)) == rook)
        return make_castle_move(from, Square(s));
    return make_move(from, to);
  }

  if (p == pawn_of_color(us) && to == pos.ep_square())
    return make_ep_move(from, to);

  return make_move(from, to);
}
