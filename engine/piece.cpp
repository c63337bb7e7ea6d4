/*
 * Maps a piece type to its lower-case letter, upper-cased on request.
 */
#include "piece.h"

#include <cctype>
#include <string_view>

namespace {

constexpr std::string_view PieceLetters = " pnbrqk";

}  // namespace

char piece_type_to_char(PieceType pt, bool upperCase) {
  char c = PieceLetters[pt];
  // std::toupper needs a non-negative value, hence the cast through unsigned char.
  return upperCase ? char(std::toupper(static_cast<unsigned char>(c))) : c;
}
