// Chess960 castling rights given as "KQkq", the form many GUIs send: each
// letter names the outermost rook on that side of the king, so the position
// is the one its rook-file letters give.

#include <gtest/gtest.h>

#include <string>

#include "engine_setup.h"
#include "movegen.h"
#include "position.h"
#include "test.h"
#include "uci.h"

namespace {

class Chess960Castling : public testing::Test {
protected:
  static void SetUpTestSuite() { init_engine_tables(); }
  void        TearDown() override { RootPosition.from_fen(StartPosition); }
};

}  // namespace

TEST_F(Chess960Castling, KqkqLettersNameTheOutermostRooks) {
  struct Case {
    const char* kqkq;
    const char* letters;
    File        king, kingRook, queenRook;
  };
  const Case cases[] = {
    { "nrbk2rn/pppppppp/8/8/8/8/PPPPPPPP/NRBK2RN w KQkq - 0 1",
      "nrbk2rn/pppppppp/8/8/8/8/PPPPPPPP/NRBK2RN w GBgb - 0 1", FILE_D, FILE_G, FILE_B },
    { "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9",
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", FILE_G, FILE_H, FILE_F },
    { "rbbnqknr/pppppppp/8/8/8/8/PPPPPPPP/RBBNQKNR w KQkq - 0 1",
      "rbbnqknr/pppppppp/8/8/8/8/PPPPPPPP/RBBNQKNR w HAha - 0 1", FILE_F, FILE_H, FILE_A },
    // Only some rights left, and a rook beside the king.
    { "1r3kr1/8/8/8/8/8/8/1R3KR1 w Kq - 0 1", "1r3kr1/8/8/8/8/8/8/1R3KR1 w Gb - 0 1", FILE_F, FILE_G, FILE_B },
    { "1rk4r/8/8/8/8/8/8/1RK4R w Kk - 0 1", "1rk4r/8/8/8/8/8/8/1RK4R w Hh - 0 1", FILE_C, FILE_H, FILE_A },
    // Standard chess reads as ever.
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", FILE_E, FILE_H, FILE_A },
  };
  for (const Case& c : cases) {
    Position pos = position(c.kqkq), expected = position(c.letters);
    EXPECT_EQ(pos.to_fen(), expected.to_fen()) << c.kqkq;
    EXPECT_EQ(pos.get_key(), expected.get_key()) << c.kqkq;
    EXPECT_EQ(pos.initial_king_file(), c.king) << c.kqkq;
    EXPECT_EQ(pos.initial_kr_file(), c.kingRook) << c.kqkq;
    EXPECT_EQ(pos.initial_qr_file(), c.queenRook) << c.kqkq;
    EXPECT_EQ(::Test::perft(pos, 3), ::Test::perft(expected, 3)) << c.kqkq;
  }

  // A published Chess960 count, reached from the "KQkq" form.
  Position pos = position("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9");
  EXPECT_EQ(::Test::perft(pos, 4), 326672u);
}

// Letters without a king at home, or without a rook on that side of it, give
// no right, as before.
TEST_F(Chess960Castling, KqkqLettersWithoutTheirRookGiveNoRight) {
  struct Case {
    const char* fen;
    const char* expected;
  };
  const Case cases[] = {
    { "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3 w - -" },
    { "r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "r3k3/8/8/8/8/8/8/4K2R w Kq -" },
    { "4k3/8/8/8/8/8/4K3/R6R w KQkq - 0 1", "4k3/8/8/8/8/8/4K3/R6R w - -" },
    { "k7/8/8/8/8/8/8/1K5R w KQ - 0 1", "k7/8/8/8/8/8/8/1K5R w K -" },
  };
  for (const Case& c : cases) {
    Position pos = position(c.fen);
    EXPECT_EQ(pos.to_fen(), c.expected) << c.fen;
    EXPECT_TRUE(pos.is_ok()) << c.fen;
  }
}

// The GUI's "position" command: the castling move and the rest of the list
// are played.
TEST_F(Chess960Castling, PositionCommandPlaysTheCastlingMove) {
  for (const char* rights : { "KQkq", "GBgb" }) {
    const std::string line = std::string("position fen nrbk2rn/pppppppp/8/8/8/8/PPPPPPPP/NRBK2RN w ") + rights
                           + " - 0 1 moves d1g1 d8g8 e2e4";
    testing::internal::CaptureStdout();
    uci_handle_command(line);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << line;
    EXPECT_EQ(RootPosition.to_fen(), "nrb2rkn/pppppppp/8/8/4P3/8/PPPP1PPP/NRB2RKN b - -") << line;
  }
}

// Castling against each kind of attacker, in standard chess and Chess960.
// The king may not castle out of check, nor cross or land on an attacked
// square; an attack on a square only the rook crosses or lands on, or on the
// rook itself, does not matter. A rook on b1 castling queen side leaves b1
// empty, so an enemy rook or queen on a1 would then attack the king on c1:
// that castling is illegal although no square is attacked beforehand; any
// other piece on a1 does not forbid it. Moves are king square to rook square.
TEST_F(Chess960Castling, LegalityAgainstEachKindOfAttacker) {
  struct Case {
    const char* fen;
    Square      king, rook;
    bool        legal;
    const char* why;
  };
  const Case cases[] = {
    { "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, true, "nothing attacked, king side" },
    { "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, true, "nothing attacked, queen side" },
    // Pawns (Black's pawns attack downwards).
    { "4k3/8/8/8/8/8/4p3/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, false, "pawn e2 attacks f1" },
    { "4k3/8/8/8/8/8/4p3/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, false, "pawn e2 attacks d1" },
    { "4k3/8/8/8/8/8/7p/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, false, "pawn h2 attacks g1" },
    { "4k3/8/8/8/8/8/1p6/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, false, "pawn b2 attacks c1" },
    { "4k3/8/8/8/8/8/p7/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, true, "pawn a2 attacks b1 only, the rook's path" },
    { "4k3/8/8/8/8/8/3p4/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, false, "pawn d2 checks" },
    // Knights.
    { "4k3/8/8/8/8/4n3/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, false, "knight e3 attacks f1" },
    { "4k3/8/8/8/8/4n3/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, false, "knight e3 attacks d1" },
    { "4k3/8/8/8/8/7n/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, false, "knight h3 attacks g1" },
    { "4k3/8/8/8/8/7n/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, true, "knight h3, queen side untouched" },
    { "4k3/8/8/8/8/1n6/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, false, "knight b3 attacks c1 (and the rook)" },
    { "4k3/8/8/8/8/n7/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, true, "knight a3 attacks b1 only" },
    { "4k3/8/8/8/8/5n2/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, false, "knight f3 checks" },
    // Bishops.
    { "4k3/8/8/8/8/7b/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, false, "bishop h3 attacks f1" },
    { "4k3/8/8/8/8/7b/6P1/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, true, "bishop h3 blocked by pawn g2" },
    { "4k3/8/8/8/8/b7/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, false, "bishop a3 attacks c1" },
    { "4k3/8/8/8/8/b7/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, true, "bishop a3, king side untouched" },
    { "4k3/8/8/8/8/3b4/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, false, "bishop d3 attacks f1" },
    { "4k3/8/8/8/8/3b4/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, true, "bishop d3 attacks b1 only" },
    { "4k3/8/5b2/8/8/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, true, "bishop f6 attacks the rook a1 only" },
    { "4k3/8/8/8/1b6/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, false, "bishop b4 checks" },
    // Rooks.
    { "4k3/8/8/3r4/8/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, false, "rook d5 attacks d1" },
    { "4k3/8/8/3r4/8/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, true, "rook d5, king side untouched" },
    { "4k3/8/8/8/6r1/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, false, "rook g4 attacks g1" },
    { "4k3/8/1r6/8/8/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, true, "rook b6 attacks b1 only" },
    { "4k3/8/8/7r/8/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, true, "rook h5 attacks the rook h1 only" },
    { "4k3/8/8/8/4r3/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, false, "rook e4 checks" },
    // Queens.
    { "4k3/8/7q/8/8/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, false, "queen h6 attacks c1 on the diagonal" },
    { "4k3/8/7q/8/8/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, true, "queen h6 attacks the rook h1 only" },
    { "4k3/8/8/1q6/8/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, false, "queen b5 attacks f1 on the diagonal" },
    { "4k3/8/8/1q6/8/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, true, "queen b5 attacks b1 only" },
    { "4k3/8/8/4q3/8/8/8/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, false, "queen e5 checks" },
    // Kings.
    { "8/8/8/8/8/8/6k1/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, false, "king g2 attacks f1 and g1" },
    { "8/8/8/8/8/8/6k1/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, true, "king g2, queen side untouched" },
    { "8/8/8/8/8/8/2k5/R3K2R w KQ - 0 1", SQ_E1, SQ_A1, false, "king c2 attacks c1 and d1" },
    { "8/8/8/8/8/8/2k5/R3K2R w KQ - 0 1", SQ_E1, SQ_H1, true, "king c2, king side untouched" },
    // Black castling: White's pawns and knights attack upwards.
    { "r3k2r/1P6/8/8/8/8/8/4K3 b kq - 0 1", SQ_E8, SQ_A8, false, "white pawn b7 attacks c8" },
    { "r3k2r/1P6/8/8/8/8/8/4K3 b kq - 0 1", SQ_E8, SQ_H8, true, "white pawn b7, king side untouched" },
    { "r3k2r/8/4N3/8/8/8/8/4K3 b kq - 0 1", SQ_E8, SQ_H8, false, "white knight e6 attacks f8" },
    { "r3k2r/8/4N3/8/8/8/8/4K3 b kq - 0 1", SQ_E8, SQ_A8, false, "white knight e6 attacks d8" },
    // Chess960: a rook or queen behind the castling rook on b1.
    { "4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", SQ_D1, SQ_B1, false, "queen a1 behind rook b1, king d1" },
    { "4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", SQ_D1, SQ_B1, false, "rook a1 behind rook b1, king d1" },
    { "4k3/8/8/8/8/8/8/qRK5 w B - 0 1", SQ_C1, SQ_B1, false, "queen a1 behind rook b1, king stays on c1" },
    { "Qrk5/8/8/8/8/8/8/4K3 b b - 0 1", SQ_C8, SQ_B8, false, "white queen a8 behind rook b8" },
    { "4k3/8/8/8/8/8/8/nR1K4 w B - 0 1", SQ_D1, SQ_B1, true, "knight a1 attacks neither c1 nor d1" },
    { "4k3/8/8/8/8/8/8/bR1K4 w B - 0 1", SQ_D1, SQ_B1, true, "bishop a1 attacks neither c1 nor d1" },
    { "4k3/8/8/8/8/8/8/QR1K4 w B - 0 1", SQ_D1, SQ_B1, true, "own queen a1" },
    { "4k3/8/8/8/8/8/8/qR1K3R w BH - 0 1", SQ_D1, SQ_H1, true, "queen a1 does not touch king side castling" },
    { "4k3/8/8/8/8/8/8/q1RK4 w C - 0 1", SQ_D1, SQ_C1, false, "queen a1 attacks the rook c1, the king's target" },
    // Chess960: long and short king paths.
    { "4k3/8/8/8/8/8/3p4/1K5R w H - 0 1", SQ_B1, SQ_H1, false, "pawn d2 attacks e1 on the long path b1-g1" },
    { "8/8/8/8/8/8/4k3/1K5R w H - 0 1", SQ_B1, SQ_H1, false, "king e2 attacks d1-f1 on the long path" },
    { "4k3/8/8/8/8/7n/8/5KR1 w G - 0 1", SQ_F1, SQ_G1, false, "knight h3 attacks g1, the rook's and king's square" },
    { "4k3/8/8/8/8/5n2/8/6KR w H - 0 1", SQ_G1, SQ_H1, false, "knight f3 checks the king that stays on g1" },
    { "4k3/8/8/8/8/7b/8/6KR w H - 0 1", SQ_G1, SQ_H1, true, "bishop h3 attacks f1, only the rook's target" },
    { "4k3/8/8/3r4/8/8/8/RK6 w A - 0 1", SQ_B1, SQ_A1, true, "rook d5 attacks d1, only the rook's target" },
    { "4k3/8/8/1r1r4/8/8/8/R1K5 w A - 0 1", SQ_C1, SQ_A1, true, "b1 and d1 attacked, the king stays on c1" },
    { "4k3/8/8/8/8/8/8/RnK5 w A - 0 1", SQ_C1, SQ_A1, false, "knight b1 stands on the rook's path" },
  };
  for (const Case& c : cases) {
    Position   pos = position(c.fen);
    const Move m   = make_castle_move(c.king, c.rook);
    MoveStack  list[256];
    const int  n         = generate_legal_moves(pos, list);
    bool       generated = false;
    for (int i = 0; i < n; i++)
      generated |= list[i].move == m;
    EXPECT_EQ(generated, c.legal) << c.why << ": " << c.fen;
    // The hash-move test is asked only out of check.
    if (!pos.is_check()) {
      EXPECT_EQ(generate_move_if_legal(pos, m) == m, c.legal) << c.why << ": " << c.fen;
    }
  }
}
