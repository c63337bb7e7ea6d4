/*
 * Fills a caller's MoveStack array with moves for the side to move and returns how many it wrote:
 * captures (with queen promotions and en passant), non-captures (with under-promotions and
 * castling), quiet checks, and check evasions. Each helper writes at a list pointer and returns
 * the new end, so the calls chain and one list grows in a fixed order. Pawns are handled set-wise
 * through PawnGeometry shifts of the whole pawn bitboard; other pieces through attack bitboards
 * from the Position. generate_legal_moves filters through Position::move_is_legal, and
 * generate_move_if_legal checks a single move word against the board.
 */
#include "movegen.h"

#include <algorithm>
#include <bit>

#include "bitboard.h"

namespace {

// Pawn geometry by colour.  "Towards h" captures go to from + 9 (White) or
// from - 7 (Black), "towards a" to from + 7 or from - 9.
template <Color Us>
struct PawnGeometry;

// White pawns move up the board: a push adds 8 to the square index. Masking file H before the +9
// shift (file A before +7) stops a capture wrapping round, e.g. h2 (15) shifted by 9 would land on
// a4 (24).
template <>
struct PawnGeometry<WHITE> {
  static constexpr int      Push     = 8;
  static constexpr int      TowardsH = 9;
  static constexpr int      TowardsA = 7;
  static constexpr Bitboard LastRank = RankBB[RANK_8];
  // A pawn that is on rank 3 after one push started on rank 2, so pushing these again gives
  // exactly the double steps.
  static constexpr Bitboard PushRank = RankBB[RANK_3];  // after a single push from rank 2
  static Bitboard           push(Bitboard b) { return b << 8; }
  static Bitboard           towards_h(Bitboard b) { return (b & ~FileBB[FILE_H]) << 9; }
  static Bitboard           towards_a(Bitboard b) { return (b & ~FileBB[FILE_A]) << 7; }
};

// Black mirrors White with right shifts: push -8, towards h -7, towards a -9, and the same file
// masks against wrapping.
template <>
struct PawnGeometry<BLACK> {
  static constexpr int      Push     = -8;
  static constexpr int      TowardsH = -7;
  static constexpr int      TowardsA = -9;
  static constexpr Bitboard LastRank = RankBB[RANK_1];
  static constexpr Bitboard PushRank = RankBB[RANK_6];
  static Bitboard           push(Bitboard b) { return b >> 8; }
  static Bitboard           towards_h(Bitboard b) { return (b & ~FileBB[FILE_H]) >> 7; }
  static Bitboard           towards_a(Bitboard b) { return (b & ~FileBB[FILE_A]) >> 9; }
};

// Moves to every square of `targets`, each made by the pawn `delta` behind.
inline MoveStack* add_pawn_moves(MoveStack* list, Bitboard targets, int delta) {
  // One move per target bit, the from-square recovered as to - delta: a White push to e4 (28) with
  // delta 8 comes from e3 (20).
  while (targets) {
    Square to      = pop_1st_bit(&targets);
    (list++)->move = make_move(to - delta, to);
  }
  return list;
}

// Queen promotions only; the under-promotions come from the non-capture generator, so each
// promotion lands in exactly one of the two lists.
inline MoveStack* add_queen_promotions(MoveStack* list, Bitboard targets, int delta) {
  while (targets) {
    Square to      = pop_1st_bit(&targets);
    (list++)->move = make_promotion_move(to - delta, to, QUEEN);
  }
  return list;
}

// Three moves per target square; the queen promotion for the same square is produced by
// add_queen_promotions.
inline MoveStack* add_under_promotions(MoveStack* list, Bitboard targets, int delta) {
  while (targets) {
    Square to      = pop_1st_bit(&targets);
    Square from    = to - delta;
    (list++)->move = make_promotion_move(from, to, ROOK);
    (list++)->move = make_promotion_move(from, to, BISHOP);
    (list++)->move = make_promotion_move(from, to, KNIGHT);
  }
  return list;
}

// All four promotions at once, for evasions, where no second list supplies the under-promotions.
inline MoveStack* add_all_promotions(MoveStack* list, Square from, Square to) {
  (list++)->move = make_promotion_move(from, to, QUEEN);
  (list++)->move = make_promotion_move(from, to, ROOK);
  (list++)->move = make_promotion_move(from, to, BISHOP);
  (list++)->move = make_promotion_move(from, to, KNIGHT);
  return list;
}

// One move from a fixed square to each bit of targets, lowest square first.
inline MoveStack* add_moves_from(MoveStack* list, Square from, Bitboard targets) {
  while (targets)
    (list++)->move = make_move(from, pop_1st_bit(&targets));
  return list;
}

// Picks the attack set at compile time; any type not listed falls through to the king's.
template <PieceType Pt>
inline Bitboard piece_attacks(const Position& pos, Square s) {
  if constexpr (Pt == KNIGHT)
    return pos.knight_attacks(s);
  else if constexpr (Pt == BISHOP)
    return pos.bishop_attacks(s);
  else if constexpr (Pt == ROOK)
    return pos.rook_attacks(s);
  else if constexpr (Pt == QUEEN)
    return pos.queen_attacks(s);
  else
    return pos.king_attacks(s);
}

// Knight, bishop, rook and queen moves to `target`, in piece-list order.
template <PieceType Pt>
MoveStack* generate_piece_moves(const Position& pos, MoveStack* list, Color us, Bitboard target) {
  // The target passed in makes this serve both lists: enemy pieces for captures, empty squares for
  // quiet moves.
  for (int i = 0, n = pos.piece_count(us, Pt); i < n; i++) {
    Square from = pos.piece_list(us, Pt, i);
    list        = add_moves_from(list, from, piece_attacks<Pt>(pos, from) & target);
  }
  return list;
}

MoveStack* generate_king_moves(const Position& pos, MoveStack* list, Square from, Bitboard target) {
  return add_moves_from(list, from, pos.king_attacks(from) & target);
}

// Captures, queen promotions (capturing or not) and en passant.
template <Color Us>
MoveStack* generate_pawn_captures(const Position& pos, MoveStack* list) {
  using G                 = PawnGeometry<Us>;
  constexpr Color Them    = opposite_color(Us);
  Bitboard        pawns   = pos.pawns_of_color(Us);
  Bitboard        enemies = pos.pieces_of_color(Them);

  // Diagonal captures are split by the last rank: those landing there become queen promotions, the
  // rest plain captures.
  Bitboard b = G::towards_h(pawns) & enemies;
  list       = add_queen_promotions(list, b & G::LastRank, G::TowardsH);
  list       = add_pawn_moves(list, b & ~G::LastRank, G::TowardsH);

  b    = G::towards_a(pawns) & enemies;
  list = add_queen_promotions(list, b & G::LastRank, G::TowardsA);
  list = add_pawn_moves(list, b & ~G::LastRank, G::TowardsA);

  // A push to the last rank is not a capture but is listed here as a queen promotion; all other
  // pushes belong to the non-capture list.
  b    = G::push(pawns) & pos.empty_squares() & G::LastRank;
  list = add_queen_promotions(list, b, G::Push);

  // Our pawns that can take en passant are found backwards: an enemy pawn on the ep square would
  // attack exactly the squares from which our pawn attacks it.
  Square ep = pos.ep_square();
  if (ep != SQ_NONE) {
    b = pawns & pos.pawn_attacks(Them, ep);
    while (b)
      (list++)->move = make_ep_move(pop_1st_bit(&b), ep);
  }
  return list;
}

// Under-promotions (capturing or not) and quiet pushes.
template <Color Us>
MoveStack* generate_pawn_noncaptures(const Position& pos, MoveStack* list) {
  using G                 = PawnGeometry<Us>;
  constexpr Color Them    = opposite_color(Us);
  Bitboard        pawns   = pos.pawns_of_color(Us);
  Bitboard        enemies = pos.pieces_of_color(Them);
  Bitboard        empty   = pos.empty_squares();

  // Under-promotions by capture need an enemy piece on the last-rank square, just as the queen
  // promotions do.
  list = add_under_promotions(list, G::towards_h(pawns) & enemies & G::LastRank, G::TowardsH);
  list = add_under_promotions(list, G::towards_a(pawns) & enemies & G::LastRank, G::TowardsA);

  Bitboard single = G::push(pawns) & empty;
  list            = add_under_promotions(list, single & G::LastRank, G::Push);
  list            = add_pawn_moves(list, single & ~G::LastRank, G::Push);

  // Only single pushes that ended on PushRank are pushed again, so both the step-over square and
  // the landing square are known empty.
  Bitboard twice = G::push(single & G::PushRank) & empty;
  list           = add_pawn_moves(list, twice, 2 * G::Push);
  return list;
}

// Castling on one wing, with the king on ksq and its rook on rsq.  The king's
// path (ends included) must be unattacked and free of all but king and rook;
// the rook's path free of all but king and rook.  A rook on b1 also shields
// the king's destination c1 from an enemy rook or queen on a1.
bool castle_is_legal(const Position& pos, Color us, bool kingside, Square ksq, Square rsq) {
  // For a White king on e1 and rook on h1, the king's path is e1-g1 and the rook's f1-h1; in
  // Chess960 the two ranges may overlap.
  Color  them  = opposite_color(us);
  Rank   r     = square_rank(ksq);
  Square kdest = make_square(kingside ? FILE_G : FILE_C, r);
  Square rdest = make_square(kingside ? FILE_F : FILE_D, r);

  // The king's own square is in the range, so a king in check cannot castle; the rook's square is
  // let through the occupancy test because the rook moves away.
  for (Square s = std::min(ksq, kdest); s <= std::max(ksq, kdest); s++) {
    if (s != ksq && s != rsq && pos.square_is_occupied(s))
      return false;
    if (pos.square_is_attacked(s, them))
      return false;
  }
  // The rook's path needs only to be empty, not unattacked.
  for (Square s = std::min(rsq, rdest); s <= std::max(rsq, rdest); s++)
    if (s != ksq && s != rsq && pos.square_is_occupied(s))
      return false;

  // The attack test sees the rook still on b1, blocking the rank, so the square beyond it is
  // inspected by hand for an enemy rook or queen.
  if (!kingside && square_file(rsq) == FILE_B) {
    Piece p = pos.piece_on(make_square(FILE_A, r));
    if (p == rook_of_color(them) || p == queen_of_color(them))
      return false;
  }
  return true;
}

// The rook's square comes from the initial rook files kept by the position, so the same code
// covers standard chess and Chess960.
MoveStack* generate_castle_moves(const Position& pos, MoveStack* list, Color us) {
  if (!pos.can_castle(us))
    return list;

  Square ksq = pos.king_square(us);
  Rank   r   = square_rank(ksq);
  if (pos.can_castle_kingside(us)) {
    Square rsq = make_square(pos.initial_kr_file(), r);
    if (castle_is_legal(pos, us, true, ksq, rsq))
      (list++)->move = make_castle_move(ksq, rsq);
  }
  if (pos.can_castle_queenside(us)) {
    Square rsq = make_square(pos.initial_qr_file(), r);
    if (castle_is_legal(pos, us, false, ksq, rsq))
      (list++)->move = make_castle_move(ksq, rsq);
  }
  return list;
}

// Pawn checks here are pushes only, and neither group includes pushes to the last rank.
template <Color Us>
MoveStack* generate_pawn_checks(const Position& pos, MoveStack* list, Bitboard dc, Square ksq) {
  using G               = PawnGeometry<Us>;
  constexpr Color Them  = opposite_color(Us);
  Bitboard        pawns = pos.pawns_of_color(Us);
  Bitboard        empty = pos.empty_squares();

  // Discovered checks: a push along the king's file uncovers nothing.
  Bitboard b = pawns & dc & ~FileBB[square_file(ksq)];
  if (b) {
    Bitboard single = G::push(b) & empty;
    list            = add_pawn_moves(list, single & ~G::LastRank, G::Push);
    list            = add_pawn_moves(list, G::push(single & G::PushRank) & empty, 2 * G::Push);
  }

  // Direct checks: pushes onto a square from which the pawn attacks ksq.
  b = pawns & NeighboringFilesBB[square_file(ksq)] & ~dc;
  if (b) {
    Bitboard target = pos.pawn_attacks(Them, ksq);
    Bitboard single = G::push(b) & empty;
    list            = add_pawn_moves(list, single & target, G::Push);
    list            = add_pawn_moves(list, G::push(single & G::PushRank) & empty & target, 2 * G::Push);
  }
  return list;
}

// Candidates first with all their quiet moves, then the others onto the
// squares from which they attack ksq; each group lowest square first.
template <PieceType Pt>
MoveStack* generate_piece_checks(const Position& pos, MoveStack* list, Color us, Bitboard dc, Square ksq) {
  Bitboard pieces = pos.pieces_of_color_and_type(us, Pt);
  Bitboard empty  = pos.empty_squares();

  // Each candidate gets every move to an empty square, since moving it can uncover the line it
  // blocks.
  Bitboard b = pieces & dc;
  while (b) {
    Square from = pop_1st_bit(&b);
    list        = add_moves_from(list, from, piece_attacks<Pt>(pos, from) & empty);
  }

  // These attacks are symmetric, so the squares a piece of this type reaches from ksq are the
  // squares from which it would attack ksq.
  Bitboard target = piece_attacks<Pt>(pos, ksq) & empty;
  // Candidates are left out here, so no move is listed twice.
  b               = pieces & ~dc;
  while (b) {
    Square from = pop_1st_bit(&b);
    list        = add_moves_from(list, from, piece_attacks<Pt>(pos, from) & target);
  }
  return list;
}

// Interpositions and captures of the checker by pieces of one kind.
inline MoveStack* add_moves_onto(MoveStack* list, Bitboard pieces, Bitboard target,
                                 Bitboard (*attacks)(const Position&, Square), const Position& pos) {
  // Each piece gets the moves to the target squares it attacks, through the attack function passed
  // in.
  while (pieces) {
    Square from = pop_1st_bit(&pieces);
    list        = add_moves_from(list, from, attacks(pos, from) & target);
  }
  return list;
}

// Pawn pushes onto blocking squares; a block on the last rank gets all four promotions, since
// evasions have no other list to supply them.
template <Color Us>
MoveStack* generate_pawn_blocks(const Position& pos, MoveStack* list, Bitboard pawns, Bitboard block) {
  using G         = PawnGeometry<Us>;
  Bitboard empty  = pos.empty_squares();
  Bitboard single = G::push(pawns) & empty;

  Bitboard b = single & block;
  while (b) {
    Square to = pop_1st_bit(&b);
    if (bit_is_set(G::LastRank, to))
      list = add_all_promotions(list, to - G::Push, to);
    else
      (list++)->move = make_move(to - G::Push, to);
  }
  // A double step needs its step-over square empty, which building it from single guarantees, and
  // its landing square among the blocks.
  return add_pawn_moves(list, G::push(single & G::PushRank) & empty & block, 2 * G::Push);
}

}  // namespace


// Pawns, then knights, bishops, rooks, queens and king, all onto enemy pieces; nothing is tested
// for legality here.
int generate_captures(const Position& pos, MoveStack* list) {
  Color      us     = pos.side_to_move();
  Bitboard   target = pos.pieces_of_color(opposite_color(us));
  MoveStack* end    = list;

  end = (us == WHITE ? generate_pawn_captures<WHITE>(pos, end) : generate_pawn_captures<BLACK>(pos, end));
  end = generate_piece_moves<KNIGHT>(pos, end, us, target);
  end = generate_piece_moves<BISHOP>(pos, end, us, target);
  end = generate_piece_moves<ROOK>(pos, end, us, target);
  end = generate_piece_moves<QUEEN>(pos, end, us, target);
  end = generate_king_moves(pos, end, pos.king_square(us), target);
  return int(end - list);
}

// Same order as captures with empty squares as target, then castling at the end.
int generate_noncaptures(const Position& pos, MoveStack* list) {
  Color      us     = pos.side_to_move();
  Bitboard   target = pos.empty_squares();
  MoveStack* end    = list;

  end = (us == WHITE ? generate_pawn_noncaptures<WHITE>(pos, end) : generate_pawn_noncaptures<BLACK>(pos, end));
  end = generate_piece_moves<KNIGHT>(pos, end, us, target);
  end = generate_piece_moves<BISHOP>(pos, end, us, target);
  end = generate_piece_moves<ROOK>(pos, end, us, target);
  end = generate_piece_moves<QUEEN>(pos, end, us, target);
  end = generate_king_moves(pos, end, pos.king_square(us), target);
  end = generate_castle_moves(pos, end, us);
  return int(end - list);
}

int generate_checks(const Position& pos, MoveStack* list) {
  // The candidates are computed once here; the overload lets a caller that already has them pass
  // them in.
  return generate_checks(pos, list, pos.discovered_check_candidates(pos.side_to_move()));
}

// Every check listed goes to an empty square, so captures that check are not among them.
int generate_checks(const Position& pos, MoveStack* list, Bitboard dc) {
  Color      us  = pos.side_to_move();
  Square     ksq = pos.king_square(opposite_color(us));
  MoveStack* end = list;

  end = (us == WHITE ? generate_pawn_checks<WHITE>(pos, end, dc, ksq) : generate_pawn_checks<BLACK>(pos, end, dc, ksq));
  end = generate_piece_checks<KNIGHT>(pos, end, us, dc, ksq);
  end = generate_piece_checks<BISHOP>(pos, end, us, dc, ksq);
  end = generate_piece_checks<ROOK>(pos, end, us, dc, ksq);

  // Queens: a queen is never a discovered-check candidate.
  Bitboard target = pos.queen_attacks(ksq) & pos.empty_squares();
  // Queen checks are direct only, onto the squares from which the queen would attack ksq.
  Bitboard b      = pos.queens_of_color(us);
  while (b) {
    Square from = pop_1st_bit(&b);
    end         = add_moves_from(end, from, pos.queen_attacks(from) & target);
  }

  // The king gives check only by uncovering, stepping off every line to ksq.
  Square from = pos.king_square(us);
  // A king move gives check only if the king is a candidate; QueenPseudoAttacks[ksq] holds every
  // square on a line through ksq, and those are excluded.
  if (bit_is_set(dc, from))
    end = add_moves_from(end, from, pos.king_attacks(from) & pos.empty_squares() & ~QueenPseudoAttacks[ksq]);

  return int(end - list);
}

int generate_evasions(const Position& pos, MoveStack* list) {
  Color      us = pos.side_to_move(), them = opposite_color(us);
  Square     ksq      = pos.king_square(us);
  Bitboard   checkers = pos.checkers();
  MoveStack* end      = list;

  // King moves; sliders see through the king's square, so the king cannot
  // step back along the line of a checking slider.
  Bitboard occ = pos.occupied_squares() ^ SetMaskBB[ksq];
  Bitboard b   = pos.king_attacks(ksq) & ~pos.pieces_of_color(us);
  while (b) {
    Square to = pop_1st_bit(&b);
    // Each enemy piece type is looked for from the destination; our own pawn pattern from there
    // lands on exactly the enemy pawns that attack it.
    if (!(pos.pawn_attacks(us, to) & pos.pawns_of_color(them)) && !(pos.knight_attacks(to) & pos.knights_of_color(them))
        && !(pos.king_attacks(to) & pos.kings_of_color(them))
        && !(bishop_attacks_bb(to, occ) & pos.bishops_and_queens_of_color(them))
        && !(rook_attacks_bb(to, occ) & pos.rooks_and_queens_of_color(them)))
      (end++)->move = make_move(ksq, to);
  }

  // Against a double check only the king can move.
  if (checkers & (checkers - 1))
    return int(end - list);

  // With a single checker, its square is the one set bit.
  Square   checksq   = Square(std::countr_zero(checkers));
  // Pinned pieces are dropped from every evasion but the king's.
  Bitboard notPinned = ~pos.pinned_pieces(us);
  Bitboard lastRank  = (us == WHITE ? RankBB[RANK_8] : RankBB[RANK_1]);

  // Captures of the checker.
  b = pos.pawn_attacks(them, checksq) & pos.pawns_of_color(us) & notPinned;
  while (b) {
    Square from = pop_1st_bit(&b);
    if (bit_is_set(lastRank, checksq))
      end = add_all_promotions(end, from, checksq);
    else
      (end++)->move = make_move(from, checksq);
  }
  b = pos.knight_attacks(checksq) & pos.knights_of_color(us) & notPinned;
  while (b)
    (end++)->move = make_move(pop_1st_bit(&b), checksq);
  // Bishop and rook attacks from the checker's square find our bishops, rooks and queens that can
  // reach it.
  b = pos.bishop_attacks(checksq) & pos.bishops_and_queens_of_color(us) & notPinned;
  while (b)
    (end++)->move = make_move(pop_1st_bit(&b), checksq);
  b = pos.rook_attacks(checksq) & pos.rooks_and_queens_of_color(us) & notPinned;
  while (b)
    (end++)->move = make_move(pop_1st_bit(&b), checksq);

  // Interpositions against a slider.
  PieceType checker = pos.type_of_piece_on(checksq);
  if (checker == BISHOP || checker == ROOK || checker == QUEEN) {
    // Knight and pawn checks cannot be blocked, and an adjacent slider leaves the between set
    // empty.
    Bitboard block = squares_between(checksq, ksq);
    if (block) {
      Bitboard pawns = pos.pawns_of_color(us) & notPinned;
      end            = (us == WHITE ? generate_pawn_blocks<WHITE>(pos, end, pawns, block)
                                    : generate_pawn_blocks<BLACK>(pos, end, pawns, block));
      end            = add_moves_onto(end, pos.knights_of_color(us) & notPinned, block, piece_attacks<KNIGHT>, pos);
      end            = add_moves_onto(end, pos.bishops_of_color(us) & notPinned, block, piece_attacks<BISHOP>, pos);
      end            = add_moves_onto(end, pos.rooks_of_color(us) & notPinned, block, piece_attacks<ROOK>, pos);
      end            = add_moves_onto(end, pos.queens_of_color(us) & notPinned, block, piece_attacks<QUEEN>, pos);
    }
  }

  // En passant against a checking pawn, when that pawn is the one that can
  // be taken; the capture must not open a line to the king through the two
  // vacated squares.
  Square ep = pos.ep_square();
  // En passant answers the check only when the checker is the pawn that just made its double step,
  // standing one push beyond the ep square as seen from our side.
  if (ep != SQ_NONE && checker == PAWN && checksq == ep - PawnPush[us]) {
    b = pos.pawn_attacks(them, ep) & pos.pawns_of_color(us) & notPinned;
    while (b) {
      Square   from = pop_1st_bit(&b);
      // Sliders are tested against ksq on the board with both pawns removed.
      Bitboard o    = pos.occupied_squares() & ~SetMaskBB[from] & ~SetMaskBB[checksq];
      if (!(bishop_attacks_bb(ksq, o) & pos.bishops_and_queens_of_color(them))
          && !(rook_attacks_bb(ksq, o) & pos.rooks_and_queens_of_color(them)))
        (end++)->move = make_ep_move(from, ep);
    }
  }
  return int(end - list);
}

// In check, the evasions are returned unfiltered; otherwise captures and then non-captures go
// through move_is_legal with the pinned set computed once.
int generate_legal_moves(const Position& pos, MoveStack* list) {
  if (pos.is_check())
    return generate_evasions(pos, list);

  Bitboard pinned = pos.pinned_pieces(pos.side_to_move());
  int      n      = generate_captures(pos, list);
  n += generate_noncaptures(pos, list + n);

  // A failing move's place is taken by the last move of the list.
  for (int i = 0; i < n;)
    if (!pos.move_is_legal(list[i].move, pinned))
      list[i].move = list[--n].move;
    else
      i++;
  return n;
}

bool is_legal_move(const Position& pos, Move m) {
  // Move words are compared whole, so a move matches only with the same flags and promotion.
  MoveStack list[256];
  int       n = generate_legal_moves(pos, list);
  for (int i = 0; i < n; i++)
    if (list[i].move == m)
      return true;
  return false;
}

Move generate_move_if_legal(const Position& pos, Move m) {
  // Computes the pinned set, then delegates.
  return generate_move_if_legal(pos, m, pos.pinned_pieces(pos.side_to_move()));
}

// Every check here guards make/unmake against a move word that would corrupt
// the board: wrong piece, wrong geometry, flags that do not belong together.
Move generate_move_if_legal(const Position& pos, Move m, Bitboard pinned) {
  // A move uses bits 0-16; any higher bit set rejects the word.
  constexpr int MoveBits = 0x1FFFF;
  if (m & ~MoveBits)
    return MOVE_NONE;

  Color     us = pos.side_to_move(), them = opposite_color(us);
  Square    from = move_from(m), to = move_to(m);
  Piece     pc        = pos.piece_on(from);
  PieceType promotion = move_promotion(m);

  // The from-square must hold a piece of the side to move.
  if (pc == EMPTY || color_of_piece(pc) != us)
    return MOVE_NONE;

  // An en passant move must be a plain pawn capture onto the ep square along our pawn's attack.
  if (move_is_ep(m)) {
    bool ok = !move_is_castle(m) && !promotion && pc == pawn_of_color(us) && to == pos.ep_square()
           && bit_is_set(pos.pawn_attacks(us, from), to) && pos.move_is_legal(m, pinned);
    return ok ? m : MOVE_NONE;
  }

  if (move_is_castle(m)) {
    if (promotion || type_of_piece(pc) != KING)
      return MOVE_NONE;
    // Castling is king takes rook, so the to-square must be that wing's initial rook square with
    // our rook still on it.
    bool   kingside = square_file(to) > square_file(from);
    Rank   r        = (us == WHITE ? RANK_1 : RANK_8);
    Square rsq      = make_square(kingside ? pos.initial_kr_file() : pos.initial_qr_file(), r);
    bool   ok       = (kingside ? pos.can_castle_kingside(us) : pos.can_castle_queenside(us)) && to == rsq
           && pos.piece_on(rsq) == rook_of_color(us) && castle_is_legal(pos, us, kingside, from, rsq);
    return ok ? m : MOVE_NONE;
  }

  // No move may land on our own piece; castling, which does, was settled above.
  if (pos.color_of_piece_on(to) == us)
    return MOVE_NONE;

  if (type_of_piece(pc) == PAWN) {
    Bitboard lastRank = (us == WHITE ? RankBB[RANK_8] : RankBB[RANK_1]);
    bool     promotes = bit_is_set(lastRank, to);
    // The promotion field must be set exactly when the pawn lands on the last rank, and then name
    // knight to queen.
    if (promotes != (promotion != NO_PIECE_TYPE))
      return MOVE_NONE;
    if (promotes && (promotion < KNIGHT || promotion > QUEEN))
      return MOVE_NONE;

    // Forward is measured in our direction: e2 (12) to e4 (28) for White and e7 (52) to e5 (36)
    // for Black both give 16.
    int  forward = (us == WHITE ? int(to) - int(from) : int(from) - int(to));
    bool ok;
    // 7 or 9 alone could be a wrap from the h-file to the a-file, so the pawn's attack set
    // decides, and an enemy piece must be there.
    if (forward == 7 || forward == 9)
      ok = bit_is_set(pos.pawn_attacks(us, from), to) && pos.color_of_piece_on(to) == them;
    else if (forward == 8)
      ok = pos.square_is_empty(to);
    else if (forward == 16)
      ok = pawn_rank(us, to) == RANK_4 && pos.square_is_empty(to) && pos.square_is_empty(from + PawnPush[us]);
    else
      ok = false;
    return ok && pos.move_is_legal(m, pinned) ? m : MOVE_NONE;
  }

  if (promotion)
    return MOVE_NONE;

  // Any other piece must reach the square by its attacks on the current board; the default branch
  // handles the king.
  Bitboard attacks;
  switch (type_of_piece(pc)) {
  case KNIGHT: attacks = pos.knight_attacks(from); break;
  case BISHOP: attacks = pos.bishop_attacks(from); break;
  case ROOK: attacks = pos.rook_attacks(from); break;
  case QUEEN: attacks = pos.queen_attacks(from); break;
  default: attacks = pos.king_attacks(from); break;
  }
  return bit_is_set(attacks, to) && pos.move_is_legal(m, pinned) ? m : MOVE_NONE;
}
