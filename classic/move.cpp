#include "move.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "see.h"
#include "zobrist.h"

namespace {

// ---------------------------------------------------------------------------
// Piece-list edits, all O(1)
// ---------------------------------------------------------------------------

void list_move(position_t* pos, int from, int to) {
  list_t* l    = pos->piece_list;
  l[to]        = l[from];
  l[l[to].n].p = uint8_t(to);
  l[l[to].p].n = uint8_t(to);
}

void list_remove(position_t* pos, int sq) {
  list_t* l    = pos->piece_list;
  l[l[sq].p].n = l[sq].n;
  l[l[sq].n].p = l[sq].p;
}

void list_insert(position_t* pos, int sq, int code) {
  list_t* l    = pos->piece_list;
  int     h    = LIST_HEAD + code;
  l[sq].n      = l[h].n;
  l[l[sq].n].p = uint8_t(sq);
  l[sq].p      = uint8_t(h);
  l[h].n       = uint8_t(sq);
}

void pawn_file_set(position_t* pos, int c, int sq) { pos->pawn_files(c)[file_of(sq)] |= uint8_t(1 << rank_of(sq)); }

void pawn_file_clear(position_t* pos, int c, int sq) {
  pos->pawn_files(c)[file_of(sq)] &= uint8_t(~(1 << rank_of(sq)));
}

// Writes the key of the position about to be left into previous_keys.  A
// full history keeps only its newest PREVIOUS_KEYS_KEPT keys, moved to the
// front (see position.h): a game of any length never writes past the array.
[[gnu::cold, gnu::noinline]] void rebase_previous_keys(position_t* pos) {
  constexpr int drop = PREVIOUS_KEYS_SIZE - PREVIOUS_KEYS_KEPT;
  std::memmove(pos->previous_keys, pos->previous_keys + drop, PREVIOUS_KEYS_KEPT * sizeof(hashkey_t));
  pos->gply -= drop;
}

void record_key(position_t* pos) {
  if (pos->gply >= PREVIOUS_KEYS_SIZE)
    rebase_previous_keys(pos);
  pos->previous_keys[pos->gply] = pos->key;
}

// The castling rights that a move from or to sq takes away.
int rights_lost(int from, int to) {
  int       lost = 0;
  const int wk = InitialKSQ, wkr = InitialKRSQ, wqr = InitialQRSQ;
  const int bk = wk + 0x70, bkr = wkr + 0x70, bqr = wqr + 0x70;
  if (from == wk || from == wkr || to == wkr)
    lost |= WHITE_OO;
  if (from == wk || from == wqr || to == wqr)
    lost |= WHITE_OOO;
  if (from == bk || from == bkr || to == bkr)
    lost |= BLACK_OO;
  if (from == bk || from == bqr || to == bqr)
    lost |= BLACK_OOO;
  return lost;
}

// The discovered-check test: the line from sq to ksq is open and the first
// piece behind sq (seen from ksq) belongs to colour c and attacks ksq along
// it.  Returns that piece's square, or -1.
// The walks along the line, once sq is known to be on one through ksq.
int discovered_attacker_on_line(const position_t* pos, int sq, int ksq, int c, int step) {
  int t = sq + step;
  while (pos->board(t) == EMPTY)
    t += step;
  if (t != ksq)
    return -1;
  t = sq - step;
  while (pos->board(t) == EMPTY)
    t -= step;
  int code = pos->board(t);
  return (colour_of(code) == c && (PieceMask[code] & AttackData[t - ksq].may_attack)) ? t : -1;
}

// Most squares lie on no line through the king: that answer is given inline
// at each caller, the walks stay a call.
inline int discovered_attacker(const position_t* pos, int sq, int ksq, int c) {
  const attack_data_t& ad = AttackData[sq - ksq];
  if (!(ad.may_attack & QUEEN_BIT))
    return -1;
  return discovered_attacker_on_line(pos, sq, ksq, c, ad.step);
}

}  // namespace

// ---------------------------------------------------------------------------
// Making and unmaking moves
// ---------------------------------------------------------------------------

void make_move(position_t* pos, move_t m, undo_info_t* u) {
  assert(position_is_ok(pos));
  const int side = pos->side, xside = pos->xside;
  const int from = move_from(m), to = move_to(m);
  const int promotion = move_promotion(m), captured = move_captured(m);
  const int piece = pos->board(from);
  const int pp    = promotion ? make_piece(side, promotion) : piece;

  // Step 1. Save what cannot be recomputed on the way back.
  record_key(pos);
  u->ep_square    = pos->ep_square;
  u->castle_flags = pos->castle_flags;
  u->rule50       = pos->rule50;
  u->key          = pos->key;
  u->pkey         = pos->pkey;
  u->last_move    = pos->last_move;
  u->check        = pos->check;
  u->check_sqs[0] = pos->check_sqs[0];
  u->check_sqs[1] = pos->check_sqs[1];

  // Steps 2-4. Counter, sums and the moving piece's keys.
  pos->rule50 = (captured || move_piece(m) == PAWN) ? 0 : pos->rule50 + 1;
  if (promotion)  // else pp is piece
    pos->material[side] += PieceValues[pp] - PieceValues[piece];
  pos->psq[side] += PSqTables[pp][to] - PSqTables[piece][from];
  pos->key ^= zobrist_key(piece, from) ^ zobrist_key(pp, to) ^ ZobColour ^ ZobEP[sq64(pos->ep_square)];

  // Step 5. Pawn key and files.
  if (type_of(piece) == PAWN) {
    pos->pkey ^= zobrist_key(piece, from);
    pawn_file_clear(pos, side, from);
    if (!promotion) {
      pos->pkey ^= zobrist_key(piece, to);
      pawn_file_set(pos, side, to);
    }
  }

  // Step 6. The captured piece leaves.
  if (captured) {
    const int cap   = make_piece(xside, captured);
    const int capsq = move_is_ep(m) ? to - PawnPush[side] : to;
    list_remove(pos, capsq);
    pos->board(capsq) = EMPTY;
    pos->key ^= zobrist_key(cap, capsq);
    if (captured == PAWN) {
      pos->pkey ^= zobrist_key(cap, capsq);
      pawn_file_clear(pos, xside, capsq);
    }
    pos->piece_count[xside][captured]--;
    pos->material[xside] -= PieceValues[cap];
    pos->psq[xside] -= PSqTables[cap][capsq];
  }

  // Steps 7-8. Lists and board.
  if (promotion) {
    list_remove(pos, from);
    list_insert(pos, to, pp);
    pos->piece_count[side][PAWN]--;
    pos->piece_count[side][promotion]++;
  } else
    list_move(pos, from, to);
  pos->board(to)   = uint8_t(pp);
  pos->board(from) = EMPTY;

  // Step 9. An en-passant square only when an enemy pawn can use it.
  const int enemy_pawn = make_piece(xside, PAWN);
  if (type_of(piece) == PAWN && to - from == 2 * PawnPush[side]
      && (pos->board(to + 1) == enemy_pawn || pos->board(to - 1) == enemy_pawn)) {
    pos->ep_square = (from + to) / 2;
    pos->key ^= ZobEP[sq64(pos->ep_square)];
  } else
    pos->ep_square = 0;

  // Step 10. Castling moves the rook.  The board is written in this order so
  // that every Chess960 arrangement comes out right (king staying put, rook
  // on the king's target); the lists are rebuilt since king and rook may
  // share or swap squares.
  if (move_is_castle(m)) {
    const int base = side * 0x70;
    const int rook = make_piece(side, ROOK), king = make_piece(side, KING);
    int       r, rt;
    if (file_of(to) == 6) {
      r  = base + InitialKRSQ;
      rt = base + 5;
    } else {
      r  = base + InitialQRSQ;
      rt = base + 3;
    }
    pos->board(r)  = EMPTY;
    pos->board(rt) = uint8_t(rook);
    pos->board(to) = uint8_t(king);
    pos->psq[side] += PSqTables[rook][rt] - PSqTables[rook][r];
    pos->key ^= zobrist_key(rook, r) ^ zobrist_key(rook, rt);
    init_piece_lists(pos);
  }

  // Step 11. Castling rights, keyed by the whole flag value. A move between
  // the second and seventh ranks, or one made with every right gone, changes
  // no right, and the two key updates would cancel.
  const bool inner = unsigned(rank_of(from) - 1) < 6 && unsigned(rank_of(to) - 1) < 6;
  if (!inner && pos->castle_flags != NO_CASTLING) {
    pos->key ^= ZobCastle[pos->castle_flags];
    pos->castle_flags |= rights_lost(from, to);
    pos->key ^= ZobCastle[pos->castle_flags];
  }

  // Step 12. Over to the other side.
  pos->gply++;
  pos->side      = xside;
  pos->xside     = side;
  pos->last_move = m;
  if ((m & (MOVE_CASTLE | MOVE_EP)) || promotion)
    pos->check = find_checkers(pos, pos->check_sqs);
  else {
    // find_checkers' own common case, written out here where the move's
    // squares and piece are at hand: the piece on `to` checks directly, or
    // the line it left uncovers a slider of the side that moved.
    const int ksq     = king_square(pos, xside);
    int       n       = 0;
    pos->check_sqs[0] = 0;
    pos->check_sqs[1] = 0;
    if (piece_attacks(pos, pp, to, ksq))
      pos->check_sqs[n++] = to;
    const int disc = discovered_attacker(pos, from, ksq, side);
    if (disc >= 0)
      pos->check_sqs[n++] = disc;
    pos->check = n;
  }
  assert(position_is_ok(pos));
}

void unmake_move(position_t* pos, move_t m, undo_info_t* u) {
  assert(position_is_ok(pos));
  const int side = pos->xside, xside = pos->side;
  const int from = move_from(m), to = move_to(m);
  const int promotion = move_promotion(m), captured = move_captured(m);
  const int piece = make_piece(side, move_piece(m));

  // Step 1. The saved state.
  pos->side  = side;
  pos->xside = xside;
  pos->gply--;
  pos->ep_square    = u->ep_square;
  pos->castle_flags = u->castle_flags;
  pos->rule50       = u->rule50;
  pos->key          = u->key;
  pos->pkey         = u->pkey;
  pos->last_move    = u->last_move;
  pos->check        = u->check;
  pos->check_sqs[0] = u->check_sqs[0];
  pos->check_sqs[1] = u->check_sqs[1];

  // Steps 2-3. The moving piece's list entry, sums and pawn files.
  if (!promotion) {
    list_move(pos, to, from);
    pos->psq[side] += PSqTables[piece][from] - PSqTables[piece][to];
    if (type_of(piece) == PAWN) {
      pawn_file_clear(pos, side, to);
      pawn_file_set(pos, side, from);
    }
  } else {
    const int pp = make_piece(side, promotion);
    list_remove(pos, to);
    list_insert(pos, from, piece);
    pos->piece_count[side][PAWN]++;
    pos->piece_count[side][promotion]--;
    pos->material[side] += PieceValues[piece] - PieceValues[pp];
    pos->psq[side] += PSqTables[piece][from] - PSqTables[pp][to];
    pawn_file_set(pos, side, from);
  }

  // Step 4. Board.
  pos->board(from) = uint8_t(piece);
  pos->board(to)   = EMPTY;

  // Step 5. The captured piece comes back.
  if (captured) {
    const int cap     = make_piece(xside, captured);
    const int capsq   = move_is_ep(m) ? to - PawnPush[side] : to;
    pos->board(capsq) = uint8_t(cap);
    list_insert(pos, capsq, cap);
    pos->piece_count[xside][captured]++;
    pos->material[xside] += PieceValues[cap];
    pos->psq[xside] += PSqTables[cap][capsq];
    if (captured == PAWN)
      pawn_file_set(pos, xside, capsq);
  }

  // Step 6. Castling: clear both targets, then rook and king back home.
  if (move_is_castle(m)) {
    const int  base                                            = side * 0x70;
    const bool king_side                                       = file_of(to) == 6;
    pos->board(base + (king_side ? 6 : 2))                     = EMPTY;
    pos->board(base + (king_side ? 5 : 3))                     = EMPTY;
    pos->board(base + (king_side ? InitialKRSQ : InitialQRSQ)) = uint8_t(make_piece(side, ROOK));
    pos->board(from)                                           = uint8_t(piece);
    init_piece_lists(pos);
    pos->psq[side] = compute_psq(pos, side);
  }
  assert(position_is_ok(pos));
}

void make_nullmove(position_t* pos, undo_info_t* u) {
  assert(!pos->check && position_is_ok(pos));
  record_key(pos);
  u->ep_square    = pos->ep_square;
  u->castle_flags = pos->castle_flags;
  u->rule50       = pos->rule50;
  u->key          = pos->key;
  u->last_move    = pos->last_move;
  pos->key ^= ZobColour ^ ZobEP[sq64(pos->ep_square)];
  pos->rule50++;
  pos->gply++;
  pos->side ^= 1;
  pos->xside ^= 1;
  pos->ep_square = 0;
  pos->last_move = MOVE_NULL;
  assert(position_is_ok(pos));
}

void unmake_nullmove(position_t* pos, undo_info_t* u) {
  pos->gply--;
  pos->side ^= 1;
  pos->xside ^= 1;
  pos->ep_square    = u->ep_square;
  pos->castle_flags = u->castle_flags;
  pos->rule50       = u->rule50;
  pos->key          = u->key;
  pos->last_move    = u->last_move;
  assert(position_is_ok(pos));
}

// ---------------------------------------------------------------------------
// Checks and legality
// ---------------------------------------------------------------------------

int find_checkers(const position_t* pos, int* chsqs) {
  const move_t last = pos->last_move;
  if (last == MOVE_NULL)
    return 0;
  chsqs[0] = chsqs[1] = 0;
  const int ksq       = king_square(pos, pos->side);
  int       n         = 0;

  // A fresh position, and moves that change more than one line (castling,
  // en passant, promotion): scan all enemy pieces.
  if (last == MOVE_END || (last & (MOVE_CASTLE | MOVE_EP)) || move_promotion(last))
    return scan_checkers(pos, chsqs);

  // Otherwise only the moved piece and the line it left can give check.
  const int to = move_to(last), from = move_from(last);
  if (piece_attacks(pos, pos->board(to), to, ksq))
    chsqs[n++] = to;
  const int disc = discovered_attacker(pos, from, ksq, pos->xside);
  if (disc >= 0)
    chsqs[n++] = disc;
  return n;
}

bool position_is_check(const position_t* pos) {
  const move_t last = pos->last_move;
  if (last == MOVE_NULL)
    return false;
  const int ksq = king_square(pos, pos->side);
  if (last == MOVE_END || (last & (MOVE_CASTLE | MOVE_EP)))
    return is_attacked(pos, ksq, pos->xside);
  const int to = move_to(last);
  return piece_attacks(pos, pos->board(to), to, ksq) || discovered_attacker(pos, move_from(last), ksq, pos->xside) >= 0;
}

bool move_is_check_full(const position_t* pos, move_t m) {
  const int eksq = king_square(pos, pos->xside);
  const int from = move_from(m), to = move_to(m);
  const int piece = make_piece(pos->side, move_piece(m));

  // Direct, with from still occupied on the board.
  if (piece_attacks(pos, piece, to, eksq))
    return true;

  // Discovered, unless the piece stays on the line.
  const attack_data_t& ad = AttackData[from - eksq];
  if (!(ad.may_attack & QUEEN_BIT) || AttackData[to - eksq].step == ad.step)
    return false;
  return discovered_attacker(pos, from, eksq, pos->side) >= 0;
}

bool move_is_legal_full(position_t* pos, move_t m) {
  // Step 1. In check the search plays only evasions, legal by construction.
  if (pos->check)
    return true;
  const int from = move_from(m), to = move_to(m);

  // Step 2. The king must not step onto an attacked square.
  if (move_piece(m) == KING)
    return !is_attacked(pos, to, pos->xside);

  // Steps 3-4. Off any line to the king, or moving along it: no pin matters.
  const int            ksq = king_square(pos, pos->side);
  const attack_data_t& ad  = AttackData[from - ksq];
  if (!(ad.may_attack & QUEEN_BIT) || AttackData[to - ksq].step == ad.step)
    return true;

  // Step 5. En passant along the king's rank takes two pawns off it.
  if (move_is_ep(m) && (ad.step == 1 || ad.step == -1))
    return ep_is_legal(pos, m);

  // Steps 6-7. Pinned by an enemy slider behind the piece.
  const int pinner = discovered_attacker(pos, from, ksq, pos->xside);
  return pinner < 0 || !SlidingArray[pos->board(pinner)];
}

bool ep_is_legal(position_t* pos, move_t m) {
  undo_info_t u;
  make_move(pos, m, &u);
  const bool legal = !is_attacked(pos, king_square(pos, pos->xside), pos->side);
  unmake_move(pos, m, &u);
  return legal;
}

namespace {

// Fifty moves with rule50 at 100 or more: a side in check at the hundredth
// ply may still be mated. Rare, and kept out of draw so that the test made
// at every node saves no registers for it.
[[gnu::cold, gnu::noinline]] bool fifty_moves_draw(const position_t* pos) {
  return pos->rule50 > 100 || !position_is_check(pos);
}

}  // namespace

bool draw(const position_t* pos) {
  // Step 1. Fifty moves.
  if (pos->rule50 >= 100 && fifty_moves_draw(pos))
    return true;

  // Steps 2 and 3. Material that cannot mate: bare kings, or no pawns and
  // less than a rook.
  if (pos->material[WHITE] == 0 && pos->material[BLACK] == 0)
    return true;
  if (pos->piece_count[WHITE][PAWN] + pos->piece_count[BLACK][PAWN] == 0
      && pos->material[WHITE] + pos->material[BLACK] < PieceValues[WR])
    return true;

  // Step 4. Repetition of a position since the last irreversible move, which
  // may be that move's own position or the set-up position.
  assert(pos->gply <= PREVIOUS_KEYS_SIZE);
  int last = std::min({ pos->rule50, pos->gply, PREVIOUS_KEYS_SIZE });
  for (int i = 2; i <= last; i += 2)
    if (pos->previous_keys[pos->gply - i] == pos->key)
      return true;
  return false;
}
