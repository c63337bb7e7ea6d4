/*
 * Turns a packed move into coordinate text such as "e2e4" or "e7e8q". Castling is stored as the
 * king taking its own rook, so in standard chess a castle from e1 or e8 is rewritten as the king's
 * two-square step, the wing read from whether the rook lies above or below the king.
 */
#include "move.h"

#include <ostream>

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
  // A promotion adds the piece letter after the two squares.
  if (move_promotion(m))
    text += piece_type_to_char(move_promotion(m), false);
  return text;
}

std::ostream& operator<<(std::ostream& os, Move m) { return os << move_to_string(m); }
