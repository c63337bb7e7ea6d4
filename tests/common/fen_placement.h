#pragma once

// The piece-placement field of a FEN, written from any board a test keeps:
// both engines' tests build positions square by square and turn them into
// FEN text the same way.

#include <string>

// piece_at(file, rank) gives the FEN letter of a square, or '\0' when it is
// empty; files and ranks run 0-7, rank 0 being White's first.
template <typename PieceAt>
std::string fen_placement(PieceAt piece_at) {
  std::string placement;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      const char c = piece_at(file, rank);
      if (c == '\0') {
        empty++;
        continue;
      }
      if (empty)
        placement += char('0' + empty), empty = 0;
      placement += c;
    }
    if (empty)
      placement += char('0' + empty);
    if (rank > 0)
      placement += '/';
  }
  return placement;
}
