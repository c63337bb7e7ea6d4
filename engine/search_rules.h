#pragma once

// The small rules of the node searches that depend on nothing but their
// arguments, the position and the search parameters: the extension of a
// move, the null-move and pruning tests, the threat test, the cheap
// evaluation, the futility margin and the mate-score conversions of the
// transposition table. They are defined in search.cpp (read_search_parameters
// in think.cpp) and used by the search only; this header lets the tests reach
// them without a search.

#include "depth.h"
#include "move.h"
#include "position.h"
#include "tt.h"
#include "value.h"

// Copies the search parameters from the options (what every search does
// first). The rules below that read a parameter see the last copy.
void read_search_parameters();

// Half plies added to a move, capped at one ply. check: the move gives check;
// singleReply: the node is in check with one legal move; mateThreat: the
// node's null move ran into a mate.
Depth extension(const Position& pos, Move m, bool pvNode, bool check, bool singleReply, bool mateThreat);

// m1 led to the node, m2 is the threat its null move met: does m2 follow from m1?
bool connected_moves(const Position& pos, Move m1, Move m2);

bool  ok_to_do_nullmove(const Position& pos);
bool  ok_to_prune_move(const Position& pos, Move m, Move threat, Depth d);
Value approximate_eval(const Position& pos);
Value futility_margin(Depth depth);

// Whether the value of a null move made at ply means that the opponent
// mates at once (a mate threat).
bool null_move_met_mate(Value nullValue, int ply);

// Whether a node with this much depth left may share its remaining moves with
// idle threads: from "Minimum Split Depth" up, never below it.
bool depth_allows_split(Depth depth);

// Mate scores count plies from the root in the search and from the stored
// node in the table.
Value value_to_tt(Value v, int ply);
Value value_from_tt(Value v, int ply);
bool  ok_to_use_TT(Value ttValue, Depth ttDepth, ValueType ttType, Depth depth, Value beta, int ply);
