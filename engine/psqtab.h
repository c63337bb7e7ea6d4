#pragma once

// Piece-square tables: the middle-game and endgame value of every piece on
// every square, material included.  The position keeps their sums
// incrementally and the evaluation starts from them.

#include <array>

#include "piece.h"
#include "square.h"

// [PieceType][Square]: White's base values (row NO_PIECE_TYPE is zero).
using PieceSquareBase = std::array<std::array<int, 64>, 7>;
extern const PieceSquareBase MgPieceSquareBase;
extern const PieceSquareBase EgPieceSquareBase;

// [Piece][Square]: white entries positive, black entries the negated values of
// the rank-mirrored square; rows 0, 7, 8 and 15 are zero.
extern int MgPieceSquareTable[16][64];
extern int EgPieceSquareTable[16][64];

// Builds both tables from the bases plus noise in -r ... r-1 per square and
// piece type (one draw for both phases), r being the "Randomness" option
// clamped to 0 ... 10.  With r = 0 nothing is drawn.  Runs at start-up after
// the option registry and the Zobrist keys, and again on every
// "ucinewgame"; never during a search.
void init_piece_square_tables();
