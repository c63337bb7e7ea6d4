#include "order.h"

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

void order_moves(const position_t* pos, search_stack_t* sstack, int ply, move_t pvmove) {
  search_stack_t* ss   = &sstack[ply];
  const int       prev = ply > 0 ? move_to(sstack[ply - 1].move) : -1;
  // 0 and 1 are no move; 1 would otherwise pass for a1-b1 in the low bits.
  const move_t pvid = pvmove > MOVE_END ? pvmove & MOVE_ID : -1;
  // Read once: the score stores below are ints like these moves, so the
  // compiler would otherwise load them again for every move. Before ply 2
  // there are no killers of two plies up: 0, which no generated move is.
  const move_t                 mate_killer = ss->mate_killer, killer = ss->killer, killer2 = ss->killer2;
  const move_t                 old_killer  = ply >= 2 ? sstack[ply - 2].killer : MOVE_NULL;
  const move_t                 old_killer2 = ply >= 2 ? sstack[ply - 2].killer2 : MOVE_NULL;
  const std::atomic<uint32_t>* history     = History[pos->side];
  move_stack_t* const          end         = sstack[ply + 1].ms_ptr;

  for (move_stack_t* ms = ss->ms_ptr; ms < end; ms++) {
    const move_t m    = ms->move;
    const int    from = move_from(m);
    const int    to   = move_to(m);

    if ((m & MOVE_ID) == pvid) {
      ms->score = SCORE_PV_MOVE;
      if (to == prev && see(pos, from, to) > 0)
        ss->last_moved_piece_hanging = true;
    } else if (m == mate_killer)
      ms->score = SCORE_MATE_KILLER;
    else if (move_promotion(m) == QUEEN && see(pos, from, to) >= 0)
      ms->score = SCORE_WINNING_CAPTURE + move_captured(m);
    else if (move_captured(m)) {
      const int gain = see(pos, from, to);
      if (gain > 0 && to == prev) {
        ms->score                    = SCORE_WINNING_CAPTURE + gain;
        ss->last_moved_piece_hanging = true;
      } else if (gain < 0)
        ms->score = gain;
      else
        ms->score = SCORE_CAPTURE + gain;
    } else if (m == killer)
      ms->score = SCORE_KILLER;
    else if (m == killer2)
      ms->score = SCORE_KILLER2;
    else if (m == old_killer)
      ms->score = SCORE_OLD_KILLER;
    else if (m == old_killer2)
      ms->score = SCORE_OLD_KILLER2;
    else
      ms->score = int(history[history_index(m)].load(std::memory_order_relaxed));
  }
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
