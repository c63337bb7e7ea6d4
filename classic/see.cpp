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


}  // namespace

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

bool is_attacked(const position_t* pos, int square, int side) {
  // Pawns and the king by the squares they would stand on, then knights and
  // sliders from their lists: the answer is the same whatever the order, and
  // the pawns, the longest part of the chain, cost two reads this way.
  const int pawn = make_piece(side, PAWN);
  if (pos->board(square - Directions[pawn][0]) == pawn || pos->board(square - Directions[pawn][1]) == pawn)
    return true;
  if (AttackData[king_square(pos, side) - square].may_attack & KING_BIT)
    return true;
  for (int type : { KNIGHT, BISHOP, ROOK, QUEEN }) {
    const int code = make_piece(side, type);
    for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n)
      if (piece_attacks(pos, code, sq, square))
        return true;
  }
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

namespace {

// The men that attack `to` along one of the eight lines out of it: the first
// man on each line when it is a bishop, rook, queen or king that attacks
// along that line. Looking outward from the target walks each line once,
// instead of once per slider that stands on some line through it. The piece
// on `from` hides its line: what stands behind it is the mover's x-ray.
struct line_hits_t {
  uint8_t types[2];  // by colour: bit t set when a man of type t was found
  uint8_t twice[2];  // by colour: bit t set when two or more were
  uint8_t sq[16];    // by piece code: the square of the last one found
};

void find_line_hits(const position_t* pos, int from, int to, line_hits_t* h) {
  h->types[WHITE] = h->types[BLACK] = h->twice[WHITE] = h->twice[BLACK] = 0;
  // Pointer steps: each square of the unrolled walks is one load at a
  // fixed offset (see add_captures_along in movegen.cpp).
  const uint8_t* const origin = pos->board_ptr(to);
#pragma GCC unroll 8
  for (int d : QueenLines) {
    const uint8_t* p = origin + d;
    while (*p == EMPTY)
      p += d;
    const int t    = to + int(p - origin);
    const int code = *p;
    // Pawns are looked up by square and knights never attack along a line;
    // the border's type is 0.
    if (t == from || type_of(code) <= KNIGHT || !(AttackData[t - to].may_attack & PieceMask[code]))
      continue;
    const uint8_t bit = uint8_t(1 << type_of(code));
    h->twice[colour_of(code)] |= h->types[colour_of(code)] & bit;
    h->types[colour_of(code)] |= bit;
    h->sq[code] = uint8_t(t);
  }
}

// The attackers of `to` of colour c but the piece on `from`, in the order
// the exchange takes equal values in: pawns (the left capture first),
// knights, bishops, rooks and queens each in list order, the king. A code
// with two or more line hits is read from its list to keep that order.
void collect_attackers(const position_t* pos, int from, int to, int c, const line_hits_t* h, attackers_t* a) {
  const int pawn = make_piece(c, PAWN);
  for (int sq : { c == WHITE ? to - 17 : to + 17, c == WHITE ? to - 15 : to + 15 })
    if (sq != from && pos->board(sq) == pawn)
      add_attacker(a, sq);
  for (int sq = first_square(pos, make_piece(c, KNIGHT)); sq <= 0x77; sq = pos->piece_list[sq].n)
    if (sq != from && (AttackData[sq - to].may_attack & KNIGHT_BIT))
      add_attacker(a, sq);
  // The types found, lowest first: bishop, rook, queen, king.
  for (unsigned types = h->types[c]; types; types &= types - 1) {
    const int code = make_piece(c, __builtin_ctz(types));
    if (!(h->twice[c] & (1 << type_of(code))))
      add_attacker(a, h->sq[code]);
    else
      for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n)
        if (sq != from && piece_attacks(pos, code, sq, to))
          add_attacker(a, sq);
  }
}

}  // namespace

int see(const position_t* pos, int from, int to) {
  assert(colour_of(pos->board(from)) <= BLACK && square_is_ok(to));
  attackers_t attackers[2];
  attackers[WHITE].n = attackers[BLACK].n = 0;

  // Step 1. The slider behind the mover joins first.
  int behind = xray_behind(pos, from, to);
  if (behind >= 0)
    add_attacker(&attackers[colour_of(pos->board(behind))], behind);

  // Step 2. Every other attacker of the square, cheapest kinds first. The
  // side to recapture is collected first: without an attacker it leaves
  // the mover's gain as it is, and the mover's list is never read.
  line_hits_t hits;
  find_line_hits(pos, from, to, &hits);
  const int recapturer = colour_of(pos->board(from)) ^ 1;
  collect_attackers(pos, from, to, recapturer, &hits, &attackers[recapturer]);
  if (attackers[recapturer].n == 0)
    return PieceValues[pos->board(to)];
  collect_attackers(pos, from, to, recapturer ^ 1, &hits, &attackers[recapturer ^ 1]);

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

namespace {

// The first man (or the border) from `origin` along d: a pointer walk, as in
// find_line_hits.
inline const uint8_t* first_on_line(const uint8_t* origin, int d) {
  const uint8_t* p = origin + d;
  while (*p == EMPTY)
    p += d;
  return p;
}

}  // namespace

bool global_see(const position_t* pos, int side, int min_value) {
  if (min_value < 1)
    return true;
  int xside = side ^ 1;

  // A capture of v by a piece worth cost: enough when it wins min_value even
  // if the capturing piece is lost, else ask the exchange.
  auto wins = [&](int from, int target, int code, int cost) {
    if (colour_of(code) != xside)
      return false;
    int v = PieceValues[code];
    if (v < min_value)
      return false;
    return v - cost >= min_value || see(pos, from, target) >= min_value;
  };

  // The steps are constants, each square read through a pointer into the
  // board: this runs for most nodes near the leaves that might fail high.
  const int push = PawnPush[side];
  int       pawn = make_piece(side, PAWN);
  for (int sq = first_square(pos, pawn); sq <= 0x77; sq = pos->piece_list[sq].n) {
    if (PawnRank[side][sq] == 6)
      return true;
    const uint8_t* const at = pos->board_ptr(sq);
    if (wins(sq, sq + push - 1, at[push - 1], PieceValues[PAWN])
        || wins(sq, sq + push + 1, at[push + 1], PieceValues[PAWN]))
      return true;
  }
  int knight = make_piece(side, KNIGHT);
  for (int sq = first_square(pos, knight); sq <= 0x77; sq = pos->piece_list[sq].n) {
    const uint8_t* const at = pos->board_ptr(sq);
    for (int d : KnightSteps)
      if (wins(sq, sq + d, at[d], PieceValues[KNIGHT]))
        return true;
  }
  auto slider_wins = [&](int code, const int* lines, int n) {
    for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n) {
      const uint8_t* const at = pos->board_ptr(sq);
      for (int i = 0; i < n; i++) {
        const uint8_t* p = first_on_line(at, lines[i]);
        if (wins(sq, sq + int(p - at), *p, PieceValues[code]))
          return true;
      }
    }
    return false;
  };
  if (slider_wins(make_piece(side, BISHOP), BishopLines, 4) || slider_wins(make_piece(side, ROOK), RookLines, 4))
    return true;
  int queen = make_piece(side, QUEEN);
  for (int sq = first_square(pos, queen); sq <= 0x77; sq = pos->piece_list[sq].n) {
    const uint8_t* const at = pos->board_ptr(sq);
    for (int d : QueenLines) {
      const uint8_t* p    = first_on_line(at, d);
      int            code = *p;
      if (colour_of(code) == xside && PieceValues[code] >= min_value && see(pos, sq, sq + int(p - at)) >= min_value)
        return true;
    }
  }
  int                  ksq = king_square(pos, side);
  const uint8_t* const at  = pos->board_ptr(ksq);
  for (int d : KingSteps) {
    int code = at[d];
    if (colour_of(code) == xside && PieceValues[code] >= min_value && !is_attacked(pos, ksq + d, xside))
      return true;
  }
  return false;
}
