#include "movegen.h"

#include "move.h"
#include "see.h"

namespace {

constexpr int PROMOTIONS[4] = { QUEEN, ROOK, BISHOP, KNIGHT };

inline move_stack_t* add(move_stack_t* ms, int from, int to, int type, int captured, int promotion = 0,
                         move_t flags = 0) {
  ms->move = encode_move(from, to, type, captured, promotion, flags);
  return ms + 1;
}

inline move_stack_t* add_promotions(move_stack_t* ms, int from, int to, int captured) {
  for (int p : PROMOTIONS)
    ms = add(ms, from, to, PAWN, captured, p);
  return ms;
}

inline bool enemy(int xside, int code) { return colour_of(code) == xside; }

// En passant: every own pawn beside the pawn that just stepped twice.
move_stack_t* add_ep_captures(const position_t* pos, move_stack_t* ms) {
  const int ep = pos->ep_square;
  if (!ep)
    return ms;
  const int pawn = make_piece(pos->side, PAWN);
  for (const int* d = Directions[make_piece(pos->xside, PAWN)]; *d; d++)
    if (pos->board(ep + *d) == pawn)
      ms = add(ms, ep + *d, ep, PAWN, PAWN, 0, MOVE_EP);
  return ms;
}

// Castling of the side to move, not in check, on one wing.  The king and
// the rook must stand on their initial squares before anything else is
// looked at: rights read from a FEN may name squares without them.
move_stack_t* add_castle(const position_t* pos, move_stack_t* ms, bool king_side) {
  const int side = pos->side;
  if (pos->castle_flags & castle_right(side, king_side))
    return ms;
  const int base = side * 0x70;
  const int k    = base + InitialKSQ;
  const int r    = base + (king_side ? InitialKRSQ : InitialQRSQ);
  const int kt   = base + (king_side ? 6 : 2);
  const int rt   = base + (king_side ? 5 : 3);
  if (pos->board(k) != make_piece(side, KING) || pos->board(r) != make_piece(side, ROOK))
    return ms;

  for (int sq = (k < kt ? k : kt); sq <= (k < kt ? kt : k); sq++)
    if ((pos->board(sq) != EMPTY && sq != k && sq != r) || is_attacked(pos, sq, pos->xside))
      return ms;
  for (int sq = (r < rt ? r : rt); sq <= (r < rt ? rt : r); sq++)
    if (pos->board(sq) != EMPTY && sq != k && sq != r)
      return ms;

  // A rook leaving b1/b8 uncovers the king on c1/c8 to a rook or queen on a1/a8.
  if (!king_side && r == base + 1) {
    const int a = pos->board(base);
    if (a == make_piece(side ^ 1, ROOK) || a == make_piece(side ^ 1, QUEEN))
      return ms;
  }
  return add(ms, k, kt, KING, 0, 0, MOVE_CASTLE);
}

// The pin test of the check and evasion generators: for the piece on sq and
// the king on k, the step of the line through both when the walk from sq to
// k is open and the first piece behind sq is a rook-line partner (rook or
// queen) or bishop-line partner (bishop or queen) of colour c; else 0.  A
// move of the piece in direction d keeps the line when the result is 0 or
// |d| equals |result|.
int line_step(const position_t* pos, int sq, int k, int c) {
  const attack_data_t& ad = AttackData[sq - k];
  if (!(ad.may_attack & QUEEN_BIT))
    return 0;
  int t = sq + ad.step;
  while (pos->board(t) == EMPTY)
    t += ad.step;
  if (t != k)
    return 0;
  t = sq - ad.step;
  while (pos->board(t) == EMPTY)
    t -= ad.step;
  const int partner = make_piece(c, (ad.may_attack & ROOK_BIT) ? ROOK : BISHOP);
  const int code    = pos->board(t);
  return (code == partner || code == make_piece(c, QUEEN)) ? ad.step : 0;
}

inline bool keeps_line(int line, int d) { return line == 0 || d == line || d == -line; }

// The moves of a knight or king of code on sq: its eight steps, in the
// order of its Directions row.
inline move_stack_t* add_steps(const position_t* pos, move_stack_t* ms, int sq, int code, int xside) {
  const int*           steps = Directions[code];
  const int            type  = type_of(code);
  const uint8_t* const at    = pos->board_ptr(sq);  // as in add_captures_along
#pragma GCC unroll 8
  for (int i = 0; i < 8; i++) {
    const int t = sq + steps[i];
    const int c = at[steps[i]];
    if (c == EMPTY)
      ms = add(ms, sq, t, type, 0);
    else if (enemy(xside, c))
      ms = add(ms, sq, t, type, type_of(c));
  }
  return ms;
}

// The moves of a slider of code on sq along the N lines of its Directions
// row, in that order.
template <int N>
inline move_stack_t* add_slides(const position_t* pos, move_stack_t* ms, int sq, int code, int xside) {
  const int*           lines  = Directions[code];
  const int            type   = type_of(code);
  const uint8_t* const origin = pos->board_ptr(sq);  // pointer steps, as in add_captures_along
#pragma GCC unroll 8
  for (int i = 0; i < N; i++) {
    const int      d = lines[i];
    const uint8_t* p = origin + d;
    int            t = sq + d;
    for (; *p == EMPTY; p += d, t += d)
      ms = add(ms, sq, t, type, 0);
    if (enemy(xside, *p))
      ms = add(ms, sq, t, type, type_of(*p));
  }
  return ms;
}

// The captures of a slider of code on sq along N fixed lines, in their order.
template <int N>
inline move_stack_t* add_captures_along(const position_t* pos, move_stack_t* ms, int sq, int code,
                                        const int (&lines)[N], int xside) {
  // The walk goes by a pointer into the board: with the steps constant each
  // square is then one load at a fixed offset, where an int square index
  // costs an addition and a sign extension per square besides.
  const uint8_t* const origin = pos->board_ptr(sq);
#pragma GCC unroll 8
  for (int i = 0; i < N; i++) {
    const uint8_t* p = origin + lines[i];
    while (*p == EMPTY)
      p += lines[i];
    if (enemy(xside, *p))
      ms = add(ms, sq, sq + int(p - origin), type_of(code), type_of(*p));
  }
  return ms;
}

// The captures of the sliders of one code, each along the fixed lists of
// lines in turn.
template <int... N>
inline move_stack_t* add_slider_captures(const position_t* pos, move_stack_t* ms, int code, int xside,
                                         const int (&... lines)[N]) {
  for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n)
    ((ms = add_captures_along(pos, ms, sq, code, lines, xside)), ...);
  return ms;
}

}  // namespace

// ---------------------------------------------------------------------------
// All pseudo-legal moves
// ---------------------------------------------------------------------------

move_stack_t* generate_moves(const position_t* pos, move_stack_t* ms) {
  const int side = pos->side, xside = pos->xside;
  const int push = PawnPush[side];

  // The colour's chain runs king, queens, rooks, bishops, knights, pawns, so
  // each kind's list in that order generates the chain's order; knowing the
  // kind, its steps are a fixed number and their loop is unrolled.
  ms = add_steps(pos, ms, king_square(pos, side), make_piece(side, KING), xside);
  for (int sq = first_square(pos, make_piece(side, QUEEN)); sq <= 0x77; sq = pos->piece_list[sq].n)
    ms = add_slides<8>(pos, ms, sq, make_piece(side, QUEEN), xside);
  for (int sq = first_square(pos, make_piece(side, ROOK)); sq <= 0x77; sq = pos->piece_list[sq].n)
    ms = add_slides<4>(pos, ms, sq, make_piece(side, ROOK), xside);
  for (int sq = first_square(pos, make_piece(side, BISHOP)); sq <= 0x77; sq = pos->piece_list[sq].n)
    ms = add_slides<4>(pos, ms, sq, make_piece(side, BISHOP), xside);
  for (int sq = first_square(pos, make_piece(side, KNIGHT)); sq <= 0x77; sq = pos->piece_list[sq].n)
    ms = add_steps(pos, ms, sq, make_piece(side, KNIGHT), xside);

  const int  pawn  = make_piece(side, PAWN);
  const int* steps = Directions[pawn];
  for (int sq = first_square(pos, pawn); sq <= 0x77; sq = pos->piece_list[sq].n) {
    const int t = sq + push;
    if (PawnRank[side][sq] != 6) {
      if (pos->board(t) == EMPTY) {
        ms = add(ms, sq, t, PAWN, 0);
        if (PawnRank[side][sq] == 1 && pos->board(t + push) == EMPTY)
          ms = add(ms, sq, t + push, PAWN, 0);
      }
      for (int i = 0; i < 2; i++)
        if (enemy(xside, pos->board(sq + steps[i])))
          ms = add(ms, sq, sq + steps[i], PAWN, type_of(pos->board(sq + steps[i])));
    } else {
      if (pos->board(t) == EMPTY)
        ms = add_promotions(ms, sq, t, 0);
      for (int i = 0; i < 2; i++)
        if (enemy(xside, pos->board(sq + steps[i])))
          ms = add_promotions(ms, sq, sq + steps[i], type_of(pos->board(sq + steps[i])));
    }
  }

  ms = add_ep_captures(pos, ms);
  if (!pos->check) {
    ms = add_castle(pos, ms, true);
    ms = add_castle(pos, ms, false);
  }
  return ms;
}

// ---------------------------------------------------------------------------
// Captures and queen promotions, for the quiescence search
// ---------------------------------------------------------------------------

move_stack_t* generate_captures(const position_t* pos, move_stack_t* ms) {
  const int side = pos->side, xside = pos->xside;
  const int push = PawnPush[side];

  const int pawn = make_piece(side, PAWN);
  for (int sq = first_square(pos, pawn); sq <= 0x77; sq = pos->piece_list[sq].n) {
    const int left = sq + push - 1, right = sq + push + 1;
    if (PawnRank[side][sq] != 6) {
      if (enemy(xside, pos->board(left)))
        ms = add(ms, sq, left, PAWN, type_of(pos->board(left)));
      if (enemy(xside, pos->board(right)))
        ms = add(ms, sq, right, PAWN, type_of(pos->board(right)));
    } else {
      if (pos->board(sq + push) == EMPTY)
        ms = add(ms, sq, sq + push, PAWN, 0, QUEEN);
      if (enemy(xside, pos->board(left)))
        ms = add(ms, sq, left, PAWN, type_of(pos->board(left)), QUEEN);
      if (enemy(xside, pos->board(right)))
        ms = add(ms, sq, right, PAWN, type_of(pos->board(right)), QUEEN);
    }
  }

  // The knights' and the king's squares are read through pointers into the
  // board, as in add_captures_along: each step is an offset of the load.
  for (int sq = first_square(pos, make_piece(side, KNIGHT)); sq <= 0x77; sq = pos->piece_list[sq].n) {
    const uint8_t* const at = pos->board_ptr(sq);
    for (int d : KnightSteps)
      if (enemy(xside, at[d]))
        ms = add(ms, sq, sq + d, KNIGHT, type_of(at[d]));
  }

  ms = add_slider_captures(pos, ms, make_piece(side, BISHOP), xside, BishopLines);
  ms = add_slider_captures(pos, ms, make_piece(side, ROOK), xside, RookLines);
  ms = add_slider_captures(pos, ms, make_piece(side, QUEEN), xside, BishopLines, RookLines);

  const int            ksq = king_square(pos, side);
  const uint8_t* const at  = pos->board_ptr(ksq);
  for (int d : KingSteps)
    if (enemy(xside, at[d]))
      ms = add(ms, ksq, ksq + d, KING, type_of(at[d]));

  return add_ep_captures(pos, ms);
}

// ---------------------------------------------------------------------------
// Quiet checking moves
// ---------------------------------------------------------------------------

move_stack_t* generate_checks(const position_t* pos, move_stack_t* ms) {
  const int side = pos->side;
  const int push = PawnPush[side];
  const int eksq = king_square(pos, pos->xside);

  for (int sq = king_square(pos, side); sq != LIST_END; sq = pos->piece_list[sq].n) {
    if (sq > 0x77)
      continue;
    const int piece = pos->board(sq);
    const int type  = type_of(piece);
    const int disc  = line_step(pos, sq, eksq, side);

    if (type == PAWN) {
      if (PawnRank[side][sq] == 6)
        continue;
      const int t = sq + push;
      if (pos->board(t) != EMPTY)
        continue;
      const bool uncovers = !keeps_line(disc, push);
      if (uncovers || (AttackData[t - eksq].may_attack & PieceMask[piece]))
        ms = add(ms, sq, t, PAWN, 0);
      if (PawnRank[side][sq] == 1 && pos->board(t + push) == EMPTY
          && (uncovers || (AttackData[t + push - eksq].may_attack & PieceMask[piece])))
        ms = add(ms, sq, t + push, PAWN, 0);
    } else if (SlidingArray[piece]) {
      for (const int* d = Directions[piece]; *d; d++) {
        const bool uncovers = !keeps_line(disc, *d);
        for (int t = sq + *d; pos->board(t) == EMPTY; t += *d) {
          if (uncovers) {
            ms = add(ms, sq, t, type, 0);
            continue;
          }
          const attack_data_t& ad = AttackData[t - eksq];
          if (!(ad.may_attack & PieceMask[piece]))
            continue;
          int w = t + ad.step;  // from t towards the king, over free squares
          while (pos->board(w) == EMPTY)
            w += ad.step;
          if (w == eksq)
            ms = add(ms, sq, t, type, 0);
        }
      }
    } else {
      for (const int* d = Directions[piece]; *d; d++) {
        const int t = sq + *d;
        if (pos->board(t) == EMPTY && (!keeps_line(disc, *d) || (AttackData[t - eksq].may_attack & PieceMask[piece])))
          ms = add(ms, sq, t, type, 0);
      }
    }
  }
  return ms;
}

// ---------------------------------------------------------------------------
// Legal moves out of check
// ---------------------------------------------------------------------------

move_stack_t* generate_check_evasions(position_t* pos, move_stack_t* ms) {
  assert(pos->check == 1 || pos->check == 2);
  const int side = pos->side, xside = pos->xside;
  const int ksq  = king_square(pos, side);
  const int king = pos->board(ksq);

  // Step 1. King moves, with the king lifted so that it hides no square
  // behind itself from a checking slider.
  pos->board(ksq) = EMPTY;
  for (int d : KingSteps) {
    const int t    = ksq + d;
    const int code = pos->board(t);
    if ((code == EMPTY || colour_of(code) == xside) && !is_attacked(pos, t, xside))
      ms = add(ms, ksq, t, KING, code == EMPTY ? 0 : type_of(code));
  }
  pos->board(ksq) = uint8_t(king);

  // Step 2. In double check only the king can move.
  if (pos->check == 2)
    return ms;

  const int  chsq         = pos->check_sqs[0];
  const int  checker      = pos->board(chsq);
  const int  checker_type = type_of(checker);
  const bool last_rank    = PawnRank[side][chsq] == 7;
  const int  push         = PawnPush[side];

  // Steps 3-4. Captures of the checker and, against a slider, moves onto the
  // line between it and the king, by pieces that keep their own pin line.
  const int dir      = SlidingArray[checker] ? AttackData[chsq - ksq].step : 0;
  auto on_check_line = [&](int t) { return dir != 0 && AttackData[t - ksq].step == dir && (t - chsq) * (t - ksq) < 0; };

  // The squares a move must go to: the checker's and, against a slider,
  // those between it and the king. A piece that cannot reach any of them
  // by its kind of move (pawns: one or two squares ahead, or a capture
  // step) has no evasion, and its lines need not be walked.
  int targets[8];
  int num_targets        = 0;
  targets[num_targets++] = chsq;
  if (dir)
    for (int t = chsq + dir; t != ksq; t += dir)
      targets[num_targets++] = t;
  auto may_reach = [&](int sq, int piece) {
    for (int i = 0; i < num_targets; i++) {
      const int diff = targets[i] - sq;
      if (type_of(piece) == PAWN ? diff == push || diff == 2 * push || diff == push - 1 || diff == push + 1
                                 : (AttackData[sq - targets[i]].may_attack & PieceMask[piece]) != 0)
        return true;
    }
    return false;
  };

  for (int sq = pos->piece_list[ksq].n; sq != LIST_END; sq = pos->piece_list[sq].n) {
    if (sq > 0x77)
      continue;
    const int piece = pos->board(sq);
    if (!may_reach(sq, piece))
      continue;
    const int type = type_of(piece);
    const int pin  = line_step(pos, sq, ksq, xside);

    if (type == PAWN) {
      if (dir) {
        const int t = sq + push;
        if (pos->board(t) == EMPTY && keeps_line(pin, push)) {
          if (on_check_line(t)) {
            if (PawnRank[side][sq] == 6)
              ms = add_promotions(ms, sq, t, 0);
            else
              ms = add(ms, sq, t, PAWN, 0);
          }
          if (PawnRank[side][sq] == 1 && pos->board(t + push) == EMPTY && on_check_line(t + push))
            ms = add(ms, sq, t + push, PAWN, 0);
        }
      }
      for (const int* d = Directions[piece]; *d; d++)
        if (sq + *d == chsq && keeps_line(pin, *d)) {
          if (last_rank)
            ms = add_promotions(ms, sq, chsq, checker_type);
          else
            ms = add(ms, sq, chsq, PAWN, checker_type);
        }
    } else if (SlidingArray[piece]) {
      for (const int* d = Directions[piece]; *d; d++) {
        if (!keeps_line(pin, *d))
          continue;
        int t = sq + *d;
        for (; pos->board(t) == EMPTY; t += *d)
          if (on_check_line(t))
            ms = add(ms, sq, t, type, 0);
        if (t == chsq)
          ms = add(ms, sq, t, type, checker_type);
      }
    } else {
      for (const int* d = Directions[piece]; *d; d++) {
        if (!keeps_line(pin, *d))
          continue;
        const int t = sq + *d;
        if (t == chsq)
          ms = add(ms, sq, t, type, checker_type);
        else if (pos->board(t) == EMPTY && on_check_line(t))
          ms = add(ms, sq, t, type, 0);
      }
    }
  }

  // Step 5. En passant, kept only when it leaves the own king safe.
  if (pos->ep_square) {
    move_stack_t  candidates[2];
    move_stack_t* end = add_ep_captures(pos, candidates);
    for (move_stack_t* c = candidates; c < end; c++) {
      undo_info_t u;
      make_move(pos, c->move, &u);
      const bool safe = !is_attacked(pos, king_square(pos, side), xside);
      unmake_move(pos, c->move, &u);
      if (safe)
        *ms++ = *c;
    }
  }
  return ms;
}

move_stack_t* generate_legal_moves(position_t* pos, move_stack_t* ms) {
  if (pos->check)
    return generate_check_evasions(pos, ms);
  move_stack_t* end  = generate_moves(pos, ms);
  move_stack_t* kept = ms;
  for (move_stack_t* m = ms; m < end; m++)
    if (move_is_legal(pos, m->move))
      *kept++ = *m;
  return kept;
}

move_t legal_move_matching(position_t* pos, move_t m, move_t mask) {
  move_stack_t  moves[MAX_MOVES];
  move_stack_t* end = generate_legal_moves(pos, moves);
  for (move_stack_t* ms = moves; ms < end; ms++)
    if ((ms->move & mask) == (m & mask))
      return ms->move;
  return MOVE_NULL;
}
