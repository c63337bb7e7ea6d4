/*
 * Checks the text forms of moves, move lines, scores, times and search log lines. Single moves are
 * read from coordinates with move_from_string in a position built by from_fen, then turned into
 * SAN. Whole lines are made by the local helper as a MOVE_NONE-terminated array; line_to_san then
 * replays that array from the start position it is given. Several tests also compare FEN strings
 * to show that the position passed in is left as it was.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine_setup.h"
#include "movepick.h"
#include "position.h"
#include "san.h"

namespace {

// A line of coordinate moves, each read in the position the moves before it
// lead to, ended by MOVE_NONE.
std::vector<Move> line(const Position& start, const std::string& moves) {
  // The copy is played forward, so the caller's start position stays untouched and can be handed
  // to line_to_san, which replays the line from it.
  Position              pos(start);
  std::vector<Move>     out;
  // Each move gets its own undo entry, indexed by its 1-based count in the line, so index 0 is
  // never used.
  std::vector<UndoInfo> undo(256);
  std::istringstream    in(moves);
  for (std::string t; in >> t;) {
    // The token "null" becomes a pass; playing it with do_null_move means the next token is read
    // with the other side to move.
    Move m = t == "null" ? MOVE_NULL : move_from_string(pos, t);
    out.push_back(m);
    if (m == MOVE_NULL)
      pos.do_null_move(undo[out.size()]);
    else
      pos.do_move(m, undo[out.size()]);
  }
  // The terminator is where line_to_san stops reading.
  out.push_back(MOVE_NONE);
  return out;
}

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

}  // namespace

TEST(San, Moves) {
  struct Case {
    const char* fen;
    const char* move;
    const char* san;
  };
  const Case cases[] = {
    { StartFen, "e2e4", "e4" },
    { StartFen, "g1f3", "Nf3" },
    // Disambiguation by file, by rank and by the whole square.
    { "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2" },
    { "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3" },
    { "1k6/8/8/8/4Q2Q/K7/8/7Q w - - 0 1", "h4e1", "Qh4e1" },
    { "1k6/8/8/8/4Q2Q/K7/8/7Q w - - 0 1", "e4e1", "Qee1" },
    { "1k6/8/8/8/4Q2Q/K7/8/7Q w - - 0 1", "h1e1", "Q1e1" },
    // The second knight is pinned: its move to d2 is illegal, no disambiguation.
    { "4k3/8/8/3b4/8/5N2/8/1N5K w - - 0 1", "b1d2", "Nd2" },
    // Castling with check and with mate.
    { "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+" },
    { "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "O-O-O+" },
    { "4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O#" },
    { "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", "O-O-O" },
    // Captures, en passant, promotions.
    { "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6" },
    { "k7/4P3/1K6/8/8/8/8/8 w - - 0 1", "e7e8q", "e8=Q#" },
    { "k7/4P3/1K6/8/8/8/8/8 w - - 0 1", "e7e8r", "e8=R#" },
    { "k7/4P3/1K6/8/8/8/8/8 w - - 0 1", "e7e8n", "e8=N" },
    { "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+" },
    { "4k3/8/8/8/8/8/7r/R3K3 w - - 0 1", "a1a8", "Ra8+" },
    { "4k3/8/8/8/8/8/7r/R3K3 w - - 0 1", "e1f1", "Kf1" },
    { "6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#" },
    { "4k3/8/8/8/8/n7/8/R3K3 w - - 0 1", "a1a3", "Rxa3" },
  };
  for (const Case& c : cases) {
    Position    pos = from_fen(c.fen);
    // The FEN is taken before the call, so the second check catches any change the conversion
    // leaves on the position.
    std::string fen = pos.to_fen();
    Move        m   = move_from_string(pos, c.move);
    EXPECT_EQ(move_to_san(pos, m), c.san) << c.fen << " " << c.move;
    EXPECT_EQ(pos.to_fen(), fen) << "position changed by " << c.move;
  }
}

TEST(San, NoMoveAndNullMove) {
  Position pos = from_fen(StartFen);
  EXPECT_EQ(move_to_san(pos, MOVE_NONE), "(none)");
  EXPECT_EQ(move_to_san(pos, MOVE_NULL), "(null)");
}

TEST(San, LineWithoutWrap) {
  Position          pos = from_fen(StartFen);
  std::vector<Move> l   = line(pos, "e2e4 e7e5 g1f3 b8c6 f1b5");
  EXPECT_EQ(line_to_san(pos, l.data()), "e4 e5 Nf3 Nc6 Bb5 ");
  EXPECT_EQ(pos.to_fen(), from_fen(StartFen).to_fen());
  std::vector<Move> empty = { MOVE_NONE };
  EXPECT_EQ(line_to_san(pos, empty.data()), "");
}

TEST(San, LongLinesWrapAtFiftyColumnsIndentedByThirty) {
  Position          pos = from_fen(StartFen);
  std::vector<Move> l =
      line(pos, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 c6b8 d2d4 b8d7");
  // Each move adds its text and a blank; a move that would take the running
  // length past 50 starts a new line.
  std::string expected = "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 "
                         "\n"
                       + std::string(30, ' ') + "d6 c3 O-O h3 Nb8 d4 Nbd7 ";
  // The running length reaches 48 after "Bb3 ", and "d6 " would take it to 51, past 50, so d6
  // starts the indented second line.
  EXPECT_EQ(line_to_san(pos, l.data()), expected);
}

TEST(San, NullMoveInALine) {
  Position          pos = from_fen(StartFen);
  std::vector<Move> l   = line(pos, "e2e4 null d2d4");
  EXPECT_EQ(line_to_san(pos, l.data()), "e4 (null) d4 ");
}

TEST(San, LineStopsAtAnIllegalMove) {
  Position          pos = from_fen(StartFen);
  // After the first e2e4 the e2 square is empty, so the repeated move is illegal and the output
  // stops there; g1f3 is never reached.
  std::vector<Move> l   = { make_move(SQ_E2, SQ_E4), make_move(SQ_E2, SQ_E4), make_move(SQ_G1, SQ_F3), MOVE_NONE };
  EXPECT_EQ(line_to_san(pos, l.data()), "e4 ");
}

TEST(San, ScoreText) {
  struct Case {
    int         v;
    const char* text;
  };
  // By these rows a pawn is 204 units (35 is 0.1716, shown as +0.17). A winning score v from 29800
  // up shows a mate in (30001 - v) / 2 moves, so 29998 is #1 and 29997 is #2. A losing score shows
  // -# with (30000 + v) / 2, so -29997 is -#1. 29799 is still shown in pawns.
  const Case cases[] = {
    { 0, "+0.00" },    { 204, "+1.00" },    { 51, "+0.25" },      { -102, "-0.50" },     { 35, "+0.17" },
    { -35, "-0.17" },  { -408, "-2.00" },   { 29799, "+146.07" }, { -29799, "-146.07" }, { 29999, "#1" },
    { 29998, "#1" },   { 29997, "#2" },     { 29800, "#100" },    { -29998, "-#1" },     { -29997, "-#1" },
    { -29996, "-#2" }, { -29800, "-#100" }, { -30000, "-#0" },
  };
  for (const Case& c : cases)
    EXPECT_EQ(score_string(Value(c.v)), c.text) << c.v;
}

TEST(San, TimeText) {
  struct Case {
    int         ms;
    const char* text;
  };
  // Seconds are truncated, not rounded. Hours appear only from one hour on, and without a leading
  // zero.
  const Case cases[] = {
    { 0, "00:00" },       { 999, "00:00" },       { 1000, "00:01" },      { 59999, "00:59" },       { 61000, "01:01" },
    { 3599999, "59:59" }, { 3600000, "1:00:00" }, { 3723000, "1:02:03" }, { 36000000, "10:00:00" },
  };
  for (const Case& c : cases)
    EXPECT_EQ(time_string(c.ms), c.text) << c.ms;
}

TEST(San, SearchLogLine) {
  Position          pos = from_fen(StartFen);
  std::vector<Move> pv  = line(pos, "e2e4 e7e5");
  struct Case {
    int         depth;
    uint64_t    nodes;
    int         value;
    int         time;
    const char* head;
  };
  // By these rows a node count of a million or more is printed in thousands with k, and 1234567890
  // is printed in millions with M.
  const Case cases[] = {
    { 5, 123456ULL, 51, 3200, " 5     +0.25   00:03   123456 " },
    { 5, 123456ULL, 35, 1500, " 5     +0.17   00:01   123456 " },
    { 12, 999999ULL, -204, 61000, "12     -1.00   01:01   999999 " },
    { 9, 1000000ULL, 29997, 3723000, " 9        #2 1:02:03    1000k " },
    { 10, 999999999ULL, 0, 0, "10     +0.00   00:00  999999k " },
    { 11, 1234567890ULL, -29998, 0, "11       -#1   00:00    1234M " },
  };
  for (const Case& c : cases) {
    std::string s = pretty_pv(pos, c.time, c.depth, c.nodes, Value(c.value), pv.data());
    EXPECT_EQ(s, std::string(c.head) + "e4 e5 ") << "depth " << c.depth;
    // The head is always 30 columns wide, the same width as the indent that line_to_san puts
    // before a wrapped line.
    EXPECT_EQ(std::string(c.head).size(), 30u);
  }
}
