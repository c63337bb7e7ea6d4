// Square attacks and static exchange evaluation.  Nothing here changes the
// position or generates moves.
#pragma once

#include "position.h"

bool is_attacked(const position_t* pos, int square, int side);
bool attacked_by_non_king(const position_t* pos, int square, int side);
int  see(const position_t* pos, int from, int to);
bool global_see(const position_t* pos, int side, int min_value);
