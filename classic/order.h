// Move ordering: the scores of the moves of a node, the history table and
// the killers, and the selection of the next move.
#pragma once

#include <atomic>
#include <cstdint>

#include "movegen.h"
#include "position.h"

struct search_stack_t;

// Quiet moves that caused cut-offs, by the side that moved and
// sq64(from) x 64 + sq64(to), in 1/60 ply of the depth they cut at. Kept
// below the lowest killer score by halving the whole table. Shared by the
// threads without a lock (relaxed words: a lost update only changes an
// ordering), cleared at the start of every search.
constexpr uint32_t           HISTORY_MAX = 89999997;
extern std::atomic<uint32_t> History[2][4096];

void clear_history();
int  history_index(move_t m);

// Scores every move from sstack[ply].ms_ptr up to sstack[ply + 1].ms_ptr; may
// set sstack[ply].last_moved_piece_hanging.
void order_moves(const position_t* pos, search_stack_t* sstack, int ply, move_t pvmove);

// order_moves for a node of the full-width search that tries its first move
// (the previous iteration's or the table's) before any other: the captures'
// exchange evaluations, the costliest part, are left out until
// complete_move_order, as a first move that cuts off never needs them. The
// history and killer scores are read here all the same, as the first move's
// search changes them. True while scores are missing: then the first pick is
// the first move, and complete_move_order must run before any other pick.
// Sets no last_moved_piece_hanging for the first move.
bool order_moves_deferred(const position_t* pos, search_stack_t* sstack, int ply, move_t pvmove);

// The missing scores of order_moves_deferred among the moves from `from` to
// sstack[ply + 1].ms_ptr; the position must be the one they were generated in.
void complete_move_order(const position_t* pos, search_stack_t* sstack, int ply, move_stack_t* from);

// After move failed high with value at depth: history and killers for a
// quiet move, the mate killer for a move that mates at once.
void inc_history(search_stack_t* sstack, int ply, move_t move, int side, int depth, int value);

// The move loops of the node search and of a split point pick the first
// PICK_BEST_MOVES moves of a node best first, the rest in list order.
constexpr int PICK_BEST_MOVES = 16;

// The next move of [*start, end), or 0 when the list is exhausted. With
// look_for_best the highest score (first of equals, above -10000000) is
// swapped to the front first. *start advances past the move taken.
move_t pick_move(move_stack_t** start, move_stack_t* end, bool look_for_best);
