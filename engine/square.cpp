/*
 * Converts squares to and from two-character names like "e4" through the file and rank helpers of
 * square.h.
 */
#include "square.h"

std::string square_to_string(Square s) { return { file_to_char(square_file(s)), rank_to_char(square_rank(s)) }; }

Square square_from_string(const std::string& text) {
  if (text.size() < 2 || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8')
    return SQ_NONE;
  // For "e4": file 4, rank 3, giving square 4 + 3 * 8 = 28.
  return make_square(file_from_char(text[0]), rank_from_char(text[1]));
}
