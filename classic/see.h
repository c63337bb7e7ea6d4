// Square attacks and static exchange evaluation.  Nothing here changes the
// position or generates moves.
#pragma once

#include "position.h"

bool is_attacked(const position_t* pos, int square, int side);
bool attacked_by_non_king(const position_t* pos, int square, int side);
int  see(const position_t* pos, int from, int to);
bool global_see(const position_t* pos, int side, int min_value);

// The first non-empty square walking from sq away from target, when the piece
// there attacks target along that line once sq is vacated; else -1.  Only
// lines (queen directions) can hide an x-ray.
int xray_behind(const position_t* pos, int sq, int target);
