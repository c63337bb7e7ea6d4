// King safety of the classic engine: how exposed a king is to the enemy
// pieces whose lines reach the squares around it.
#pragma once

#include <cstdint>

#include "position.h"

struct step_info_t {
  int step;  // the step of the lowest direction in the mask
  int next;  // the mask without that direction
};

// Filled by init_safety, only read afterwards.  AttackDeltaMask[c][128 + t - k]
// is 1 when t lies in the zone of a king of colour c on k (its eight
// neighbours and the three squares two ranks in front of it);
// AttackDirections[code][128 + s - k] is the set of the indexes j of
// Directions[code] along which that piece on s reaches the zone of an enemy
// king on k on an empty board; StepInfo[code][mask] walks such a set.
extern uint8_t     AttackDeltaMask[2][256];
extern uint8_t     AttackDirections[15][256];
extern step_info_t StepInfo[14][256];

void init_safety();  // after init_attack_data and init_distance

// Whether a piece of side other than its king attacks square: the answer of
// attacked_by_non_king, with each kind's attack bit and whether it slides
// written into the code instead of read from tables per piece; king safety
// asks it for most squares next to a king it looks at.  square is on the
// board or a hole of the 0x88 board from -1 to 0x78.
bool defended_by_non_king(const position_t* pos, int square, int side);

// The penalty (0 or negative, 1/256 pawn) for the king of side: shield is its
// shelter value, open_files the files without pawns of the enemy (bit per
// file).  0 whenever the enemy has no queen.
int evaluate_king_safety(const position_t* pos, int side, int shield, int open_files);
