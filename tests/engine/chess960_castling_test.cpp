// Chess960 castling rights given as "KQkq", the form many GUIs send: each
// letter names the outermost rook on that side of the king, so the position
// is the one its rook-file letters give.

#include <gtest/gtest.h>

#include <string>

#include "engine_setup.h"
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
