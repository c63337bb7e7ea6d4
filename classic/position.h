// The classic board: a 0x88 mailbox with a border, piece lists threaded
// through a square-indexed array, the game state, incremental sums and keys.
// Every other unit of the classic engine reads position_t directly.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "zobrist.h"

// ---------------------------------------------------------------------------
// Squares, colours, pieces
// ---------------------------------------------------------------------------

// A square is 16 x rank + file (a1 = 0, h1 = 7, a2 = 16, h8 = 119); a number
// is on the board exactly when (square & 0x88) == 0.  Seen from Black a
// square is square ^ 0x70.
// clang-format off
enum : int {
  A1 = 0x00, B1, C1, D1, E1, F1, G1, H1,
  A2 = 0x10, B2, C2, D2, E2, F2, G2, H2,
  A3 = 0x20, B3, C3, D3, E3, F3, G3, H3,
  A4 = 0x30, B4, C4, D4, E4, F4, G4, H4,
  A5 = 0x40, B5, C5, D5, E5, F5, G5, H5,
  A6 = 0x50, B6, C6, D6, E6, F6, G6, H6,
  A7 = 0x60, B7, C7, D7, E7, F7, G7, H7,
  A8 = 0x70, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

constexpr int WHITE = 0;
constexpr int BLACK = 1;

// Piece types; a piece code is colour x 8 + type.
constexpr int PAWN   = 1;
constexpr int KNIGHT = 2;
constexpr int BISHOP = 3;
constexpr int ROOK   = 4;
constexpr int QUEEN  = 5;
constexpr int KING   = 6;

constexpr int WP = 1, WN = 2, WB = 3, WR = 4, WQ = 5, WK = 6;
constexpr int BP = 9, BN = 10, BB = 11, BR = 12, BQ = 13, BK = 14;

// Board contents besides the pieces.  Their "colours" (code >> 3) are 2 and 4,
// so a colour test against a side never accepts them; comparing with EMPTY is
// the only emptiness test.
constexpr int EMPTY   = 16;
constexpr int OUTSIDE = 32;

// Piece-list heads are 128 + piece code; 143 ends both colours' chains.
constexpr int LIST_HEAD = 128;
constexpr int LIST_END  = 143;

constexpr bool square_is_ok(int sq) { return (sq & ~0x77) == 0; }
constexpr int  file_of(int sq) { return sq & 0xF; }
constexpr int  rank_of(int sq) { return sq >> 4; }
constexpr int  make_square(int f, int r) { return 16 * r + f; }
constexpr int  sq64(int sq) { return (sq + (sq & 7)) >> 1; }
constexpr int  colour_of(int piece) { return piece >> 3; }
constexpr int  type_of(int piece) { return piece & 7; }
constexpr int  make_piece(int c, int t) { return c * 8 + t; }

// ---------------------------------------------------------------------------
// Piece steps
// ---------------------------------------------------------------------------

// The 0x88 steps of each kind of piece as White moves; Directions below holds
// them by piece code, Black's negated in the same order.  The order is the
// order of one piece's moves wherever moves are generated: generate_moves,
// generate_checks and generate_check_evasions walk the Directions rows, and
// generate_captures and the king's moves out of check take these rows as
// they stand for both colours (a queen's captures go along the bishop's lines
// first, then the rook's).  Move order steers the search, so none of these
// orders may change.  Every other walk over them (attack tables, attack and
// exchange tests, mobility, king safety, the bitbase generator) gets the same
// answer in any order.
inline constexpr int PawnCaptureSteps[2] = { 15, 17 };
inline constexpr int KnightSteps[8]      = { 33, 31, 18, 14, -14, -18, -31, -33 };
inline constexpr int BishopLines[4]      = { 17, 15, -15, -17 };
inline constexpr int RookLines[4]        = { 16, 1, -1, -16 };
// The eight directions round a square, highest step first: the king's steps
// and the queen's lines.
inline constexpr int KingSteps[8]           = { 17, 16, 15, 1, -1, -15, -16, -17 };
inline constexpr const int (&QueenLines)[8] = KingSteps;

// Step lists by piece code, each ended by 0: rows 1-6 the steps above (a
// pawn's are its two captures), rows 9-14 the same negated; rows 0, 7, 8 and
// 15 are empty.  Directions[code] points to the list.
struct directions_t {
  int                  rows[16][16];
  constexpr const int* operator[](int code) const { return rows[code]; }
};

inline constexpr directions_t Directions = [] {
  directions_t d{};
  auto         row = [&d]<std::size_t N>(int type, const int(&steps)[N]) {
    for (std::size_t i = 0; i < N; i++) {
      d.rows[make_piece(WHITE, type)][i] = steps[i];
      d.rows[make_piece(BLACK, type)][i] = -steps[i];
    }
  };
  row(PAWN, PawnCaptureSteps);
  row(KNIGHT, KnightSteps);
  row(BISHOP, BishopLines);
  row(ROOK, RookLines);
  row(QUEEN, QueenLines);
  row(KING, KingSteps);
  return d;
}();

// ---------------------------------------------------------------------------
// Castling rights
// ---------------------------------------------------------------------------

// The bits of castle_flags, each set when that right is gone; NO_CASTLING is
// every right gone.  ZobCastle keys the whole value.
constexpr int WHITE_OO    = 1;
constexpr int WHITE_OOO   = 2;
constexpr int BLACK_OO    = 4;
constexpr int BLACK_OOO   = 8;
constexpr int NO_CASTLING = WHITE_OO | WHITE_OOO | BLACK_OO | BLACK_OOO;

static_assert(sizeof ZobCastle / sizeof ZobCastle[0] == NO_CASTLING + 1, "a key for every castle_flags value");

// The bit of colour c's right to castle on one wing, and both of its bits.
constexpr int castle_right(int c, bool king_side) {
  return c == WHITE ? (king_side ? WHITE_OO : WHITE_OOO) : (king_side ? BLACK_OO : BLACK_OOO);
}
constexpr int castle_rights(int c) { return castle_right(c, true) | castle_right(c, false); }

// ---------------------------------------------------------------------------
// The move word
// ---------------------------------------------------------------------------

// bits 0-6 to, 7-13 from (0x88 squares), 14-16 promotion type, 17-19 moving
// type, 20-22 captured type, 23 en passant, 24 castling.  0 is the null move;
// 1 ends a principal-variation array and, as last_move, marks a position just
// set up (checkers found by a full scan).  Neither is ever generated.  A
// castling move is the king's move to the g- or c-file of its first rank,
// also in Chess960.  The low 17 bits identify a move wherever moves are
// compared with stored ones; a move read from outside is matched by its
// identity and its castling flag, for in Chess960 a king next to its
// castling square has a step and a castle with the same identity.
using move_t = int32_t;

constexpr move_t MOVE_NULL          = 0;
constexpr move_t MOVE_END           = 1;
constexpr move_t MOVE_EP            = 0x800000;
constexpr move_t MOVE_CASTLE        = 0x1000000;
constexpr move_t MOVE_ID            = 0x1FFFF;
constexpr move_t MOVE_ID_AND_CASTLE = MOVE_ID | MOVE_CASTLE;

constexpr int  move_to(move_t m) { return m & 0x7F; }
constexpr int  move_from(move_t m) { return (m >> 7) & 0x7F; }
constexpr int  move_promotion(move_t m) { return (m >> 14) & 7; }
constexpr int  move_piece(move_t m) { return (m >> 17) & 7; }
constexpr int  move_captured(move_t m) { return (m >> 20) & 7; }
constexpr bool move_is_ep(move_t m) { return (m & MOVE_EP) != 0; }
constexpr bool move_is_castle(move_t m) { return (m & MOVE_CASTLE) != 0; }

constexpr move_t encode_move(int from, int to, int piece_type, int captured_type, int promotion_type = 0,
                             move_t flags = 0) {
  return to | from << 7 | promotion_type << 14 | piece_type << 17 | captured_type << 20 | flags;
}

// ---------------------------------------------------------------------------
// The position
// ---------------------------------------------------------------------------

struct list_t {
  uint8_t p;  // previous square (or head)
  uint8_t n;  // next square (or head, or LIST_END)
};

// Keys of earlier positions of the line, for repetition.  make_move writes
// previous_keys[gply] before each move.  When the array is full, the newest
// PREVIOUS_KEYS_KEPT keys are moved to its front and gply drops by the rest:
// a re-based gply stays above both the fifty-move window (the only stretch a
// repetition can reach back) and the book's opening plies, and a search line
// unmade from there never takes it below zero.
constexpr int PREVIOUS_KEYS_SIZE = 1024;
constexpr int PREVIOUS_KEYS_KEPT = 256;

// position_t holds no pointer into itself: a plain copy is an independent
// position.  board(sq) is valid for sq from -64 to 191, so any square on the
// board plus one knight, king, pawn or slider step reads a defined value;
// pawn_files(c)[f] is valid for f from -4 to 11 and files -1 and 8 read 0.
struct position_t {
  uint8_t   board_[256];
  list_t    piece_list[256];  // entry sq for an occupied square, 128 + code for a list head
  move_t    last_move;        // 0 after a null move, 1 after set-up
  int       ep_square;        // square a pawn may capture onto en passant, or 0
  int       castle_flags;     // rights gone: WHITE_OO, WHITE_OOO, BLACK_OO, BLACK_OOO
  int       rule50;
  int       gply;  // index into previous_keys (plies since set-up until re-based)
  int       side;
  int       xside;              // always side ^ 1
  int       piece_count[2][8];  // types 1-5 kept; king, 0 and 7 stay 0
  int       material[2];        // PieceValues of each side's pieces but the king
  int       psq[2];             // PSqTables of each side's pieces, king included
  int       check;              // number of pieces giving check (0-2)
  int       check_sqs[2];       // their squares
  hashkey_t key;
  hashkey_t pkey;
  hashkey_t previous_keys[PREVIOUS_KEYS_SIZE];
  uint8_t   pawn_files_[2][16];  // bit r of [c][f + 4]: a pawn of colour c on file f, rank r

  uint8_t& board(int sq) {
    assert(sq >= -64 && sq < 192);
    return board_[sq + 64];
  }
  uint8_t board(int sq) const {
    assert(sq >= -64 && sq < 192);
    return board_[sq + 64];
  }
  // The square's byte, for walks along a line that step a pointer.
  const uint8_t* board_ptr(int sq) const {
    assert(sq >= -64 && sq < 192);
    return board_ + sq + 64;
  }
  uint8_t* pawn_files(int c) {
    assert(c == WHITE || c == BLACK);
    return pawn_files_[c] + 4;
  }
  const uint8_t* pawn_files(int c) const {
    assert(c == WHITE || c == BLACK);
    return pawn_files_[c] + 4;
  }
};

// What make_move saves for unmake_move.
struct undo_info_t {
  hashkey_t key;
  hashkey_t pkey;
  int       ep_square;
  int       rule50;
  int       castle_flags;
  int       check;
  int       check_sqs[2];
  move_t    last_move;
};

// Piece-list walks: the squares of one piece code, and all pieces of a colour
// (king first, then queens, rooks, bishops, knights, pawns).
//   for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n)
//   for (int sq = king_square(pos, c); sq != LIST_END; sq = pos->piece_list[sq].n)
//     if (sq <= 0x77) ...
inline int first_square(const position_t* pos, int code) { return pos->piece_list[LIST_HEAD + code].n; }
inline int king_square(const position_t* pos, int c) { return pos->piece_list[LIST_HEAD + c * 8 + KING].n; }

// ---------------------------------------------------------------------------
// Geometry tables, filled once at start-up and only read afterwards
// ---------------------------------------------------------------------------

// PieceMask bits.
constexpr int WPAWN_BIT  = 1;
constexpr int BPAWN_BIT  = 2;
constexpr int KNIGHT_BIT = 4;
constexpr int KING_BIT   = 8;
constexpr int BISHOP_BIT = 16;
constexpr int ROOK_BIT   = 32;
constexpr int QUEEN_BIT  = 64;

struct attack_data_t {
  uint8_t may_attack;  // PieceMask bits of the codes that can attack along this difference
  int8_t  step;        // the step from the attacker towards the target
};

extern const int SlidingArray[16];  // 0 stepping, 1 bishop, 2 rook, 3 queen
extern const int PieceMask[33];     // attack bit by piece code
extern const int PawnPush[2];       // +16 White, -16 Black
extern const int PieceValues[17];   // by piece code; king 4096

// Indexed by attacker - target (AttackData) or a - b (Distance), -128..127.
extern attack_data_t        AttackData_[256];
extern uint8_t              Distance_[256];
inline attack_data_t* const AttackData = AttackData_ + 128;
inline uint8_t* const       Distance   = Distance_ + 128;

extern uint8_t PawnRank[2][128];  // rank of a square as seen by each side
extern uint8_t BitCount[256];

// Chess960 starting files (4, 7 and 0 in standard chess), set by set_position:
// the king's file, the king-side rook's and the queen-side rook's.  White's
// square is the file, Black's the file + 0x70.
extern int InitialKSQ;
extern int InitialKRSQ;
extern int InitialQRSQ;

void init_bit_count();
void init_pawn_rank();
void mirror_psq_tables();  // after the white rows of PSqTables exist
void init_attack_data();
void init_distance();

// The board's share of start-up, in start-up order: bit counts, pawn ranks,
// the random generator and the Zobrist keys, the mirrored piece-square rows,
// attack data, distances.
void init_board_tables();

// ---------------------------------------------------------------------------
// Setting a position up from a filled board
// ---------------------------------------------------------------------------

void init_position(position_t* pos);  // every square EMPTY, the border OUTSIDE
void init_piece_lists(position_t* pos);
void init_piece_counts(position_t* pos);
int  count_pieces(const position_t* pos, int colour, int type);
void compute_pawn_files(position_t* pos);

// The checkers of the side to move found by looking at every enemy piece (a
// position just set up, or a move that changes more than one line): their
// number (0-2), their squares in chsqs[0..1] (0 when unused).
int scan_checkers(const position_t* pos, int* chsqs);

// ---------------------------------------------------------------------------
// Incremental sums and keys: make_move keeps them, these recompute them
// ---------------------------------------------------------------------------

// Piece-square values by piece code and square, from the owner's point of
// view; the black rows are mirrored from the white ones by mirror_psq_tables.
extern int8_t PSqTables[15][128];

int compute_psq(const position_t* pos, int side);       // king included
int compute_material(const position_t* pos, int side);  // king excluded

inline hashkey_t zobrist_key(int code, int sq) { return Zobrist[code - 1][sq64(sq)]; }
hashkey_t        compute_hash_key(const position_t* pos);
hashkey_t        compute_phash_key(const position_t* pos);

// True when piece x on square a attacks square b on the current board.
inline bool piece_attacks(const position_t* pos, int x, int a, int b) {
  const attack_data_t& ad = AttackData[a - b];
  if (!(ad.may_attack & PieceMask[x]))
    return false;
  if (!SlidingArray[x])
    return true;
  int sq = a + ad.step;
  while (sq != b && pos->board(sq) == EMPTY)
    sq += ad.step;
  return sq == b;
}

// The invariant: lists, counts and pawn files agree with the board, and the
// incremental keys, sums and checkers with a recomputation.  For asserts.
bool position_is_ok(const position_t* pos);
