#pragma once

#include <cstdint>

#include "square.h"

// The line through two squares, with and without its sense of travel.
// A Direction is its SignedDirection divided by 2.
enum SignedDirection : int {
  SIGNED_DIR_E    = 0,  // +1
  SIGNED_DIR_W    = 1,  // -1
  SIGNED_DIR_N    = 2,  // +8
  SIGNED_DIR_S    = 3,  // -8
  SIGNED_DIR_NE   = 4,  // +9
  SIGNED_DIR_SW   = 5,  // -9
  SIGNED_DIR_NW   = 6,  // +7
  SIGNED_DIR_SE   = 7,  // -7
  SIGNED_DIR_NONE = 8
};

enum Direction : int { DIR_E = 0, DIR_N = 1, DIR_NE = 2, DIR_NW = 3, DIR_NONE = 4 };

// Square-number step of each signed direction.
inline constexpr int SignedDirectionStep[8] = { 1, -1, 8, -8, 9, -9, 7, -7 };

// [s1][s2]: the direction in which s2 is reached from s1 along a rank, file
// or diagonal; NONE when it is not, or when s1 == s2.
extern uint8_t SignedDirectionTable[64][64];
extern uint8_t DirectionTable[64][64];  // SignedDirectionTable / 2, symmetric

void init_direction_table();  // before init_bitboards()

inline SignedDirection signed_direction_between_squares(Square s1, Square s2) {
  return SignedDirection(SignedDirectionTable[s1][s2]);
}
inline Direction direction_between_squares(Square s1, Square s2) { return Direction(DirectionTable[s1][s2]); }
