#include "extend.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "options.h"
#include "record.h"

namespace {

// A capture that leaves king and pawns against king and pawns is extended by
// what it took off the board, replacing every other extension.
constexpr int PAWN_ENDING_EXT_MINOR = 60;
constexpr int PAWN_ENDING_EXT_ROOK  = 90;
constexpr int PAWN_ENDING_EXT_QUEEN = 150;

// The seventh rank of a side, counted 0 to 7 from its own first rank.
constexpr int SEVENTH_RANK = 6;

bool pawn_endgame(const position_t* pos) {
  return pos->material[WHITE] == PieceValues[WP] * pos->piece_count[WHITE][PAWN]
      && pos->material[BLACK] == PieceValues[WP] * pos->piece_count[BLACK][PAWN];
}

int stats_index(int piece, int to) { return (piece - 1) * 64 + sq64(to); }

void bump(std::atomic<int>& counter) {
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// The first square from sq (exclusive) in steps of step that is not empty.
int first_occupied(const position_t* pos, int sq, int step) {
  do
    sq += step;
  while (pos->board(sq) == EMPTY);
  return sq;
}

}  // namespace

move_stats_t MoveStats[896];

void clear_move_stats() {
  for (move_stats_t& s : MoveStats) {
    s.success.store(0, std::memory_order_relaxed);
    s.failure.store(0, std::memory_order_relaxed);
  }
}

int success_count(int piece, int to) {
  return MoveStats[stats_index(piece, to)].success.load(std::memory_order_relaxed);
}

int failure_count(int piece, int to) {
  return MoveStats[stats_index(piece, to)].failure.load(std::memory_order_relaxed);
}

void count_success(int piece, int to) { bump(MoveStats[stats_index(piece, to)].success); }

void count_failure(int piece, int to) { bump(MoveStats[stats_index(piece, to)].failure); }

int extend(const position_t* pos, search_stack_t* ss, int mate_threat) {
  const move_t move = ss->move;
  int          ext  = pos->check ? Options.check_ext : 0;
  if (ss->check) {
    if (ss->num_of_evasions == 1)
      ext += Options.one_reply_ext;
    else if (ss->num_of_evasions == 2)
      ext += Options.two_replies_ext;
  }
  if (mate_threat)
    ext += Options.mate_threat_ext;
  if (move_piece(move) == PAWN && PawnRank[pos->xside][move_to(move)] == SEVENTH_RANK)
    ext += Options.p7th_ext;

  const int captured = move_captured(move);
  if (captured > PAWN && pawn_endgame(pos))
    ext = captured == QUEEN ? PAWN_ENDING_EXT_QUEEN : captured == ROOK ? PAWN_ENDING_EXT_ROOK : PAWN_ENDING_EXT_MINOR;
  else
    ext = std::min(ext, ONE_PLY);
  ss->extension = ext;
  return ext;
}

bool ok_to_reduce(const position_t* pos, const search_stack_t*, bool pvnode, move_t move) {
  if (!mode_applies(Options.lmr, pvnode) || move_promotion(move) || move_captured(move))
    return false;
  if (move_piece(move) == PAWN && pawn_is_passed(pos, move_to(move), pos->xside))
    return false;
  const int piece = pos->board(move_to(move));
  switch (Options.lmr_criterion) {
  case REDUCE_BY_KNOWLEDGE: return true;
  case REDUCE_BY_KNOWLEDGE_AND_HISTORY:
    return success_count(piece, move_to(move)) <= 4 * failure_count(piece, move_to(move));
  default:  // REDUCE_BY_HISTORY
    return success_count(piece, move_to(move)) <= 2 * failure_count(piece, move_to(move));
  }
}

bool ok_to_prune(const position_t* pos, const search_stack_t*, move_t move) {
  if (Options.lmr == MODE_OFF || move_promotion(move) || move_captured(move))
    return false;
  if (move_piece(move) == PAWN && pawn_is_passed(pos, move_to(move), pos->side))
    return false;
  const int piece = pos->board(move_from(move));
  return success_count(piece, move_to(move)) * 4 < failure_count(piece, move_to(move));
}

bool moves_are_connected(position_t* pos, move_t m1, move_t m2) {
  if (m2 == MOVE_END || m2 == MOVE_NULL)
    return false;
  const int f1 = move_from(m1), t1 = move_to(m1);
  const int f2 = move_from(m2), t2 = move_to(m2);

  // 1, 2: the threat moves the piece that just moved, or goes where it came from.
  if (f2 == t1 || t2 == f1)
    return true;

  // 3: a slider's threat runs through the square the move just left.
  if (SlidingArray[move_piece(m2)] && std::abs(AttackData[f1 - t2].step) == std::abs(AttackData[f2 - t2].step)
      && (f1 - t2) * (f1 - f2) < 0)
    return true;

  // 4: the piece that just moved defends the threatened square (through the
  // square the threatening piece leaves).
  const int piece = pos->board(t1);
  assert(colour_of(piece) <= BLACK);  // the piece that made m1 stands there
  if (AttackData[t1 - t2].may_attack & PieceMask[piece]) {
    if (!SlidingArray[piece])
      return true;
    const uint8_t saved = pos->board(f2);
    pos->board(f2)      = EMPTY;
    const bool defends  = piece_attacks(pos, piece, t1, t2);
    pos->board(f2)      = saved;
    if (defends)
      return true;
  } else if (!SlidingArray[piece])
    return false;

  // 5: the threat uncovers the moved slider's line to the king of the side
  // to move.
  const int ksq  = king_square(pos, pos->side);
  const int step = AttackData[t1 - ksq].step;
  if (!(AttackData[t1 - ksq].may_attack & PieceMask[piece]) || AttackData[f2 - ksq].step != step
      || AttackData[t2 - ksq].step == step)
    return false;
  return first_occupied(pos, f2, step) == ksq && first_occupied(pos, f2, -step) == t1;
}

bool pawn_is_passed(const position_t* pos, int sq, int side) {
  const int      f     = file_of(sq);
  const int      r     = rank_of(sq);
  const uint8_t* files = pos->pawn_files(side ^ 1);
  const int      ranks = files[f - 1] | files[f] | files[f + 1];
  const int      ahead = side == WHITE ? (0xFE << r) & 0xFF : (1 << r) - 1;
  return !(ranks & ahead);
}
