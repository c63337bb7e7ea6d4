#pragma once

// Square sets and the precomputed tables that move generation, exchange
// evaluation and the evaluation read.  All tables are built once by
// init_bitboards() (after init_direction_table()) and only read afterwards,
// so every search thread uses them without a lock.
//
// Sliding attacks are looked up through a 32-bit multiplicative hash: the
// masked occupancy is split in its two halves, each half multiplied by its
// own 32-bit constant, the products folded with XOR and shifted.  This fixes
// the index layout of RAttacks and BAttacks below.

#include <bit>
#include <cassert>
#include <cstdint>

#include "color.h"
#include "direction.h"
#include "piece.h"
#include "square.h"
#include "types.h"

constexpr Bitboard EmptyBoardBB = 0;
constexpr Bitboard FileABB      = 0x0101010101010101ULL;
constexpr Bitboard Rank1BB      = 0x00000000000000FFULL;

// ---- Constant tables -------------------------------------------------------

namespace bitboard_detail {

constexpr Bitboard files_bb(int first, int last) {
  Bitboard b = 0;
  for (int f = first < 0 ? 0 : first; f <= last && f <= 7; ++f)
    b |= FileABB << f;
  return b;
}

constexpr Bitboard ranks_bb(int first, int last) {
  Bitboard b = 0;
  for (int r = first < 0 ? 0 : first; r <= last && r <= 7; ++r)
    b |= Rank1BB << (8 * r);
  return b;
}

}  // namespace bitboard_detail

// clang-format off
inline constexpr Bitboard FileBB[8] = {
  FileABB,      FileABB << 1, FileABB << 2, FileABB << 3,
  FileABB << 4, FileABB << 5, FileABB << 6, FileABB << 7
};
// clang-format on

// clang-format off
inline constexpr Bitboard RankBB[8] = {
  Rank1BB,       Rank1BB << 8,  Rank1BB << 16, Rank1BB << 24,
  Rank1BB << 32, Rank1BB << 40, Rank1BB << 48, Rank1BB << 56
};
// clang-format on

// [c][r]: rank r counted from colour c's back rank.
inline constexpr Bitboard RelativeRankBB[2][8] = {
  { RankBB[0], RankBB[1], RankBB[2], RankBB[3], RankBB[4], RankBB[5], RankBB[6], RankBB[7] },
  { RankBB[7], RankBB[6], RankBB[5], RankBB[4], RankBB[3], RankBB[2], RankBB[1], RankBB[0] }
};

// [c][r]: every square on a rank ahead of rank r as seen by colour c.
// clang-format off
inline constexpr Bitboard InFrontBB[2][8] = {
  { bitboard_detail::ranks_bb(1, 7), bitboard_detail::ranks_bb(2, 7), bitboard_detail::ranks_bb(3, 7),
    bitboard_detail::ranks_bb(4, 7), bitboard_detail::ranks_bb(5, 7), bitboard_detail::ranks_bb(6, 7),
    bitboard_detail::ranks_bb(7, 7), EmptyBoardBB },
  { EmptyBoardBB, bitboard_detail::ranks_bb(0, 0), bitboard_detail::ranks_bb(0, 1),
    bitboard_detail::ranks_bb(0, 2), bitboard_detail::ranks_bb(0, 3), bitboard_detail::ranks_bb(0, 4),
    bitboard_detail::ranks_bb(0, 5), bitboard_detail::ranks_bb(0, 6) }
};
// clang-format on

// clang-format off
inline constexpr Bitboard NeighboringFilesBB[8] = {
  FileBB[1],             FileBB[0] | FileBB[2], FileBB[1] | FileBB[3], FileBB[2] | FileBB[4],
  FileBB[3] | FileBB[5], FileBB[4] | FileBB[6], FileBB[5] | FileBB[7], FileBB[6]
};
// clang-format on

inline constexpr Bitboard ThisAndNeighboringFilesBB[8] = {
  bitboard_detail::files_bb(-1, 1), bitboard_detail::files_bb(0, 2), bitboard_detail::files_bb(1, 3),
  bitboard_detail::files_bb(2, 4),  bitboard_detail::files_bb(3, 5), bitboard_detail::files_bb(4, 6),
  bitboard_detail::files_bb(5, 7),  bitboard_detail::files_bb(6, 8)
};

// Index = square_color(s): [0] holds a1 and every square of its colour.
inline constexpr Bitboard SquaresByColorBB[2] = { 0xAA55AA55AA55AA55ULL, 0x55AA55AA55AA55AAULL };

// ---- Tables built by init_bitboards() ----------------------------------------

extern Bitboard SetMaskBB[64];
extern Bitboard ClearMaskBB[64];

extern Bitboard PassedPawnMask[2][64];  // own and adjacent files, ahead of the pawn
extern Bitboard OutpostMask[2][64];     // adjacent files only, ahead of the square

extern Bitboard RayBB[64][8];          // [s][SignedDirection]: s exclusive to the edge
extern Bitboard StepAttackBB[16][64];  // [Piece][s]: one-step targets (pawns: captures)
extern Bitboard BetweenBB[64][64];     // strictly between two squares on a line

extern Bitboard RMask[64], BMask[64];  // relevant occupancy: rays without their edge square
extern int      RAttackIndex[64], BAttackIndex[64];
extern Bitboard RAttacks[102400];
extern Bitboard BAttacks[5248];

extern Bitboard BishopPseudoAttacks[64];
extern Bitboard RookPseudoAttacks[64];
extern Bitboard QueenPseudoAttacks[64];

// Per-square hash multipliers { low half, high half } and shifts
// (32 - squares in the mask), a1 first.
extern const uint32_t RMult[64][2], BMult[64][2];
extern const int      RShift[64], BShift[64];

void init_bitboards();  // after init_direction_table()

// ---- Small helpers -----------------------------------------------------------

inline Bitboard set_mask_bb(Square s) {
  assert(square_is_ok(s));
  return SetMaskBB[s];
}
inline Bitboard clear_mask_bb(Square s) {
  assert(square_is_ok(s));
  return ClearMaskBB[s];
}
inline bool bit_is_set(Bitboard b, Square s) { return (b & set_mask_bb(s)) != 0; }
inline void set_bit(Bitboard* b, Square s) { *b |= set_mask_bb(s); }
inline void clear_bit(Bitboard* b, Square s) { *b &= clear_mask_bb(s); }

constexpr Bitboard rank_bb(Rank r) { return RankBB[r]; }
constexpr Bitboard file_bb(File f) { return FileBB[f]; }
constexpr Bitboard relative_rank_bb(Color c, Rank r) { return RelativeRankBB[c][r]; }
constexpr Bitboard in_front_bb(Color c, Square s) { return InFrontBB[c][square_rank(s)]; }
constexpr Bitboard squares_in_front_of(Color c, Square s) {
  return InFrontBB[c][square_rank(s)] & FileBB[square_file(s)];
}

inline Bitboard passed_pawn_mask(Color c, Square s) { return PassedPawnMask[c][s]; }
inline Bitboard ray_bb(Square s, SignedDirection d) { return RayBB[s][d]; }
inline Bitboard squares_between(Square s1, Square s2) { return BetweenBB[s1][s2]; }

// Slider attacks from s for the occupancy `occupied`.  Each ray includes the
// first occupied square, whatever its colour.
inline unsigned sliding_index(Bitboard occupied, Bitboard mask, const uint32_t mult[2], int shift) {
  Bitboard b  = occupied & mask;
  uint32_t lo = uint32_t(b), hi = uint32_t(b >> 32);
  return (lo * mult[0] ^ hi * mult[1]) >> shift;
}

inline Bitboard rook_attacks_bb(Square s, Bitboard occupied) {
  return RAttacks[RAttackIndex[s] + sliding_index(occupied, RMask[s], RMult[s], RShift[s])];
}

inline Bitboard bishop_attacks_bb(Square s, Bitboard occupied) {
  return BAttacks[BAttackIndex[s] + sliding_index(occupied, BMask[s], BMult[s], BShift[s])];
}

// Lowest set square of a non-empty set, cleared from the set.
inline Square pop_1st_bit(Bitboard* b) {
  assert(*b);
  Square s = Square(std::countr_zero(*b));
  *b &= *b - 1;
  return s;
}

inline int count_1s(Bitboard b) { return std::popcount(b); }
inline int count_1s_max_15(Bitboard b) { return std::popcount(b); }  // for sets known to hold <= 15 squares
