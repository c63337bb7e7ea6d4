// Making and unmaking moves and null moves, legality and check tests, and
// draws by rule.
#pragma once

#include "position.h"

// Moves: make_move takes a pseudo-legal move (legality is tested apart);
// unmake_move is its exact inverse given the same move and undo record.
void make_move(position_t* pos, move_t m, undo_info_t* u);
void unmake_move(position_t* pos, move_t m, undo_info_t* u);
void make_nullmove(position_t* pos, undo_info_t* u);  // never when in check
void unmake_nullmove(position_t* pos, undo_info_t* u);

// Legality and checks.
bool move_is_legal_full(position_t* pos, move_t m);        // m pseudo-legal for the side to move
bool ep_is_legal(position_t* pos, move_t m);               // by trial
bool move_is_check_full(const position_t* pos, move_t m);  // before the move is made
int  find_checkers(const position_t* pos, int* chsqs);
bool position_is_check(const position_t* pos);

// move_is_legal_full with the common answers given here, without a call: in
// check the search plays only evasions (legal by construction), and a piece
// other than the king that stands off every line through its own king, or
// moves along that line, cannot expose it. Called for nearly every move
// searched, most of which end here.
inline bool move_is_legal(position_t* pos, move_t m) {
  if (pos->check)
    return true;
  if (move_piece(m) != KING) {
    const int            ksq = king_square(pos, pos->side);
    const attack_data_t& ad  = AttackData[move_from(m) - ksq];
    if (!(ad.may_attack & QUEEN_BIT) || AttackData[move_to(m) - ksq].step == ad.step)
      return true;
  }
  return move_is_legal_full(pos, m);
}

// move_is_check_full with its most common answer given here: a move whose
// target square no piece of its kind could attack the enemy king from, and
// whose starting square is on no line through that king, gives no check.
inline bool move_is_check(const position_t* pos, move_t m) {
  const int eksq  = king_square(pos, pos->xside);
  const int piece = make_piece(pos->side, move_piece(m));
  if (!(AttackData[move_to(m) - eksq].may_attack & PieceMask[piece])
      && !(AttackData[move_from(m) - eksq].may_attack & QUEEN_BIT))
    return false;
  return move_is_check_full(pos, m);
}

// Draws by rule: the fifty-move rule, material that cannot mate, and
// repetition of an earlier position of the line (the set-up position
// included).  Kept with the check tests, as the fifty-move rule needs one,
// and the key history it reads is what make_move records.
bool draw(const position_t* pos);
