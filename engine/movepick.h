#pragma once

#include <mutex>

#include "depth.h"
#include "move.h"
#include "types.h"

class Position;

// Stages of the move picker, the codes stored in PhaseTable. Codes 4 and 5 are
// unused; any code without a stage of its own ends the picking like PICK_STOP.
enum PickPhase {
  PICK_TT_MOVE       = 0,  // the transposition-table move, if legal
  PICK_MATE_KILLER   = 1,  // the mate killer, if legal
  PICK_GOOD_CAPTURES = 2,  // captures and queen promotions that do not lose material, best first
  PICK_BAD_CAPTURES  = 3,  // the losing captures set aside by stage 2, in that order
  PICK_NONCAPTURES   = 6,  // quiet moves: killers first, then by history
  PICK_EVASIONS      = 7,  // every move out of check, best first
  PICK_QCAPTURES     = 8,  // captures and queen promotions for the quiescence search
  PICK_QCHECKS       = 9,  // quiet checks for the quiescence search
  PICK_STOP          = 10  // the picker is exhausted
};

// The stage sequences, filled by MovePicker::init_phase_table() at start-up
// and read-only afterwards. Each start index points one entry before the first
// stage of its sequence; each sequence ends with PICK_STOP.
//   main search                -1: TT move, mate killer, good captures, quiet moves, bad captures
//   in check                    5: evasions
//   quiescence with checks      7: captures, quiet checks
//   quiescence without checks  10: captures
constexpr int PhaseTableSize = 32;
extern int    PhaseTable[PhaseTableSize];
extern int    MainSearchPhaseIndex;
extern int    EvasionsPhaseIndex;
extern int    QsearchWithChecksPhaseIndex;
extern int    QsearchWithoutChecksPhaseIndex;

// Hands out the moves of one node one at a time, generating and scoring each
// group only when the one before is used up, so a node that fails high on its
// first move generates nothing further. Pseudo-legal moves are tested for
// legality only when handed out. The table move and the mate killer are
// checked for legality before they are returned and never returned twice.
//
// The sequence is chosen once: evasions when the side to move is in check,
// else the main search for depth > 0, quiescence with checks at depth 0 and
// without checks below 0. After MOVE_NONE every further call returns MOVE_NONE.
//
// The picker lives on the node's stack and allocates nothing. At a split point
// the threads share the node's picker through get_next_move(lock), which
// takes the split point's lock (a std::mutex, or any type with lock() and
// unlock() standing for it).
class MovePicker {
public:
  MovePicker(const Position& pos, bool pvNode, Move ttMove, Move mateKiller, Move killer1, Move killer2, Depth depth);

  Move get_next_move();
  template <class Lock>
  Move     get_next_move(Lock& lock);
  int      number_of_moves() const { return numOfMoves; }
  Bitboard discovered_check_candidates() const { return dc; }

  static void init_phase_table();  // at start-up, before any picker is built

private:
  Move pick_move_from_list();
  int  select_best();  // index of the best untaken entry of moves
  void score_captures();
  void score_noncaptures();
  void score_evasions();
  void score_qcaptures();

  const Position& pos;
  Move            ttMove;
  Move            mateKiller;
  Move            killer1, killer2;
  Bitboard        pinned;
  Bitboard        dc;
  MoveStack       moves[256];
  MoveStack       badCaptures[256];
  bool            pvNode;
  int             phaseIndex;
  int             phase;  // code of the current stage, -1 before the first
  int             numOfMoves;
  int             numOfBadCaptures;
  int             movesPicked;
  int             badCapturesPicked;
  bool            finished;  // read and written only under the split point's lock
};

// The split-point form: any number of threads may call it on one picker; once
// one of them has seen MOVE_NONE, every later call returns MOVE_NONE.
template <class Lock>
Move MovePicker::get_next_move(Lock& lock) {
  std::lock_guard<Lock> guard(lock);
  if (finished)
    return MOVE_NONE;
  Move m = get_next_move();
  if (m == MOVE_NONE)
    finished = true;
  return m;
}
