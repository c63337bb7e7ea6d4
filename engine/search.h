#pragma once

// The node searches and the small rules they apply (search.cpp). The search
// is made of three units: think.cpp (the search entry, the time budget,
// iterative deepening, the root and the input poll, think.h), search.cpp
// (the node searches, here) and thread.cpp (the threads, their locks and the
// split points, thread.h), with searchstate.h for what they share. The root
// calls the node searches declared here; the helper threads, whose unit lies
// below this one, enter a split point's search through searchstate.h.

#include "depth.h"
#include "move.h"
#include "position.h"
#include "searchstate.h"
#include "tt.h"
#include "value.h"

// The node searches, for the root: a PV node in the window (alpha, beta), a
// null-window node below beta, the quiescence search; update_pv copies the
// best line of ply + 1 up to ply.
Value search_pv(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID);
Value search(Position& pos, SearchStack ss[], Value beta, Depth depth, int ply, bool allowNullmove, int threadID);
Value qsearch(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID);
void  update_pv(SearchStack ss[], int ply);

// The small rules of the node searches, which depend on nothing but their
// arguments, the position and the search parameters (Params); the tests
// reach them without a search.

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

// Throw-away work per node of a search below full strength (0 to 128, 128 =
// full strength: none).
int slowdown_passes(int strength);
