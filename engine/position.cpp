#include "position.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <sstream>

#include "distance.h"
#include "mersenne.h"
#include "misc.h"
#include "move.h"
#include "psqtab.h"

Key Position::zobrist[2][8][64];
Key Position::zobEp[64];
Key Position::zobCastle[16];
Key Position::zobSideToMove;
Key Position::zobMaterial[2][8][16];

namespace {

constexpr int HistoryMask = Position::HistorySize - 1;

// Builds with assertions check every field against its from-scratch value
// after each make and unmake when this is on (the debug preset turns it on);
// it slows perft down a hundredfold.
#ifdef TARNWICK_CHECK_INVARIANTS
constexpr bool CheckInvariants = true;
#else
constexpr bool CheckInvariants = false;
#endif

// Half of the side-to-move bonus sits in each sum, so a change of the side
// to move swings it by the whole bonus.
constexpr Value TempoMg = Value(50);
constexpr Value TempoEg = Value(20);

// Exchange values in pawn units, by piece code.
// clang-format off
constexpr int SeePieceValues[17] = {
  0, 1, 3, 3, 5, 10, 100, 0,
  0, 1, 3, 3, 5, 10, 100, 0,
  0
};
// clang-format on

constexpr const char* PieceLetters = " PNBRQK  pnbrqk";

inline Value pst_mg(Piece p, Square s) { return Value(MgPieceSquareTable[p][s]); }
inline Value pst_eg(Piece p, Square s) { return Value(EgPieceSquareTable[p][s]); }

// One piece-square table summed over the board, with the side to move's half
// of the tempo bonus.
Value piece_square_sum(const Position& pos, const int (&table)[16][64], Value tempo) {
  Value result = VALUE_DRAW;
  for (Square s = SQ_A1; s <= SQ_H8; s++)
    if (pos.square_is_occupied(s))
      result += Value(table[pos.piece_on(s)][s]);
  return result + (pos.side_to_move() == WHITE ? tempo / 2 : -tempo / 2);
}

// The side to move has just become `now`: its half of the tempo bonus comes
// in and the other side's goes out.
inline void swing_tempo(StateInfo& st, Color now) {
  if (now == WHITE) {
    st.mgValue += TempoMg;
    st.egValue += TempoEg;
  } else {
    st.mgValue -= TempoMg;
    st.egValue -= TempoEg;
  }
}

// Where castling puts the king and the rook: the g- and f-files when the rook
// stands on the king's right, the c- and d-files otherwise, on the king's rank.
inline Square castle_king_to(Square kfrom, Square rfrom) {
  return make_square(rfrom > kfrom ? FILE_G : FILE_C, square_rank(kfrom));
}
inline Square castle_rook_to(Square kfrom, Square rfrom) {
  return make_square(rfrom > kfrom ? FILE_F : FILE_D, square_rank(kfrom));
}

}  // namespace


// ---- Construction and start-up ---------------------------------------------

Position::Position() { clear(); }

Position::Position(const std::string& fen) {
  clear();
  from_fen(fen);
}

// Every st.key is one 64-bit draw, in a fixed order right after the generator
// is seeded, so the keys are the same in every run.
void Position::init_zobrist() {
  for (int c = 0; c < 2; c++)
    for (int pt = 0; pt < 8; pt++)
      for (int s = 0; s < 64; s++)
        zobrist[c][pt][s] = genrand_int64();

  for (int s = 0; s < 64; s++)
    zobEp[s] = genrand_int64();

  for (int i = 0; i < 16; i++)
    zobCastle[i] = genrand_int64();

  zobSideToMove = genrand_int64();

  for (int c = 0; c < 2; c++)
    for (int pt = 0; pt < 8; pt++) {
      zobMaterial[c][pt][0] = 0;
      for (int k = 1; k < 16; k++)
        zobMaterial[c][pt][k] = genrand_int64();
    }

  // Kings never enter the material signature.
  for (int k = 0; k < 16; k++)
    zobMaterial[WHITE][KING][k] = zobMaterial[BLACK][KING][k] = 0;
}


// ---- Set-up ------------------------------------------------------------------

void Position::clear() {
  for (int s = 0; s < 64; s++) {
    board[s] = EMPTY;
    index[s] = 0;
  }
  byColorBB[WHITE] = byColorBB[BLACK] = 0;
  for (int pt = 0; pt < 8; pt++)
    byTypeBB[pt] = 0;
  for (int c = 0; c < 2; c++)
    for (int pt = 0; pt < 8; pt++)
      pieceCount[c][pt] = 0;
  st.checkersBB   = 0;
  sideToMove      = WHITE;
  st.castleRights = NO_CASTLES;
  initialKFile    = FILE_E;
  initialKRFile   = FILE_H;
  initialQRFile   = FILE_A;
  st.epSquare     = SQ_NONE;
  st.rule50       = 0;
  gamePly         = 0;
  init_castle_rights_mask();
}

void Position::put_piece(Piece p, Square s) {
  Color     c  = color_of_piece(p);
  PieceType pt = type_of_piece(p);

  board[s]                   = p;
  index[s]                   = pieceCount[c][pt];
  pieceList[c][pt][index[s]] = s;
  set_bit(&byTypeBB[pt], s);
  set_bit(&byColorBB[c], s);
  set_bit(&byTypeBB[0], s);
  pieceCount[c][pt]++;
  if (pt == KING)
    kingSquare[c] = s;
}

void Position::allow_oo(Color c) { st.castleRights |= WHITE_OO << c; }
void Position::allow_ooo(Color c) { st.castleRights |= WHITE_OOO << c; }

void Position::copy(const Position& pos) { *this = pos; }

bool Position::from_fen(const std::string& fen) {
  Position    pos;
  std::string error;

  if (!pos.parse_fen(fen, error) || !pos.validate(error)) {
    print_line(error);
    return false;
  }
  pos.sanitize_castle_rights();
  pos.sanitize_ep_square();
  pos.init_castle_rights_mask();
  pos.compute_derived();
  assert(pos.is_ok());
  *this = pos;
  return true;
}

// Reads the board, side, castling and en-passant fields.  Only errors of
// single characters are found here; whether the result is a position the
// engine can play from is validate()'s business.
bool Position::parse_fen(const std::string& fen, std::string& error) {
  const int length = int(fen.size());
  auto      at     = [&](int i) { return i < length ? fen[i] : '\0'; };
  auto      fail   = [&](int i) {
    error = "Error in FEN at character " + std::to_string(i);
    return false;
  };
  static const std::string castleChars = "KQkqabcdefghABCDEFGH-";
  auto is_castle_char = [&](char ch) { return ch != '\0' && castleChars.find(ch) != std::string::npos; };

  clear();

  // Board field, from a8 rank by rank.
  int i = 0;
  if (at(0) != ' ') {
    int file = 0, rank = 7;
    for (; at(i) != ' '; i++) {
      char ch = at(i);
      if (ch >= '0' && ch <= '9') {
        file += ch - '0';
        if (file > 8)
          return fail(i);
      } else if (ch == '/') {
        if (rank == 0)
          return fail(i);
        rank--;
        file = 0;
      } else {
        const char* p = ch ? std::strchr(PieceLetters, ch) : nullptr;
        if (!p || ch == ' ' || file > 7)
          return fail(i);
        Piece piece = Piece(p - PieceLetters);
        Color c     = color_of_piece(piece);
        if (count_1s(byColorBB[c]) >= 16) {
          error = "Error in FEN: more than 16 men of one colour";
          return false;
        }
        put_piece(piece, make_square(File(file), Rank(rank)));
        file++;
      }
    }
  }

  // Side to move.
  if (at(i + 1) == 'w')
    sideToMove = WHITE;
  else if (at(i + 1) == 'b')
    sideToMove = BLACK;
  else
    return fail(i + 1);
  if (at(i + 2) != ' ')
    return fail(i + 2);

  // Castling: "KQkq" letters, Chess960 rook-file letters, or "-".
  // The end of the text where a castling character is due is an error; any
  // other character outside the set, a stray NUL included, ends the field.
  i += 3;
  if (i >= length)
    return fail(length);
  if (is_castle_char(at(i))) {
    for (;; i++) {
      char ch = at(i);
      if (i >= length)
        return fail(length);
      if (!is_castle_char(ch))
        break;
      if (ch == '-') {
        i++;
        break;
      }
      // The king of colour c on b..g of its first rank (the last found), or SQ_NONE.
      auto home_king = [&](Color c) {
        Rank   r   = (c == WHITE ? RANK_1 : RANK_8);
        Square ksq = SQ_NONE;
        for (File kf = FILE_B; kf <= FILE_G; kf++)
          if (piece_on(make_square(kf, r)) == piece_of_color_and_type(c, KING))
            ksq = make_square(kf, r);
        return ksq;
      };
      if (ch == 'K' || ch == 'Q' || ch == 'k' || ch == 'q') {
        // The outermost rook on that side of the king, as GUIs send these
        // letters for Chess960 too; with the kings and rooks at home in
        // standard chess that is the e, h and a files as ever. Without such
        // a king and rook the files stay as they are.
        Color  c        = (ch == 'K' || ch == 'Q') ? WHITE : BLACK;
        bool   kingSide = (ch == 'K' || ch == 'k');
        Square ksq      = home_king(c);
        if (ksq != SQ_NONE) {
          int step = kingSide ? -1 : 1;
          for (int f = kingSide ? FILE_H : FILE_A; f != square_file(ksq); f += step)
            if (piece_on(make_square(File(f), square_rank(ksq))) == rook_of_color(c)) {
              initialKFile                               = square_file(ksq);
              (kingSide ? initialKRFile : initialQRFile) = File(f);
              break;
            }
        }
        if (kingSide)
          allow_oo(c);
        else
          allow_ooo(c);
      } else {
        Color  c   = (ch >= 'A' && ch <= 'H') ? WHITE : BLACK;
        File   f   = File((c == WHITE ? ch - 'A' : ch - 'a'));
        Square ksq = home_king(c);
        if (ksq == SQ_NONE)
          return fail(i);
        initialKFile = square_file(ksq);
        if (f < initialKFile) {
          allow_ooo(c);
          initialQRFile = f;
        } else {
          allow_oo(c);
          initialKRFile = f;
        }
      }
    }
  }

  // En-passant square; the move counters that may follow are not read.
  while (at(i) == ' ')
    i++;
  if (i < length - 2 && at(i) >= 'a' && at(i) <= 'h' && (at(i + 1) == '3' || at(i + 1) == '6'))
    st.epSquare = make_square(file_from_char(at(i)), rank_from_char(at(i + 1)));

  return true;
}

// A position the engine can play from: one king a side, no pawn on the first
// or last rank, at most 8 pawns and 16 men a side (what the piece lists and
// material keys hold), and the side not to move not in check.
bool Position::validate(std::string& error) {
  for (Color c = WHITE; c <= BLACK; c++) {
    const char* side = (c == WHITE ? "white" : "black");
    if (pieceCount[c][KING] != 1) {
      error = std::string("Error in FEN: ") + side + " must have exactly one king";
      return false;
    }
    if (pieceCount[c][PAWN] > 8) {
      error = std::string("Error in FEN: ") + side + " has more than 8 pawns";
      return false;
    }
  }
  if (pawns() & (RankBB[RANK_1] | RankBB[RANK_8])) {
    error = "Error in FEN: pawn on the first or last rank";
    return false;
  }
  Color them = opposite_color(sideToMove);
  if (attacks_to(kingSquare[them], sideToMove)) {
    error = "Error in FEN: the side not to move is in check";
    return false;
  }
  return true;
}

// A castling right stays only while its king and rook stand on their initial
// squares: generation trusts the rights and would otherwise move a missing
// rook.
void Position::sanitize_castle_rights() {
  for (Color c = WHITE; c <= BLACK; c++) {
    Rank   r        = (c == WHITE ? RANK_1 : RANK_8);
    Square ksq      = make_square(initialKFile, r);
    bool   kingHome = piece_on(ksq) == piece_of_color_and_type(c, KING);
    Piece  rook     = rook_of_color(c);

    if (!kingHome || initialKRFile <= initialKFile || piece_on(make_square(initialKRFile, r)) != rook)
      st.castleRights &= ~(WHITE_OO << c);
    if (!kingHome || initialQRFile >= initialKFile || piece_on(make_square(initialQRFile, r)) != rook)
      st.castleRights &= ~(WHITE_OOO << c);
  }
}

// An en-passant square is kept only when a double push can have made it (the
// pushed pawn in front of it, it and the square behind it empty) and a pawn
// of the side to move can take it -- the same rule do_move uses, so a
// position's st.key does not depend on how it was reached.
void Position::sanitize_ep_square() {
  if (st.epSquare == SQ_NONE)
    return;

  Color  us = sideToMove, them = opposite_color(us);
  Square s  = st.epSquare;
  bool   ok = pawn_rank(us, s) == RANK_6 && piece_on(s - PawnPush[us]) == pawn_of_color(them) && square_is_empty(s)
         && square_is_empty(s + PawnPush[us]) && (pawn_attacks(them, s) & pawns_of_color(us));
  if (!ok)
    st.epSquare = SQ_NONE;
}

void Position::init_castle_rights_mask() {
  for (int s = 0; s < 64; s++)
    castleRightsMask[s] = ALL_CASTLES;
  castleRightsMask[make_square(initialKFile, RANK_1)] ^= WHITE_OO | WHITE_OOO;
  castleRightsMask[make_square(initialKFile, RANK_8)] ^= BLACK_OO | BLACK_OOO;
  castleRightsMask[make_square(initialKRFile, RANK_1)] ^= WHITE_OO;
  castleRightsMask[make_square(initialKRFile, RANK_8)] ^= BLACK_OO;
  castleRightsMask[make_square(initialQRFile, RANK_1)] ^= WHITE_OOO;
  castleRightsMask[make_square(initialQRFile, RANK_8)] ^= BLACK_OOO;
}

void Position::compute_derived() {
  find_checkers();
  st.key            = compute_key();
  st.pawnKey        = compute_pawn_key();
  st.materialKey    = compute_material_key();
  st.mgValue        = compute_mg_value();
  st.egValue        = compute_eg_value();
  npMaterial[WHITE] = compute_non_pawn_material(WHITE);
  npMaterial[BLACK] = compute_non_pawn_material(BLACK);
}

void Position::flipped_copy(const Position& original) {
  const Position pos = original;  // original may be *this
  clear();

  for (Square s = SQ_A1; s <= SQ_H8; s++)
    if (!pos.square_is_empty(s))
      put_piece(Piece(pos.piece_on(s) ^ 8), flip_square(s));

  sideToMove = opposite_color(pos.side_to_move());

  if (pos.can_castle_kingside(WHITE))
    allow_oo(BLACK);
  if (pos.can_castle_queenside(WHITE))
    allow_ooo(BLACK);
  if (pos.can_castle_kingside(BLACK))
    allow_oo(WHITE);
  if (pos.can_castle_queenside(BLACK))
    allow_ooo(WHITE);

  initialKFile  = pos.initialKFile;
  initialKRFile = pos.initialKRFile;
  initialQRFile = pos.initialQRFile;
  init_castle_rights_mask();

  if (pos.ep_square() != SQ_NONE)
    st.epSquare = flip_square(pos.ep_square());

  compute_derived();
}

void Position::find_checkers() { st.checkersBB = attacks_to(kingSquare[sideToMove], opposite_color(sideToMove)); }


// ---- Text ------------------------------------------------------------------

std::string Position::to_fen() const {
  std::string fen;

  for (Rank r = RANK_8; r >= RANK_1; r--) {
    int emptyRun = 0;
    for (File f = FILE_A; f <= FILE_H; f++) {
      Square s = make_square(f, r);
      if (square_is_empty(s)) {
        emptyRun++;
        continue;
      }
      if (emptyRun)
        fen += char('0' + emptyRun);
      emptyRun = 0;
      fen += PieceLetters[piece_on(s)];
    }
    if (emptyRun)
      fen += char('0' + emptyRun);
    fen += (r > RANK_1 ? '/' : ' ');
  }

  fen += (sideToMove == WHITE ? "w " : "b ");

  if (st.castleRights == NO_CASTLES)
    fen += '-';
  else {
    if (can_castle_kingside(WHITE))
      fen += 'K';
    if (can_castle_queenside(WHITE))
      fen += 'Q';
    if (can_castle_kingside(BLACK))
      fen += 'k';
    if (can_castle_queenside(BLACK))
      fen += 'q';
  }
  fen += ' ';

  fen += (st.epSquare == SQ_NONE ? std::string("-") : square_to_string(st.epSquare));
  return fen;
}

void Position::print() const {
  static const char* Separator = "+---+---+---+---+---+---+---+---+\n";
  std::ostringstream out;

  for (Rank r = RANK_8; r >= RANK_1; r--) {
    out << Separator;
    for (File f = FILE_A; f <= FILE_H; f++) {
      Square s = make_square(f, r);
      Piece  p = piece_on(s);
      if (p == EMPTY)
        out << ((int(f) + int(r)) % 2 ? "| . " : "|   ");
      else
        out << (color_of_piece(p) == WHITE ? "| " : "|=") << piece_type_to_char(type_of_piece(p), true)
            << (color_of_piece(p) == WHITE ? " " : "=");
    }
    out << "|\n";
  }
  out << Separator << to_fen() << "\n" << st.key << "\n";
  print_text(out.str());
}


// ---- From-scratch computations ---------------------------------------------

Key Position::compute_key() const {
  Key result = 0;
  for (Square s = SQ_A1; s <= SQ_H8; s++)
    if (square_is_occupied(s))
      result ^= zobrist[color_of_piece_on(s)][type_of_piece_on(s)][s];
  if (st.epSquare != SQ_NONE)
    result ^= zobEp[st.epSquare];
  result ^= zobCastle[st.castleRights];
  if (sideToMove == BLACK)
    result ^= zobSideToMove;
  return result;
}

Key Position::compute_pawn_key() const {
  Key result = 0;
  for (Color c = WHITE; c <= BLACK; c++) {
    Bitboard b = pawns_of_color(c);
    while (b)
      result ^= zobrist[c][PAWN][pop_1st_bit(&b)];
  }
  return result;
}

Key Position::compute_material_key() const {
  Key result = 0;
  for (Color c = WHITE; c <= BLACK; c++)
    for (PieceType pt = PAWN; pt <= QUEEN; pt++)
      for (int n = 0; n <= pieceCount[c][pt]; n++)
        result ^= zobMaterial[c][pt][n];
  return result;
}

Value Position::compute_mg_value() const { return piece_square_sum(*this, MgPieceSquareTable, TempoMg); }

Value Position::compute_eg_value() const { return piece_square_sum(*this, EgPieceSquareTable, TempoEg); }

Value Position::compute_non_pawn_material(Color c) const {
  Value result = VALUE_DRAW;
  for (PieceType pt = KNIGHT; pt <= QUEEN; pt++)
    result += PieceValueMidgame[pt] * pieceCount[c][pt];
  return result;
}

Value Position::mg_pst(Color c, PieceType pt, Square s) const { return pst_mg(piece_of_color_and_type(c, pt), s); }

Value Position::eg_pst(Color c, PieceType pt, Square s) const { return pst_eg(piece_of_color_and_type(c, pt), s); }

bool Position::is_ok(std::string* failure) const {
  auto fail = [&](const char* what) {
    if (failure)
      *failure = what;
    return false;
  };

  if ((byColorBB[WHITE] & byColorBB[BLACK]) || (byColorBB[WHITE] | byColorBB[BLACK]) != byTypeBB[0])
    return fail("colour bitboards");
  Bitboard all = 0;
  for (PieceType pt = PAWN; pt <= KING; pt++) {
    if (all & byTypeBB[pt])
      return fail("type bitboards overlap");
    all |= byTypeBB[pt];
  }
  if (all != byTypeBB[0] || byTypeBB[7])
    return fail("type bitboards");

  for (Square s = SQ_A1; s <= SQ_H8; s++) {
    Piece p = board[s];
    if (p == EMPTY) {
      if (bit_is_set(byTypeBB[0], s))
        return fail("board / occupancy");
      continue;
    }
    Color     c  = color_of_piece(p);
    PieceType pt = type_of_piece(p);
    if (!bit_is_set(byColorBB[c], s) || !bit_is_set(byTypeBB[pt], s))
      return fail("board / bitboards");
    if (index[s] >= pieceCount[c][pt] || pieceList[c][pt][index[s]] != s)
      return fail("piece lists");
  }
  for (Color c = WHITE; c <= BLACK; c++) {
    for (PieceType pt = PAWN; pt <= KING; pt++)
      if (pieceCount[c][pt] != count_1s(pieces_of_color_and_type(c, pt)))
        return fail("piece counts");
    if (piece_on(kingSquare[c]) != piece_of_color_and_type(c, KING))
      return fail("king square");
    if (npMaterial[c] != compute_non_pawn_material(c))
      return fail("non-pawn material");
  }
  if (st.epSquare != SQ_NONE && pawn_rank(sideToMove, st.epSquare) != RANK_6)
    return fail("en-passant square");
  for (Color c = WHITE; c <= BLACK; c++) {
    Rank r        = (c == WHITE ? RANK_1 : RANK_8);
    bool kingHome = piece_on(make_square(initialKFile, r)) == piece_of_color_and_type(c, KING);
    if (can_castle_kingside(c) && (!kingHome || piece_on(make_square(initialKRFile, r)) != rook_of_color(c)))
      return fail("king-side castling right without king and rook at home");
    if (can_castle_queenside(c) && (!kingHome || piece_on(make_square(initialQRFile, r)) != rook_of_color(c)))
      return fail("queen-side castling right without king and rook at home");
  }
  if (st.key != compute_key())
    return fail("st.key");
  if (st.pawnKey != compute_pawn_key())
    return fail("pawn st.key");
  if (st.materialKey != compute_material_key())
    return fail("material st.key");
  if (st.mgValue != compute_mg_value() || st.egValue != compute_eg_value())
    return fail("piece-square sums");
  if (st.checkersBB != attacks_to(kingSquare[sideToMove], opposite_color(sideToMove)))
    return fail("checkers");
  if (attacks_to(kingSquare[opposite_color(sideToMove)], sideToMove))
    return fail("side not to move in check");
  return true;
}


// ---- Attacks, pins and checks ----------------------------------------------

Bitboard Position::attacks_to(Square s) const {
  return (black_pawn_attacks(s) & pawns_of_color(WHITE)) | (white_pawn_attacks(s) & pawns_of_color(BLACK))
       | (knight_attacks(s) & knights()) | (rook_attacks(s) & rooks_and_queens())
       | (bishop_attacks(s) & bishops_and_queens()) | (king_attacks(s) & kings());
}

Bitboard Position::attacks_to(Square s, Color c) const {
  return ((pawn_attacks(opposite_color(c), s) & pawns()) | (knight_attacks(s) & knights())
          | (rook_attacks(s) & rooks_and_queens()) | (bishop_attacks(s) & bishops_and_queens())
          | (king_attacks(s) & kings()))
       & byColorBB[c];
}

bool Position::square_is_attacked(Square s, Color c) const {
  return (pawn_attacks(opposite_color(c), s) & pawns_of_color(c)) || (knight_attacks(s) & knights_of_color(c))
      || (king_attacks(s) & kings_of_color(c)) || (rook_attacks(s) & rooks_and_queens_of_color(c))
      || (bishop_attacks(s) & bishops_and_queens_of_color(c));
}

bool Position::white_pawn_attacks_square(Square f, Square t) const { return bit_is_set(white_pawn_attacks(f), t); }
bool Position::black_pawn_attacks_square(Square f, Square t) const { return bit_is_set(black_pawn_attacks(f), t); }
bool Position::knight_attacks_square(Square f, Square t) const { return bit_is_set(knight_attacks(f), t); }
bool Position::bishop_attacks_square(Square f, Square t) const { return bit_is_set(bishop_attacks(f), t); }
bool Position::rook_attacks_square(Square f, Square t) const { return bit_is_set(rook_attacks(f), t); }
bool Position::queen_attacks_square(Square f, Square t) const { return bit_is_set(queen_attacks(f), t); }
bool Position::king_attacks_square(Square f, Square t) const { return bit_is_set(king_attacks(f), t); }

bool Position::piece_attacks_square(Square f, Square t) const {
  switch (piece_on(f)) {
  case WP: return white_pawn_attacks_square(f, t);
  case BP: return black_pawn_attacks_square(f, t);
  case WN:
  case BN: return knight_attacks_square(f, t);
  case WB:
  case BB: return bishop_attacks_square(f, t);
  case WR:
  case BR: return rook_attacks_square(f, t);
  case WQ:
  case BQ: return queen_attacks_square(f, t);
  case WK:
  case BK: return king_attacks_square(f, t);
  default: return false;
  }
}

// The piece on m's origin, standing on m's destination, attacks s; sliders
// see through the current occupancy, origin included.
bool Position::move_attacks_square(Move m, Square s) const {
  Square to = move_to(m);
  switch (piece_on(move_from(m))) {
  case WP: return white_pawn_attacks_square(to, s);
  case BP: return black_pawn_attacks_square(to, s);
  case WN:
  case BN: return knight_attacks_square(to, s);
  case WB:
  case BB: return bishop_attacks_square(to, s);
  case WR:
  case BR: return rook_attacks_square(to, s);
  case WQ:
  case BQ: return queen_attacks_square(to, s);
  case WK:
  case BK: return king_attacks_square(to, s);
  default: return false;
  }
}

// Pieces of colour `blockers` standing alone between ksq and a slider of
// colour `sliders` on a line through ksq.
Bitboard Position::line_blockers(Square ksq, Color blockers, Color sliders) const {
  Bitboard result = 0;

  Bitboard rq = rooks_and_queens_of_color(sliders);
  if (rq & RookPseudoAttacks[ksq]) {
    Bitboard first  = rook_attacks(ksq) & byColorBB[blockers];
    Bitboard behind = rook_attacks_bb(ksq, byTypeBB[0] ^ first) & rq;
    while (behind)
      result |= BetweenBB[pop_1st_bit(&behind)][ksq] & first;
  }

  Bitboard bq = bishops_and_queens_of_color(sliders);
  if (bq & BishopPseudoAttacks[ksq]) {
    Bitboard first  = bishop_attacks(ksq) & byColorBB[blockers];
    Bitboard behind = bishop_attacks_bb(ksq, byTypeBB[0] ^ first) & bq;
    while (behind)
      result |= BetweenBB[pop_1st_bit(&behind)][ksq] & first;
  }
  return result;
}

Bitboard Position::pinned_pieces(Color c) const { return line_blockers(kingSquare[c], c, opposite_color(c)); }

Bitboard Position::discovered_check_candidates(Color c) const {
  return line_blockers(kingSquare[opposite_color(c)], c, c);
}

bool Position::move_is_legal(Move m) const { return move_is_legal(m, pinned_pieces(sideToMove)); }

bool Position::move_is_check(Move m) const { return move_is_check(m, discovered_check_candidates(sideToMove)); }

bool Position::move_is_check(Move m, Bitboard dcCandidates) const {
  Color  us = sideToMove, them = opposite_color(us);
  Square from = move_from(m), to = move_to(m);
  Square ksq = kingSquare[them];

  switch (type_of_piece_on(from)) {
  case PAWN:
    if (bit_is_set(pawn_attacks(them, ksq), to))
      return true;
    if (bit_is_set(dcCandidates, from) && direction_between_squares(from, ksq) != direction_between_squares(to, ksq))
      return true;
    if (move_promotion(m)) {
      Bitboard b = byTypeBB[0] & ~SetMaskBB[from];
      switch (move_promotion(m)) {
      case KNIGHT: return bit_is_set(knight_attacks(to), ksq);
      case BISHOP: return bit_is_set(bishop_attacks_bb(to, b), ksq);
      case ROOK: return bit_is_set(rook_attacks_bb(to, b), ksq);
      case QUEEN: return bit_is_set(rook_attacks_bb(to, b) | bishop_attacks_bb(to, b), ksq);
      default: return false;
      }
    }
    if (move_is_ep(m)) {
      Square   capsq = make_square(square_file(to), square_rank(from));
      Bitboard b     = (byTypeBB[0] & ~SetMaskBB[from] & ~SetMaskBB[capsq]) | SetMaskBB[to];
      return (rook_attacks_bb(ksq, b) & rooks_and_queens_of_color(us))
          || (bishop_attacks_bb(ksq, b) & bishops_and_queens_of_color(us));
    }
    return false;

  // A candidate knight, bishop or rook always leaves the line it blocks.
  case KNIGHT: return bit_is_set(dcCandidates, from) || bit_is_set(knight_attacks(ksq), to);
  case BISHOP: return bit_is_set(dcCandidates, from) || bit_is_set(bishop_attacks(ksq), to);
  case ROOK: return bit_is_set(dcCandidates, from) || bit_is_set(rook_attacks(ksq), to);
  case QUEEN: return bit_is_set(queen_attacks(ksq), to);

  case KING:
    if (bit_is_set(dcCandidates, from) && direction_between_squares(from, ksq) != direction_between_squares(to, ksq))
      return true;
    if (move_is_castle(m)) {
      Square   kto = castle_king_to(from, to), rto = castle_rook_to(from, to);
      Bitboard b = (byTypeBB[0] & ~SetMaskBB[from] & ~SetMaskBB[to]) | SetMaskBB[kto] | SetMaskBB[rto];
      return bit_is_set(rook_attacks_bb(rto, b), ksq);
    }
    return false;

  default: return false;
  }
}

bool Position::move_is_passed_pawn_push(Move m) const {
  return piece_on(move_from(m)) == pawn_of_color(sideToMove) && pawn_is_passed(sideToMove, move_to(m));
}

bool Position::is_draw() const {
  // Not enough material: at most one minor piece and no pawns.
  if (!pawns() && npMaterial[WHITE] + npMaterial[BLACK] <= BishopValueMidgame)
    return true;

  if (st.rule50 > 100 || (st.rule50 == 100 && !is_check()))
    return true;

  // Repetition of a position with the same side to move.  The bound is
  // strict: the position exactly min(gamePly, st.rule50) plies back is not
  // compared.
  int limit = gamePly < st.rule50 ? gamePly : st.rule50;
  for (int i = 2; i < limit; i += 2)
    if (history[(gamePly - i) & HistoryMask] == st.key)
      return true;

  return false;
}


// ---- Making and unmaking moves ---------------------------------------------

void Position::remove_from_list(Color c, PieceType pt, Square s) {
  int    last                = --pieceCount[c][pt];
  Square moved               = pieceList[c][pt][last];
  pieceList[c][pt][index[s]] = moved;
  index[moved]               = index[s];
}

void Position::add_to_list(Color c, PieceType pt, Square s) {
  index[s]                   = pieceCount[c][pt];
  pieceList[c][pt][index[s]] = s;
  pieceCount[c][pt]++;
}

// The captured piece leaves its colour and type sets, its list, the keys and
// the sums; `to` stays occupied, the capturer is about to land there.
inline void Position::remove_captured(Color them, PieceType capture, Square to) {
  Piece captured = board[to];
  byColorBB[them] ^= SetMaskBB[to];
  byTypeBB[capture] ^= SetMaskBB[to];
  st.key ^= zobrist[them][capture][to];
  if (capture == PAWN)
    st.pawnKey ^= zobrist[them][PAWN][to];
  else
    npMaterial[them] -= PieceValueMidgame[capture];
  st.mgValue -= pst_mg(captured, to);
  st.egValue -= pst_eg(captured, to);
  st.materialKey ^= zobMaterial[them][capture][pieceCount[them][capture]];
  remove_from_list(them, capture, to);
}

// Undoing a capture: keys and sums come back with the saved state, only the
// piece itself returns, at the end of its list.
inline void Position::put_back_captured(Color them, PieceType capture, Square to) {
  byColorBB[them] |= SetMaskBB[to];
  byTypeBB[capture] |= SetMaskBB[to];
  byTypeBB[0] |= SetMaskBB[to];
  board[to] = piece_of_color_and_type(them, capture);
  if (capture != PAWN)
    npMaterial[them] += PieceValueMidgame[capture];
  add_to_list(them, capture, to);
}

void Position::do_move(Move m, UndoInfo& u) { do_move(m, u, discovered_check_candidates(sideToMove)); }

void Position::do_move(Move m, UndoInfo& u, Bitboard dcCandidates) {
  // One block copy each way: field-by-field copies let the compiler merge
  // neighbouring loads into wider ones that cannot be served from the
  // narrower stores of the last undo_move, which stalled every make.
  static_cast<StateInfo&>(u) = st;
  u.capture                  = NO_PIECE_TYPE;

  history[gamePly & HistoryMask] = st.key;
  st.rule50++;

  Color us = sideToMove, them = opposite_color(us);

  if (move_is_castle(m))
    do_castle_move(m);
  else if (move_promotion(m))
    do_promotion_move(m, u);
  else if (move_is_ep(m))
    do_ep_move(m);
  else {
    Square    from = move_from(m), to = move_to(m);
    Piece     piece   = board[from];
    PieceType pt      = type_of_piece(piece);
    PieceType capture = type_of_piece_on(to);

    if (capture) {
      remove_captured(them, capture, to);
      u.capture = capture;
      st.rule50 = 0;
    }

    Bitboard fromTo = SetMaskBB[from] | SetMaskBB[to];
    byColorBB[us] ^= fromTo;
    byTypeBB[pt] ^= fromTo;
    byTypeBB[0] = (byTypeBB[0] ^ SetMaskBB[from]) | SetMaskBB[to];
    board[to]   = piece;
    board[from] = EMPTY;
    st.key ^= zobrist[us][pt][from] ^ zobrist[us][pt][to];
    st.mgValue += pst_mg(piece, to) - pst_mg(piece, from);
    st.egValue += pst_eg(piece, to) - pst_eg(piece, from);

    if (pt == KING)
      kingSquare[us] = to;

    if (st.epSquare != SQ_NONE) {
      st.key ^= zobEp[st.epSquare];
      st.epSquare = SQ_NONE;
    }

    if (pt == PAWN) {
      // The en-passant square is set only when an enemy pawn can take.
      if (int(to) - int(from) == 16 || int(from) - int(to) == 16) {
        Square passed = Square((int(from) + int(to)) / 2);
        if (pawn_attacks(us, passed) & pawns_of_color(them)) {
          st.epSquare = passed;
          st.key ^= zobEp[passed];
        }
      }
      st.rule50 = 0;
      st.pawnKey ^= zobrist[us][PAWN][from] ^ zobrist[us][PAWN][to];
    }

    pieceList[us][pt][index[from]] = to;
    index[to]                      = index[from];

    int cr = st.castleRights & castleRightsMask[from] & castleRightsMask[to];
    if (cr != st.castleRights) {
      st.key ^= zobCastle[st.castleRights] ^ zobCastle[cr];
      st.castleRights = cr;
    }

    // Checkers: the moved piece itself, and sliders uncovered behind it.  A
    // candidate bishop can only have blocked a rank or file and a candidate
    // rook only a diagonal: on a line of its own kind it would be checking.
    Square   ksq          = kingSquare[them];
    bool     discovered   = bit_is_set(dcCandidates, from);
    auto     rook_lines   = [&] { return rook_attacks(ksq) & rooks_and_queens_of_color(us); };
    auto     bishop_lines = [&] { return bishop_attacks(ksq) & bishops_and_queens_of_color(us); };
    Bitboard direct;
    switch (pt) {
    case PAWN: direct = pawn_attacks(them, ksq); break;
    case KNIGHT: direct = knight_attacks(ksq); break;
    case BISHOP: direct = bishop_attacks(ksq); break;
    case ROOK: direct = rook_attacks(ksq); break;
    case QUEEN: direct = queen_attacks(ksq); break;
    default: direct = 0; break;
    }
    st.checkersBB = direct & SetMaskBB[to];
    if (discovered) {
      if (pt != ROOK && pt != QUEEN)
        st.checkersBB |= rook_lines();
      if (pt != BISHOP && pt != QUEEN)
        st.checkersBB |= bishop_lines();
    }
  }

  st.key ^= zobSideToMove;
  gamePly++;
  sideToMove = them;
  swing_tempo(st, them);

  assert(!CheckInvariants || is_ok());
}

// Moves us's king from kfrom to kto and its rook from rfrom to rto, both ways
// of castling.  Both origins are emptied, and both list slots read, before
// either destination is filled, since in Chess960 a destination may be an
// origin.
inline void Position::relocate_castling_pieces(Color us, Square kfrom, Square rfrom, Square kto, Square rto) {
  Bitboard origins      = SetMaskBB[kfrom] | SetMaskBB[rfrom];
  Bitboard destinations = SetMaskBB[kto] | SetMaskBB[rto];
  byColorBB[us]         = (byColorBB[us] & ~origins) | destinations;
  byTypeBB[0]           = (byTypeBB[0] & ~origins) | destinations;
  byTypeBB[KING]        = (byTypeBB[KING] & ~SetMaskBB[kfrom]) | SetMaskBB[kto];
  byTypeBB[ROOK]        = (byTypeBB[ROOK] & ~SetMaskBB[rfrom]) | SetMaskBB[rto];

  board[rfrom]   = EMPTY;
  board[kfrom]   = EMPTY;
  board[kto]     = piece_of_color_and_type(us, KING);
  board[rto]     = rook_of_color(us);
  kingSquare[us] = kto;

  int ki = index[kfrom], ri = index[rfrom];
  pieceList[us][KING][ki] = kto;
  pieceList[us][ROOK][ri] = rto;
  index[kto]              = ki;
  index[rto]              = ri;
}

// Castling is the king taking its own rook.
void Position::do_castle_move(Move m) {
  Color  us = sideToMove, them = opposite_color(us);
  Square kfrom = move_from(m), rfrom = move_to(m);
  Square kto = castle_king_to(kfrom, rfrom), rto = castle_rook_to(kfrom, rfrom);
  Piece  king = piece_of_color_and_type(us, KING);
  Piece  rook = rook_of_color(us);

  relocate_castling_pieces(us, kfrom, rfrom, kto, rto);

  st.mgValue += pst_mg(king, kto) - pst_mg(king, kfrom) + pst_mg(rook, rto) - pst_mg(rook, rfrom);
  st.egValue += pst_eg(king, kto) - pst_eg(king, kfrom) + pst_eg(rook, rto) - pst_eg(rook, rfrom);
  st.key ^= zobrist[us][KING][kfrom] ^ zobrist[us][KING][kto] ^ zobrist[us][ROOK][rfrom] ^ zobrist[us][ROOK][rto];

  if (st.epSquare != SQ_NONE) {
    st.key ^= zobEp[st.epSquare];
    st.epSquare = SQ_NONE;
  }

  int cr = st.castleRights & castleRightsMask[kfrom];
  st.key ^= zobCastle[st.castleRights] ^ zobCastle[cr];
  st.castleRights = cr;

  st.rule50     = 0;
  st.checkersBB = attacks_to(kingSquare[them], us);
}

void Position::do_promotion_move(Move m, UndoInfo& u) {
  Color     us = sideToMove, them = opposite_color(us);
  Square    from = move_from(m), to = move_to(m);
  PieceType promotion = move_promotion(m);
  Piece     pawn      = pawn_of_color(us);
  Piece     promoted  = piece_of_color_and_type(us, promotion);
  PieceType capture   = type_of_piece_on(to);

  // No pawn stands on the last rank, so the capture never touches the pawn key.
  if (capture) {
    remove_captured(them, capture, to);
    u.capture = capture;
  }

  byColorBB[us] ^= SetMaskBB[from] | SetMaskBB[to];
  byTypeBB[PAWN] ^= SetMaskBB[from];
  byTypeBB[promotion] |= SetMaskBB[to];
  byTypeBB[0] = (byTypeBB[0] ^ SetMaskBB[from]) | SetMaskBB[to];
  board[from] = EMPTY;
  board[to]   = promoted;

  st.key ^= zobrist[us][PAWN][from] ^ zobrist[us][promotion][to];
  st.pawnKey ^= zobrist[us][PAWN][from];

  st.materialKey ^=
      zobMaterial[us][PAWN][pieceCount[us][PAWN]] ^ zobMaterial[us][promotion][pieceCount[us][promotion] + 1];
  remove_from_list(us, PAWN, from);
  add_to_list(us, promotion, to);

  st.mgValue += pst_mg(promoted, to) - pst_mg(pawn, from);
  st.egValue += pst_eg(promoted, to) - pst_eg(pawn, from);
  npMaterial[us] += PieceValueMidgame[promotion];

  if (st.epSquare != SQ_NONE) {
    st.key ^= zobEp[st.epSquare];
    st.epSquare = SQ_NONE;
  }

  int cr = st.castleRights & castleRightsMask[to];
  if (cr != st.castleRights) {
    st.key ^= zobCastle[st.castleRights] ^ zobCastle[cr];
    st.castleRights = cr;
  }

  st.rule50     = 0;
  st.checkersBB = attacks_to(kingSquare[them], us);
}

void Position::do_ep_move(Move m) {
  Color  us = sideToMove, them = opposite_color(us);
  Square from = move_from(m), to = move_to(m);
  Square capsq = to - PawnPush[us];
  Piece  pawn = pawn_of_color(us), theirPawn = pawn_of_color(them);

  byColorBB[them] ^= SetMaskBB[capsq];
  byTypeBB[PAWN] ^= SetMaskBB[capsq];
  byTypeBB[0] ^= SetMaskBB[capsq];
  board[capsq] = EMPTY;

  Bitboard fromTo = SetMaskBB[from] | SetMaskBB[to];
  byColorBB[us] ^= fromTo;
  byTypeBB[PAWN] ^= fromTo;
  byTypeBB[0] ^= fromTo;
  board[to]   = pawn;
  board[from] = EMPTY;

  st.materialKey ^= zobMaterial[them][PAWN][pieceCount[them][PAWN]];
  remove_from_list(them, PAWN, capsq);
  pieceList[us][PAWN][index[from]] = to;
  index[to]                        = index[from];

  Key pawnChange = zobrist[us][PAWN][from] ^ zobrist[us][PAWN][to] ^ zobrist[them][PAWN][capsq];
  st.key ^= pawnChange ^ zobEp[st.epSquare];
  st.pawnKey ^= pawnChange;

  st.mgValue += pst_mg(pawn, to) - pst_mg(pawn, from) - pst_mg(theirPawn, capsq);
  st.egValue += pst_eg(pawn, to) - pst_eg(pawn, from) - pst_eg(theirPawn, capsq);

  st.epSquare   = SQ_NONE;
  st.rule50     = 0;
  st.checkersBB = attacks_to(kingSquare[them], us);
}

void Position::undo_move(Move m, const UndoInfo& u) {
  gamePly--;
  sideToMove = opposite_color(sideToMove);

  st = u;

  if (move_is_castle(m))
    undo_castle_move(m);
  else if (move_promotion(m))
    undo_promotion_move(m, u);
  else if (move_is_ep(m))
    undo_ep_move(m);
  else {
    Color     us = sideToMove, them = opposite_color(us);
    Square    from = move_from(m), to = move_to(m);
    Piece     piece = board[to];
    PieceType pt    = type_of_piece(piece);

    Bitboard fromTo = SetMaskBB[from] | SetMaskBB[to];
    byColorBB[us] ^= fromTo;
    byTypeBB[pt] ^= fromTo;
    byTypeBB[0] ^= fromTo;
    board[from] = piece;

    if (pt == KING)
      kingSquare[us] = from;

    pieceList[us][pt][index[to]] = from;
    index[from]                  = index[to];

    if (u.capture)
      put_back_captured(them, u.capture, to);
    else
      board[to] = EMPTY;
  }

  assert(!CheckInvariants || is_ok());
}

void Position::undo_castle_move(Move m) {
  Color  us    = sideToMove;
  Square kfrom = move_from(m), rfrom = move_to(m);
  Square kto = castle_king_to(kfrom, rfrom), rto = castle_rook_to(kfrom, rfrom);

  relocate_castling_pieces(us, kto, rto, kfrom, rfrom);
}

void Position::undo_promotion_move(Move m, const UndoInfo& u) {
  Color     us = sideToMove, them = opposite_color(us);
  Square    from = move_from(m), to = move_to(m);
  PieceType promotion = move_promotion(m);

  byColorBB[us] ^= SetMaskBB[from] | SetMaskBB[to];
  byTypeBB[promotion] ^= SetMaskBB[to];
  byTypeBB[PAWN] |= SetMaskBB[from];
  byTypeBB[0] = (byTypeBB[0] ^ SetMaskBB[to]) | SetMaskBB[from];
  remove_from_list(us, promotion, to);
  add_to_list(us, PAWN, from);
  board[from] = pawn_of_color(us);
  npMaterial[us] -= PieceValueMidgame[promotion];

  if (u.capture)
    put_back_captured(them, u.capture, to);
  else
    board[to] = EMPTY;
}

void Position::undo_ep_move(Move m) {
  Color  us = sideToMove, them = opposite_color(us);
  Square from = move_from(m), to = move_to(m);
  Square capsq = to - PawnPush[us];

  Bitboard fromTo = SetMaskBB[from] | SetMaskBB[to];
  byColorBB[us] ^= fromTo;
  byTypeBB[PAWN] ^= fromTo;
  byTypeBB[0] ^= fromTo;
  board[from]                    = pawn_of_color(us);
  board[to]                      = EMPTY;
  pieceList[us][PAWN][index[to]] = from;
  index[from]                    = index[to];

  byColorBB[them] |= SetMaskBB[capsq];
  byTypeBB[PAWN] |= SetMaskBB[capsq];
  byTypeBB[0] |= SetMaskBB[capsq];
  board[capsq] = pawn_of_color(them);
  add_to_list(them, PAWN, capsq);
}

void Position::do_null_move(UndoInfo& u) {
  u.epSquare                     = st.epSquare;
  history[gamePly & HistoryMask] = st.key;
  sideToMove                     = opposite_color(sideToMove);

  if (st.epSquare != SQ_NONE)
    st.key ^= zobEp[st.epSquare];
  st.key ^= zobSideToMove;
  st.epSquare = SQ_NONE;

  st.rule50++;
  gamePly++;
  swing_tempo(st, sideToMove);

  assert(!CheckInvariants || is_ok());
}

void Position::undo_null_move(const UndoInfo& u) {
  st.epSquare = u.epSquare;
  if (st.epSquare != SQ_NONE)
    st.key ^= zobEp[st.epSquare];
  st.key ^= zobSideToMove;
  st.rule50--;
  gamePly--;
  sideToMove = opposite_color(sideToMove);
  swing_tempo(st, sideToMove);

  assert(!CheckInvariants || is_ok());
}


// ---- Static exchange evaluation --------------------------------------------

int Position::see(Move m) const {
  // Castling "captures" the mover's own rook: no material changes hands.
  if (move_is_castle(m))
    return 0;
  return see(move_from(m), move_to(m));
}

// The side that captures first may stop after any capture of the other
// side, so the result is at least victim - capturer (and the victim itself
// when nothing recaptures).
bool Position::see_is_non_negative(Square from, Square to) const {
  Piece captured = board[to];
  if (captured != EMPTY && SeePieceValues[captured] >= SeePieceValues[board[from]])
    return true;
  return see(from, to) >= 0;
}

int Position::see(Square from, Square to) const {
  Piece piece = board[from], captured = board[to];
  Color us = color_of_piece(piece), them = opposite_color(us);

  Bitboard occ = byTypeBB[0] & ~SetMaskBB[from];
  Bitboard rq = rooks_and_queens(), bq = bishops_and_queens();
  Bitboard attackers =
      ((rook_attacks_bb(to, occ) & rq) | (bishop_attacks_bb(to, occ) & bq) | (knight_attacks(to) & knights())
       | (king_attacks(to) & kings()) | (black_pawn_attacks(to) & pawns_of_color(WHITE))
       | (white_pawn_attacks(to) & pawns_of_color(BLACK)))
      & occ;

  if (!(attackers & byColorBB[them]))
    return SeePieceValues[captured];

  // swap[k]: the balance for the side making capture k if the sequence
  // stopped right after it.  One entry per piece that can join, plus one.
  int swap[34];
  swap[0]    = SeePieceValues[captured];
  int   last = SeePieceValues[piece];
  int   n    = 1;
  Color c    = them;

  do {
    PieceType pt = PAWN;
    while (!(attackers & pieces_of_color_and_type(c, pt)))
      pt++;

    Bitboard b = attackers & pieces_of_color_and_type(c, pt);
    occ ^= SetMaskBB[pop_1st_bit(&b)];

    attackers |= (rook_attacks_bb(to, occ) & rq) | (bishop_attacks_bb(to, occ) & bq);
    attackers &= occ;

    swap[n] = last - swap[n - 1];
    n++;
    last = SeePieceValues[pt];
    c    = opposite_color(c);

    if (pt == KING) {
      if (attackers & byColorBB[c])
        swap[n++] = 100;
      break;
    }
  } while (attackers & byColorBB[c]);

  while (--n)
    swap[n - 1] = std::min(-swap[n], swap[n - 1]);

  return swap[0];
}
