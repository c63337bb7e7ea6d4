// Chess960 castling as a GUI sends it: the king takes its own rook in the
// move list, and the start position's rights come as rook files ("HAha") or,
// with "UCI_Chess960" on, as "KQkq" for the outermost rooks.

#include <gtest/gtest.h>

#include <string>

#include "classic_setup.h"
#include "front_setup.h"
#include "san.h"
#include "uci.h"
#include "ucioption.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class ClassicChess960 : public testing::Test {
protected:
  void SetUp() override {
    init_front_tables();
    set_option_value("UCI_Chess960", "true");
  }
  void TearDown() override {
    set_option_value("UCI_Chess960", "false");
    set_position(&RootPosition, StartPosition);
  }
};

std::string output_of(const std::string& line) {
  CaptureStdout();
  dispatch_command(line.c_str());
  return GetCapturedStdout();
}

// The same rank with Black's men on the eighth.
std::string mirrored(const std::string& rank) {
  std::string black;
  for (char c : rank)
    black += char(std::tolower(static_cast<unsigned char>(c)));
  return black;
}

std::string lowered(std::string s) {
  for (char& c : s)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string on_rank_8(const std::string& move) { return { move[0], '8', move[2], '8' }; }

// White's first rank (Black's is its mirror), the castle as the king taking
// its rook, and where king and rook stand after it. Each first rank has the
// castling rook next to the king, or the king next to its target square, and
// the other rook in its corner, so that "KQ" names both.
struct CastleRow {
  const char* rank;
  const char* files;  // the rights as rook files, White's
  const char* castle;
  int         king_to, rook_to, other_rook;
};

const CastleRow CastleRows[] = {
  { "RK5R", "HA", "b1a1", C1, D1, H1 },   // b-file, queen side; the king next to c1
  { "RKR5", "CA", "b1c1", G1, F1, A1 },   // b-file, king side
  { "2RK3R", "HC", "d1c1", C1, D1, H1 },  // d-file, king and rook swap
  { "R2KR3", "EA", "d1e1", G1, F1, A1 }, { "R2K3R", "HA", "d1a1", C1, D1, H1 },  // the king next to c1
  { "3RK2R", "HD", "e1d1", C1, D1, H1 },                                         // e-file
  { "R3KR2", "FA", "e1f1", G1, F1, A1 }, { "4RK1R", "HE", "f1e1", C1, D1, H1 },  // f-file
  { "R4KR1", "GA", "f1g1", G1, F1, A1 },                                         // king and rook swap
  { "R4K1R", "HA", "f1h1", G1, F1, A1 },                                         // the king next to g1
};

std::string fen_of(const CastleRow& row, const std::string& rights) {
  return mirrored(row.rank) + "/pppppppp/8/8/8/8/PPPPPPPP/" + row.rank + " w " + rights + " - 0 1";
}

// Each castle is played through "position" in both notations, then Black's
// castle on the same wing and a move of White's castled rook to e1 (empty
// after every castle of the table): the king and the rook stand where
// castling puts them, both sides' rights are gone, and the moves after the
// castle are played on the right position.
TEST_F(ClassicChess960, CastlesInTheMoveListOnBothWings) {
  for (const CastleRow& row : CastleRows)
    for (const std::string& rights : { std::string(row.files) + lowered(row.files), std::string("KQkq") }) {
      const std::string fen = fen_of(row, rights);
      SCOPED_TRACE(fen + " moves " + row.castle);

      EXPECT_EQ(output_of("position fen " + fen + " moves " + row.castle), "");
      EXPECT_EQ(RootPosition.board(row.king_to), WK);
      EXPECT_EQ(RootPosition.board(row.rook_to), WR);
      EXPECT_EQ(RootPosition.board(row.other_rook), WR);
      EXPECT_EQ(RootPosition.castle_flags, WHITE_OO | WHITE_OOO);
      EXPECT_TRUE(position_is_ok(&RootPosition));

      const std::string line =
          std::string(" moves ") + row.castle + " " + on_rank_8(row.castle) + " " + square_text(row.rook_to) + "e1";
      EXPECT_EQ(output_of("position fen " + fen + line), "");
      EXPECT_EQ(RootPosition.board(row.king_to), WK);
      EXPECT_EQ(RootPosition.board(E1), WR);
      EXPECT_EQ(RootPosition.board(row.king_to ^ 0x70), BK);
      EXPECT_EQ(RootPosition.board(row.rook_to ^ 0x70), BR);
      EXPECT_EQ(RootPosition.castle_flags, NO_CASTLING);
      EXPECT_EQ(RootPosition.side, BLACK);
      EXPECT_EQ(RootPosition.gply, 3);
      EXPECT_TRUE(position_is_ok(&RootPosition));
    }
}

// A castle is written "O-O" or "O-O-O" in a line, never as the king step to
// the same square.
TEST_F(ClassicChess960, CastlesReadAsSan) {
  for (const CastleRow& row : CastleRows)
    for (const std::string& rights : { std::string(row.files) + lowered(row.files), std::string("KQkq") }) {
      const std::string fen = fen_of(row, rights);
      SCOPED_TRACE(fen);
      output_of("position fen " + fen);
      const move_t line[] = { parse_move(&RootPosition, row.castle), MOVE_END };
      EXPECT_TRUE(move_is_castle(line[0]));
      EXPECT_EQ(san_line(&RootPosition, line, 0, false), file_of(row.king_to) == 6 ? "O-O " : "O-O-O ");
    }
}

// Outside Chess960 mode "KQkq" keep naming the e-file king and the corner
// rooks, so a king elsewhere has no castle to play.
TEST_F(ClassicChess960, KqkqNameTheStandardSquaresOutsideChess960) {
  set_option_value("UCI_Chess960", "false");
  EXPECT_EQ(output_of("position fen rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1 moves b1a1"),
            "Illegal move: b1a1\n");
  EXPECT_EQ(RootPosition.board(B1), WK);
  EXPECT_EQ(output_of("position fen rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1 moves b1a1"), "");
  EXPECT_EQ(RootPosition.board(C1), WK);
}

}  // namespace
