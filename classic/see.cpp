#include "see.h"

#include <initializer_list>

namespace {

constexpr int MAX_ATTACKERS = 16;    // one colour's men, at most 16 by set_position
constexpr int NO_VALUE      = 4097;  // above the king's 4096

struct attackers_t {
  int sq[MAX_ATTACKERS];
  int n;
};

void add_attacker(attackers_t* a, int sq) {
  assert(a->n < MAX_ATTACKERS);
  if (a->n < MAX_ATTACKERS)
    a->sq[a->n++] = sq;
}

// The first non-empty square walking from sq away from target, when the piece
// there attacks target along that line once sq is vacated; else -1.  Only
// lines (queen directions) can hide an x-ray.
int xray_behind(const position_t* pos, int sq, int target) {
  const attack_data_t& ad = AttackData[sq - target];
  if (!(ad.may_attack & QUEEN_BIT))
    return -1;
  int t = sq - ad.step;
  while (pos->board(t) == EMPTY)
    t -= ad.step;
  // The border is no piece, and its distance to target may lie outside AttackData.
  if (pos->board(t) == OUTSIDE)
    return -1;
  return (PieceMask[pos->board(t)] & AttackData[t - target].may_attack) ? t : -1;
}

// The first non-empty square from sq in direction d.
int first_piece(const position_t* pos, int sq, int d) {
  int t = sq + d;
  while (pos->board(t) == EMPTY)
    t += d;
  return t;
}

}  // namespace

bool is_attacked(const position_t* pos, int square, int side) {
  for (int sq = king_square(pos, side); sq != LIST_END; sq = pos->piece_list[sq].n)
    if (sq <= 0x77 && piece_attacks(pos, pos->board(sq), sq, square))
      return true;
  return false;
}

bool attacked_by_non_king(const position_t* pos, int square, int side) {
  int pawn = make_piece(side, PAWN);
  if (pos->board(square - Directions[pawn][0]) == pawn || pos->board(square - Directions[pawn][1]) == pawn)
    return true;
  if (pos->piece_count[side][KNIGHT])
    for (int sq = first_square(pos, make_piece(side, KNIGHT)); sq <= 0x77; sq = pos->piece_list[sq].n)
      if (AttackData[sq - square].may_attack & KNIGHT_BIT)
        return true;
  for (int type : { BISHOP, ROOK, QUEEN }) {
    if (type == BISHOP && !pos->piece_count[side][BISHOP])
      continue;
    int code = make_piece(side, type);
    for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n)
      if (piece_attacks(pos, code, sq, square))
        return true;
  }
  return false;
}

int see(const position_t* pos, int from, int to) {
  assert(colour_of(pos->board(from)) <= BLACK && square_is_ok(to));
  attackers_t attackers[2] = {};

  // Step 1. The slider behind the mover joins first.
  int behind = xray_behind(pos, from, to);
  if (behind >= 0)
    add_attacker(&attackers[colour_of(pos->board(behind))], behind);

  // Step 2. Every other attacker of the square, cheapest kinds first.
  for (int c = WHITE; c <= BLACK; c++) {
    int pawn = make_piece(c, PAWN);
    for (int sq : { c == WHITE ? to - 17 : to + 17, c == WHITE ? to - 15 : to + 15 })
      if (sq != from && pos->board(sq) == pawn)
        add_attacker(&attackers[c], sq);
    for (int type : { KNIGHT, BISHOP, ROOK, QUEEN, KING }) {
      int code = make_piece(c, type);
      for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n)
        if (sq != from && piece_attacks(pos, code, sq, to))
          add_attacker(&attackers[c], sq);
    }
  }

  // Step 3. The swap list: gain[n] is what the side making capture n has
  // won so far if the exchange stopped right after it.
  int gain[2 * MAX_ATTACKERS + 1];
  int c        = colour_of(pos->board(from)) ^ 1;
  gain[0]      = PieceValues[pos->board(to)];
  int at_stake = PieceValues[pos->board(from)];
  int n        = 1;

  // Step 4. Both sides recapture with their least valuable attacker; every
  // capture may uncover a slider behind the capturing piece.
  while (attackers[c].n > 0) {
    attackers_t& a    = attackers[c];
    int          best = 0, best_value = NO_VALUE;
    for (int i = 0; i < a.n; i++) {
      int v = PieceValues[pos->board(a.sq[i])];
      if (v < best_value) {
        best_value = v;
        best       = i;
      }
    }
    int sq     = a.sq[best];
    a.sq[best] = a.sq[--a.n];

    behind = xray_behind(pos, sq, to);
    if (behind >= 0)
      add_attacker(&attackers[colour_of(pos->board(behind))], behind);

    gain[n] = at_stake - gain[n - 1];
    n++;
    at_stake = best_value;
    c ^= 1;
  }

  // Step 5. Either side may decline to go on capturing.
  for (int k = n - 1; k > 0; k--)
    if (-gain[k] < gain[k - 1])
      gain[k - 1] = -gain[k];
  return gain[0];
}

bool global_see(const position_t* pos, int side, int min_value) {
  if (min_value < 1)
    return true;
  int xside = side ^ 1;

  // A capture of v by a piece worth cost: enough when it wins min_value even
  // if the capturing piece is lost, else ask the exchange.
  auto wins = [&](int from, int target, int cost) {
    int code = pos->board(target);
    if (colour_of(code) != xside)
      return false;
    int v = PieceValues[code];
    if (v < min_value)
      return false;
    return v - cost >= min_value || see(pos, from, target) >= min_value;
  };

  int pawn = make_piece(side, PAWN);
  for (int sq = first_square(pos, pawn); sq <= 0x77; sq = pos->piece_list[sq].n) {
    if (PawnRank[side][sq] == 6)
      return true;
    for (const int* d = Directions[pawn]; *d; d++)
      if (wins(sq, sq + *d, PieceValues[PAWN]))
        return true;
  }
  int knight = make_piece(side, KNIGHT);
  for (int sq = first_square(pos, knight); sq <= 0x77; sq = pos->piece_list[sq].n)
    for (const int* d = Directions[knight]; *d; d++)
      if (wins(sq, sq + *d, PieceValues[KNIGHT]))
        return true;
  for (int type : { BISHOP, ROOK }) {
    int code = make_piece(side, type);
    for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n)
      for (const int* d = Directions[code]; *d; d++)
        if (wins(sq, first_piece(pos, sq, *d), PieceValues[code]))
          return true;
  }
  int queen = make_piece(side, QUEEN);
  for (int sq = first_square(pos, queen); sq <= 0x77; sq = pos->piece_list[sq].n)
    for (const int* d = Directions[queen]; *d; d++) {
      int target = first_piece(pos, sq, *d);
      int code   = pos->board(target);
      if (colour_of(code) == xside && PieceValues[code] >= min_value && see(pos, sq, target) >= min_value)
        return true;
    }
  int ksq = king_square(pos, side);
  for (const int* d = Directions[make_piece(side, KING)]; *d; d++) {
    int code = pos->board(ksq + *d);
    if (colour_of(code) == xside && PieceValues[code] >= min_value && !is_attacked(pos, ksq + *d, xside))
      return true;
  }
  return false;
}
