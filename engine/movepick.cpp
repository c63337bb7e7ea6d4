#include "movepick.h"

#include <cassert>
#include <utility>

#include "history.h"
#include "movegen.h"

int PhaseTable[PhaseTableSize];
int MainSearchPhaseIndex;
int EvasionsPhaseIndex;
int QsearchWithChecksPhaseIndex;
int QsearchWithoutChecksPhaseIndex;

namespace {

// Ordering scores.
constexpr int PromotionScore     = 2560;   // a promotion ranks above taking a queen
constexpr int Killer1Score       = 50002;  // above every history score
constexpr int Killer2Score       = 50001;
constexpr int GoodEvasionBonus   = 50000;  // captures that keep material, above quiet evasions
constexpr int TTMoveEvasionScore = 100000;
constexpr int NoScore            = -10000000;

// Partial ordering: only the first picks of these stages are selected by score.
constexpr int SelectedNonCapturesNonPV = 12;
constexpr int SelectedQCaptures        = 4;

constexpr int NoPhase = -1;

bool is_stop(int phase) {
  switch (phase) {
  case PICK_TT_MOVE:
  case PICK_MATE_KILLER:
  case PICK_GOOD_CAPTURES:
  case PICK_BAD_CAPTURES:
  case PICK_NONCAPTURES:
  case PICK_EVASIONS:
  case PICK_QCAPTURES:
  case PICK_QCHECKS: return false;
  default: return true;
  }
}

}  // namespace


void MovePicker::init_phase_table() {
  int i                          = 0;
  MainSearchPhaseIndex           = i - 1;
  PhaseTable[i++]                = PICK_TT_MOVE;
  PhaseTable[i++]                = PICK_MATE_KILLER;
  PhaseTable[i++]                = PICK_GOOD_CAPTURES;
  PhaseTable[i++]                = PICK_NONCAPTURES;
  PhaseTable[i++]                = PICK_BAD_CAPTURES;
  PhaseTable[i++]                = PICK_STOP;
  EvasionsPhaseIndex             = i - 1;
  PhaseTable[i++]                = PICK_EVASIONS;
  PhaseTable[i++]                = PICK_STOP;
  QsearchWithChecksPhaseIndex    = i - 1;
  PhaseTable[i++]                = PICK_QCAPTURES;
  PhaseTable[i++]                = PICK_QCHECKS;
  PhaseTable[i++]                = PICK_STOP;
  QsearchWithoutChecksPhaseIndex = i - 1;
  PhaseTable[i++]                = PICK_QCAPTURES;
  PhaseTable[i++]                = PICK_STOP;
}


MovePicker::MovePicker(const Position& p, bool pv, Move ttm, Move mk, Move k1, Move k2, Depth depth)
    : pos(p), ttMove(ttm), mateKiller(mk == ttm ? MOVE_NONE : mk), killer1(k1), killer2(k2), pvNode(pv), phase(NoPhase),
      numOfMoves(0), numOfBadCaptures(0), movesPicked(0), badCapturesPicked(0), finished(false) {

  assert(PhaseTable[QsearchWithoutChecksPhaseIndex + 2] == PICK_STOP);  // init_phase_table ran

  Color us = pos.side_to_move();
  pinned   = pos.pinned_pieces(us);
  dc       = pos.discovered_check_candidates(us);

  if (pos.is_check())
    phaseIndex = EvasionsPhaseIndex;
  else if (depth > DEPTH_ZERO)
    phaseIndex = MainSearchPhaseIndex;
  else if (depth == DEPTH_ZERO)
    phaseIndex = QsearchWithChecksPhaseIndex;
  else
    phaseIndex = QsearchWithoutChecksPhaseIndex;
}

// Returns the next move of the sequence, MOVE_NONE once it is used up. An
// exhausted picker stays on its PICK_STOP entry: it never steps past the end of
// its sequence, so further calls keep returning MOVE_NONE.
Move MovePicker::get_next_move() {
  for (;;) {
    Move m = pick_move_from_list();
    if (m != MOVE_NONE)
      return m;

    if (phase != NoPhase && is_stop(phase))
      return MOVE_NONE;

    phaseIndex++;
    phase = phaseIndex < PhaseTableSize ? PhaseTable[phaseIndex] : PICK_STOP;

    switch (phase) {
    case PICK_TT_MOVE:
      if (ttMove != MOVE_NONE && generate_move_if_legal(pos, ttMove, pinned) == ttMove)
        return ttMove;
      break;

    case PICK_MATE_KILLER:
      if (mateKiller != MOVE_NONE && generate_move_if_legal(pos, mateKiller, pinned) == mateKiller)
        return mateKiller;
      break;

    case PICK_GOOD_CAPTURES:
      numOfMoves = generate_captures(pos, moves);
      score_captures();
      movesPicked = 0;
      break;

    case PICK_BAD_CAPTURES: badCapturesPicked = 0; break;

    case PICK_NONCAPTURES:
      numOfMoves = generate_noncaptures(pos, moves);
      score_noncaptures();
      movesPicked = 0;
      break;

    case PICK_EVASIONS:
      numOfMoves = generate_evasions(pos, moves);
      score_evasions();
      movesPicked = 0;
      break;

    case PICK_QCAPTURES:
      numOfMoves = generate_captures(pos, moves);
      score_qcaptures();
      movesPicked = 0;
      break;

    case PICK_QCHECKS:
      numOfMoves  = generate_checks(pos, moves, dc);
      movesPicked = 0;
      break;

    default: phase = PICK_STOP; return MOVE_NONE;
    }
  }
}


// Captures that keep material: most valuable victim first, then least valuable
// attacker. A capture with a negative exchange value scores -1 and is set
// aside during picking, in the order met: only the sign of the exchange
// matters. An en-passant capture finds its to-square empty and scores -1, so
// it is set aside too.
void MovePicker::score_captures() {
  for (int i = 0; i < numOfMoves; i++) {
    Move m = moves[i].move;
    int  s = pos.see_is_non_negative(move_from(m), move_to(m)) ? 0 : -1;
    if (s >= 0) {
      if (move_promotion(m))
        s = PromotionScore;
      else
        s = int(PieceValueMidgame[pos.piece_on(move_to(m))]) - int(type_of_piece(pos.piece_on(move_from(m))));
    }
    moves[i].score = s;
  }
}

void MovePicker::score_noncaptures() {
  for (int i = 0; i < numOfMoves; i++) {
    Move m = moves[i].move;
    if (m == killer1)
      moves[i].score = Killer1Score;
    else if (m == killer2)
      moves[i].score = Killer2Score;
    else
      moves[i].score = H.move_ordering_score(pos.piece_on(move_from(m)), m);
  }
}

void MovePicker::score_evasions() {
  for (int i = 0; i < numOfMoves; i++) {
    Move m = moves[i].move;
    if (m == ttMove)
      moves[i].score = TTMoveEvasionScore;
    else if (pos.square_is_empty(move_to(m)))
      moves[i].score = H.move_ordering_score(pos.piece_on(move_from(m)), m);
    else {
      int s          = pos.see(move_from(m), move_to(m));
      moves[i].score = s < 0 ? s : s + GoodEvasionBonus;
    }
  }
}

// The victim's value alone decides; a promotion ranks above taking a queen.
void MovePicker::score_qcaptures() {
  for (int i = 0; i < numOfMoves; i++) {
    Move m = moves[i].move;
    if (move_promotion(m))
      moves[i].score = PromotionScore;
    else {
      int v          = int(PieceValueMidgame[pos.piece_on(move_to(m))]);
      moves[i].score = v - v / 64;
    }
  }
}


// Index of the highest score among the untaken entries; the first of equal
// scores wins.
int MovePicker::select_best() {
  int bestIndex = movesPicked, bestScore = NoScore;
  for (int i = movesPicked; i < numOfMoves; i++)
    if (moves[i].score > bestScore) {
      bestScore = moves[i].score;
      bestIndex = i;
    }
  return bestIndex;
}

// Takes the next move of the current stage from its list. Every entry taken
// counts as picked, whether it is returned or skipped.
Move MovePicker::pick_move_from_list() {
  switch (phase) {

  case PICK_GOOD_CAPTURES:
    while (movesPicked < numOfMoves) {
      // Selection scan that also sets the losing captures aside: each is
      // replaced by the last untaken entry, and the slot is looked at again.
      int bestIndex = -1, bestScore = NoScore;
      for (int i = movesPicked; i < numOfMoves; i++) {
        if (moves[i].score < 0) {
          badCaptures[numOfBadCaptures++] = moves[i];
          moves[i--]                      = moves[--numOfMoves];
        } else if (moves[i].score > bestScore) {
          bestScore = moves[i].score;
          bestIndex = i;
        }
      }
      if (bestIndex < 0)
        break;
      std::swap(moves[movesPicked], moves[bestIndex]);
      Move m = moves[movesPicked++].move;
      if (m != ttMove && m != mateKiller && pos.move_is_legal(m, pinned))
        return m;
    }
    break;

  case PICK_BAD_CAPTURES:
    while (badCapturesPicked < numOfBadCaptures) {
      Move m = badCaptures[badCapturesPicked++].move;
      if (m != ttMove && m != mateKiller && pos.move_is_legal(m, pinned))
        return m;
    }
    break;

  case PICK_NONCAPTURES:
    while (movesPicked < numOfMoves) {
      if (pvNode || movesPicked < SelectedNonCapturesNonPV)
        std::swap(moves[movesPicked], moves[select_best()]);
      Move m = moves[movesPicked++].move;
      if (m != ttMove && m != mateKiller && pos.move_is_legal(m, pinned))
        return m;
    }
    break;

  case PICK_EVASIONS:
    // The evasion generator yields legal moves only.
    if (movesPicked < numOfMoves) {
      std::swap(moves[movesPicked], moves[select_best()]);
      return moves[movesPicked++].move;
    }
    break;

  case PICK_QCAPTURES:
    while (movesPicked < numOfMoves) {
      if (movesPicked < SelectedQCaptures)
        std::swap(moves[movesPicked], moves[select_best()]);
      Move m = moves[movesPicked++].move;
      if (pos.move_is_legal(m, pinned))
        return m;
    }
    break;

  case PICK_QCHECKS:
    while (movesPicked < numOfMoves) {
      Move m = moves[movesPicked++].move;
      if (pos.move_is_legal(m, pinned))
        return m;
    }
    break;

  default: break;
  }
  return MOVE_NONE;
}


// ---- Position queries that walk the picker ----------------------------------

// Whether the side to move is checkmated: in check, the move picker yields the
// legal evasions whatever the depth, so an empty first answer means no escape.
bool Position::is_mate() {
  if (!is_check())
    return false;
  MovePicker mp(*this, false, MOVE_NONE, MOVE_NONE, MOVE_NONE, MOVE_NONE, DEPTH_ZERO);
  return mp.get_next_move() == MOVE_NONE;
}

// Whether c could mate in one if it were to move. Makes and unmakes moves (and
// a null move when c is not to move) and leaves the position as it was. Every
// legal move is tried, as in the move list's order; the list holds every move
// a position can have.
bool Position::has_mate_threat(Color c) {
  if (is_check())
    return false;

  UndoInfo nullUndo;
  bool     nullMoveMade = c != side_to_move();
  if (nullMoveMade)
    do_null_move(nullUndo);

  MoveStack list[256];
  int       count  = generate_legal_moves(*this, list);
  bool      result = false;

  for (int i = 0; i < count; i++) {
    Move     m = list[i].move;
    UndoInfo u;
    do_move(m, u, discovered_check_candidates(c));
    if (is_check()) {
      MovePicker mp(*this, false, MOVE_NONE, MOVE_NONE, MOVE_NONE, MOVE_NONE, DEPTH_ZERO);
      if (mp.get_next_move() == MOVE_NONE)
        result = true;
    }
    undo_move(m, u);
  }

  if (nullMoveMade)
    undo_null_move(nullUndo);
  return result;
}
