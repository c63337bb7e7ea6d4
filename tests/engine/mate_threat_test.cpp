#include <gtest/gtest.h>

#include <string>

#include "engine_setup.h"
#include "movepick.h"
#include "position.h"

TEST(MateThreat, Cases) {
  struct Case {
    const char* fen;
    Color       c;
    bool        threat;
  };
  const Case cases[] = {
    // Back-rank mate Ra8# for White, whether or not White is to move; other
    // white moves follow it in the move list.
    { "6k1/5ppp/8/8/8/8/1PP5/R3K3 w - - 0 1", WHITE, true },
    { "6k1/5ppp/8/8/8/8/1PP5/R3K3 b - - 0 1", WHITE, true },
    // Black has no mate in one.
    { "6k1/5ppp/8/8/8/8/1PP5/R3K3 w - - 0 1", BLACK, false },
    // The escape square h7 takes the mate away: Ra8+ checks but does not mate.
    { "6k1/5pp1/8/8/8/8/1PP5/R3K3 w - - 0 1", WHITE, false },
    // Side to move in check: false at once, even with a mate available.
    { "6k1/5ppp/8/8/8/8/1PP1r3/R3K3 w - - 0 1", WHITE, false },
    // A quiet queen move mates (Qb8#) for the side not to move.
    { "7k/8/6K1/8/8/8/8/1Q6 b - - 0 1", WHITE, true },
    // Smothered mate Nf2#, asked with either side to move.
    { "6rk/8/8/8/6n1/8/6PP/6RK b - - 0 1", BLACK, true },
    { "6rk/8/8/8/6n1/8/6PP/6RK w - - 0 1", BLACK, true },
    { "6rk/8/8/8/6n1/8/6PP/6RK w - - 0 1", WHITE, false },
  };
  for (const Case& c : cases) {
    Position    pos = from_fen(c.fen);
    std::string fen = pos.to_fen();
    Key         key = pos.get_key();
    Square      ep  = pos.ep_square();
    Color       stm = pos.side_to_move();
    EXPECT_EQ(pos.has_mate_threat(c.c), c.threat) << c.fen << " for " << (c.c == WHITE ? "white" : "black");
    EXPECT_EQ(pos.to_fen(), fen) << c.fen;
    EXPECT_EQ(pos.get_key(), key) << c.fen;
    EXPECT_EQ(pos.ep_square(), ep) << c.fen;
    EXPECT_EQ(pos.side_to_move(), stm) << c.fen;
  }
}

TEST(MateThreat, NullMoveKeepsTheEnPassantSquare) {
  // Black to move with an en-passant square; ask for White.
  Position pos = from_fen("6k1/5ppp/8/8/3pP3/8/1PP5/R3K3 b - e3 0 1");
  ASSERT_EQ(pos.ep_square(), SQ_E3);
  Key key = pos.get_key();
  EXPECT_TRUE(pos.has_mate_threat(WHITE));
  EXPECT_EQ(pos.ep_square(), SQ_E3);
  EXPECT_EQ(pos.get_key(), key);
  EXPECT_EQ(pos.side_to_move(), BLACK);
  EXPECT_EQ(pos.to_fen(), from_fen("6k1/5ppp/8/8/3pP3/8/1PP5/R3K3 b - e3 0 1").to_fen());
}

TEST(MateThreat, IsMate) {
  struct Case {
    const char* fen;
    bool        mate;
  };
  const Case cases[] = {
    { "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", true },
    { "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false },  // stalemate is not mate
    { "7k/6Q1/8/8/8/8/8/6K1 b - - 0 1", false },  // in check, Kxg7
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false },
  };
  for (const Case& c : cases)
    EXPECT_EQ(from_fen(c.fen).is_mate(), c.mate) << c.fen;
}
