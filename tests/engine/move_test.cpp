/*
 * Tests the conversion of moves to and from coordinate text such as e2e4 or e7e8q. The fixture
 * builds the engine tables once per suite and clears the global Chess960 flag after each test.
 * Writing checks that move_to_string and operator<< give the same text. Reading parses text
 * against a position, so the same text can mean a castle, a plain king step or an en-passant
 * capture depending on the board. The round trip sends every legal move of several positions
 * through both functions.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine_setup.h"
#include "move.h"
#include "movegen.h"
#include "uci.h"

namespace {

class MoveText : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_engine_tables(); }
  // Chess960 is global state that Writing and RoundTripOfLegalMoves set. Resetting it here stops a
  // leftover true from changing the castling text in later tests.
  void        TearDown() override { Chess960 = false; }
};

}  // namespace

TEST_F(MoveText, Writing) {
  struct Case {
    Move        m;
    bool        chess960;
    const char* text;
  };
  // A castle is stored king-to-rook, for example e1 to h1. Only with Chess960 set is that written
  // as it stands. The ordinary notation writes the king's destination, so e1h1 becomes e1g1 and
  // e8a8 becomes e8c8. The g1-h1 case keeps g1h1 even without Chess960.
  const Case cases[] = {
    { MOVE_NONE, false, "(none)" },
    { MOVE_NULL, false, "0000" },
    { make_move(SQ_E2, SQ_E4), false, "e2e4" },
    { make_promotion_move(SQ_E7, SQ_E8, QUEEN), false, "e7e8q" },
    { make_promotion_move(SQ_B2, SQ_A1, KNIGHT), false, "b2a1n" },
    { make_castle_move(SQ_E1, SQ_H1), false, "e1g1" },
    { make_castle_move(SQ_E1, SQ_H1), true, "e1h1" },
    { make_castle_move(SQ_E1, SQ_A1), false, "e1c1" },
    { make_castle_move(SQ_E8, SQ_A8), false, "e8c8" },
    { make_castle_move(SQ_E8, SQ_A8), true, "e8a8" },
    { make_castle_move(SQ_E8, SQ_H8), false, "e8g8" },
    { make_castle_move(SQ_G1, SQ_H1), false, "g1h1" },
    { make_ep_move(SQ_E5, SQ_D6), false, "e5d6" },
  };
  // Each case sets the flag it needs before writing, so the result does not depend on the previous
  // case.
  for (const Case& c : cases) {
    Chess960 = c.chess960;
    EXPECT_EQ(move_to_string(c.m), c.text);
    std::ostringstream out;
    out << c.m;
    EXPECT_EQ(out.str(), c.text);
  }
}

TEST_F(MoveText, Reading) {
  struct Case {
    const char* fen;
    const char* text;
    Move        expected;
  };
  // The expected move depends on the board. e1g1 is a castle when the king-side right and rook are
  // present, and a plain king step when only a knight stands on g1. e1f1 is a castle when the rook
  // stands on f1. e5d6 is en passant only when d6 is the en-passant square. The promotion letter
  // is accepted in either case, and an unknown letter gives a plain move. Every malformed row,
  // including uppercase squares and 0000, must give MOVE_NONE.
  const Case cases[] = {
    { "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", make_castle_move(SQ_E1, SQ_H1) },
    { "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", make_castle_move(SQ_E1, SQ_H1) },
    { "4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "e1c1", make_castle_move(SQ_E1, SQ_A1) },
    { "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "e1g1", make_move(SQ_E1, SQ_G1) },
    { "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1f1", make_move(SQ_E1, SQ_F1) },
    { "4k3/8/8/8/8/8/8/4KR2 w - - 0 1", "e1f1", make_castle_move(SQ_E1, SQ_F1) },
    { "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", make_castle_move(SQ_E8, SQ_A8) },
    { "4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", make_promotion_move(SQ_E7, SQ_E8, QUEEN) },
    { "4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8Q", make_promotion_move(SQ_E7, SQ_E8, QUEEN) },
    { "4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", make_promotion_move(SQ_E7, SQ_E8, KNIGHT) },
    { "4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8x", make_move(SQ_E7, SQ_E8) },
    { "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4q", make_promotion_move(SQ_E2, SQ_E4, QUEEN) },
    { "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", make_ep_move(SQ_E5, SQ_D6) },
    { "4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", "e5d6", make_move(SQ_E5, SQ_D6) },
    // Bad text never reads outside the board.
    { StartPosition, "e2e", MOVE_NONE },
    { StartPosition, "", MOVE_NONE },
    { StartPosition, "i2e4", MOVE_NONE },
    { StartPosition, "e2e9", MOVE_NONE },
    { StartPosition, "E2E4", MOVE_NONE },
    { StartPosition,
      "e\xff"
      "e4",
      MOVE_NONE },
    { StartPosition, "0000", MOVE_NONE },
  };
  for (const Case& c : cases) {
    Position pos = position(c.fen);
    EXPECT_EQ(move_from_string(pos, c.text), c.expected) << c.fen << " / " << c.text;
  }
}

// Every legal move of a position reads back from its own text, in both
// castling notations.
TEST_F(MoveText, RoundTripOfLegalMoves) {
  // The positions cover castling on both wings, promotions, an en-passant square, and Chess960
  // castling rights given by rook-file letters.
  const char* fens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
    "1r3kr1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1",
  };
  for (const char* fen : fens) {
    Position  pos = position(fen);
    MoveStack list[256];
    int       n = generate_legal_moves(pos, list);
    // Each legal move is written and read back with the flag off and then on, so both castling
    // notations must parse to the same stored move.
    for (bool chess960 : { false, true }) {
      Chess960 = chess960;
      for (int i = 0; i < n; i++)
        EXPECT_EQ(move_from_string(pos, move_to_string(list[i].move)), list[i].move)
            << fen << " " << move_to_string(list[i].move);
    }
  }
}
