// Extensions, late-move reductions, history pruning and the move statistics
// behind them.
#pragma once

#include <atomic>

#include "position.h"

struct search_stack_t;

// Success and failure counts of a piece on a destination: how often a quiet
// move of that piece to that square was the cut-off move of a node, and how
// often it was tried before another quiet move cut off. Indexed by
// (piece code - 1) x 64 + sq64(to). Shared by the threads without a lock
// (relaxed words: a lost count only steers a reduction), cleared per search.
struct move_stats_t {
  std::atomic<int> success;
  std::atomic<int> failure;
};
extern move_stats_t MoveStats[896];

void clear_move_stats();
int  success_count(int piece, int to);
int  failure_count(int piece, int to);
void count_success(int piece, int to);
void count_failure(int piece, int to);

// Late move reductions, in the move loops of the node search and of a split
// point: an unextended move counted LMR_MIN_MOVES-th or later at a node of
// depth LMR_MIN_DEPTH or more (every split node is that deep), when
// ok_to_reduce allows it, is first searched at depth - LMR_REDUCED_DEPTH.
constexpr int LMR_MIN_MOVES     = 4;
constexpr int LMR_MIN_DEPTH     = 120;
constexpr int LMR_REDUCED_DEPTH = 120;

// The extension (1/60 ply) of ss->move, called after make_move; ss is the
// node's stack entry (its check and num_of_evasions describe the node before
// the move). Also stored in ss->extension.
int  extend(const position_t* pos, search_stack_t* ss, int mate_threat);
bool ok_to_reduce(const position_t* pos, const search_stack_t* ss, bool pvnode, move_t move);  // after make_move
bool ok_to_prune(const position_t* pos, const search_stack_t* sstack, move_t move);            // before make_move
bool moves_are_connected(position_t* pos, move_t m1, move_t m2);
bool pawn_is_passed(const position_t* pos, int sq, int side);
