#include "classic_setup.h"
#include "mersenne.h"
#include "zobrist.h"

namespace {

// The generator and the keys belong to the book and learning file formats.
TEST(ClassicKeys, MersenneTwisterSeededByTheFixedKey) {
  init_mersenne();
  const uint32_t expected[] = { 1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u };
  for (uint32_t e : expected)
    EXPECT_EQ(genrand_int32(), e);
  init_mersenne();
  EXPECT_EQ(genrand_int64(), uint64_t(1067595299u) << 32 | 955945823u);  // high half first
}

TEST(ClassicKeys, ZobristTablesAndStartPositionKeys) {
  init_classic_board();
  init_mersenne();
  init_zobrist();
  EXPECT_EQ(Zobrist[0][0], 0x3fa2362338fa935fULL);
  EXPECT_EQ(ZobCastle[0], 0xd1a2584c3386583cULL);
  EXPECT_EQ(ZobColour, 0xd9bdd3fc20a3d08bULL);
  EXPECT_EQ(ZobEP[0], 0u);

  position_t pos = position_from(StartFen);
  EXPECT_EQ(pos.key, 0x81e5c0b68be0c6deULL);
  EXPECT_EQ(pos.pkey, 0x1e933eab5ac72deeULL);
}

TEST(ClassicKeys, SideToMoveAndCastlingParts) {
  position_t white = position_from("4k3/8/8/3p4/8/8/8/4K3 w - - 0 1");
  position_t black = position_from("4k3/8/8/3p4/8/8/8/4K3 b - - 0 1");
  EXPECT_EQ(white.key ^ black.key, ZobColour);
  EXPECT_EQ(white.pkey, black.pkey);

  // castle_flags 0: the pieces and ZobCastle[0], no colour key for White.
  position_t rights = position_from("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  ASSERT_EQ(rights.castle_flags, 0);
  hashkey_t pieces = 0;
  for (int sq : { A1, E1, H1 })
    pieces ^= zobrist_key(rights.board(sq), sq);
  for (int sq : { A8, E8, H8 })
    pieces ^= zobrist_key(rights.board(sq), sq);
  EXPECT_EQ(rights.key, pieces ^ ZobCastle[0]);
  EXPECT_NE(ZobCastle[0], 0u);
}

// A position reached by moves and the same position read from a FEN have the
// same key; the en-passant key enters only when a pawn can take.
TEST(ClassicKeys, EnPassantKeyOnlyWhenACaptureIsPossible) {
  position_t  pos = position_from(StartFen);
  undo_info_t u;
  make_move(&pos, text_move(pos, "e2e4"), &u);
  EXPECT_EQ(pos.ep_square, 0);
  EXPECT_EQ(pos.key, position_from("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1").key);
  for (const char* m : { "d7d5", "e4e5", "f7f5" })
    make_move(&pos, text_move(pos, m), &u);
  EXPECT_EQ(pos.ep_square, F6);
  const position_t fen = position_from("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
  EXPECT_EQ(fen.ep_square, F6);
  EXPECT_EQ(pos.key, fen.key);
  EXPECT_EQ(pos.key, compute_hash_key(&pos));
  EXPECT_EQ(pos.pkey, compute_phash_key(&pos));
}

}  // namespace
