#include "order.h"

#include <climits>
#include <utility>

#include "record.h"
#include "see.h"

namespace {

// Ordering scores, best first. History scores stay below the lowest killer.
constexpr int SCORE_PV_MOVE         = 1000000000;
constexpr int SCORE_MATE_KILLER     = 999999999;
constexpr int SCORE_WINNING_CAPTURE = 100000000;  // + captured type or exchange gain
constexpr int SCORE_CAPTURE         = 90000000;   // + exchange gain
constexpr int SCORE_KILLER          = 90000000;
constexpr int SCORE_KILLER2         = 89999999;
constexpr int SCORE_OLD_KILLER      = 89999998;  // the killers of two plies up
constexpr int SCORE_OLD_KILLER2     = 89999997;

// pick_move only takes a best move scoring above this.
constexpr int SCORE_FLOOR = -10000000;

// order_moves_deferred's mark of a score not yet computed: below the floor,
// so never taken as the best, and no score otherwise.
constexpr int SCORE_DEFERRED = INT_MIN;

void halve_history() {
  for (auto& side : History)
    for (std::atomic<uint32_t>& h : side)
      h.store(h.load(std::memory_order_relaxed) >> 1, std::memory_order_relaxed);
}

}  // namespace

std::atomic<uint32_t> History[2][4096];

void clear_history() {
  for (auto& side : History)
    for (std::atomic<uint32_t>& h : side)
      h.store(0, std::memory_order_relaxed);
}

int history_index(move_t m) { return sq64(move_from(m)) * 64 + sq64(move_to(m)); }

namespace {

// What the scores of a node's moves are read from, read once: the score
// stores are ints like these moves, so the compiler would otherwise load
// them again for every move.
struct order_keys_t {
  int                          prev;  // the square the last move went to
  move_t                       pvid, mate_killer, killer, killer2, old_killer, old_killer2;
  const std::atomic<uint32_t>* history;
};

order_keys_t order_keys(const position_t* pos, const search_stack_t* sstack, int ply, move_t pvmove) {
  const search_stack_t* ss = &sstack[ply];
  order_keys_t          k;
  k.prev = ply > 0 ? move_to(sstack[ply - 1].move) : -1;
  // 0 and 1 are no move; 1 would otherwise pass for a1-b1 in the low bits.
  k.pvid        = pvmove > MOVE_END ? pvmove & MOVE_ID : -1;
  k.mate_killer = ss->mate_killer;
  k.killer      = ss->killer;
  k.killer2     = ss->killer2;
  // Before ply 2 there are no killers of two plies up: 0, which no
  // generated move is.
  k.old_killer  = ply >= 2 ? sstack[ply - 2].killer : MOVE_NULL;
  k.old_killer2 = ply >= 2 ? sstack[ply - 2].killer2 : MOVE_NULL;
  k.history     = History[pos->side];
  return k;
}

// The score of a capture that is neither the node's first move nor its mate
// killer: by the exchange's gain. Reads only the position and the square the
// last move went to.
int capture_score(const position_t* pos, search_stack_t* ss, int prev, move_t m) {
  const int from = move_from(m), to = move_to(m);
  const int gain = see(pos, from, to);
  if (move_promotion(m) == QUEEN && gain >= 0)
    return SCORE_WINNING_CAPTURE + move_captured(m);
  if (gain > 0 && to == prev) {
    ss->last_moved_piece_hanging = true;
    return SCORE_WINNING_CAPTURE + gain;
  }
  return gain < 0 ? gain : SCORE_CAPTURE + gain;
}

// The score of m. With defer a capture (but the first move or the mate
// killer) scores SCORE_DEFERRED, and the first move is not asked whether it
// takes a hanging piece.
template <bool DEFER>
inline int move_score(const position_t* pos, search_stack_t* ss, const order_keys_t& k, move_t m) {
  const int from = move_from(m);
  const int to   = move_to(m);
  if ((m & MOVE_ID) == k.pvid) {
    if (!DEFER && to == k.prev && see(pos, from, to) > 0)
      ss->last_moved_piece_hanging = true;
    return SCORE_PV_MOVE;
  }
  if (m == k.mate_killer)
    return SCORE_MATE_KILLER;
  if (move_captured(m))
    return DEFER ? SCORE_DEFERRED : capture_score(pos, ss, k.prev, m);
  if (move_promotion(m) == QUEEN && see(pos, from, to) >= 0)
    return SCORE_WINNING_CAPTURE;
  if (m == k.killer)
    return SCORE_KILLER;
  if (m == k.killer2)
    return SCORE_KILLER2;
  if (m == k.old_killer)
    return SCORE_OLD_KILLER;
  if (m == k.old_killer2)
    return SCORE_OLD_KILLER2;
  return int(k.history[history_index(m)].load(std::memory_order_relaxed));
}

}  // namespace

void order_moves(const position_t* pos, search_stack_t* sstack, int ply, move_t pvmove) {
  const order_keys_t  k   = order_keys(pos, sstack, ply, pvmove);
  search_stack_t*     ss  = &sstack[ply];
  move_stack_t* const end = sstack[ply + 1].ms_ptr;
  for (move_stack_t* ms = ss->ms_ptr; ms < end; ms++)
    ms->score = move_score<false>(pos, ss, k, ms->move);
}

bool order_moves_deferred(const position_t* pos, search_stack_t* sstack, int ply, move_t pvmove) {
  const order_keys_t  k        = order_keys(pos, sstack, ply, pvmove);
  search_stack_t*     ss       = &sstack[ply];
  move_stack_t* const end      = sstack[ply + 1].ms_ptr;
  bool                first    = false;
  bool                deferred = false;
  for (move_stack_t* ms = ss->ms_ptr; ms < end; ms++) {
    ms->score = move_score<true>(pos, ss, k, ms->move);
    first |= ms->score == SCORE_PV_MOVE;
    deferred |= ms->score == SCORE_DEFERRED;
  }
  // Without the first move among them the first pick needs every score.
  if (deferred && !first) {
    complete_move_order(pos, sstack, ply, ss->ms_ptr);
    deferred = false;
  }
  return deferred;
}

void complete_move_order(const position_t* pos, search_stack_t* sstack, int ply, move_stack_t* from) {
  search_stack_t*     ss   = &sstack[ply];
  const int           prev = ply > 0 ? move_to(sstack[ply - 1].move) : -1;
  move_stack_t* const end  = sstack[ply + 1].ms_ptr;
  for (move_stack_t* ms = from; ms < end; ms++)
    if (ms->score == SCORE_DEFERRED)
      ms->score = capture_score(pos, ss, prev, ms->move);
}

void inc_history(search_stack_t* sstack, int ply, move_t move, int side, int depth, int value) {
  search_stack_t* ss = &sstack[ply];
  if (!move_captured(move) && !move_promotion(move)) {
    std::atomic<uint32_t>& h      = History[side][history_index(move)];
    const uint32_t         raised = h.load(std::memory_order_relaxed) + uint32_t(depth);
    h.store(raised, std::memory_order_relaxed);
    if (raised >= HISTORY_MAX)
      halve_history();
    if (move != ss->killer) {
      ss->killer2 = ss->killer;
      ss->killer  = move;
    }
  }
  if (value == VALUE_MATE - 1 - ply)
    ss->mate_killer = move;
}

move_t pick_move(move_stack_t** start, move_stack_t* end, bool look_for_best) {
  if (*start >= end)
    return MOVE_NULL;
  if (look_for_best) {
    // Written without a branch on the comparison (the compiler makes
    // conditional moves of it): which entry wins is data the branch
    // predictor cannot learn.
    move_stack_t* best  = nullptr;
    int           score = SCORE_FLOOR;
    // Unrolled: this scan, made for each of a node's first moves, is the
    // ordering's hottest loop, and its counter is a good part of each step.
#pragma GCC unroll 4
    for (move_stack_t* ms = *start; ms < end; ms++) {
      const bool better = ms->score > score;
      score             = better ? ms->score : score;
      best              = better ? ms : best;
    }
    if (best)
      std::swap(*best, **start);
  }
  return (*start)++->move;
}
