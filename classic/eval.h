// Evaluation of the classic engine.
#pragma once

#include <cstdint>

#include "position.h"

// Piece-square values by piece code and square, from the owner's point of
// view; the black rows are mirrored from the white ones by mirror_psq_tables.
extern int8_t PSqTables[15][128];

int compute_psq     (const position_t* pos, int side);  // king included
int compute_material(const position_t* pos, int side);  // king excluded
