// The UCI command loop and its readers.
#pragma once

#include "position.h"

// Sets pos from a FEN text.  A FEN that fails its checks prints "Error!",
// leaves pos as it was and returns false.
bool   set_position(position_t* pos, const char* fen);
int    parse_square(const char* s);                       // 0x88 square, or -1
move_t parse_move  (const position_t* pos, const char* s); // the move s names in pos, or 0
