#pragma once

// Move generation by kind, for the staged move picker and the root.
//
// Each generator writes moves (only the `move` field) from the element it is
// given, returns the number written and checks no bound: the caller's list
// must hold the generator's largest output (256 entries always do).  The
// order of the moves is fixed -- search results depend on it.
// Captures and non-captures are pseudo-legal and are asked for only when the
// side to move is not in check; evasions and legal moves are legal.

#include "move.h"
#include "position.h"

int generate_captures(const Position& pos, MoveStack* list);
int generate_noncaptures(const Position& pos, MoveStack* list);
int generate_checks(const Position& pos, MoveStack* list);
int generate_checks(const Position& pos, MoveStack* list, Bitboard dcCandidates);
int generate_evasions(const Position& pos, MoveStack* list);
int generate_legal_moves(const Position& pos, MoveStack* list);

// Whether m is one of the legal moves of pos, in or out of check; any move
// word is safe.  Generates every legal move: not for the search's hot path.
bool is_legal_move(const Position& pos, Move m);

// m when it is a legal move of pos, else MOVE_NONE.  Accepts any move word
// (hash-table and killer moves may come from other positions); only for a
// side to move that is not in check.  pinned = pos.pinned_pieces(side to move).
Move generate_move_if_legal(const Position& pos, Move m);
Move generate_move_if_legal(const Position& pos, Move m, Bitboard pinned);
