/*
 * Checks the classic 128-square board: the border around it, the piece-list chain, piece counts,
 * pawn-file masks, material, the attack, distance and piece-square tables, copying, and what
 * position_is_ok rejects. Each test builds its position from a FEN or from init_position after
 * init_classic_board has filled the shared tables.
 */
#include "classic_setup.h"
#include "eval.h"

namespace {

TEST(ClassicPosition, EmptyBoardHasAnOutsideBorder) {
  init_classic_board();
  position_t pos{};
  init_position(&pos);
  // The range runs 64 beyond each end, so board() must answer OUTSIDE for those indices as well as
  // for the unused squares inside 0 to 127.
  for (int sq = -64; sq < 192; sq++) {
    const bool on_board = sq >= 0 && sq < 128 && square_is_ok(sq);
    EXPECT_EQ(pos.board(sq), on_board ? EMPTY : OUTSIDE) << sq;
  }
}

TEST(ClassicPosition, StartPositionWhiteChain) {
  position_t             pos      = position_from(StartFen);
  const std::vector<int> expected = {
    E1, 133, D1, 132, H1, A1, 131, F1, C1, 130, G1, B1, 129, H2, G2, F2, E2, D2, C2, B2, A2, LIST_END,
  };
  std::vector<int> chain;
  // The chain starts at the head slot for WK and follows the n links to LIST_END; the 40-entry cap
  // ends the loop if the links ever form a cycle.
  for (int sq = pos.piece_list[LIST_HEAD + WK].n;; sq = pos.piece_list[sq].n) {
    chain.push_back(sq);
    if (sq == LIST_END || chain.size() > 40)
      break;
  }
  EXPECT_EQ(chain, expected);
  EXPECT_EQ(count_pieces(&pos, WHITE, PAWN), 8);
  EXPECT_EQ(count_pieces(&pos, BLACK, QUEEN), 1);
  EXPECT_EQ(king_square(&pos, BLACK), E8);
  EXPECT_TRUE(position_is_ok(&pos));
}

TEST(ClassicPosition, CountsAndPawnFiles) {
  position_t pos = position_from("4k3/8/8/8/4P3/8/8/4K3 w - - 0 1");
  EXPECT_EQ(count_pieces(&pos, WHITE, QUEEN), 0);
  EXPECT_EQ(pos.piece_count[WHITE][PAWN], 1);
  // The king on e1 is not counted in piece_count, even though the board holds it.
  EXPECT_EQ(pos.piece_count[WHITE][KING], 0);
  // Each file's mask has one bit per rank index: e4 is file 4, rank index 3, so the mask is 1 << 3
  // = 8.
  EXPECT_EQ(pos.pawn_files(WHITE)[4], 1 << 3);
  for (int c = WHITE; c <= BLACK; c++) {
    // Indices -1 and 8 read zero, so looking at the file beside the a- or h-file needs no bounds
    // check.
    EXPECT_EQ(pos.pawn_files(c)[-1], 0);
    EXPECT_EQ(pos.pawn_files(c)[8], 0);
  }
  // One pawn gives 256; the kings add no material.
  EXPECT_EQ(pos.material[WHITE], 256);
  EXPECT_EQ(pos.material[BLACK], 0);
  EXPECT_EQ(pos.psq[WHITE], PSqTables[WP][E4] + PSqTables[WK][E1]);
}

TEST(ClassicPosition, AttackData) {
  init_classic_board();
  struct Case {
    int difference, pieces, step;
  };
  const Case cases[] = {
    { 0, 0, 0 },
    { -16, KING_BIT | ROOK_BIT | QUEEN_BIT, 16 },
    { -32, ROOK_BIT | QUEEN_BIT, 16 },
    { -15, WPAWN_BIT | KING_BIT | BISHOP_BIT | QUEEN_BIT, 15 },
    { -17, WPAWN_BIT | KING_BIT | BISHOP_BIT | QUEEN_BIT, 17 },
    { 15, BPAWN_BIT | KING_BIT | BISHOP_BIT | QUEEN_BIT, -15 },
    { 17, BPAWN_BIT | KING_BIT | BISHOP_BIT | QUEEN_BIT, -17 },
    { -33, KNIGHT_BIT, 33 },
    { -18, KNIGHT_BIT, 18 },
    { -1, KING_BIT | ROOK_BIT | QUEEN_BIT, 1 },
    { -119, BISHOP_BIT | QUEEN_BIT, 17 },
    { -34, BISHOP_BIT | QUEEN_BIT, 17 },
    { -35, 0, 0 },
  };
  for (const Case& c : cases) {
    // AttackData is indexed by the signed square difference. For example, -16 is one square
    // straight along a file, reachable by king, rook or queen with step 16, and -35 is reachable
    // by no piece.
    EXPECT_EQ(AttackData[c.difference].may_attack, c.pieces) << c.difference;
    EXPECT_EQ(AttackData[c.difference].step, c.step) << c.difference;
  }
}

TEST(ClassicPosition, DistancePawnRankAndBitCount) {
  init_classic_board();
  EXPECT_EQ(Distance[A1 - H8], 7);
  EXPECT_EQ(Distance[H8 - A1], 7);
  EXPECT_EQ(Distance[E4 - F6], 2);
  EXPECT_EQ(PawnRank[BLACK][A7], 1);
  EXPECT_EQ(PawnRank[WHITE][A7], 6);
  EXPECT_EQ(PawnRank[BLACK][H1], 7);
  EXPECT_EQ(BitCount[0], 0);
  EXPECT_EQ(BitCount[0xB5], 5);
  EXPECT_EQ(BitCount[255], 8);
}

// The pasted white rows: spot values, the file symmetry, empty holes; the
// black rows mirror them.
TEST(ClassicPosition, PieceSquareTables) {
  init_classic_board();
  struct Case {
    int code, square, value;
  };
  const Case cases[] = {
    { WP, E4, 29 }, { WP, B6, 18 }, { WN, D5, 21 }, { WN, A1, -36 }, { WB, B2, 28 },  { WB, A8, 30 }, { WR, D8, 27 },
    { WR, H7, 24 }, { WQ, D6, 28 }, { WK, G1, 20 }, { WK, E5, -40 }, { WK, H8, -40 }, { BP, E5, 29 }, { BK, G8, 20 },
  };
  for (const Case& c : cases)
    EXPECT_EQ(PSqTables[c.code][c.square], c.value) << c.code << " " << square_text(c.square);
  for (int code = WP; code <= WK; code++)
    for (int sq = 0; sq < 128; sq++) {
      if (!square_is_ok(sq)) {
        EXPECT_EQ(PSqTables[code][sq], 0);
        continue;
      }
      // sq ^ 7 mirrors the file, and sq ^ 0x70 mirrors the rank into the table of the matching
      // black code (code + 8).
      EXPECT_EQ(PSqTables[code][sq], PSqTables[code][sq ^ 7]) << code << " " << square_text(sq);
      EXPECT_EQ(PSqTables[code + 8][sq ^ 0x70], PSqTables[code][sq]) << code << " " << square_text(sq);
    }
}

// A plain copy is a position of its own: moves on it leave the original alone.
TEST(ClassicPosition, CopyIsIndependent) {
  const position_t original = position_from(StartFen);
  position_t       copy     = original;
  undo_info_t      u;
  make_move(&copy, text_move(copy, "e2e4"), &u);
  EXPECT_EQ(original.board(E2), WP);
  // The original still has its pawn on e2, rank index 1, so its e-file mask is 1 << 1.
  EXPECT_EQ(original.pawn_files(WHITE)[4], 1 << 1);
  EXPECT_TRUE(position_is_ok(&original));
  EXPECT_EQ(copy.board(E4), WP);
  EXPECT_EQ(copy.pawn_files(WHITE)[4], 1 << 3);
}

TEST(ClassicPosition, InvariantCatchesDisagreements) {
  const position_t good = position_from(StartFen);
  ASSERT_TRUE(position_is_ok(&good));
  position_t bad = good;
  bad.board(E2)  = EMPTY;
  EXPECT_FALSE(position_is_ok(&bad));
  bad = good;
  // Flipping a single bit of the key is enough for the check to fail.
  bad.key ^= 1;
  EXPECT_FALSE(position_is_ok(&bad));
  bad = good;
  bad.psq[BLACK]++;
  EXPECT_FALSE(position_is_ok(&bad));
  bad                      = good;
  bad.pawn_files(BLACK)[3] = 0;
  EXPECT_FALSE(position_is_ok(&bad));
  bad                            = good;
  bad.piece_count[WHITE][KNIGHT] = 1;
  EXPECT_FALSE(position_is_ok(&bad));
  bad       = good;
  // The flag claims check in the start position, which has none.
  bad.check = 1;
  EXPECT_FALSE(position_is_ok(&bad));
}

}  // namespace
