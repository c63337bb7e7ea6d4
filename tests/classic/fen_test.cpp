#include <cstring>

#include "classic_setup.h"

namespace {

// A FEN that fails a check prints "Error!" once and leaves the position as it
// was, so that the moves following it are not played on a half-read board.
TEST(ClassicFen, RejectedFensLeaveThePositionAlone) {
  const char* bad[] = {
    "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // nine squares on a rank
    "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",  // a ninth rank
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",    // bad side
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",                 // no side
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w - - 0 1",  // not a piece
    "",
    "8/8/8/8/8/8/8/4K3 w - - 0 1",                 // no black king
    "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",              // two white kings
    "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",       // nine black pawns
    "qqqqkqqq/qqqqqqqq/q7/8/8/8/8/4K3 w - - 0 1",  // seventeen black men
    "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",              // a pawn on the first rank
    "3pk3/8/8/8/8/8/8/4K3 w - - 0 1",              // ... and on the last
    "4k3/8/8/8/8/8/8/4K2r b - - 0 1",              // White, not to move, in check
    // Three and four checkers: no move makes them.
    "4k3/8/8/8/8/3n1n2/8/r3K3 w - - 0 1",     // two knights and a rook
    "4k3/8/8/b7/8/3n1n2/8/r3K3 w - - 0 1",    // ... and a bishop
    "4k3/3P1P2/5N2/8/8/8/8/4K3 b - - 0 1",    // two pawns and a knight
    "4k3/3P1P2/3N1N2/8/8/8/8/4K3 b - - 0 1",  // ... and another knight
    "k3q3/8/8/8/1b6/8/8/r3K2r w - - 0 1",     // sliders only
  };
  const position_t before = position_from("4k3/8/8/8/8/8/8/R3K3 b Q - 5 40");
  const int        ksq = InitialKSQ, krsq = InitialKRSQ, qrsq = InitialQRSQ;
  for (const char* fen : bad) {
    position_t pos = before;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(set_position(&pos, fen)) << fen;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error!\n") << fen;
    EXPECT_EQ(std::memcmp(&pos, &before, sizeof pos), 0) << fen;
    EXPECT_EQ(InitialKSQ, ksq);
    EXPECT_EQ(InitialKRSQ, krsq);
    EXPECT_EQ(InitialQRSQ, qrsq);
  }
}

// A double check is the most a move gives, and such a position is read; a
// man behind a checker on its line is no third checker.
TEST(ClassicFen, ADoubleCheckIsRead) {
  init_classic_board();
  for (const char* fen : {
           "4k3/8/8/8/8/3n4/8/r3K3 w - - 0 1",   // knight and rook
           "4k3/3P4/5N2/8/8/8/8/4K3 b - - 0 1",  // pawn and knight
           "4k3/8/8/8/8/3n4/8/rr2K3 w - - 0 1",  // a rook behind the checking rook
       }) {
    position_t pos{};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(set_position(&pos, fen)) << fen;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << fen;
    EXPECT_EQ(pos.check, 2) << fen;
    EXPECT_TRUE(position_is_ok(&pos)) << fen;
  }
}

// The side to move is read from its field's first letter in either case, so
// "white" and "black" name the sides too; the fields after it read as usual.
TEST(ClassicFen, TheSideIsTheFirstLetterOfItsField) {
  struct Case {
    const char* fen;
    int         side, castle_flags, rule50;
  };
  const Case cases[] = {
    { "r3k2r/8/8/8/8/8/8/R3K2R white KQkq - 3 9", WHITE, 0, 3 },
    { "r3k2r/8/8/8/8/8/8/R3K2R Black kq - 5 9", BLACK, 1 | 2, 5 },
    { "r3k2r/8/8/8/8/8/8/R3K2R W - - 7 9", WHITE, 15, 7 },
    { "r3k2r/8/8/8/8/8/8/R3K2R bx", BLACK, 15, 0 },
  };
  for (const Case& c : cases) {
    init_classic_board();
    position_t pos{};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(set_position(&pos, c.fen)) << c.fen;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.fen;
    EXPECT_EQ(pos.side, c.side) << c.fen;
    EXPECT_EQ(pos.xside, c.side ^ 1) << c.fen;
    EXPECT_EQ(pos.castle_flags, c.castle_flags) << c.fen;
    EXPECT_EQ(pos.rule50, c.rule50) << c.fen;
    EXPECT_TRUE(position_is_ok(&pos)) << c.fen;
  }
}

struct FieldCase {
  const char* fen;
  int         castle_flags, ep_square, rule50;
};

TEST(ClassicFen, Fields) {
  const FieldCase cases[] = {
    { StartFen, 0, 0, 0 },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w AHah - 0 0", 0, 0, 0 },
    { "r3k2r/8/8/8/8/8/8/R3K2R w - - 12 30", 15, 0, 12 },
    { "r3k2r/8/8/8/8/8/8/R3K2R w Kk - 7 30", 2 | 8, 0, 7 },
    { "r3k2r/8/8/8/8/8/8/R3K2R w KK - 0 1", 15, 0, 0 },  // a letter twice cancels
    { "8/8/8/8/8/8/8/K6k w", 15, 0, 0 },                 // ends after the side
    { "8/8/8/8/8/8/8/K6k b - - 99999999999999999999 1", 15, 0, 10000 },
    { "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 15, D6, 0 },  // e5 can take
    { "4k3/8/8/3p3P/8/8/8/4K3 w - d6 0 1", 15, 0, 0 },   // no pawn can take
    { "4k3/8/8/3pP3/8/8/8/4K3 w - e9 0 1", 15, 0, 0 },   // not a square
    { "4k3/8/8/3pP3/8/8/8/4K3 w - d6", 15, D6, 0 },      // the field ends the text
    { "4k3/8/8/3pP3/8/8/8/4K3 w - d", 15, 0, 0 },
  };
  for (const FieldCase& c : cases) {
    position_t pos = position_from(c.fen);
    EXPECT_EQ(pos.castle_flags, c.castle_flags) << c.fen;
    EXPECT_EQ(pos.ep_square, c.ep_square) << c.fen;
    EXPECT_EQ(pos.rule50, c.rule50) << c.fen;
    EXPECT_EQ(pos.gply, 0) << c.fen;
    EXPECT_EQ(pos.last_move, MOVE_END) << c.fen;
    EXPECT_TRUE(position_is_ok(&pos)) << c.fen;
  }
  position_from(StartFen);
  EXPECT_EQ(InitialKSQ, 4);
  EXPECT_EQ(InitialKRSQ, 7);
  EXPECT_EQ(InitialQRSQ, 0);
  position_from("1r4kr/8/8/8/8/8/8/1R4KR w BHbh - 0 1");
  EXPECT_EQ(InitialKSQ, 6);
  EXPECT_EQ(InitialKRSQ, 7);
  EXPECT_EQ(InitialQRSQ, 1);
}

TEST(ClassicFen, ParseMove) {
  position_t   pos = position_from("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1");
  const move_t oo  = parse_move(&pos, "e1g1");
  EXPECT_TRUE(move_is_castle(oo));
  EXPECT_EQ(parse_move(&pos, "e1h1"), oo);
  EXPECT_TRUE(move_is_castle(parse_move(&pos, "e1a1")));
  EXPECT_EQ(parse_move(&pos, "b7b8"), 0);  // a promotion needs its letter
  EXPECT_EQ(move_promotion(parse_move(&pos, "b7b8n")), KNIGHT);
  EXPECT_EQ(move_promotion(parse_move(&pos, "b7b8Q")), QUEEN);
  for (const char* garbled : { "", "e1", "e1g", "zz99", "e2e4", "i1i2", "e1e1" })
    EXPECT_EQ(parse_move(&pos, garbled), 0) << garbled;
  EXPECT_EQ(parse_square("h8"), H8);
  EXPECT_EQ(parse_square("h9"), -1);
  EXPECT_EQ(parse_square(""), -1);
}

}  // namespace
