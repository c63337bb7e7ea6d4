#pragma once

// The engine's basic integer types and the two small enumerations that do not
// need a header of their own.  Colours, pieces, squares, moves, values and
// depths live in color.h, piece.h, square.h, move.h, value.h and depth.h.

#include <cstdint>

using Bitboard = uint64_t;  // bit n stands for square n (a1 = 0 ... h8 = 63)
using Key      = uint64_t;  // Zobrist hash key

// Game phase, blending middle-game and endgame scores: every integer from
// PHASE_ENDGAME to PHASE_MIDGAME is a valid phase.
enum Phase : int { PHASE_ENDGAME = 0, PHASE_MIDGAME = 128 };

// Endgame scale factor in 64ths.  SCALE_FACTOR_NONE is a scaling function's
// "no verdict" and is never applied as a factor.
enum ScaleFactor : int { SCALE_FACTOR_ZERO = 0, SCALE_FACTOR_NORMAL = 64, SCALE_FACTOR_NONE = 255 };
