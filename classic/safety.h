// King safety of the classic engine: how exposed a king is to the enemy
// pieces whose lines reach the squares around it.
#pragma once

#include <array>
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

// The king zone as the attack walks see it, one board per king square:
// KingZoneBoard[c][k][64 + t] has bit i set when t is the neighbour
// k + KingSteps[i] of a king of colour c on k, and KING_ZONE_BIT when t
// is in that king's zone; 0 for every square t off the board (from -64 to
// 191, as position_t's board), so a walk may look up the square that stopped
// it without asking first whether it is on the board.
constexpr int KING_ZONE_BIT = 0x100;

extern uint16_t KingZoneBoard[2][120][256];

void init_safety();  // after init_attack_data and init_distance

// What the pieces of one side do against the enemy king: the number of
// pieces that count as attackers, the set of their types, and byte i of hits
// the number of pieces that hit the neighbour k + KingSteps[i] (the
// evaluation gathers this while it walks the pieces' lines for mobility).
struct king_attack_t {
  int      number;
  int      types;
  uint64_t hits;
};

// The attacker-type bit of each piece type (the pawn storm is bit 1).
inline constexpr int KingAttackerBit[8] = { 0, 0, 2, 4, 8, 16, 0, 0 };

// Bit i of a neighbour set spread to byte i, so that counts per neighbour
// add up in one word (at most 15 pieces of a side can attack).
inline constexpr auto NeighbourCounts = [] {
  std::array<uint64_t, 256> t{};
  for (int m = 0; m < 256; m++)
    for (int i = 0; i < 8; i++)
      if (m & 1 << i)
        t[m] |= uint64_t(1) << (8 * i);
  return t;
}();

// One attacking piece of type (KNIGHT to QUEEN) into a: hit is the OR of
// KingZoneBoard over the squares its lines reach (the empty ones and the
// first one taken); beside_open_file tells that it is a rook or queen on a
// file without its own pawns beside the king's, which counts as an attack
// even when its lines miss the zone.  Inline: the evaluation calls it for
// every piece while it gathers.
inline void add_king_attacker(king_attack_t* a, int type, int hit, bool beside_open_file) {
  if ((hit & KING_ZONE_BIT) || beside_open_file) {
    a->number++;
    a->types |= KingAttackerBit[type];
  }
  a->hits += NeighbourCounts[hit & 0xFF];
}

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

// The same penalty from the enemy's attacks already gathered (what
// evaluate_king_safety gathers itself before it calls this).
int king_safety_penalty(const position_t* pos, int side, int shield, const king_attack_t* attack);
