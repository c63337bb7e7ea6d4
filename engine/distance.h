/*
 * Distances between squares by file, by rank and in king steps, each a count from 0 to 7.
 */
#pragma once

#include "square.h"

constexpr int abs_difference(int a, int b) { return a > b ? a - b : b - a; }

constexpr int file_distance(Square s1, Square s2) { return abs_difference(square_file(s1), square_file(s2)); }
constexpr int rank_distance(Square s1, Square s2) { return abs_difference(square_rank(s1), square_rank(s2)); }

// The number of king steps between the two squares.
constexpr int square_distance(Square s1, Square s2) {
  int f = file_distance(s1, s2), r = rank_distance(s1, s2);
  // The larger gap wins: from a1 to c4 the file gap is 2 and the rank gap is 3, giving 3.
  return f > r ? f : r;
}
