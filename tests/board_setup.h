#pragma once

// Start-up of the board tables for unit tests, in the program's order.
// Safe to call more than once: the generator is reseeded, so the Zobrist
// keys come out the same every time.

#include "bitboard.h"
#include "direction.h"
#include "mersenne.h"
#include "position.h"
#include "ucioption.h"

inline void init_board_tables() {
  init_mersenne();
  init_direction_table();
  init_bitboards();
  init_uci_options(1);
  Position::init_zobrist();
  Position::init_piece_square_tables();
}
