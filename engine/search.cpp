#include "search.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "bitboard.h"
#include "evaluate.h"
#include "history.h"
#include "movegen.h"
#include "movepick.h"
#include "searchstate.h"
#include "thread.h"
#include "tt.h"
#include "value.h"

namespace {

// Tunables and fixed margins of the search, grouped by feature.

constexpr int LastSplitIteration = 99;  // no split point opens after this iteration

// Null move, verification, internal iterative deepening, futility
constexpr Depth NullMoveReduction       = 4 * OnePly;
constexpr Depth VerificationReduction   = 5 * OnePly;
constexpr Depth VerificationDepth       = 6 * OnePly;  // below it a null-move fail high is trusted
constexpr int   NullMoveMargin          = 768;
constexpr Depth IIDDepth                = 5 * OnePly;
constexpr Depth IIDReduction            = 2 * OnePly;
constexpr Depth FutilityDepth           = 6 * OnePly;
constexpr int   FutilityMarginPerDepth  = 32;
constexpr int   QSearchFutilityMaterial = 1285;  // more than a rook of non-pawn material

// Extensions in half plies; index 0 non-PV nodes, 1 PV nodes. No option sets
// them, so they are fixed.
constexpr Depth CheckExtension[2]         = { Depth(2), Depth(2) };
constexpr Depth SingleReplyExtension[2]   = { Depth(1), Depth(1) };
constexpr Depth PawnPushTo7thExtension[2] = { Depth(1), Depth(1) };
constexpr Depth PassedPawnExtension[2]    = { Depth(0), Depth(0) };
constexpr Depth PawnEndgameExtension[2]   = { Depth(2), Depth(2) };
constexpr Depth MateThreatExtension[2]    = { Depth(0), Depth(0) };

// Repetitions of the slowdown work per node, by strength deficit (capped at 27).
// clang-format off
constexpr int SlowdownTable[28] = {
     0,    7,   16,   35,   46,   59,   73,   90,  110,  133,  159,  187,  217,  250,
   290,  335,  386,  442,  508,  578,  658,  752,  852,  960, 1080, 1220, 1400, 1590
};
// clang-format on

bool piece_is_slider(Piece p) {
  PieceType pt = type_of_piece(p);
  return p != EMPTY && (pt == BISHOP || pt == ROOK || pt == QUEEN);
}

Bitboard queen_attacks_bb(Square s, Bitboard occupied) {
  return rook_attacks_bb(s, occupied) | bishop_attacks_bb(s, occupied);
}

// What the move loop of a node learns about a move before making it.
struct MoveFacts {
  Depth ext;        // extension
  Depth newDepth;   // depth of the child node
  bool  reducible;  // a late-move reduction may take the move
  bool  prunable;   // quiet and unextended: move-count and futility pruning may skip it
};

// Forward declarations of the node helpers.
void      init_node(const Position& pos, SearchStack ss[], int ply, int threadID);
Value     static_value(const Position& pos, int threadID, Value* margin = nullptr);
bool      node_ends_early(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID,
                          Value* value);
MoveFacts prepare_move(const Position& pos, SearchStack& s, Move move, Bitboard dcCandidates, Depth depth,
                       int moveCount, bool pvNode, bool singleReply, bool mateThreat);
Value     node_result(const Position& pos, SearchStack& s, int ply, Depth depth, Value oldAlpha, Value beta,
                      Value bestValue, const Move movesSearched[], int moveCount, bool isCheck, int threadID);
bool      raise_best(SearchStack ss[], int ply, Value value, Value& bestValue, Value& alpha);
void      sp_update_pv(SearchStack* pss, SearchStack ss[], int ply);
// Move-count pruning skips moves unsearched, so it waits until the node has a
// score that is no forced mate against the side to move: while every move
// tried so far loses by mate, a skipped move may be the escape, and the node
// would return a mate that is not there (a too short mate at the root).
inline bool escapes_mate(Value bestValue) { return bestValue > -MateScoreThreshold; }
void        slowdown(const Position& pos);
bool        reducible(Move m, Depth ext, int moveCount, int fullDepthMoves, bool capture, bool passedPawnPush,
                      const SearchStack& s);
Value       search_later_move(Position& pos, SearchStack ss[], Value beta, Depth newDepth, int ply, bool reduce,
                              int threadID);
Value       search_pv_later_move(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth newDepth, int ply,
                                 bool reduce, int threadID, const SplitPoint* sp);
void record_cutoff(const Position& pos, SearchStack& s, Move m, const Move movesSearched[], int moveCount, Depth depth);
bool ok_to_split(Value bestValue, Value beta, Depth depth, int threadID);
Move sp_next_move(SplitPoint* sp, CountedLock& spLock, int* moveCount);

bool move_is_quiet(const Position& pos, Move m) {
  return pos.piece_on(move_to(m)) == EMPTY && !move_promotion(m) && !move_is_ep(m);
}

bool move_is_passed_pawn_push(const Position& pos, Move m) {
  Color us = pos.side_to_move();
  return pos.piece_on(move_from(m)) == pawn_of_color(us) && pos.pawn_is_passed(us, move_to(m));
}

}  // namespace


// ---------------------------------------------------------------------------
// Principal-variation search
// ---------------------------------------------------------------------------

Value search_pv(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID) {

  // Step 1. A stopped thread, the horizon, a draw or the deepest ply ends the
  // node before its moves.
  Value early;
  if (node_ends_early(pos, ss, alpha, beta, depth, ply, threadID, &early))
    return early;

  // Step 2. Mate-distance pruning; the fail-low test at the end uses oldAlpha.
  Value oldAlpha = alpha;
  alpha          = std::max(value_mated_in(ply), alpha);
  beta           = std::min(value_mate_in(ply + 1), beta);
  if (alpha >= beta)
    return alpha;

  // Step 3. Only the table's move is used: a PV node is never cut off by it.
  Value     ttValue;
  Depth     ttDepth;
  Move      ttMove;
  ValueType ttType;
  TT.retrieve(pos, &ttValue, &ttDepth, &ttMove, &ttType);

  // Step 4. Internal iterative deepening finds a first move to try.
  if (ttMove == MOVE_NONE && depth >= IIDDepth) {
    search_pv(pos, ss, alpha, beta, depth - IIDReduction, ply, threadID);
    ttMove = ss[ply].pv[ply];
  }

  // Step 5. Move picker and the mate-threat test.
  MovePicker mp(pos, true, ttMove, ss[ply].mateKiller, ss[ply].killer1, ss[ply].killer2, depth);
  Bitboard   dcCandidates = mp.discovered_check_candidates();
  bool       isCheck      = pos.is_check();
  bool       mateThreat   = MateThreatExtension[1] > 0 && pos.has_mate_threat(opposite_color(pos.side_to_move()));

  Move  movesSearched[256];
  int   moveCount = 0;
  Value value, bestValue = -VALUE_INFINITE;
  Move  move;

  // Step 6. Search the moves: the first with the full window, the later ones
  // through a null window first.
  while (alpha < beta && !thread_should_stop(threadID) && (move = mp.get_next_move()) != MOVE_NONE) {

    movesSearched[moveCount++] = move;
    bool      singleReply      = isCheck && mp.number_of_moves() == 1;
    MoveFacts f = prepare_move(pos, ss[ply], move, dcCandidates, depth, moveCount, true, singleReply, mateThreat);

    UndoInfo u;
    pos.do_move(move, u, dcCandidates);
    if (moveCount == 1)
      value = -search_pv(pos, ss, -beta, -alpha, f.newDepth, ply + 1, threadID);
    else
      value = search_pv_later_move(pos, ss, alpha, beta, f.newDepth, ply, f.reducible, threadID, nullptr);
    pos.undo_move(move, u);

    // New best value: the principal variation, the mate killer, and at ply 1
    // the time management's warning that the root move's score dropped.
    if (value > bestValue && ply == 1 && root_score_dropped(-value))
      Run.problem = true;
    if (raise_best(ss, ply, value, bestValue, alpha) && value == value_mate_in(ply + 1))
      ss[ply].mateKiller = move;

    // Split: idle threads take the remaining moves.
    if (ok_to_split(bestValue, beta, depth, threadID)
        && split(pos, ss, ply, &alpha, &beta, &bestValue, depth, &moveCount, &mp, dcCandidates, threadID, true))
      break;
  }

  // Step 7. Mate or stalemate, or the result into the table.
  return node_result(pos, ss[ply], ply, depth, oldAlpha, beta, bestValue, movesSearched, moveCount, isCheck, threadID);
}


// ---------------------------------------------------------------------------
// Null-window search
// ---------------------------------------------------------------------------

Value search(Position& pos, SearchStack ss[], Value beta, Depth depth, int ply, bool allowNullmove, int threadID) {

  // Step 1. A stopped thread, the horizon, a draw or the deepest ply ends the
  // node before its moves.
  Value early;
  if (node_ends_early(pos, ss, Value(beta - 1), beta, depth, ply, threadID, &early))
    return early;

  // Step 2. Mate-distance pruning.
  if (value_mated_in(ply) >= beta)
    return beta;
  if (value_mate_in(ply + 1) < beta)
    return Value(beta - 1);

  // Step 3. Transposition table cut-off.
  Value     ttValue;
  Depth     ttDepth;
  Move      ttMove;
  ValueType ttType;
  if (TT.retrieve(pos, &ttValue, &ttDepth, &ttMove, &ttType)
      && ok_to_use_TT(ttValue, ttDepth, ttType, depth, beta, ply)) {
    ss[ply].currentMove = ttMove;  // the parent's null-move threat reads it here
    return value_from_tt(ttValue, ply);
  }

  // Step 4. Cheap evaluation for the pruning decisions.
  Value approximateEval = approximate_eval(pos);
  bool  isCheck         = pos.is_check();
  bool  mateThreat      = false;

  // Step 5. Null move, with verification at high depth and threat detection
  // when it fails low.
  if (Params.useNullMove && !isCheck && allowNullmove && ok_to_do_nullmove(pos)
      && approximateEval >= beta - NullMoveMargin) {

    ss[ply].currentMove = MOVE_NULL;
    UndoInfo u;
    pos.do_null_move(u);
    Value nullValue = -search(pos, ss, Value(-(beta - 1)), depth - NullMoveReduction, ply + 1, false, threadID);
    pos.undo_null_move(u);

    if (nullValue >= beta) {
      if (depth < VerificationDepth)
        return beta;
      if (search(pos, ss, beta, depth - VerificationReduction, ply, false, threadID) >= beta)
        return beta;
    } else {
      mateThreat         = null_move_met_mate(nullValue, ply);
      ss[ply].threatMove = ss[ply + 1].currentMove;
      if (depth < Params.threatDepth && ss[ply - 1].reduction != DEPTH_ZERO
          && connected_moves(pos, ss[ply - 1].currentMove, ss[ply].threatMove))
        return Value(beta - 1);
    }
  }
  // Step 6. Razoring: far below beta near the horizon, ask the quiescence search.
  else if (depth < Params.razorDepth && approximateEval < beta - Params.razorMargin
           && static_value(pos, threadID) < beta - Params.razorMargin) {
    Value v = qsearch(pos, ss, Value(beta - 1), beta, DEPTH_ZERO, ply, threadID);
    if (v < beta)
      return v;
  }

  // Step 7. Search the moves, pruning quiet ones near the horizon.
  MovePicker mp(pos, false, ttMove, ss[ply].mateKiller, ss[ply].killer1, ss[ply].killer2, depth);
  Bitboard   dcCandidates       = mp.discovered_check_candidates();
  bool       useFutilityPruning = Params.useFutilityPruning && depth < Params.selectiveDepth && !isCheck;
  Value      futilityValue      = VALUE_NONE;
  Value      value, bestValue = -VALUE_INFINITE;
  Move       movesSearched[256];
  int        moveCount = 0;
  Move       move;

  while (bestValue < beta && !thread_should_stop(threadID) && (move = mp.get_next_move()) != MOVE_NONE) {

    movesSearched[moveCount++] = move;
    bool      singleReply      = isCheck && mp.number_of_moves() == 1;
    MoveFacts f = prepare_move(pos, ss[ply], move, dcCandidates, depth, moveCount, false, singleReply, mateThreat);

    // Move-count and futility pruning of quiet, unextended moves.
    if (useFutilityPruning && f.prunable) {

      if (moveCount >= depth + OnePly && escapes_mate(bestValue)
          && ok_to_prune_move(pos, move, ss[ply].threatMove, depth))
        continue;

      if (depth < FutilityDepth && approximateEval < beta) {
        if (futilityValue == VALUE_NONE)
          futilityValue = static_value(pos, threadID) + futility_margin(depth);
        if (futilityValue < beta) {
          bestValue = std::max(bestValue, futilityValue);
          continue;
        }
      }
    }

    UndoInfo u;
    pos.do_move(move, u, dcCandidates);
    value = search_later_move(pos, ss, beta, f.newDepth, ply, f.reducible, threadID);
    pos.undo_move(move, u);

    if (value > bestValue) {
      bestValue = value;
      if (value >= beta)
        update_pv(ss, ply);
      if (value == value_mate_in(ply + 1))
        ss[ply].mateKiller = move;
    }

    // Split: idle threads take the remaining moves.
    if (ok_to_split(bestValue, beta, depth, threadID)
        && split(pos, ss, ply, &beta, &beta, &bestValue, depth, &moveCount, &mp, dcCandidates, threadID, false))
      break;
  }

  // Step 8. Mate or stalemate, or the result into the table.
  return node_result(pos, ss[ply], ply, depth, Value(beta - 1), beta, bestValue, movesSearched, moveCount, isCheck,
                     threadID);
}


// ---------------------------------------------------------------------------
// Quiescence search
// ---------------------------------------------------------------------------

Value qsearch(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID) {

  // Step 1. Stopped: the caller discards the value.
  if (Run.abortSearch || thread_should_stop(threadID))
    return VALUE_DRAW;

  // Step 2. Count the node; a draw ends it, and at the deepest ply the
  // static value is the answer.
  init_node(pos, ss, ply, threadID);

  if (pos.is_draw())
    return VALUE_DRAW;

  // The static value serves the stand pat and the futility pruning, neither
  // of which a side in check uses; only the deepest ply returns it regardless.
  bool  isCheck          = pos.is_check();
  Value kingSafetyMargin = VALUE_DRAW;
  Value staticValue      = isCheck && ply < PLY_MAX - 1 ? VALUE_NONE : static_value(pos, threadID, &kingSafetyMargin);

  if (ply >= PLY_MAX - 1)
    return staticValue;

  // Step 3. Stand pat, unless in check.
  Value bestValue;
  if (isCheck)
    bestValue = -VALUE_INFINITE;
  else {
    bestValue = staticValue;
    if (bestValue >= beta)
      return bestValue;
    alpha = std::max(alpha, bestValue);
  }

  // Step 4. Search the captures (and checks at the first ply), or every
  // evasion, skipping the futile ones and the losing exchanges.
  MovePicker mp(pos, false, MOVE_NONE, MOVE_NONE, MOVE_NONE, MOVE_NONE, depth);
  Bitboard   dcCandidates   = mp.discovered_check_candidates();
  Color      us             = pos.side_to_move();
  bool       enoughMaterial = pos.non_pawn_material(us) > QSearchFutilityMaterial;
  int        moveCount      = 0;
  Move       move;

  while (alpha < beta && (move = mp.get_next_move()) != MOVE_NONE) {

    moveCount++;
    ss[ply].currentMove = move;

    // Futility pruning: even winning the captured piece cannot reach alpha.
    // (The cheap conditions first: the check and passed-pawn tests are only
    // made for moves they can still concern.)
    if (Params.useQSearchFutilityPruning && !isCheck && !move_promotion(move) && beta - alpha == 1 && enoughMaterial
        && !pos.move_is_check(move, dcCandidates) && !move_is_passed_pawn_push(pos, move)) {
      Square to            = move_to(move);
      Value  futilityValue = staticValue
                          + std::max(piece_value_midgame(pos.piece_on(to)), piece_value_endgame(pos.piece_on(to)))
                          + Params.futilityMargin0 + kingSafetyMargin;
      if (futilityValue < alpha) {
        bestValue = std::max(bestValue, futilityValue);
        continue;
      }
    }

    // Losing exchanges are not searched.
    if (!isCheck && !move_promotion(move)
        && pos.midgame_value_of_piece_on(move_from(move)) > pos.midgame_value_of_piece_on(move_to(move))
        && pos.see(move_from(move), move_to(move)) < 0)
      continue;

    UndoInfo u;
    pos.do_move(move, u, dcCandidates);
    Value value = -qsearch(pos, ss, -beta, -alpha, depth - OnePly, ply + 1, threadID);
    pos.undo_move(move, u);

    raise_best(ss, ply, value, bestValue, alpha);
  }

  // Step 5. In check with no legal move: mated.
  if (isCheck && moveCount == 0)
    return value_mated_in(ply);

  return bestValue;
}


// ---------------------------------------------------------------------------
// Split-point searches: the move loops of search and search_pv run by every
// thread at a split point, taking moves from the node's shared picker.
// ---------------------------------------------------------------------------

namespace {

// Sets stop of every other thread at the split point. Caller holds sp->lock.
void stop_split_point_threads(SplitPoint* sp, int threadID) {
  for (int i = 0; i < Run.activeThreads; i++)
    if (i != threadID && (i == sp->master || sp->slaves[i]))
      Pool.threads[i].stop = true;
  sp->stopRequest = true;
}


// Leaving a split point: a master that must stop takes its helpers with it.
void leave_split_point(SplitPoint* sp, int threadID) {
  CountedLock                  spLock(sp->lock, Pool.threads[threadID]);
  std::lock_guard<CountedLock> lk(spLock);
  if (threadID == sp->master && thread_should_stop(threadID))
    for (int i = 0; i < Run.activeThreads; i++)
      if (sp->slaves[i])
        Pool.threads[i].stop = true;
  sp->slaves[threadID] = false;
  sp->cpus.fetch_sub(1, std::memory_order_acq_rel);
}


// Takes the next move from a split point's shared picker and numbers it among
// the node's moves (*moveCount), both in one hold of the split point's lock:
// every hold passes the lock's line from one thread's cache to another's.
Move sp_next_move(SplitPoint* sp, CountedLock& spLock, int* moveCount) {
  struct AlreadyHeld {  // the picker's split-point form, under the lock taken here
    void lock() {}
    void unlock() {}
  } held;
  std::lock_guard<CountedLock> lk(spLock);
  Move                         move = sp->mp->get_next_move(held);
  if (move != MOVE_NONE) {
    *moveCount = sp->moveCount.load(std::memory_order_relaxed) + 1;
    sp->moveCount.store(*moveCount, std::memory_order_relaxed);
  }
  return move;
}


// The move loop of search (PvNode false) or search_pv (PvNode true) at a
// split point, run by every thread there: each thread takes the next move
// from the node's shared picker, searches it on its own copy of the position
// and stack, and brings a new best value back under the split point's lock.
// A cut-off stops every other thread at the split point.
template <bool PvNode>
void sp_search_moves(SplitPoint* sp, int threadID) {

  Position     pos(sp->pos);
  SearchStack* ss         = sp->sstack[threadID];
  const int    ply        = sp->ply;
  const Depth  depth      = sp->depth;
  const Value  beta       = sp->beta;
  bool useFutilityPruning = !PvNode && Params.useFutilityPruning && depth < Params.selectiveDepth && !pos.is_check();
  CountedLock spLock(sp->lock, Pool.threads[threadID]);
  Move        move;
  int         moveCount;

  while ((PvNode ? sp->alpha.load() : sp->bestValue.load()) < beta && !thread_should_stop(threadID)
         && (move = sp_next_move(sp, spLock, &moveCount)) != MOVE_NONE) {

    MoveFacts f = prepare_move(pos, ss[ply], move, sp->dcCandidates, depth, moveCount, PvNode, false, false);

    // Move-count pruning of quiet, unextended moves (null-window nodes).
    if (useFutilityPruning && f.prunable && moveCount >= depth + OnePly && escapes_mate(sp->bestValue)
        && ok_to_prune_move(pos, move, ss[ply].threatMove, depth))
      continue;

    UndoInfo u;
    pos.do_move(move, u, sp->dcCandidates);
    Value value = PvNode ? search_pv_later_move(pos, ss, sp->alpha, beta, f.newDepth, ply, f.reducible, threadID, sp)
                         : search_later_move(pos, ss, beta, f.newDepth, ply, f.reducible, threadID);
    pos.undo_move(move, u);

    if (thread_should_stop(threadID))
      break;

    // bestValue only rises, and only under the lock: a value not above it now
    // changes nothing, and most moves of a node fail low, so the lock is left
    // alone for them.
    if (value <= sp->bestValue.load(std::memory_order_relaxed))
      continue;

    std::lock_guard<CountedLock> lk(spLock);
    if (value <= sp->bestValue || thread_should_stop(threadID))
      continue;
    sp->bestValue = value;
    if (PvNode) {
      if (value > sp->alpha) {
        sp->alpha = value;
        sp_update_pv(sp->parentSstack, ss, ply);
        if (value == value_mate_in(ply + 1))
          ss[ply].mateKiller = move;
        if (value >= beta)
          stop_split_point_threads(sp, threadID);
      }
      if (ply == 1 && root_score_dropped(-value))
        Run.problem = true;
    } else if (value >= beta) {
      sp_update_pv(sp->parentSstack, ss, ply);
      stop_split_point_threads(sp, threadID);
    }
  }
  leave_split_point(sp, threadID);
}

}  // namespace


void sp_search(SplitPoint* sp, int threadID) { sp_search_moves<false>(sp, threadID); }


void sp_search_pv(SplitPoint* sp, int threadID) { sp_search_moves<true>(sp, threadID); }


// ---------------------------------------------------------------------------
// Node helpers
// ---------------------------------------------------------------------------

namespace {

// Step 1 of search_pv and search: a stopped thread (whose caller discards
// the value), the horizon (the quiescence search takes over), a draw and the
// deepest ply end the node before its moves, with *value set. Otherwise the
// node is counted and its stack records are prepared.
inline bool node_ends_early(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply,
                            int threadID, Value* value) {
  if (Run.abortSearch || thread_should_stop(threadID)) {
    *value = VALUE_DRAW;
    return true;
  }
  if (depth < OnePly) {
    *value = qsearch(pos, ss, alpha, beta, DEPTH_ZERO, ply, threadID);
    return true;
  }
  // The node probes the table soon: its cluster loads during the bookkeeping.
  TT.prefetch(pos.get_key());
  init_node(pos, ss, ply, threadID);
  if (pos.is_draw()) {
    *value = VALUE_DRAW;
    return true;
  }
  if (ply >= PLY_MAX - 1) {
    *value = static_value(pos, threadID);
    return true;
  }
  return false;
}


// The move-loop preamble of the four node searches, for the moveCount-th move
// of a node: the move goes on the stack, and the loop learns its kind, its
// extension, its depth and whether a late-move reduction may take it.
inline MoveFacts prepare_move(const Position& pos, SearchStack& s, Move move, Bitboard dcCandidates, Depth depth,
                              int moveCount, bool pvNode, bool singleReply, bool mateThreat) {
  MoveFacts f;
  bool      isCheck          = pos.move_is_check(move, dcCandidates);
  bool      isCapture        = pos.move_is_capture(move);
  bool      isPassedPawnPush = move_is_passed_pawn_push(pos, move);
  s.currentMove              = move;
  f.ext                      = extension(pos, move, pvNode, isCheck, singleReply, mateThreat);
  f.newDepth                 = depth - OnePly + f.ext;
  f.reducible                = depth >= 2 * OnePly
             && reducible(move, f.ext, moveCount, pvNode ? Params.pvFullDepthMoves : Params.nonPVFullDepthMoves,
                          isCapture, isPassedPawnPush, s);
  f.prunable = f.ext == DEPTH_ZERO && !isCapture && !isPassedPawnPush && !move_promotion(move);
  return f;
}


// The end of search_pv and search: mate or stalemate when no move was legal;
// a stopped thread's value, which the caller discards; otherwise the table
// learns the result as a bound against the window (oldAlpha, beta), and a
// cut-off teaches history and killers.
Value node_result(const Position& pos, SearchStack& s, int ply, Depth depth, Value oldAlpha, Value beta,
                  Value bestValue, const Move movesSearched[], int moveCount, bool isCheck, int threadID) {
  if (moveCount == 0)
    return isCheck ? value_mated_in(ply) : VALUE_DRAW;

  if (Run.abortSearch || thread_should_stop(threadID))
    return bestValue;

  if (bestValue <= oldAlpha)
    TT.store(pos, value_to_tt(bestValue, ply), depth, MOVE_NONE, VALUE_TYPE_UPPER);
  else if (bestValue >= beta) {
    Move m = s.pv[ply];
    record_cutoff(pos, s, m, movesSearched, moveCount, depth);
    TT.store(pos, value_to_tt(bestValue, ply), depth, m, VALUE_TYPE_LOWER);
  } else
    TT.store(pos, value_to_tt(bestValue, ply), depth, s.pv[ply], VALUE_TYPE_EXACT);
  return bestValue;
}


// A move's value against the node's best value and alpha: a new best value
// above alpha raises alpha and makes the move's line the node's principal
// variation. True when alpha was raised.
inline bool raise_best(SearchStack ss[], int ply, Value value, Value& bestValue, Value& alpha) {
  if (value <= bestValue)
    return false;
  bestValue = value;
  if (value <= alpha)
    return false;
  alpha = value;
  update_pv(ss, ply);
  return true;
}

}  // namespace


// The null move at ply failed low against a mate: the reply at ply + 1 mates
// the side that passed, which the search counts as mated at ply + 2.
bool null_move_met_mate(Value nullValue, int ply) { return nullValue == value_mated_in(ply + 2); }

// A node splits from the minimum split depth up.
bool depth_allows_split(Depth depth) { return depth >= Params.minimumSplitDepth; }

// Futility margin of search at depth (below FutilityDepth).
Value futility_margin(Depth depth) {
  return depth < 2 * OnePly ? Params.futilityMargin1
                            : Value(int(Params.futilityMargin2) + int(depth - 2 * OnePly) * FutilityMarginPerDepth);
}


namespace {

// Late move reduction takes a quiet, unextended move from the fullDepthMoves-th
// move of a node on, unless it castles or is one of the ply's killers. (Plain
// nodes also want two plies of depth left; a split point always has them.)
inline bool reducible(Move m, Depth ext, int moveCount, int fullDepthMoves, bool capture, bool passedPawnPush,
                      const SearchStack& s) {
  return Params.useLMR && ext == DEPTH_ZERO && moveCount >= fullDepthMoves && !capture && !move_promotion(m)
      && !passedPawnPush && !move_is_castle(m) && m != s.killer1 && m != s.killer2;
}


// A later move of a null-window node, already made: searched reduced when
// `reduce`, and at full depth when that fails high or there was no reduction.
inline Value search_later_move(Position& pos, SearchStack ss[], Value beta, Depth newDepth, int ply, bool reduce,
                               int threadID) {
  Value value = beta;
  if (reduce) {
    ss[ply].reduction = OnePly;
    value             = -search(pos, ss, Value(-(beta - 1)), newDepth - OnePly, ply + 1, true, threadID);
  }
  if (value >= beta) {
    ss[ply].reduction = DEPTH_ZERO;
    value             = -search(pos, ss, Value(-(beta - 1)), newDepth, ply + 1, true, threadID);
  }
  return value;
}


// A later move of a PV node, already made: a null-window search around alpha
// (reduced first when `reduce`), then the full window when the value falls
// inside it. At a split point (sp) the full window starts from the split
// point's alpha as it stands then, which other threads may have raised.
inline Value search_pv_later_move(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth newDepth, int ply,
                                  bool reduce, int threadID, const SplitPoint* sp) {
  Value value = Value(alpha + 1);
  if (reduce) {
    ss[ply].reduction = OnePly;
    value             = -search(pos, ss, -alpha, newDepth - OnePly, ply + 1, true, threadID);
  }
  if (value > alpha) {
    ss[ply].reduction = DEPTH_ZERO;
    value             = -search(pos, ss, -alpha, newDepth, ply + 1, true, threadID);
    if (value > alpha && value < beta) {
      if (ply == 1 && Run.rootMoveNumber == 1)
        Pool.threads[threadID].failHighPly1 = true;
      value = -search_pv(pos, ss, -beta, sp ? -sp->alpha.load() : -alpha, newDepth, ply + 1, threadID);
      Pool.threads[threadID].failHighPly1 = false;
    }
  }
  return value;
}


// A cut-off by m: when m is quiet, the quiet moves searched before it lose
// history, m gains, and m becomes the ply's first killer.
void record_cutoff(const Position& pos, SearchStack& s, Move m, const Move movesSearched[], int moveCount,
                   Depth depth) {
  if (!move_is_quiet(pos, m))
    return;
  for (int i = 0; i < moveCount - 1; i++)
    if (move_is_quiet(pos, movesSearched[i]))
      H.failure(pos.piece_on(move_from(movesSearched[i])), movesSearched[i]);
  H.success(pos.piece_on(move_from(m)), m, depth);
  if (m != s.killer1) {
    s.killer2 = s.killer1;
    s.killer1 = m;
  }
}


// After a move of search or search_pv: may the node hand its remaining moves
// to idle threads?
inline bool ok_to_split(Value bestValue, Value beta, Depth depth, int threadID) {
  return Run.activeThreads > 1 && bestValue < beta && depth_allows_split(depth) && Run.iteration <= LastSplitIteration
      && idle_thread_exists(threadID) && !Run.abortSearch && !thread_should_stop(threadID);
}


void init_node(const Position& pos, SearchStack ss[], int ply, int threadID) {

  if (Params.limitStrength)
    slowdown(pos);

  Thread& thread = Pool.threads[threadID];
  thread.nodes.store(thread.nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);

  if (threadID == 0 && ++Run.nodesSincePoll >= Limits.nodesBetweenPolls) {
    poll();
    Run.nodesSincePoll = 0;
  }

  ss[ply].pv[ply] = ss[ply].pv[ply + 1] = ss[ply].currentMove = ss[ply].threatMove = MOVE_NONE;
  ss[ply].reduction                                                                = DEPTH_ZERO;
  ss[ply + 2].mateKiller = ss[ply + 2].killer1 = ss[ply + 2].killer2 = MOVE_NONE;

  if (thread.printCurrentLine.load(std::memory_order_relaxed))
    print_current_line(ss, ply, threadID);
}


// evaluate(pos) through the thread's memo; *margin (when asked for) receives
// the king-safety margin evaluate leaves in EvalInfo::futilityMargin.
Value static_value(const Position& pos, int threadID, Value* margin) {
  StaticValueEntry& e = StaticValues[threadID * StaticValueEntries + (pos.get_key() & (StaticValueEntries - 1))];
  Key               k = pos.get_key() ^ Run.staticValueSalt;
  if (e.key != k) {
    EvalInfo ei;
    e.value  = evaluate(pos, ei, threadID);
    e.margin = ei.futilityMargin;
    e.key    = k;
  }
  if (margin)
    *margin = e.margin;
  return e.value;
}

}  // namespace


// The copy stops at PLY_MAX, so a line never runs past the arrays.
void update_pv(SearchStack ss[], int ply) {
  ss[ply].pv[ply] = ss[ply].currentMove;
  int p           = ply + 1;
  for (; p < PLY_MAX && ss[ply + 1].pv[p] != MOVE_NONE; p++)
    ss[ply].pv[p] = ss[ply + 1].pv[p];
  ss[ply].pv[p] = MOVE_NONE;
}


namespace {

void sp_update_pv(SearchStack* pss, SearchStack ss[], int ply) {
  ss[ply].pv[ply] = pss[ply].pv[ply] = ss[ply].currentMove;
  int p                              = ply + 1;
  for (; p < PLY_MAX && ss[ply + 1].pv[p] != MOVE_NONE; p++)
    ss[ply].pv[p] = pss[ply].pv[p] = ss[ply + 1].pv[p];
  ss[ply].pv[p] = pss[ply].pv[p] = MOVE_NONE;
}

}  // namespace


Depth extension(const Position& pos, Move m, bool pvNode, bool check, bool singleReply, bool mateThreat) {

  const int k      = pvNode ? 1 : 0;
  Color     us     = pos.side_to_move();
  Square    to     = move_to(m);
  Depth     result = DEPTH_ZERO;

  if (check)
    result += CheckExtension[k];
  if (singleReply)
    result += SingleReplyExtension[k];
  if (pos.piece_on(move_from(m)) == pawn_of_color(us)) {
    if (pawn_rank(us, to) == RANK_7)
      result += PawnPushTo7thExtension[k];
    if (pos.pawn_is_passed(us, to))
      result += PassedPawnExtension[k];
  }
  if (mateThreat)
    result += MateThreatExtension[k];
  if (pos.midgame_value_of_piece_on(to) >= RookValueMidgame
      && pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK) == pos.midgame_value_of_piece_on(to)
      && !move_promotion(m))
    result += PawnEndgameExtension[k];
  if (pvNode && pos.move_is_capture(m) && pos.type_of_piece_on(to) != PAWN && pos.see_is_non_negative(move_from(m), to))
    result += Depth(1);

  return std::min(result, OnePly);
}


bool connected_moves(const Position& pos, Move m1, Move m2) {

  if (m2 == MOVE_NONE)
    return false;

  Square f1 = move_from(m1), t1 = move_to(m1);
  Square f2 = move_from(m2), t2 = move_to(m2);

  if (f2 == t1)
    return true;
  if (t2 == f1)
    return true;
  if (piece_is_slider(pos.piece_on(f2)) && bit_is_set(squares_between(f2, t2), f1))
    return true;
  if (pos.piece_attacks_square(t1, t2))
    return true;

  // m2 uncovers a check by the piece that m1 moved.
  if (piece_is_slider(pos.piece_on(t1))) {
    Square ksq = pos.king_square(pos.side_to_move());
    if (bit_is_set(squares_between(t1, ksq), f2)) {
      Bitboard  occ     = pos.occupied_squares() & ~(1ULL << f2);
      PieceType pt      = pos.type_of_piece_on(t1);
      Bitboard  attacks = pt == BISHOP ? bishop_attacks_bb(ksq, occ)
                        : pt == ROOK   ? rook_attacks_bb(ksq, occ)
                                       : queen_attacks_bb(ksq, occ);
      if (bit_is_set(attacks, t1))
        return true;
    }
  }
  return false;
}


bool ok_to_do_nullmove(const Position& pos) { return pos.non_pawn_material(pos.side_to_move()) != 0; }


bool ok_to_prune_move(const Position& pos, Move m, Move threat, Depth d) {

  if (!Params.useSuperQsearch)
    return false;
  if (move_is_castle(m))
    return false;

  Square mfrom = move_from(m), mto = move_to(m);
  Square tfrom = move_from(threat), tto = move_to(threat);

  // The move takes the threatened piece away.
  if (threat != MOVE_NONE && mfrom == tto)
    return false;

  // The move defends the target of a threat that is not a winning capture.
  if (threat != MOVE_NONE && pos.midgame_value_of_piece_on(tfrom) >= pos.midgame_value_of_piece_on(tto)
      && pos.move_attacks_square(m, tto))
    return false;

  if (!H.ok_to_prune(pos.piece_on(mfrom), m, d))
    return false;

  // The move safely blocks a sliding threat.
  if (threat != MOVE_NONE && piece_is_slider(pos.piece_on(tfrom)) && bit_is_set(squares_between(tfrom, tto), mto)
      && pos.see(m) >= 0)
    return false;

  return true;
}


Value approximate_eval(const Position& pos) {
  int phase = pos.game_phase();
  int v     = (int(pos.mg_value()) * phase + int(pos.eg_value()) * (128 - phase)) / 128;
  v &= ~(GrainSize - 1);
  return Value(pos.side_to_move() == WHITE ? v : -v);
}


Value value_to_tt(Value v, int ply) {
  if (v >= MateScoreThreshold)
    return Value(v + ply);
  if (v <= -MateScoreThreshold)
    return Value(v - ply);
  return v;
}


Value value_from_tt(Value v, int ply) {
  if (v >= MateScoreThreshold)
    return Value(v - ply);
  if (v <= -MateScoreThreshold)
    return Value(v + ply);
  return v;
}


bool ok_to_use_TT(Value ttValue, Depth ttDepth, ValueType ttType, Depth depth, Value beta, int ply) {
  Value v = value_from_tt(ttValue, ply);
  bool  usable =
      ttDepth >= depth || v >= std::max(int(beta), MateScoreThreshold) || v < std::min(int(beta), -MateScoreThreshold);
  if (!usable)
    return false;
  return ((ttType & VALUE_TYPE_LOWER) && v >= beta) || ((ttType & VALUE_TYPE_UPPER) && v < beta);
}


int slowdown_passes(int strength) { return SlowdownTable[std::clamp(FullStrength - strength, 0, 27)]; }

namespace {

// Spends a fixed amount of real work per node; the counts are consumed so the
// loop cannot be optimised away.
void slowdown(const Position& pos) {
  int n        = slowdown_passes(Params.strength);
  int overflow = 0;
  for (int i = 0; i < n; i++)
    if (count_1s(pos.attacks_to(Square(i % 64))) > 63)
      overflow++;
  asm volatile("" : : "r"(overflow));
}

}  // namespace
