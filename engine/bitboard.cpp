/*
 * Builds, once, the square-set tables declared in bitboard.h: single-square masks, pawn masks,
 * rays, one-step attacks, between-squares sets and the hashed slider attack tables. init_bitboards
 * runs the steps in a fixed order because later steps read earlier tables: every step after
 * init_masks uses SetMaskBB, the between sets use the direction table, and the empty-board pseudo
 * attacks are looked up through the slider tables filled just before them. The slider tables are
 * filled by listing every subset of each square's relevant mask and storing its attacks at the
 * slot that sliding_index gives, the same index rook_attacks_bb and bishop_attacks_bb compute at
 * lookup.
 */
#include "bitboard.h"

#include "distance.h"

Bitboard SetMaskBB[64];
Bitboard ClearMaskBB[64];
Bitboard PassedPawnMask[2][64];
Bitboard OutpostMask[2][64];
// The second index follows the order of Steps0x88 (E, W, N, S, NE, SW, NW, SE).
Bitboard RayBB[64][8];
// Rows 0, 7, 8 and 15 have no steps and stay empty.
Bitboard StepAttackBB[16][64];
Bitboard BetweenBB[64][64];
Bitboard RMask[64], BMask[64];
// Offset of each square's block inside RAttacks or BAttacks.
int      RAttackIndex[64], BAttackIndex[64];
// Sum of 2 to the mask size over all squares: 4 corners x 4096 + 24 edge squares x 2048 + 36 inner
// squares x 1024 = 102400.
Bitboard RAttacks[102400];
// 4 x 64 + 4 x 512 + 12 x 128 + 44 x 32 = 5248, by the mask sizes that BShift gives.
Bitboard BAttacks[5248];
Bitboard BishopPseudoAttacks[64];
Bitboard RookPseudoAttacks[64];
Bitboard QueenPseudoAttacks[64];

// Hash multipliers { low half, high half } by square, four squares per line.
// clang-format off
const uint32_t RMult[64][2] = {
  // rank 1
  { 0xC88002C0, 0xD7445CDE }, { 0xF2001722, 0xD0A505C1 }, { 0x96002182, 0xE065D1C8 }, { 0x5A000892, 0x9A8C41E7 },
  { 0x89002AA8, 0x8900B10C }, { 0xD60005A2, 0x9B28D1C1 }, { 0xDE002D9A, 0x015D6C88 }, { 0x2E8016A9, 0xB1DBFC80 },
  // rank 2
  { 0xD9D60029, 0x149A1042 }, { 0x599E002F, 0xB9C08050 }, { 0xAF300403, 0x132208C3 }, { 0xE9C50070, 0xC1000CE2 },
  { 0x99020012, 0x9D9AA13C }, { 0xF71E0046, 0xB6B078DA }, { 0xFB6E002E, 0x9D880182 }, { 0x7E850037, 0x52889F46 },
  // rank 3
  { 0xD19A8480, 0xDA6DC008 }, { 0x4F902420, 0x46828603 }, { 0xDC54C020, 0x7140AC09 }, { 0x39548808, 0xD76FFFFA },
  { 0x41500808, 0xEA901C41 }, { 0x3F953A02, 0xC9100409 }, { 0x8F6BB402, 0x02882AFA }, { 0x92442C01, 0xAEBE3356 },
  // rank 4
  { 0x079FB91E, 0x0E904A22 }, { 0x1055F606, 0x13A51485 }, { 0x8C8FE632, 0x76C78201 }, { 0xD116DA06, 0x1DC012A9 },
  { 0x264FFFA6, 0x3C9E0037 }, { 0x53C6E4A2, 0x20360028 }, { 0x0AFB47D4, 0xE3FE0850 }, { 0x86B025C2, 0xF38AF25C },
  // rank 5
  { 0x82CF9A40, 0xC0800E21 }, { 0xD1F60673, 0x72002480 }, { 0xAE6E9B53, 0x2500200B }, { 0xEEFCA252, 0xC60018C1 },
  { 0x73E3608A, 0x06005904 }, { 0xB3FE51B2, 0x46002C4A }, { 0x86BCC8D2, 0xA2000114 }, { 0x95784C63, 0xB6800780 },
  // rank 6
  { 0x39BF11AE, 0x27420026 }, { 0xA5BDB142, 0xC7D60021 }, { 0xBB83D820, 0xC8C04016 }, { 0x123B4842, 0xBD520028 },
  { 0x4AC2A832, 0x9D160034 }, { 0x631C8A05, 0x6A808005 }, { 0x48D5389A, 0x604600A1 }, { 0xD40DEA65, 0xE2E40103 },
  // rank 7
  { 0x87C62A81, 0x945B5A00 }, { 0xCD82D28E, 0x012DC200 }, { 0xB5F9EF76, 0x2431C600 }, { 0x6A9B314A, 0xFB142A00 },
  { 0xA1C97D62, 0x06870E00 }, { 0x4A2689A2, 0x2A9DB200 }, { 0xCAF5D1A2, 0xD3594600 }, { 0x439344A7, 0xEE0E4900 },
  // rank 8
  { 0xCA25007A, 0x89C4D266 }, { 0x743F97E3, 0x3E0013A2 }, { 0x0431378A, 0x0180E31A }, { 0x4D42A512, 0x3A9E465A },
  { 0x0C0D9CC2, 0x98D0A11A }, { 0xBA19B01E, 0x8E711C1A }, { 0xDD201142, 0x8DCDC836 }, { 0x35370479, 0x5AC08A47 }
};
// clang-format on

// clang-format off
const uint32_t BMult[64][2] = {
  // rank 1
  { 0xC6A22981, 0x54142844 }, { 0xEA25C19E, 0x710358A6 }, { 0x63A4A8DC, 0x704F746D }, { 0x80F838C5, 0xBFED1A0B },
  { 0x31E62110, 0x90561D56 }, { 0x76E60944, 0x28042603 }, { 0x9AA76871, 0x84A65640 }, { 0xC28B6197, 0xF0267F64 },
  // rank 2
  { 0x762F0585, 0x70764EBB }, { 0xCFE161DE, 0x92AA09E0 }, { 0xB266F60E, 0x41EE1F6B }, { 0x6039C444, 0xDDCBF04F },
  { 0xAC0D988A, 0x5A3FAB7B }, { 0xFA4EAA03, 0xD3727877 }, { 0x868DDAAE, 0xD988402D }, { 0xFA075C7C, 0x812B291A },
  // rank 3
  { 0xB685A932, 0x94FAF987 }, { 0x470D08DB, 0x3ED867D8 }, { 0xB8901DE8, 0x92517660 }, { 0x058814B4, 0x2D97E43E },
  { 0x20B25582, 0x880A10C2 }, { 0x1F1A0477, 0xC7C6520D }, { 0xD7656AA6, 0xDBFC7FBC }, { 0xB1A2B84F, 0x78B1B9BF },
  // rank 4
  { 0x112A0BC1, 0x2F20037F }, { 0x2269A916, 0x657171EA }, { 0x7142210E, 0xC08302B0 }, { 0x3064080B, 0x0880A440 },
  { 0x42208C00, 0x36024208 }, { 0x7E0B6602, 0x852800DC }, { 0xAA0F03B2, 0x595A3FBB }, { 0x58159D5E, 0x9F014115 },
  // rank 5
  { 0x88B394F2, 0x2B4A4A5F }, { 0x292DD03A, 0x4AFCBFFC }, { 0xB3F10522, 0x4A4094A3 }, { 0x91F30048, 0xB06F00B4 },
  { 0x80D77004, 0xD5B38202 }, { 0xC8E57A75, 0x8B2E01E7 }, { 0xE886C2E6, 0x2D342794 }, { 0xCDE21461, 0xC302C410 },
  // rank 6
  { 0x1379C274, 0x111F426F }, { 0xABB31588, 0xE0569220 }, { 0x4D453324, 0x5026D306 }, { 0xC343CD8A, 0xE2076040 },
  { 0x738021EE, 0x93EFD1E1 }, { 0xED143132, 0xB680804B }, { 0x1986944C, 0x44E361B2 }, { 0xEF5C598C, 0x44C60170 },
  // rank 7
  { 0x195C9C94, 0xF4DA475C }, { 0x72060B1D, 0xA3AFBB5F }, { 0xE41C4FFC, 0xBC75F410 }, { 0x90520922, 0xB51C0993 },
  { 0x8F8EC368, 0x902C011F }, { 0xD6F5490A, 0x950B56B3 }, { 0x5BF202D0, 0x3909E063 }, { 0x06EC10CC, 0x5744F902 },
  // rank 8
  { 0x317ABBC1, 0xDC59FD76 }, { 0xFCBFC4F6, 0x881C7C67 }, { 0xE440D423, 0x47CA41E7 }, { 0x2048D004, 0xEB0C8811 },
  { 0x359AEF1A, 0x51C60E04 }, { 0x957A5554, 0x1AA1FE0E }, { 0x4F5E3104, 0xDD9448DB }, { 0xA4BEBBDC, 0xDC01F6DC }
};
// clang-format on

// Shifts by square, rank 1 first: 32 minus the number of squares in the mask.
// clang-format off
const int RShift[64] = {
  20, 21, 21, 21, 21, 21, 21, 20,
  21, 22, 22, 22, 22, 22, 22, 21,
  21, 22, 22, 22, 22, 22, 22, 21,
  21, 22, 22, 22, 22, 22, 22, 21,
  21, 22, 22, 22, 22, 22, 22, 21,
  21, 22, 22, 22, 22, 22, 22, 21,
  21, 22, 22, 22, 22, 22, 22, 21,
  20, 21, 21, 21, 21, 21, 21, 20
};
// clang-format on

// clang-format off
const int BShift[64] = {
  26, 27, 27, 27, 27, 27, 27, 26,
  27, 27, 27, 27, 27, 27, 27, 27,
  27, 27, 25, 25, 25, 25, 27, 27,
  27, 27, 25, 23, 23, 25, 27, 27,
  27, 27, 25, 23, 23, 25, 27, 27,
  27, 27, 25, 25, 25, 25, 27, 27,
  27, 27, 27, 27, 27, 27, 27, 27,
  26, 27, 27, 27, 27, 27, 27, 26
};
// clang-format on

namespace {

// One-step moves by piece code, zero-terminated.  Pawns: captures only.
// Bishop, rook and queen rows are neighbour sets, not slider attacks.
// clang-format off
constexpr int Steps[16][9] = {
  { 0 },                                        // NO_PIECE
  { 7, 9, 0 },                                  // WP
  { 17, 15, 10, 6, -6, -10, -15, -17, 0 },      // WN
  { 9, 7, -7, -9, 0 },                          // WB
  { 8, 1, -1, -8, 0 },                          // WR
  { 9, 7, -7, -9, 8, 1, -1, -8, 0 },            // WQ
  { 9, 7, -7, -9, 8, 1, -1, -8, 0 },            // WK
  { 0 }, { 0 },                                 // 7, 8
  { -7, -9, 0 },                                // BP
  { 17, 15, 10, 6, -6, -10, -15, -17, 0 },      // BN
  { 9, 7, -7, -9, 0 },                          // BB
  { 8, 1, -1, -8, 0 },                          // BR
  { 9, 7, -7, -9, 8, 1, -1, -8, 0 },            // BQ
  { 9, 7, -7, -9, 8, 1, -1, -8, 0 },            // BK
  { 0 }                                         // 15
};
// clang-format on

// 0x88 steps of the signed directions E, W, N, S, NE, SW, NW, SE.
constexpr int Steps0x88[8] = { 1, -1, 16, -16, 17, -17, 15, -15 };

// One step of a slider ray as a file change and a rank change, so that leaving the board is found
// by range checks and not by index wrap.
struct SliderDirection {
  int df, dr;
};
constexpr SliderDirection RookDirections[4]   = { { 0, 1 }, { 0, -1 }, { 1, 0 }, { -1, 0 } };
constexpr SliderDirection BishopDirections[4] = { { 1, 1 }, { -1, 1 }, { 1, -1 }, { -1, -1 } };

void init_masks() {
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    SetMaskBB[s]   = 1ULL << s;
    ClearMaskBB[s] = ~SetMaskBB[s];
  }
  // Example: a White pawn on e4 gets d5-f8 in PassedPawnMask and only the d and f files of ranks
  // 5-8 in OutpostMask.
  for (Color c = WHITE; c <= BLACK; ++c)
    for (Square s = SQ_A1; s <= SQ_H8; ++s) {
      PassedPawnMask[c][s] = in_front_bb(c, s) & ThisAndNeighboringFilesBB[square_file(s)];
      OutpostMask[c][s]    = in_front_bb(c, s) & NeighboringFilesBB[square_file(s)];
    }
}

void init_ray_bitboards() {
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    // 0x88 coordinates (file + 16 x rank): a step off the board sets bit 3 or bit 7, so x & 0x88
    // ends the ray. From h1 (7) the step E gives 8, which stops, where a plain index 8 would be
    // a2.
    int from = square_file(s) + 16 * square_rank(s);
    for (int d = 0; d < 8; ++d) {
      RayBB[s][d] = EmptyBoardBB;
      // (x & 7) + 8 x (x >> 4) turns the 0x88 coordinate back into a square.
      for (int x = from + Steps0x88[d]; !(x & 0x88); x += Steps0x88[d])
        RayBB[s][d] |= SetMaskBB[(x & 7) + 8 * (x >> 4)];
    }
  }
}

void init_attacks() {
  for (Square s = SQ_A1; s <= SQ_H8; ++s)
    for (int p = 0; p < 16; ++p) {
      StepAttackBB[p][s] = EmptyBoardBB;
      for (int i = 0; Steps[p][i]; ++i) {
        // Negative or too large targets are dropped first; the file distance test then drops
        // wraps, e.g. a knight on h1 with step 10 reaches 17 (b3), file distance 6, refused, while
        // step 6 reaches 13 (f2), distance 2, kept.
        int t = s + Steps[p][i];
        // A file distance of 3 or more means the step wrapped round the edge.
        if (t >= 0 && t <= 63 && file_distance(s, Square(t)) < 3)
          StepAttackBB[p][s] |= SetMaskBB[t];
      }
    }
}

void init_between_bitboards() {
  for (Square s1 = SQ_A1; s1 <= SQ_H8; ++s1)
    for (Square s2 = SQ_A1; s2 <= SQ_H8; ++s2) {
      BetweenBB[s1][s2] = EmptyBoardBB;
      // SIGNED_DIR_NONE covers squares on no common line and s1 == s2; their entry stays empty.
      SignedDirection d = signed_direction_between_squares(s1, s2);
      if (d == SIGNED_DIR_NONE)
        continue;
      // For neighbouring squares the first step already lands on s2, so the entry stays empty; a1
      // to a4 gives a2 and a3.
      for (Square s = s1 + SignedDirectionStep[d]; s != s2; s += SignedDirectionStep[d])
        BetweenBB[s1][s2] |= SetMaskBB[s];
    }
}

bool on_board(int f, int r) { return f >= 0 && f <= 7 && r >= 0 && r <= 7; }

// The slider's rays from s, each stopping at (and including) the first
// square of `occupied`.
Bitboard sliding_attacks(Square s, Bitboard occupied, const SliderDirection dirs[4]) {
  Bitboard attacks = EmptyBoardBB;
  for (int i = 0; i < 4; ++i) {
    int f = square_file(s) + dirs[i].df, r = square_rank(s) + dirs[i].dr;
    // The blocker square is added before the break, so captures of either colour are in the set.
    for (; on_board(f, r); f += dirs[i].df, r += dirs[i].dr) {
      Bitboard b = SetMaskBB[make_square(File(f), Rank(r))];
      attacks |= b;
      if (occupied & b)
        break;
    }
  }
  return attacks;
}

// Each ray without its edge square: a piece there cannot block anything.
Bitboard sliding_mask(Square s, const SliderDirection dirs[4]) {
  Bitboard mask = EmptyBoardBB;
  for (int i = 0; i < 4; ++i) {
    int f = square_file(s) + dirs[i].df, r = square_rank(s) + dirs[i].dr;
    // A direction with no file change skips the file limit and one with no rank change skips the
    // rank limit, so a rook on a1 keeps a2-a7 and b1-g1: 12 squares, matching RShift 20.
    while ((dirs[i].df == 0 || (f >= 1 && f <= 6)) && (dirs[i].dr == 0 || (r >= 1 && r <= 6))) {
      mask |= SetMaskBB[make_square(File(f), Rank(r))];
      f += dirs[i].df;
      r += dirs[i].dr;
    }
  }
  return mask;
}

// Fills one slider's tables: square blocks follow each other from a1, and
// slot k of a block holds the attacks for the k-th subset of the mask hashed
// through the square's multipliers.
void init_sliding_attacks(Bitboard attacks[], int attackIndex[], Bitboard mask[], const int shift[],
                          const uint32_t mult[][2], const SliderDirection dirs[4]) {
  int offset = 0;
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    attackIndex[s] = offset;
    mask[s]        = sliding_mask(s, dirs);
    // Ties the mask to the shift tables: the block size below is taken from the shift, not from
    // the mask.
    assert(count_1s(mask[s]) == 32 - shift[s]);

    // Bit j of k chooses the j-th lowest square of the mask, so the n values of k walk every
    // occupancy subset once.
    int n = 1 << (32 - shift[s]);
    for (int k = 0; k < n; ++k) {
      Bitboard occupied = EmptyBoardBB, m = mask[s];
      for (int j = 0; m; ++j) {
        Square sq = pop_1st_bit(&m);
        if (k & (1 << j))
          occupied |= SetMaskBB[sq];
      }
      // A later subset that hashes to the same slot overwrites the earlier one, so the multipliers
      // must only map together subsets with equal attacks; squares outside the mask never change
      // the index, since sliding_index masks them off.
      attacks[offset + sliding_index(occupied, mask[s], mult[s], shift[s])] = sliding_attacks(s, occupied, dirs);
    }
    // Blocks follow each other from a1, so the final offset equals the array size.
    offset += n;
  }
}

void init_pseudo_attacks() {
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    // Goes through the tables just filled, with the empty subset, so this step must come after
    // both init_sliding_attacks calls.
    BishopPseudoAttacks[s] = bishop_attacks_bb(s, EmptyBoardBB);
    RookPseudoAttacks[s]   = rook_attacks_bb(s, EmptyBoardBB);
    QueenPseudoAttacks[s]  = BishopPseudoAttacks[s] | RookPseudoAttacks[s];
  }
}

}  // namespace

void init_bitboards() {
  // Fills SetMaskBB first: every later step reads it.
  init_masks();
  init_ray_bitboards();
  init_attacks();
  init_between_bitboards();
  // Rook and bishop tables use separate arrays, masks, shifts and multipliers; only the directions
  // and tables differ between the two calls.
  init_sliding_attacks(RAttacks, RAttackIndex, RMask, RShift, RMult, RookDirections);
  init_sliding_attacks(BAttacks, BAttackIndex, BMask, BShift, BMult, BishopDirections);
  init_pseudo_attacks();
}
