#include "search.h"

#include <algorithm>

#include "eval.h"
#include "extend.h"
#include "info.h"
#include "learn.h"
#include "move.h"
#include "movegen.h"
#include "options.h"
#include "order.h"
#include "polling.h"
#include "see.h"
#include "smp.h"
#include "tt.h"

namespace {

// Draws and mates.
constexpr int RULE50_DRAW = 100;

// Static null-move pruning: the margin over beta, and the largest drop of the
// own king safety against the parent that still allows it.
constexpr int STATIC_MARGIN      = 40;
constexpr int STATIC_MIN_PLY     = 5;
constexpr int STATIC_SAFETY_DROP = -50;

// The knowledge tests of a reduced move: what the reduced move changed in
// the evaluation terms to be searched again at full depth.
constexpr int KNOWLEDGE_SAFETY      = 128;
constexpr int KNOWLEDGE_PASSED      = 64;
constexpr int KNOWLEDGE_EVAL_MARGIN = 256;

// Null move.
constexpr int NULL_MIDGAME_MATERIAL = 5168;  // non-pawn material of both sides above which mg_r applies
constexpr int NULL_LONE_PIECE       = 1292;  // no pawns and at most a rook: no null move
constexpr int NULL_VERIFY_DEPTH     = 420;
constexpr int NULL_VERIFY_MATERIAL  = 3392;
constexpr int NULL_VERIFY_REDUCTION = 360;

// Internal iterative deepening.
constexpr int IID_PV_DEPTH     = 180;
constexpr int IID_NONPV_DEPTH  = 360;
constexpr int IID_NONPV_MARGIN = 512;
constexpr int IID_REDUCTION    = 120;
constexpr int IID_MATE_BOUND   = mate_within(100);

// Futility pruning.
constexpr int FUTILITY_DEPTH         = 180;
constexpr int FUTILITY_DEPTH_A       = 120;
constexpr int FUTILITY_EVAL_FLOOR    = -5120;
constexpr int FUTILITY_LOW_MATERIAL  = 6784;  // both sides together: margins doubled
constexpr int FUTILITY_BARE_MATERIAL = 256;   // quiescence: a side with at most a pawn
constexpr int FUTILITY_BARE_MARGIN   = 2560;
constexpr int FUTILITY_PAWN_RANK     = 5;  // pawn moves to the sixth rank and beyond are never pruned

// Move selection in the quiescence search: the first moves of a node are
// picked best first (the full-width search's count is PICK_BEST_MOVES).
constexpr int QPICK_BEST_MOVES = 4;

// Quiescence search.
constexpr int QNODES_CHECKS_LIMIT  = 400;
constexpr int QCHECKS_ALPHA_LIMIT  = 1664;
constexpr int QSCORE_PV_MOVE       = 100000000;
constexpr int QSCORE_CAPTURE       = 10000000;
constexpr int QSCORE_LOWER_CAPTURE = 9000000;

// Node counting: helpers add their nodes to the total this many at a time.
constexpr uint64_t HELPER_NODE_BATCH = 1024;

int mate_in(int ply) { return VALUE_MATE - 1 - ply; }  // the value of mating at the next ply
int mated_in(int ply) { return ply - VALUE_MATE; }

// The material of both sides together besides their pawns.
int non_pawn_material(const position_t* pos) {
  const int pawns = pos->piece_count[WHITE][PAWN] + pos->piece_count[BLACK][PAWN];
  return pos->material[WHITE] + pos->material[BLACK] - PieceValues[WP] * pawns;
}

bool search_is_stopped(int thread_id) {
  return RSI.thinking_status.load(std::memory_order_relaxed) == THINKING_ABORTED
      || Threads[thread_id].stop.load(std::memory_order_relaxed);
}

void add_relaxed(std::atomic<uint64_t>& counter) {
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// The per-node bookkeeping of every search and quiescence node (and of the
// root): node counts, the main thread's poll, and the fresh state of the
// node's stack entry.
//
// The main thread counts every node of its own into the search's total and
// into the nodes since its last poll; a helper counts in its own record and
// adds to both in batches, since threads that all write one shared line at
// every node spend more time passing that line around than searching. So the
// main thread polls every nodes_between_polls nodes of all threads, and a
// node limit is held to within a batch per helper.
inline void start_node(position_t* pos, search_stack_t* sstack, int ply, int thread_id) {
  add_relaxed(Threads[thread_id].nodes);
  int since_poll = 0;
  if (thread_id == 0) {
    // Helpers add to these two counts only at split points, which a search
    // on one thread never makes: then a plain load and store counts the
    // same as the locked addition, without its cost at every node.
    if (Options.threads.load(std::memory_order_relaxed) <= 1) {
      add_relaxed(RSI.nodes);
      since_poll = RSI.nodes_since_poll.load(std::memory_order_relaxed) + 1;
      RSI.nodes_since_poll.store(since_poll, std::memory_order_relaxed);
    } else {
      RSI.nodes.fetch_add(1, std::memory_order_relaxed);
      since_poll = RSI.nodes_since_poll.fetch_add(1, std::memory_order_relaxed) + 1;
    }
  } else if ((Threads[thread_id].nodes.load(std::memory_order_relaxed) & (HELPER_NODE_BATCH - 1)) == 0) {
    RSI.nodes.fetch_add(HELPER_NODE_BATCH, std::memory_order_relaxed);
    RSI.nodes_since_poll.fetch_add(int(HELPER_NODE_BATCH), std::memory_order_relaxed);
  }

  if (Threads[thread_id].print_currline.load(std::memory_order_relaxed))
    print_currline(sstack, ply, thread_id);
  if (thread_id == 0 && since_poll >= RSI.nodes_between_polls) {
    // The count restarts, keeping what the helpers add meanwhile.
    RSI.nodes_since_poll.fetch_sub(since_poll, std::memory_order_relaxed);
    poll_input_and_time();
  }

  search_stack_t* ss           = &sstack[ply];
  ss->last_moved_piece_hanging = false;
  ss->move                     = MOVE_END;
  ss->pv[ply]                  = MOVE_END;
  if (!ss->evaluated)
    ss->eval_vector = {};
  ss->reduction               = false;
  sstack[ply + 1].pv[ply + 1] = MOVE_END;
  sstack[ply + 2].killer      = MOVE_END;
  sstack[ply + 2].killer2     = MOVE_END;
  sstack[ply + 2].mate_killer = MOVE_END;
  ss->check                   = pos->check;
}

// The returns every search and quiescence node makes before its work: an
// aborted search or a stopped thread unwinds with 0, a node that cannot beat
// a mate found nearer the root returns alpha, the deepest nodes their static
// evaluation. True with the value when the node ends here.
inline bool node_ends_early(const position_t* pos, search_stack_t* ss, int ply, int alpha, int thread_id, int* value) {
  if (search_is_stopped(thread_id))
    *value = 0;
  else if (alpha > mate_in(ply))
    *value = alpha;
  else if (ply >= MAX_SEARCH_PLY)
    *value = evaluate(pos, &ss->eval_vector, thread_id);
  else
    return false;
  return true;
}

// A table entry deep enough (depth at least min_depth) narrows the window:
// a lower bound raises alpha, an upper bound lowers beta, an exact value both.
inline void narrow_window(uint64_t v, int min_depth, int* alpha, int* beta) {
  if (tt_depth(v) < min_depth)
    return;
  if (tt_type(v) & TT_LOWER)
    *alpha = std::max(*alpha, tt_score(v));
  if (tt_type(v) & TT_UPPER)
    *beta = std::min(*beta, tt_score(v));
}

// The move a node tries first: the previous iteration's line while the node
// follows it, else the table's move; 1 when there is none.
inline move_t first_move(const search_stack_t* sstack, int ply, int follow_pv, move_t hashmove) {
  const move_t pvmove = follow_pv ? sstack[0].pv[ply] : MOVE_END;
  return hashmove && pvmove == MOVE_END ? hashmove : pvmove;
}

inline void evaluate_node(const position_t* pos, search_stack_t* ss, int thread_id) {
  if (!ss->evaluated) {
    ss->eval      = evaluate(pos, &ss->eval_vector, thread_id);
    ss->evaluated = true;
  }
}

inline bool is_quiet(move_t m) { return !move_captured(m) && !move_promotion(m); }

// The ordering of the quiescence search: the previous best line's move,
// winning queen promotions, recaptures, then captures by victim and attacker.
void order_qmoves(const position_t* pos, search_stack_t* sstack, int ply, move_t pvmove) {
  const int    prev = ply > 0 ? move_to(sstack[ply - 1].move) : -1;
  const move_t pvid = pvmove > MOVE_END ? pvmove & MOVE_ID : -1;
  for (move_stack_t* ms = sstack[ply].ms_ptr; ms < sstack[ply + 1].ms_ptr; ms++) {
    const move_t m = ms->move;
    if ((m & MOVE_ID) == pvid)
      ms->score = QSCORE_PV_MOVE;
    else if (move_promotion(m) == QUEEN && see(pos, move_from(m), move_to(m)) >= 0)
      ms->score = QSCORE_CAPTURE + move_captured(m);
    else if (move_captured(m)) {
      if (move_to(m) == prev)
        ms->score = QSCORE_CAPTURE - move_piece(m);
      else
        ms->score = PieceValues[move_captured(m)] - move_piece(m) + QSCORE_LOWER_CAPTURE;
    } else
      ms->score = 0;
  }
}

}  // namespace

thread_count_t QNodes[MAX_THREADS];

void init_search() {
  SplitSearch = search;
  WaitPoll    = poll_input_and_time;
}

int null_move_depth(const position_t* pos, int depth) {
  const int R = non_pawn_material(pos) > NULL_MIDGAME_MATERIAL ? Options.mg_r : Options.eg_r;
  return depth - (R + 1) * ONE_PLY;
}

void init_node(position_t* pos, search_stack_t* sstack, int ply, int thread_id) {
  start_node(pos, sstack, ply, thread_id);
}

void update_pv(search_stack_t* sstack, int ply) {
  search_stack_t* ss = &sstack[ply];
  ss->pv[ply]        = ss->move;
  int i              = ply + 1;
  for (; i < STACK_PLIES - 1 && sstack[ply + 1].pv[i] != MOVE_END; i++)
    ss->pv[i] = sstack[ply + 1].pv[i];
  ss->pv[i] = MOVE_END;
}

int search(position_t* pos, search_stack_t* sstack, int ply, int alpha, int beta, int depth, int follow_pv,
           int nullmove, int thread_id) {
  search_stack_t* ss = &sstack[ply];

  // Step 1. Node type.
  const bool pvnode = beta - alpha > 1;
  ss->pv[ply]       = MOVE_END;

  // Steps 2-4. Stopped, beyond a mate found nearer the root, or too deep.
  int early;
  if (node_ends_early(pos, ss, ply, alpha, thread_id, &early))
    return early;

  // Step 5. Out of depth: the quiescence search, with quiet checks up to this ply.
  if (depth < ONE_PLY) {
    QNodes[thread_id] = 0;
    return qsearch(pos, sstack, ply, alpha, beta, depth, follow_pv, ply, thread_id);
  }

  // Step 6. Draws by the fifty-move rule, material or repetition.
  if (pos->rule50 > RULE50_DRAW || draw(pos))
    return 0;

  // Step 7. Transposition table: narrow the window, take the move and the
  // mate-threat flag. A stored value below beta also says a null move would
  // fail here.
  const int call_alpha = alpha, call_beta = beta;
  int       mate_threat = 0;
  move_t    hashmove    = 0;
  if (const hashentry_t* e = tt_probe(pos->key)) {
    const uint64_t v = e->value();
    if ((tt_type(v) & TT_UPPER) && tt_score(v) < beta)
      nullmove = 0;
    narrow_window(v, depth, &alpha, &beta);
    mate_threat = tt_mate_threat(v);
    hashmove    = tt_move(v);
  }

  // Step 8. A PV node, and a node whose reduced parent move would otherwise be
  // vouched for by the table, search their own window; other nodes take the
  // table's cut-off.
  if (pvnode || (sstack[ply - 1].reduction && alpha > call_alpha)) {
    alpha = call_alpha;
    beta  = call_beta;
  } else if (alpha >= beta) {
    ss->move = hashmove;
    return alpha;
  }

  // Step 9. The move to try first.
  move_t pvmove = first_move(sstack, ply, follow_pv, hashmove);

  // Step 10. Node bookkeeping and the static evaluation (kept when the node
  // is entered again at the same ply).
  start_node(pos, sstack, ply, thread_id);
  evaluate_node(pos, ss, thread_id);
  const int  side = pos->side, xside = pos->xside;
  const bool knowledge = Options.lmr_criterion & REDUCE_BY_KNOWLEDGE;

  // Step 11. Knowledge test of a reduced move: a reduced move that changed
  // king safety or passed pawns much is searched again at full depth
  // (returning alpha makes the parent see it beat its bound).
  if (sstack[ply - 1].reduction && knowledge) {
    const eval_vector_t& now    = ss->eval_vector;
    const eval_vector_t& before = sstack[ply - 1].eval_vector;
    if (now.king_safety[side] - before.king_safety[side] <= -KNOWLEDGE_SAFETY
        || now.passed_pawns[xside] - before.passed_pawns[xside] >= KNOWLEDGE_PASSED
        || now.king_safety[xside] - before.king_safety[xside] >= KNOWLEDGE_SAFETY
        || now.passed_pawns[side] - before.passed_pawns[side] <= -KNOWLEDGE_PASSED)
      return alpha;
  }

  // Step 12. A learned result for this position and depth.
  if (Options.learning) {
    move_t m, pm;
    int    score;
    if (get_learning_data(pos, depth, ply, &m, &pm, &score)) {
      ss->pv[ply]     = m;
      ss->move        = m;
      ss->pv[ply + 1] = pm;
      ss->pv[ply + 2] = MOVE_END;
      return score;
    }
  }

  // Step 13. Static null-move pruning: far above beta near the leaves, with
  // the king as safe as before, no extension on the way here and no capture
  // for the opponent that wins the excess back, the node fails high.
  if (!pvnode && Options.static_pruning) {
    const int margin = depth <= ONE_PLY ? STATIC_MARGIN : depth + STATIC_MARGIN;
    const int excess = ss->eval - margin - beta;
    if (excess > 0 && depth <= Options.pruning_depth && ply >= STATIC_MIN_PLY
        && ss->eval_vector.king_safety[side] - sstack[ply - 1].eval_vector.king_safety[side] > STATIC_SAFETY_DROP
        && !sstack[ply - 1].extension && !sstack[ply - 2].extension && !global_see(pos, xside, excess))
      return beta;
  }

  // Step 14. Null move: when passing still fails high the node does; when
  // passing gets mated there is a mate threat; the refutation is the threat.
  if (nullmove && !pos->check && !mate_threat && ss->eval >= beta && pos->material[WHITE] > 0
      && pos->material[BLACK] > 0 && non_pawn_material(pos) > 0
      && !(pos->piece_count[side][PAWN] == 0 && pos->material[side] <= NULL_LONE_PIECE)) {
    const int   null_depth = null_move_depth(pos, depth);
    undo_info_t u;
    make_nullmove(pos, &u);
    prefetch_tt(pos->key);
    prefetch_eval_cache(pos->key);
    sstack[ply + 1].ms_ptr    = ss->ms_ptr;
    ss->move                  = MOVE_NULL;
    sstack[ply + 1].evaluated = false;
    const int nullvalue       = -search(pos, sstack, ply + 1, -beta, -beta + 1, null_depth, 0, 0, thread_id);
    unmake_nullmove(pos, &u);

    if (nullvalue >= beta) {
      if (depth < NULL_VERIFY_DEPTH || pos->material[side] > NULL_VERIFY_MATERIAL)
        return nullvalue;
      // Little material: zugzwang is possible, so the fail high is verified.
      if (search(pos, sstack, ply, alpha, beta, depth - NULL_VERIFY_REDUCTION, 0, 0, thread_id) >= beta)
        return nullvalue;
    } else {
      if (nullvalue <= ply - (VALUE_MATE - 2))
        mate_threat = 1;
      ss->threat_move = sstack[ply + 1].move;
      if (sstack[ply - 1].reduction && depth <= Options.threat_depth
          && moves_are_connected(pos, sstack[ply - 1].move, ss->threat_move))
        return alpha;
    }
  }

  // Step 15. Internal iterative deepening: without a move to try first, a
  // shallower search finds one.
  if (pvmove == MOVE_END
      && ((pvnode && depth > IID_PV_DEPTH)
          || (!pvnode && depth > IID_NONPV_DEPTH && ss->eval > alpha - IID_NONPV_MARGIN))) {
    const int v = search(pos, sstack, ply, alpha, beta, depth - IID_REDUCTION, 0, 0, thread_id);
    if (v >= std::max(beta, IID_MATE_BOUND) || v < std::min(alpha, -IID_MATE_BOUND))
      return v;
    pvmove = ss->pv[ply];
  }

  // Step 16. The moves: evasions when in check (none: mated), else all.
  move_stack_t* const first = ss->ms_ptr;
  move_stack_t*       last;
  if (pos->check) {
    last                = generate_check_evasions(pos, first);
    ss->num_of_evasions = int(last - first);
    if (last == first)
      return mated_in(ply);
  } else
    last = generate_moves(pos, first);
  sstack[ply + 1].ms_ptr = last;
  // Step 17 below reads last_moved_piece_hanging, which needs every score.
  bool scores_missing = false;
  if (knowledge && sstack[ply - 1].reduction)
    order_moves(pos, sstack, ply, pvmove);
  else
    scores_missing = order_moves_deferred(pos, sstack, ply, pvmove);

  // Step 17. Second knowledge test of a reduced move: unless it left a piece
  // hanging, a reduced move after which this side stands worse than before
  // is searched again at full depth.
  if (knowledge && sstack[ply - 1].reduction && !ss->last_moved_piece_hanging
      && ss->eval <= alpha + KNOWLEDGE_EVAL_MARGIN && ss->eval < -sstack[ply - 1].eval)
    return alpha;

  // Step 18. Futility set-up.
  int        bestvalue = -VALUE_INFINITE;
  const bool futility  = depth <= FUTILITY_DEPTH && mode_applies(Options.futility_pruning, pvnode) && !pos->check
                     && ss->eval > FUTILITY_EVAL_FLOOR && !move_promotion(pos->last_move) && !mate_threat;
  int margin_a = Options.futility_margin[1], margin_b = Options.futility_margin[2];
  if (pos->material[WHITE] + pos->material[BLACK] <= FUTILITY_LOW_MATERIAL) {
    margin_a *= 2;
    margin_b *= 2;
  }

  // Step 19. The move loop.
  move_t        searched_moves[MAX_MOVES];
  int           legal_moves = 0;
  const int     loop_alpha  = alpha;
  move_stack_t* next        = first;
  while (alpha < beta) {
    // 19.1, 19.2: the next move, best first for the first moves.
    if (Threads[thread_id].stop.load(std::memory_order_relaxed))
      break;
    if (scores_missing && next != first) {
      complete_move_order(pos, sstack, ply, next);
      scores_missing = false;
    }
    const move_t move = pick_move(&next, last, legal_moves < PICK_BEST_MOVES);
    if (!move)
      break;

    // 19.3: pseudo-legal moves that leave the king in check are not counted.
    if (!pos->check && !move_is_legal(pos, move))
      continue;

    // 19.4: counted, pruned or not.
    sstack[ply + 1].threat_move   = MOVE_END;
    searched_moves[legal_moves++] = move;

    // 19.5: futility and history pruning of quiet, hopeless moves.
    if (futility && !move_is_check(pos, move)
        && !(move_piece(move) == PAWN && PawnRank[side][move_to(move)] >= FUTILITY_PAWN_RANK)) {
      const int value = ss->eval + approx_eval_delta(pos, move);
      if ((depth < FUTILITY_DEPTH && value < alpha - margin_b) || (depth < FUTILITY_DEPTH_A && value < alpha - margin_a)
          || (depth <= FUTILITY_DEPTH && legal_moves >= 2 && ok_to_prune(pos, sstack, move)))
        continue;
    }

    // 19.6: make the move and extend it.
    ss->move = move;
    undo_info_t u;
    make_move(pos, move, &u);
    prefetch_tt(pos->key);
    prefetch_eval_cache(pos->key);
    sstack[ply + 1].evaluated = false;
    const int ext             = extend(pos, ss, mate_threat);
    const int new_depth       = depth + ext - ONE_PLY;

    // 19.7, 19.8: the first move with the full window; later ones with a null
    // window (reduced first when they may be), re-searched when they beat alpha.
    int v;
    if (legal_moves == 1)
      v = -search(pos, sstack, ply + 1, -beta, -alpha, new_depth, follow_pv, 1, thread_id);
    else {
      bool full = true;
      if (ext == 0 && legal_moves >= LMR_MIN_MOVES && depth >= LMR_MIN_DEPTH && ok_to_reduce(pos, ss, pvnode, move)) {
        ss->reduction = true;
        v             = -search(pos, sstack, ply + 1, -alpha - 1, -alpha, depth - LMR_REDUCED_DEPTH, 0, 1, thread_id);
        ss->reduction = false;
        full          = v > alpha;
      }
      if (full) {
        v = -search(pos, sstack, ply + 1, -alpha - 1, -alpha, new_depth, 0, 1, thread_id);
        if (v > alpha && v < beta)
          v = -search(pos, sstack, ply + 1, -beta, -alpha, new_depth, 0, 1, thread_id);
      }
    }

    // 19.9
    unmake_move(pos, move, &u);

    // 19.10: a new best move; a cut-off feeds history and killers.
    if (v > bestvalue) {
      bestvalue = v;
      if (v > alpha) {
        alpha = v;
        update_pv(sstack, ply);
        if (v >= beta)
          inc_history(sstack, ply, move, side, depth, v);
      }
    }

    // 19.11: hand the remaining moves to idle threads, every score known.
    if (scores_missing && alpha < beta) {
      complete_move_order(pos, sstack, ply, next);
      scores_missing = false;
    }
    if (node_may_split(depth, alpha, beta, mate_threat, thread_id)
        && split(pos, sstack, ply, &alpha, &beta, pvnode, &bestvalue, depth, &legal_moves, next, last, thread_id))
      break;
  }

  // Step 20. Aborted or stopped results are not trusted; no legal move and
  // not in check is stalemate.
  if (search_is_stopped(thread_id) || legal_moves == 0)
    return 0;

  // Step 21. Store the result; a quiet cut-off move counts a success, the
  // quiet moves tried before it a failure each.
  if (bestvalue >= beta) {
    const move_t best = ss->pv[ply];
    store_tt(pos, bestvalue, depth, best, TT_LOWER, mate_threat);
    if (is_quiet(best)) {
      count_success(pos->board(move_from(best)), move_to(best));
      for (int i = 0; i < legal_moves - 1; i++)
        if (is_quiet(searched_moves[i]))
          count_failure(pos->board(move_from(searched_moves[i])), move_to(searched_moves[i]));
    }
  } else if (alpha == loop_alpha)
    store_tt(pos, bestvalue, depth, MOVE_NULL, TT_UPPER, mate_threat);
  else
    store_tt(pos, bestvalue, depth, ss->pv[ply], TT_EXACT, mate_threat);
  return alpha;
}

int qsearch(position_t* pos, search_stack_t* sstack, int ply, int alpha, int beta, int depth, int follow_pv,
            int check_depth, int thread_id) {
  search_stack_t* ss = &sstack[ply];

  // Step 1. As in search: stop, mate distance, deepest ply, draws.
  const bool pvnode = beta - alpha > 1;
  ss->pv[ply]       = MOVE_END;
  int early;
  if (node_ends_early(pos, ss, ply, alpha, thread_id, &early))
    return early;
  if (pos->rule50 > RULE50_DRAW || draw(pos))
    return 0;

  // Step 2. Quiet checks are searched near the full-width search only, and
  // only then is the table used.
  ++QNodes[thread_id];
  const bool search_checks = ply <= check_depth && QNodes[thread_id] < QNODES_CHECKS_LIMIT
                          && depth > -ONE_PLY * Options.qs_checks && alpha < QCHECKS_ALPHA_LIMIT;
  const bool use_table  = search_checks && Options.hash_qsearch;
  const int  call_alpha = alpha, call_beta = beta;
  move_t     hashmove = 0;
  if (use_table) {
    if (const hashentry_t* e = tt_probe(pos->key)) {
      const uint64_t v = e->value();
      narrow_window(v, 0, &alpha, &beta);
      hashmove = tt_move(v);
    }
    if (pvnode) {
      alpha = call_alpha;
      beta  = call_beta;
    } else if (alpha >= beta) {
      ss->move = hashmove;
      return alpha;
    }
  }

  // Step 3. The move to try first, the node's bookkeeping and its static
  // evaluation.
  const move_t pvmove = first_move(sstack, ply, follow_pv, hashmove);
  start_node(pos, sstack, ply, thread_id);
  evaluate_node(pos, ss, thread_id);
  const int side = pos->side;

  // Step 4. In check every evasion is searched (a single one lets checks go
  // two plies further); otherwise the side may stand pat.
  move_stack_t* const first = ss->ms_ptr;
  move_stack_t*       last;
  int                 bestvalue;
  if (pos->check) {
    last                = generate_check_evasions(pos, first);
    ss->num_of_evasions = int(last - first);
    if (last == first)
      return mated_in(ply);
    bestvalue = -VALUE_INFINITE;
    if (ss->num_of_evasions == 1)
      check_depth += 2;
    sstack[ply + 1].ms_ptr = last;
    order_moves(pos, sstack, ply, pvmove);
  } else {
    if (ss->eval >= beta)
      return ss->eval;
    last                   = generate_captures(pos, first);
    sstack[ply + 1].ms_ptr = last;
    bestvalue              = ss->eval;
    alpha                  = std::max(alpha, ss->eval);
    order_qmoves(pos, sstack, ply, pvmove);
  }

  // Step 5. Futility: captures that cannot reach alpha.
  const bool futility = mode_applies(Options.futility_pruning, pvnode) && ss->eval > FUTILITY_EVAL_FLOOR
                     && !move_promotion(pos->last_move) && pos->material[side] != 0;
  int margin = Options.futility_margin[0];
  if (pos->material[WHITE] + pos->material[BLACK] <= FUTILITY_LOW_MATERIAL)
    margin = pos->material[WHITE] <= FUTILITY_BARE_MATERIAL || pos->material[BLACK] <= FUTILITY_BARE_MATERIAL
               ? FUTILITY_BARE_MARGIN
               : 2 * margin;

  // Step 6. Captures, or evasions. The first move searched follows the
  // previous best line.
  int  searched    = 0;
  auto search_move = [&](move_t move) {
    ss->move = move;
    undo_info_t u;
    make_move(pos, move, &u);
    prefetch_tt(pos->key);
    prefetch_eval_cache(pos->key);
    sstack[ply + 1].evaluated = false;
    const int v = -qsearch(pos, sstack, ply + 1, -beta, -alpha, depth - ONE_PLY, searched == 0 ? follow_pv : 0,
                           check_depth, thread_id);
    unmake_move(pos, move, &u);
    searched++;
    if (v > bestvalue) {
      bestvalue = v;
      if (v > alpha) {
        alpha = v;
        update_pv(sstack, ply);
      }
    }
  };
  move_stack_t* next = first;
  while (alpha < beta && !Threads[thread_id].stop.load(std::memory_order_relaxed)) {
    const move_t move = pick_move(&next, last, searched < QPICK_BEST_MOVES);
    if (!move)
      break;
    if (futility && ss->eval + approx_eval_delta(pos, move) < alpha - margin && !move_promotion(move)
        && !(search_checks && alpha < QCHECKS_ALPHA_LIMIT && move_is_check(pos, move)))
      continue;
    if (!pos->check && !move_is_legal(pos, move))
      continue;
    if (!pos->check && move_captured(move) && PieceValues[move_piece(move)] > PieceValues[move_captured(move)]
        && see(pos, move_from(move), move_to(move)) < 0)
      continue;

    search_move(move);
  }

  // Step 7. Quiet checks that lose nothing.
  if (search_checks && alpha < beta && alpha < QCHECKS_ALPHA_LIMIT && !pos->check) {
    last                   = generate_checks(pos, first);
    sstack[ply + 1].ms_ptr = last;
    order_moves(pos, sstack, ply, pvmove);
    searched = 0;
    next     = first;
    while (alpha < beta && !Threads[thread_id].stop.load(std::memory_order_relaxed)) {
      const move_t move = pick_move(&next, last, searched < QPICK_BEST_MOVES);
      if (!move)
        break;
      if (!move_is_legal(pos, move) || see(pos, move_from(move), move_to(move)) != 0)
        continue;
      search_move(move);
    }
  }

  // Step 8. Store (only where the table was probed) and return.
  if (search_is_stopped(thread_id))
    return 0;
  if (use_table) {
    if (bestvalue >= beta)
      store_tt(pos, bestvalue, 0, ss->pv[ply], TT_LOWER, 0);
    else if (alpha == call_alpha)
      store_tt(pos, bestvalue, 0, MOVE_NULL, TT_UPPER, 0);
    else
      store_tt(pos, bestvalue, 0, ss->pv[ply], TT_EXACT, 0);
  }
  return alpha;
}
