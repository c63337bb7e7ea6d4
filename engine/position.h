#pragma once

// The board: a flat, pointer-free record of a chess position with every
// derived form the engine reads (bitboards by colour and type, square board,
// piece lists, keys, piece-square sums, non-pawn material), kept up to date
// incrementally by do_move / undo_move.  Every search thread owns its copies;
// a Position is copied with one memory copy.

#include <cstdint>
#include <string>
#include <type_traits>

#include "bitboard.h"
#include "direction.h"
#include "color.h"
#include "move.h"
#include "piece.h"
#include "square.h"
#include "types.h"
#include "value.h"

// Castling rights: colour c's king-side right is WHITE_OO << c, its
// queen-side right WHITE_OOO << c.
enum CastleRights { NO_CASTLES = 0, WHITE_OO = 1, BLACK_OO = 2, WHITE_OOO = 4, BLACK_OOO = 8, ALL_CASTLES = 15 };

inline constexpr const char* StartPosition = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The part of a position that a move changes and that undo_move copies back
// whole rather than recomputing.
struct StateInfo {
  Bitboard checkersBB;
  Key      key, pawnKey, materialKey;
  int      castleRights;
  Square   epSquare;
  Value    mgValue, egValue;
  int      rule50;
};

// What a move changes that undo_move cannot recompute cheaply: the state
// before the move and the type of the piece it captured.  The caller owns
// one per ply and undoes strictly in reverse order.
struct UndoInfo : StateInfo {
  PieceType capture;
};

class Position {
  friend class Test;  // the self tests build random positions field by field

public:
  // Keys of the positions before the last moves are kept in a ring: the
  // repetition test looks back fewer than 100 plies (at 100 reversible plies
  // the fifty-move rule has already decided), so a ring larger than that
  // plus a full-depth search never loses a key it needs and never overflows,
  // however long the game.
  static constexpr int HistorySize = 256;
  static_assert((HistorySize & (HistorySize - 1)) == 0, "ring index is a mask");

  Position();
  explicit Position(const std::string& fen);

  // Start-up, after the bitboards and the option registry, before the
  // piece-square tables (init_piece_square_tables, psqtab.h).
  static void init_zobrist();

  // Set-up and text.  from_fen parses into a temporary and commits only a
  // valid position; on failure it prints one line and leaves *this as it was.
  bool        from_fen(const std::string& fen);
  std::string to_fen() const;
  void        print() const;
  void        copy(const Position& pos);
  void        flipped_copy(const Position& pos);
  void        clear();
  void        put_piece(Piece p, Square s);
  void        allow_oo(Color c);
  void        allow_ooo(Color c);
  void        find_checkers();

  // From-scratch computations (set-up and consistency checks).
  Key   compute_key() const;
  Key   compute_pawn_key() const;
  Key   compute_material_key() const;
  Value compute_mg_value() const;
  Value compute_eg_value() const;
  Value compute_non_pawn_material(Color c) const;

  // The board.
  Piece     piece_on(Square s) const;
  PieceType type_of_piece_on(Square s) const;
  Color     color_of_piece_on(Square s) const;
  bool      square_is_empty(Square s) const;
  bool      square_is_occupied(Square s) const;
  Value     midgame_value_of_piece_on(Square s) const;
  Color     side_to_move() const;

  // Bitboards.
  Bitboard occupied_squares() const;
  Bitboard empty_squares() const;
  Bitboard pieces_of_color(Color c) const;
  Bitboard pieces_of_type(PieceType pt) const;
  Bitboard pieces_of_color_and_type(Color c, PieceType pt) const;
  Bitboard pawns() const;
  Bitboard knights() const;
  Bitboard bishops() const;
  Bitboard rooks() const;
  Bitboard queens() const;
  Bitboard kings() const;
  Bitboard rooks_and_queens() const;
  Bitboard bishops_and_queens() const;
  Bitboard pawns_of_color(Color c) const;
  Bitboard knights_of_color(Color c) const;
  Bitboard bishops_of_color(Color c) const;
  Bitboard rooks_of_color(Color c) const;
  Bitboard queens_of_color(Color c) const;
  Bitboard kings_of_color(Color c) const;
  Bitboard rooks_and_queens_of_color(Color c) const;
  Bitboard bishops_and_queens_of_color(Color c) const;
  Bitboard checkers() const;

  // Piece counts and lists.
  int    piece_count(Color c, PieceType pt) const;
  int    pawn_count(Color c) const;
  int    knight_count(Color c) const;
  int    bishop_count(Color c) const;
  int    rook_count(Color c) const;
  int    queen_count(Color c) const;
  Square piece_list(Color c, PieceType pt, int i) const;
  Square pawn_list(Color c, int i) const;
  Square knight_list(Color c, int i) const;
  Square bishop_list(Color c, int i) const;
  Square rook_list(Color c, int i) const;
  Square queen_list(Color c, int i) const;
  Square king_square(Color c) const;

  // Castling and en passant.
  bool   can_castle_kingside(Color c) const;
  bool   can_castle_queenside(Color c) const;
  bool   can_castle(Color c) const;
  File   initial_king_file() const;
  File   initial_kr_file() const;
  File   initial_qr_file() const;
  Square ep_square() const;

  // Attack sets from a square on the current occupancy.
  Bitboard rook_attacks(Square s) const;
  Bitboard bishop_attacks(Square s) const;
  Bitboard queen_attacks(Square s) const;
  Bitboard knight_attacks(Square s) const;
  Bitboard king_attacks(Square s) const;
  Bitboard pawn_attacks(Color c, Square s) const;
  Bitboard white_pawn_attacks(Square s) const;
  Bitboard black_pawn_attacks(Square s) const;

  // Attacks, pins and checks.
  Bitboard attacks_to(Square s) const;
  Bitboard attacks_to(Square s, Color c) const;
  bool     square_is_attacked(Square s, Color c) const;
  bool     piece_attacks_square(Square f, Square t) const;
  bool     white_pawn_attacks_square(Square f, Square t) const;
  bool     black_pawn_attacks_square(Square f, Square t) const;
  bool     knight_attacks_square(Square f, Square t) const;
  bool     bishop_attacks_square(Square f, Square t) const;
  bool     rook_attacks_square(Square f, Square t) const;
  bool     queen_attacks_square(Square f, Square t) const;
  bool     king_attacks_square(Square f, Square t) const;
  bool     move_attacks_square(Move m, Square s) const;
  bool     is_check() const;
  Bitboard pinned_pieces(Color c) const;
  Bitboard discovered_check_candidates(Color c) const;

  // Properties of moves.
  bool move_is_legal(Move m) const;
  bool move_is_legal(Move m, Bitboard pinned) const;
  bool move_is_check(Move m) const;
  bool move_is_check(Move m, Bitboard dcCandidates) const;
  bool move_is_capture(Move m) const;
  bool move_is_passed_pawn_push(Move m) const;
  bool pawn_is_passed(Color c, Square s) const;

  // Making and unmaking moves.
  void do_move(Move m, UndoInfo& u);
  void do_move(Move m, UndoInfo& u, Bitboard dcCandidates);
  void undo_move(Move m, const UndoInfo& u);
  void do_null_move(UndoInfo& u);
  void undo_null_move(const UndoInfo& u);

  // Static exchange evaluation, in pawn units (pawn 1 ... queen 10, king 100).
  int see(Square from, Square to) const;
  int see(Move m) const;
  // Whether see(from, to) >= 0. A victim worth at least its capturer always
  // gives that, and then the exchange is not played out.
  bool see_is_non_negative(Square from, Square to) const;

  // Game state.
  bool  is_draw() const;
  bool  is_mate();                 // movepick.cpp: walks the move picker
  bool  has_mate_threat(Color c);  // movepick.cpp: walks the move picker
  Phase game_phase() const;        // evaluate.cpp
  int   rule_50_counter() const;
  int   game_ply() const;
  void  reset_game_ply();  // repetition history restarts here

  // Keys and incremental sums.
  Key   get_key() const;
  Key   get_pawn_key() const;
  Key   get_material_key() const;
  Value mg_value() const;
  Value eg_value() const;
  Value non_pawn_material(Color c) const;
  Value mg_pst(Color c, PieceType pt, Square s) const;
  Value eg_pst(Color c, PieceType pt, Square s) const;

  // Full consistency check of every derived field (tests, debug asserts).
  bool is_ok(std::string* failure = nullptr) const;

  // Static tables, shared by every position.
  static Key zobrist[2][8][64];
  static Key zobEp[64];
  static Key zobCastle[16];
  static Key zobSideToMove;
  static Key zobMaterial[2][8][16];

private:
  bool parse_fen(const std::string& fen, std::string& error);
  bool validate(std::string& error);
  void sanitize_castle_rights();
  void sanitize_ep_square();
  void init_castle_rights_mask();
  void compute_derived();

  Bitboard line_blockers(Square ksq, Color blockers, Color sliders) const;

  void remove_from_list(Color c, PieceType pt, Square s);
  void add_to_list(Color c, PieceType pt, Square s);
  void remove_captured(Color them, PieceType capture, Square to);
  void put_back_captured(Color them, PieceType capture, Square to);
  void relocate_castling_pieces(Color us, Square kfrom, Square rfrom, Square kto, Square rto);

  void do_castle_move(Move m);
  void do_promotion_move(Move m, UndoInfo& u);
  void do_ep_move(Move m);
  void undo_castle_move(Move m);
  void undo_promotion_move(Move m, const UndoInfo& u);
  void undo_ep_move(Move m);

  Bitboard byColorBB[2]        = {};
  Bitboard byTypeBB[8]         = {};
  Piece    board[64]           = {};
  int      pieceCount[2][8]    = {};
  Square   pieceList[2][8][16] = {};
  int      index[64]           = {};
  Color    sideToMove          = WHITE;
  File     initialKFile        = FILE_E;
  File     initialKRFile       = FILE_H;
  File     initialQRFile       = FILE_A;
  // Per square, the castling rights that survive a move from or to it.  It
  // follows from the initial king and rook files, and each position carries
  // its own, so positions set up from different FENs never mix them.
  uint8_t castleRightsMask[64] = {};
  Square  kingSquare[2]        = { SQ_NONE, SQ_NONE };
  // Saved and restored as one block by do_move / undo_move.
  StateInfo st                   = { 0, 0, 0, 0, NO_CASTLES, SQ_NONE, VALUE_DRAW, VALUE_DRAW, 0 };
  Key       history[HistorySize] = {};
  int       gamePly              = 0;
  Value     npMaterial[2]        = { Value(0), Value(0) };
};

static_assert(std::is_trivially_copyable_v<Position>, "positions are copied as bytes");


// Inline accessors.

inline Piece     Position::piece_on(Square s) const { return board[s]; }
inline PieceType Position::type_of_piece_on(Square s) const { return type_of_piece(board[s]); }
inline Color     Position::color_of_piece_on(Square s) const { return color_of_piece(board[s]); }
inline bool      Position::square_is_empty(Square s) const { return board[s] == EMPTY; }
inline bool      Position::square_is_occupied(Square s) const { return board[s] != EMPTY; }
inline Value     Position::midgame_value_of_piece_on(Square s) const { return piece_value_midgame(board[s]); }
inline Color     Position::side_to_move() const { return sideToMove; }

inline Bitboard Position::occupied_squares() const { return byTypeBB[0]; }
inline Bitboard Position::empty_squares() const { return ~byTypeBB[0]; }
inline Bitboard Position::pieces_of_color(Color c) const { return byColorBB[c]; }
inline Bitboard Position::pieces_of_type(PieceType pt) const { return byTypeBB[pt]; }
inline Bitboard Position::pieces_of_color_and_type(Color c, PieceType pt) const { return byColorBB[c] & byTypeBB[pt]; }
inline Bitboard Position::pawns() const { return byTypeBB[PAWN]; }
inline Bitboard Position::knights() const { return byTypeBB[KNIGHT]; }
inline Bitboard Position::bishops() const { return byTypeBB[BISHOP]; }
inline Bitboard Position::rooks() const { return byTypeBB[ROOK]; }
inline Bitboard Position::queens() const { return byTypeBB[QUEEN]; }
inline Bitboard Position::kings() const { return byTypeBB[KING]; }
inline Bitboard Position::rooks_and_queens() const { return byTypeBB[ROOK] | byTypeBB[QUEEN]; }
inline Bitboard Position::bishops_and_queens() const { return byTypeBB[BISHOP] | byTypeBB[QUEEN]; }
inline Bitboard Position::pawns_of_color(Color c) const { return pieces_of_color_and_type(c, PAWN); }
inline Bitboard Position::knights_of_color(Color c) const { return pieces_of_color_and_type(c, KNIGHT); }
inline Bitboard Position::bishops_of_color(Color c) const { return pieces_of_color_and_type(c, BISHOP); }
inline Bitboard Position::rooks_of_color(Color c) const { return pieces_of_color_and_type(c, ROOK); }
inline Bitboard Position::queens_of_color(Color c) const { return pieces_of_color_and_type(c, QUEEN); }
inline Bitboard Position::kings_of_color(Color c) const { return pieces_of_color_and_type(c, KING); }
inline Bitboard Position::rooks_and_queens_of_color(Color c) const { return rooks_and_queens() & byColorBB[c]; }
inline Bitboard Position::bishops_and_queens_of_color(Color c) const { return bishops_and_queens() & byColorBB[c]; }
inline Bitboard Position::checkers() const { return st.checkersBB; }

inline int    Position::piece_count(Color c, PieceType pt) const { return pieceCount[c][pt]; }
inline int    Position::pawn_count(Color c) const { return pieceCount[c][PAWN]; }
inline int    Position::knight_count(Color c) const { return pieceCount[c][KNIGHT]; }
inline int    Position::bishop_count(Color c) const { return pieceCount[c][BISHOP]; }
inline int    Position::rook_count(Color c) const { return pieceCount[c][ROOK]; }
inline int    Position::queen_count(Color c) const { return pieceCount[c][QUEEN]; }
inline Square Position::piece_list(Color c, PieceType pt, int i) const { return pieceList[c][pt][i]; }
inline Square Position::pawn_list(Color c, int i) const { return pieceList[c][PAWN][i]; }
inline Square Position::knight_list(Color c, int i) const { return pieceList[c][KNIGHT][i]; }
inline Square Position::bishop_list(Color c, int i) const { return pieceList[c][BISHOP][i]; }
inline Square Position::rook_list(Color c, int i) const { return pieceList[c][ROOK][i]; }
inline Square Position::queen_list(Color c, int i) const { return pieceList[c][QUEEN][i]; }
inline Square Position::king_square(Color c) const { return kingSquare[c]; }

inline bool   Position::can_castle_kingside(Color c) const { return st.castleRights & (WHITE_OO << c); }
inline bool   Position::can_castle_queenside(Color c) const { return st.castleRights & (WHITE_OOO << c); }
inline bool   Position::can_castle(Color c) const { return st.castleRights & ((WHITE_OO | WHITE_OOO) << c); }
inline File   Position::initial_king_file() const { return initialKFile; }
inline File   Position::initial_kr_file() const { return initialKRFile; }
inline File   Position::initial_qr_file() const { return initialQRFile; }
inline Square Position::ep_square() const { return st.epSquare; }

inline Bitboard Position::rook_attacks(Square s) const { return rook_attacks_bb(s, byTypeBB[0]); }
inline Bitboard Position::bishop_attacks(Square s) const { return bishop_attacks_bb(s, byTypeBB[0]); }
inline Bitboard Position::queen_attacks(Square s) const { return rook_attacks(s) | bishop_attacks(s); }
inline Bitboard Position::knight_attacks(Square s) const { return StepAttackBB[WN][s]; }
inline Bitboard Position::king_attacks(Square s) const { return StepAttackBB[WK][s]; }
inline Bitboard Position::pawn_attacks(Color c, Square s) const { return StepAttackBB[pawn_of_color(c)][s]; }
inline Bitboard Position::white_pawn_attacks(Square s) const { return StepAttackBB[WP][s]; }
inline Bitboard Position::black_pawn_attacks(Square s) const { return StepAttackBB[BP][s]; }

inline bool Position::is_check() const { return st.checkersBB != 0; }

inline bool Position::move_is_capture(Move m) const {
  return color_of_piece_on(move_to(m)) == opposite_color(sideToMove) || move_is_ep(m);
}

// Called for every generated move: the common case (no check, no castling,
// no en passant, no king move, not pinned) is decided without a call.
inline bool Position::move_is_legal(Move m, Bitboard pinned) const {
  // In check only evasions, which are generated legal, come here; castling
  // is tested in full when it is generated.
  if (is_check() || move_is_castle(m))
    return true;

  Color  us = sideToMove, them = opposite_color(us);
  Square from = move_from(m), to = move_to(m);
  Square ksq = kingSquare[us];

  if (move_is_ep(m)) {
    Square   capsq = make_square(square_file(to), square_rank(from));
    Bitboard b     = (byTypeBB[0] & ~SetMaskBB[from] & ~SetMaskBB[capsq]) | SetMaskBB[to];
    return !(rook_attacks_bb(ksq, b) & rooks_and_queens_of_color(them))
        && !(bishop_attacks_bb(ksq, b) & bishops_and_queens_of_color(them));
  }

  // The king is not in check, so testing with the king still on `from` is
  // exact.
  if (from == ksq)
    return !square_is_attacked(to, them);

  return !bit_is_set(pinned, from) || direction_between_squares(from, ksq) == direction_between_squares(to, ksq);
}

inline bool Position::pawn_is_passed(Color c, Square s) const {
  return !(pawns_of_color(opposite_color(c)) & passed_pawn_mask(c, s));
}

inline int  Position::rule_50_counter() const { return st.rule50; }
inline int  Position::game_ply() const { return gamePly; }
inline void Position::reset_game_ply() { gamePly = 0; }

inline Key   Position::get_key() const { return st.key; }
inline Key   Position::get_pawn_key() const { return st.pawnKey; }
inline Key   Position::get_material_key() const { return st.materialKey; }
inline Value Position::mg_value() const { return st.mgValue; }
inline Value Position::eg_value() const { return st.egValue; }
inline Value Position::non_pawn_material(Color c) const { return npMaterial[c]; }
