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
  static void divide_perft(Position& pos, int depth);

  // Random positions and moves, drawn from the engine's Mersenne Twister.
  static void random_position(Position& pos);
  static Move random_legal_move(const Position& pos);
  static Move random_pseudo_move();
  static Move random_maybe_legal_move(const Position& pos);

  // Evaluation symmetry: a position and its colour mirror must evaluate alike.
  static void flip_position(Position& pos, const Position& orig);
  static bool test_eval_symmetry(int positions = 1000000);
  // The "test" command-line word: runs the symmetry test and reports;
  // true when every test passed.
  static bool run_all_tests();

  // The "order" command-line word: searches every position of
  // "fen-list.txt" to depth 12 and prints the node counts, reading no
  // standard input. False when the file cannot be opened.
  static bool move_ordering_test();

  // The move picker hands out every legal move exactly once, a given table
  // move first, over random positions and random hint moves.
  static bool test_move_picker(int positions = 1000000);
  // Writes "see.txt": for random positions one random legal move and its
  // exchange value, a line "<fen>; <move>; <value>" each.
  static void test_see(int samples = 100000);
};
