/*
 * Fills the board's constant and start-up tables, sets up the derived state of a position whose
 * board is already filled, recomputes the sums and keys that make_move keeps incrementally, and
 * checks the whole position against those recomputations. init_board_tables runs once at start-up,
 * and its order matters: the black piece-square rows are copied from the white ones. On set-up,
 * init_position clears the board and init_piece_lists threads the lists. Every later function here
 * walks those lists, so they must exist first. position_is_ok ties it all together for asserts by
 * comparing each stored value with a fresh recount.
 */
#include "position.h"

#include <cstdlib>
#include <initializer_list>

#include "mersenne.h"
#include "zobrist.h"

// ---------------------------------------------------------------------------
// Constant tables
// ---------------------------------------------------------------------------

const int SlidingArray[16] = { 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0 };

// Entries 17 to 32 are zero-filled by the partial initialiser, so the masks of EMPTY and OUTSIDE
// (32, the last entry) never match an attack bit.
const int PieceMask[33] = {
  0, WPAWN_BIT, KNIGHT_BIT, BISHOP_BIT, ROOK_BIT, QUEEN_BIT, KING_BIT, 0,
  0, BPAWN_BIT, KNIGHT_BIT, BISHOP_BIT, ROOK_BIT, QUEEN_BIT, KING_BIT, 0,
  0,  // EMPTY
};

// One rank forward in 0x88 numbering: a white pawn on e2 (0x14) pushes to e3 (0x24).
const int PawnPush[2] = { 16, -16 };

// clang-format off
const int PieceValues[17] = {
  0, 256, 832, 832, 1292, 2560, 4096, 0,
  0, 256, 832, 832, 1292, 2560, 4096, 0,
  0,  // EMPTY
};
// clang-format on

// Piece-square values, 1/256 pawn.  One line per rank, rank 1 first, files a
// to h and then the eight squares of the 0x88 hole.  Only the white rows are
// written here; mirror_psq_tables fills the black rows 9-14 at start-up.
// clang-format off
int8_t PSqTables[15][128] = {
  {},  // no piece
  { // white pawn
      0,   0,   0,   0,   0,   0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 1
      4,   6,  10,  14,  14,  10,   6,   4,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 2
      2,   4,  10,  18,  18,  10,   4,   2,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 3
      2,   4,  12,  29,  29,  12,   4,   2,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 4
      2,   9,  17,  36,  36,  17,   9,   2,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 5
     10,  18,  24,  36,  36,  24,  18,  10,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 6
     10,  10,  12,  14,  14,  12,  10,  10,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 7
      0,   0,   0,   0,   0,   0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 8
  },
  { // white knight
    -36, -22, -16, -16, -16, -16, -22, -36,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 1
    -22, -10,   2,   6,   6,   2, -10, -22,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 2
    -18,   2,  10,  12,  12,  10,   2, -18,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 3
    -18,   4,  11,  16,  16,  11,   4, -18,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 4
    -18,   8,  12,  21,  21,  12,   8, -18,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 5
    -18,   8,  15,  18,  18,  15,   8, -18,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 6
    -22,   0,   6,  10,  10,   6,   0, -22,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 7
    -36, -22, -16, -16, -16, -16, -22, -36,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 8
  },
  { // white bishop
     22,  18,  12,   8,   8,  12,  18,  22,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 1
     18,  28,  18,  20,  20,  18,  28,  18,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 2
     22,  24,  26,  26,  26,  26,  24,  22,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 3
     24,  26,  28,  30,  30,  28,  26,  24,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 4
     26,  28,  32,  36,  36,  32,  28,  26,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 5
     26,  30,  32,  32,  32,  32,  30,  26,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 6
     24,  30,  26,  26,  26,  26,  30,  24,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 7
     30,  22,  22,  22,  22,  22,  22,  30,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 8
  },
  { // white rook
      0,   2,   4,   8,   8,   4,   2,   0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 1
      0,   2,   4,   8,   8,   4,   2,   0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 2
      0,   2,   4,   8,   8,   4,   2,   0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 3
      0,   2,   4,   8,   8,   4,   2,   0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 4
      0,   2,   4,   8,   8,   4,   2,   0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 5
     12,  16,  20,  22,  22,  20,  16,  12,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 6
     24,  26,  28,  30,  30,  28,  26,  24,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 7
     22,  24,  26,  27,  27,  26,  24,  22,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 8
  },
  { // white queen
      0,   2,   4,   8,   8,   4,   2,   0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 1
      6,  10,  14,  16,  16,  14,  10,   6,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 2
     10,  14,  18,  20,  20,  18,  14,  10,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 3
     12,  16,  20,  22,  22,  20,  16,  12,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 4
     16,  18,  20,  22,  22,  20,  18,  16,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 5
     20,  24,  26,  28,  28,  26,  24,  20,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 6
     18,  20,  22,  24,  24,  22,  20,  18,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 7
     12,  12,  14,  14,  14,  14,  12,  12,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 8
  },
  { // white king
     12,  20,  10,   0,   0,  10,  20,  12,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 1
      8,   8,  -4,  -8,  -8,  -4,   8,   8,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 2
    -12, -14, -18, -24, -24, -18, -14, -12,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 3
    -24, -28, -32, -36, -36, -32, -28, -24,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 4
    -36, -40, -40, -40, -40, -40, -40, -36,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 5
    -40, -40, -40, -40, -40, -40, -40, -40,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 6
    -40, -40, -40, -40, -40, -40, -40, -40,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 7
    -40, -40, -40, -40, -40, -40, -40, -40,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 8
  },
};
// clang-format on

int compute_psq(const position_t* pos, int side) {
  int sum = 0;
  // The colour's chain runs from the king through the list heads. Head entries (128 + code) are
  // above 0x77 and are skipped, so only real squares add values.
  for (int sq = king_square(pos, side); sq != LIST_END; sq = pos->piece_list[sq].n)
    if (sq <= 0x77)
      sum += PSqTables[pos->board(sq)][sq];
  return sum;
}

int compute_material(const position_t* pos, int side) {
  int sum = 0;
  // The king is left out, so a bare king gives 0.
  for (int sq = king_square(pos, side); sq != LIST_END; sq = pos->piece_list[sq].n)
    if (sq <= 0x77 && type_of(pos->board(sq)) != KING)
      sum += PieceValues[pos->board(sq)];
  return sum;
}

// ---------------------------------------------------------------------------
// Tables filled at start-up, each beside its init
// ---------------------------------------------------------------------------

int InitialKSQ  = 4;
// Standard chess defaults: e-file king, h-file and a-file rooks.
int InitialKRSQ = 7;
int InitialQRSQ = 0;

uint8_t BitCount[256];

void init_bit_count() {
  // BitCount[i >> 1] is already filled because i >> 1 < i. For example, 6 gives 0 + BitCount[3] =
  // 2.
  for (int i = 0; i < 256; i++)
    BitCount[i] = uint8_t((i & 1) + (i > 0 ? BitCount[i >> 1] : 0));
}

uint8_t PawnRank[2][128];

void init_pawn_rank() {
  for (int sq = 0; sq < 128; sq++) {
    PawnRank[WHITE][sq]        = uint8_t(sq >> 4);
    // Black's rank counts from rank 8. For a7 (0x60), the loop writes it when sq = 0x10, giving
    // PawnRank[BLACK][0x60] = 1.
    PawnRank[BLACK][sq ^ 0x70] = uint8_t(sq >> 4);
  }
}

// After init_zobrist (the start-up order), before anything reads a black row.
void mirror_psq_tables() {
  // Black codes 9 to 14 copy white codes 1 to 6 on the mirrored square. For example, a black pawn
  // on e7 (0x64) gets the white pawn's e2 (0x14) value of 14.
  for (int code = BP; code <= BK; code++)
    for (int sq = 0; sq < 128; sq++)
      if (square_is_ok(sq))
        PSqTables[code][sq ^ 0x70] = PSqTables[code - 8][sq];
}

attack_data_t AttackData_[256];

void init_attack_data() {
  // Cleared first because the loop below only ORs bits in.
  for (attack_data_t& ad : AttackData_)
    ad = attack_data_t{ 0, 0 };
  for (int sq = 0; sq < 128; sq++) {
    if (!square_is_ok(sq))
      continue;
    for (int code = WP; code <= BK; code++) {
      // Each row ends at 0, so the empty rows (codes 7 and 8) do nothing. Pawn rows hold only
      // captures, which are all AttackData needs.
      for (const int* d = Directions[code]; *d; d++) {
        for (int t = sq + *d; square_is_ok(t); t += *d) {
          // The index is attacker minus target. For a rook on a1 and a target on a3 it is 0 - 0x20
          // = -32, with step 16. A difference has one direction, so rewriting step always stores
          // the same value.
          AttackData[sq - t].may_attack |= uint8_t(PieceMask[code]);
          AttackData[sq - t].step = int8_t(*d);
          // Knights, kings and pawns reach only one step along each direction.
          if (!SlidingArray[code])
            break;
        }
      }
    }
  }
}

uint8_t Distance_[256];

void init_distance() {
  for (int a = 0; a < 128; a++)
    for (int b = 0; b < 128; b++)
      if (square_is_ok(a) && square_is_ok(b)) {
        int df          = std::abs(file_of(a) - file_of(b));
        int dr          = std::abs(rank_of(a) - rank_of(b));
        // This is the Chebyshev distance, and in 0x88 the difference a - b fixes it. For a1 to h8
        // the difference is -119 and the distance is 7.
        Distance[a - b] = uint8_t(df > dr ? df : dr);
      }
}

void init_board_tables() {
  init_bit_count();
  init_pawn_rank();
  init_mersenne();
  init_zobrist();
  mirror_psq_tables();
  init_attack_data();
  init_distance();
}

// ---------------------------------------------------------------------------
// Setting a position up
// ---------------------------------------------------------------------------

void init_position(position_t* pos) {
  // board_[i] is square i - 64, and every number off the 0x88 board reads OUTSIDE. For example, i
  // = 64 is a1 and gets EMPTY, while i = 72 is square 8 and gets OUTSIDE.
  for (int i = 0; i < 256; i++)
    pos->board_[i] = ((i - 64) & 0x88) ? OUTSIDE : EMPTY;
}

void init_piece_lists(position_t* pos) {
  for (int c = WHITE; c <= BLACK; c++) {
    int base = LIST_HEAD + c * 8;
    // This links each colour's heads king, queen, rook, bishop, knight, pawn in that order. The
    // pawn head's n is LIST_END, so a walk from the king visits all types.
    for (int t = KING; t >= KNIGHT; t--) {
      pos->piece_list[base + t].n     = uint8_t(base + t - 1);
      pos->piece_list[base + t - 1].p = uint8_t(base + t);
    }
    pos->piece_list[base + PAWN].n = LIST_END;
  }
  // Squares 120 to 127 are off the board, so the scan stops at h8 (119).
  for (int sq = 0; sq < 120; sq++) {
    int code = pos->board(sq);
    if (code == OUTSIDE || code == EMPTY)
      continue;
    // Each man is pushed in right after its code's head, so the squares of one code end up in
    // descending order. The old successor may be the next head or LIST_END, and its p is updated
    // as well.
    int h                                    = LIST_HEAD + code;
    pos->piece_list[sq].n                    = pos->piece_list[h].n;
    pos->piece_list[pos->piece_list[sq].n].p = uint8_t(sq);
    pos->piece_list[sq].p                    = uint8_t(h);
    pos->piece_list[h].n                     = uint8_t(sq);
  }
}

int count_pieces(const position_t* pos, int colour, int type) {
  int n = 0;
  // A code's squares end at the next head or at LIST_END, and both are above 0x77.
  for (int sq = first_square(pos, make_piece(colour, type)); sq <= 0x77; sq = pos->piece_list[sq].n)
    n++;
  return n;
}

void init_piece_counts(position_t* pos) {
  for (int c = WHITE; c <= BLACK; c++)
    for (int t = 0; t < 8; t++)
      pos->piece_count[c][t] = (t >= PAWN && t <= QUEEN) ? count_pieces(pos, c, t) : 0;
}

void compute_pawn_files(position_t* pos) {
  // All 16 bytes are cleared, padding included, so files -1 and 8 read 0.
  for (auto& row : pos->pawn_files_)
    for (uint8_t& b : row)
      b = 0;
  for (int sq = 0; sq < 120; sq++) {
    int code = pos->board(sq);
    if (square_is_ok(sq) && code != EMPTY && type_of(code) == PAWN)
      pos->pawn_files(colour_of(code))[file_of(sq)] |= uint8_t(1 << rank_of(sq));
  }
}

int scan_checkers(const position_t* pos, int* chsqs) {
  chsqs[0] = chsqs[1] = 0;
  const int ksq       = king_square(pos, pos->side);
  int       n         = 0;
  // The walk stops at the second checker, since no position has more. Head entries are skipped by
  // the 0x77 test.
  for (int sq = king_square(pos, pos->xside); sq != LIST_END && n < 2; sq = pos->piece_list[sq].n)
    if (sq <= 0x77 && piece_attacks(pos, pos->board(sq), sq, ksq))
      chsqs[n++] = sq;
  return n;
}

// ---------------------------------------------------------------------------
// Sums and keys
// ---------------------------------------------------------------------------

hashkey_t compute_hash_key(const position_t* pos) {
  hashkey_t key = 0;
  for (int c = WHITE; c <= BLACK; c++)
    for (int sq = king_square(pos, c); sq != LIST_END; sq = pos->piece_list[sq].n)
      if (sq <= 0x77)
        key ^= zobrist_key(pos->board(sq), sq);
  // With no en passant square, ep_square 0 still XORs ZobEP[sq64(0)]. sq64 packs a 0x88 square
  // into 0 to 63; for example, e8 (0x74) gives 60.
  key ^= ZobEP[sq64(pos->ep_square)] ^ ZobCastle[pos->castle_flags];
  if (pos->side == BLACK)
    key ^= ZobColour;
  return key;
}

// Only the pawns' piece-square terms count: side, en passant and castling are left out.
hashkey_t compute_phash_key(const position_t* pos) {
  hashkey_t key = 0;
  for (int code : { WP, BP })
    for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n)
      key ^= zobrist_key(code, sq);
  return key;
}

// ---------------------------------------------------------------------------
// The invariant
// ---------------------------------------------------------------------------

namespace {

// Walks one colour's chain and checks heads, links and board codes; counts
// the men by type into count[].
bool chain_is_ok(const position_t* pos, int c, int count[8]) {
  int expected_head = LIST_HEAD + c * 8 + KING;
  int prev          = expected_head;
  int type          = KING;
  int steps         = 0;
  // Each entry must point back to the one before it. The 40-step cap stops a cyclic chain, since
  // 32 men and 6 heads need at most 37 steps.
  for (int sq = pos->piece_list[prev].n; sq != LIST_END; prev = sq, sq = pos->piece_list[sq].n) {
    if (++steps > 40 || pos->piece_list[sq].p != prev)
      return false;
    // A head inside the chain must be the next type down. From that point, the men that follow
    // must have that type.
    if (sq > 0x77) {
      if (sq != LIST_HEAD + c * 8 + --type)
        return false;
      continue;
    }
    if (!square_is_ok(sq) || pos->board(sq) != make_piece(c, type))
      return false;
    count[type]++;
  }
  // A chain that stops before reaching the pawn head is rejected.
  return type == PAWN;
}

}  // namespace

bool position_is_ok(const position_t* pos) {
  for (int i = 0; i < 256; i++) {
    // This is the same border rule init_position uses. Inside it, only EMPTY and codes of types 1
    // to 6 are allowed.
    bool outside = ((i - 64) & 0x88) != 0;
    int  code    = pos->board_[i];
    if (outside != (code == OUTSIDE))
      return false;
    if (!outside && code != EMPTY && (type_of(code) < PAWN || type_of(code) > KING))
      return false;
  }
  if (pos->side != WHITE && pos->side != BLACK)
    return false;
  if (pos->xside != (pos->side ^ 1))
    return false;
  if (pos->castle_flags < 0 || pos->castle_flags > NO_CASTLING || pos->rule50 < 0)
    return false;
  if (pos->gply < 0 || pos->gply > PREVIOUS_KEYS_SIZE)
    return false;
  if (pos->ep_square != 0 && !square_is_ok(pos->ep_square))
    return false;

  // Lists against the board: every man is in its colour's chain exactly once.
  int men = 0;
  for (int sq = 0; sq < 120; sq++)
    if (square_is_ok(sq) && pos->board(sq) != EMPTY)
      men++;
  for (int c = WHITE; c <= BLACK; c++) {
    int count[8] = {};
    if (!chain_is_ok(pos, c, count))
      return false;
    if (count[KING] != 1)
      return false;
    for (int t = 0; t < 8; t++)
      if (pos->piece_count[c][t] != ((t >= PAWN && t <= QUEEN) ? count[t] : 0))
        return false;
    for (int t = PAWN; t <= KING; t++)
      men -= count[t];
  }
  if (men != 0)
    return false;

  // Sums, masks and keys against a recomputation.
  position_t fresh = *pos;
  compute_pawn_files(&fresh);
  for (int c = WHITE; c <= BLACK; c++) {
    for (int f = 0; f < 16; f++)
      if (fresh.pawn_files_[c][f] != pos->pawn_files_[c][f])
        return false;
    if (pos->material[c] != compute_material(pos, c) || pos->psq[c] != compute_psq(pos, c))
      return false;
  }
  if (pos->key != compute_hash_key(pos) || pos->pkey != compute_phash_key(pos))
    return false;

  // Checkers against a full scan.
  int sqs[2];
  // The checkers are compared as a set: the stored squares may be in either order.
  int n = scan_checkers(pos, sqs);
  if (n != pos->check)
    return false;
  for (int i = 0; i < n; i++)
    if (sqs[i] != pos->check_sqs[0] && sqs[i] != pos->check_sqs[1])
      return false;
  return true;
}
