// Move generation.  Each generator writes the move field of consecutive
// entries from ms on and returns one past the last entry written; no
// terminator, no scores.  The order is fixed: it is the order the search
// sees among equal scores.
#pragma once

#include "position.h"

struct move_stack_t {
  move_t move;
  int    score;
};

// Room a caller leaves for one generator call.  set_position admits at most
// 16 men a side, so at most 15 pieces besides the king, none with more than
// 27 moves (a queen; a pawn on its seventh rank has 12), plus 8 king moves and
// 2 castlings: 415.
constexpr int MAX_MOVES = 416;

move_stack_t* generate_moves(const position_t* pos, move_stack_t* ms);     // pseudo-legal
move_stack_t* generate_captures(const position_t* pos, move_stack_t* ms);  // with queen promotions
move_stack_t* generate_checks(const position_t* pos, move_stack_t* ms);    // quiet checks
move_stack_t* generate_check_evasions(position_t* pos, move_stack_t* ms);  // legal; changes the board meanwhile

// The legal moves of pos in generation order: the evasions in check, else
// the pseudo-legal moves that pass move_is_legal.  Every list of legal moves
// is made here.
move_stack_t* generate_legal_moves(position_t* pos, move_stack_t* ms);

// The legal move of pos whose bits under mask equal m's, or 0.  Moves that
// come from outside the move generator (the book, the learning table, the
// "position" command, a stored line) are used only through this.
move_t legal_move_matching(position_t* pos, move_t m, move_t mask);
