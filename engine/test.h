#pragma once

// Self tests of the engine: perft and divide counts, random positions and
// moves.  A class without data, used as a namespace.

#include <cstdint>

#include "move.h"
#include "position.h"

class Test {
public:
  // Leaf count of the legal move tree to `depth` plies (depth >= 0); pos is
  // restored on return.
  static uint64_t perft(Position& pos, int depth);
  // One line per legal move, sorted by text: "<move> <count> <running total>".
  static void     divide_perft(Position& pos, int depth);

  // Random positions and moves, drawn from the engine's Mersenne Twister.
  static void     random_position(Position& pos);
  static Move     random_legal_move(const Position& pos);
  static Move     random_pseudo_move();
  static Move     random_maybe_legal_move(const Position& pos);
};
