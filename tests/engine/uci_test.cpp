#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_setup.h"
#include "move.h"
#include "position.h"
#include "psqtab.h"
#include "tt.h"
#include "uci.h"

namespace {

// The FEN of pos begins with the given fields (the move counters are not compared).
bool fen_begins(const Position& pos, const std::string& fields) {
  return pos.to_fen().compare(0, fields.size(), fields) == 0;
}

class UciCommands : public testing::Test {
protected:
  static void SetUpTestSuite() { init_engine_tables(); }
  void        SetUp() override { RootPosition.from_fen(StartPosition); }

  // Runs one command line and returns what it printed.
  static std::string run(const std::string& line) {
    testing::internal::CaptureStdout();
    uci_handle_command(line);
    return testing::internal::GetCapturedStdout();
  }

  static GoLimits go(const std::string& line, const Position& pos) {
    UCIInputParser parser(line);
    EXPECT_EQ(parser.get_next_token(), "go");
    GoLimits limits;
    parse_go(parser, pos, limits);
    return limits;
  }

  static std::vector<Move> search_moves(const GoLimits& l) {
    std::vector<Move> moves;
    for (int i = 0; l.searchMoves[i] != MOVE_NONE; i++)
      moves.push_back(l.searchMoves[i]);
    return moves;
  }
};

}  // namespace

TEST_F(UciCommands, PositionCommand) {
  struct Case {
    const char* line;
    const char* fen;
    const char* printed;
  };
  const Case cases[] = {
    { "position startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "" },
    { "position startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "" },
    { "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4", "4k3/8/8/8/4P3/8/8/4K3 b - -", "" },
    { "position fen 4k3/8/8/8/8/8/4P3/4K3 b - moves e8d8",  // four fields only
      "3k4/8/8/8/8/8/4P3/4K3 w - -", "" },
    // Anything but startpos/fen keeps the old position; its moves are played on it.
    { "position foo moves e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -", "" },
    { "position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "" },
    // A word other than "moves" ends the command.
    { "position startpos e2e4 d2d4", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "" },
    // At the first text that is no legal move the rest of the list is ignored.
    { "position startpos moves e2e4 e7e6 e1e3 d2d4", "rnbqkbnr/pppp1ppp/4p3/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -",
      "Illegal move: e1e3\n" },
    { "position startpos moves e2e5", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "Illegal move: e2e5\n" },
    { "position startpos moves e7e5", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "Illegal move: e7e5\n" },
    { "position startpos moves e2", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "Illegal move: e2\n" },
    { "position startpos moves 0000", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "Illegal move: 0000\n" },
    { "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8", "4k3/P7/8/8/8/8/8/4K3 w - -", "Illegal move: a7a8\n" },
    { "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8n", "N3k3/8/8/8/8/8/8/4K3 b - -", "" },
    // Both castling forms.
    { "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8", "2kr3r/8/8/8/8/8/8/R4RK1 w - -", "" },
    { "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1 e8a8", "2kr3r/8/8/8/8/8/8/R4RK1 w - -", "" },
    { "position fen r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1 moves e1g1", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq -",
      "Illegal move: e1g1\n" },
  };
  for (const Case& c : cases) {
    RootPosition.from_fen(StartPosition);
    EXPECT_EQ(run(c.line), c.printed) << c.line;
    EXPECT_TRUE(fen_begins(RootPosition, c.fen)) << c.line << "\n  got " << RootPosition.to_fen();
    EXPECT_TRUE(RootPosition.is_ok()) << c.line;
  }
}

TEST_F(UciCommands, InvalidFenKeepsTheOldPositionAndSkipsItsMoves) {
  run("position startpos moves d2d4");
  const std::string before  = RootPosition.to_fen();
  const char*       lines[] = {
          "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4",
          "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1 moves e2e4",
          "position fen",
          "position fen moves e2e4",
          "position fen 4k3/8/8/8/8/8/8/4K2P w - - 0 1",
  };
  for (const char* line : lines) {
    std::string out = run(line);
    EXPECT_FALSE(out.empty()) << line;  // one line says why
    EXPECT_EQ(out.find('\n'), out.size() - 1) << line << ": " << out;
    EXPECT_EQ(RootPosition.to_fen(), before) << line;
  }
}

TEST_F(UciCommands, IrreversibleMovesRestartTheGamePly) {
  run("position startpos moves g1f3 g8f6");
  EXPECT_EQ(RootPosition.game_ply(), 2);
  run("position startpos moves g1f3 g8f6 e2e4");
  EXPECT_EQ(RootPosition.game_ply(), 0);
  run("position startpos moves e2e4 e7e5");
  EXPECT_EQ(RootPosition.game_ply(), 0);
  // Repetition across the move list is seen.
  run("position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");
  EXPECT_TRUE(RootPosition.is_draw());
}

TEST_F(UciCommands, LongMoveListsStayInBounds) {
  std::string line = "position startpos moves";
  for (int i = 0; i < 500; i++)
    line += " g1f3 g8f6 f3g1 f6g8";
  EXPECT_EQ(run(line), "");
  EXPECT_TRUE(fen_begins(RootPosition, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"));
  EXPECT_TRUE(RootPosition.is_ok());
}

TEST_F(UciCommands, GoLimits) {
  Position white(StartPosition);
  GoLimits l = go("go", white);
  EXPECT_FALSE(l.infinite);
  EXPECT_FALSE(l.ponder);
  EXPECT_EQ(l.time[WHITE] | l.time[BLACK] | l.inc[WHITE] | l.inc[BLACK] | l.movesToGo | l.depth | l.nodes | l.moveTime,
            0);
  EXPECT_EQ(l.searchMoves[0], MOVE_NONE);

  l = go("go wtime 1000 btime 2000 winc 10 binc 20 movestogo 30 depth 7 nodes 5000 ponder", white);
  EXPECT_EQ(l.time[WHITE], 1000);
  EXPECT_EQ(l.time[BLACK], 2000);
  EXPECT_EQ(l.inc[WHITE], 10);
  EXPECT_EQ(l.inc[BLACK], 20);
  EXPECT_EQ(l.movesToGo, 30);
  EXPECT_EQ(l.depth, 7);
  EXPECT_EQ(l.nodes, 5000);
  EXPECT_TRUE(l.ponder);
  EXPECT_FALSE(l.infinite);

  l = go("go movetime 1000", white);  // a move time runs as an infinite search
  EXPECT_EQ(l.moveTime, 1000);
  EXPECT_TRUE(l.infinite);
  EXPECT_FALSE(l.untilStop);  // ... that answers on its own

  l = go("go depth 3 infinite movetime 1000", white);  // the word waits for "stop", whatever else
  EXPECT_TRUE(l.infinite);
  EXPECT_TRUE(l.untilStop);

  l = go("go wtime infinite", white);  // the word is consumed as the value
  EXPECT_EQ(l.time[WHITE], 0);
  EXPECT_FALSE(l.infinite);

  l = go("go infinite depth", white);  // a keyword last on the line sets nothing
  EXPECT_TRUE(l.infinite);
  EXPECT_EQ(l.depth, 0);

  struct Number {
    const char* text;
    int         value;
  };
  const Number numbers[] = { { "12abc", 12 },
                             { "-5", -5 },
                             { "+7", 7 },
                             { "abc", 0 },
                             { "2147483647", 2147483647 },
                             { "2147483648", 2147483647 },
                             { "99999999999999999999999", 2147483647 },
                             { "-99999999999999999999999", -2147483647 - 1 } };
  for (const Number& n : numbers)
    EXPECT_EQ(go(std::string("go nodes ") + n.text, white).nodes, n.value) << n.text;
}

TEST_F(UciCommands, GoSearchMoves) {
  Position pos(StartPosition);
  GoLimits l = go("go depth 3 searchmoves e2e4 g1f3", pos);
  EXPECT_EQ(l.depth, 3);
  EXPECT_EQ(search_moves(l), (std::vector<Move>{ move_from_string(pos, "e2e4"), move_from_string(pos, "g1f3") }));

  l = go("go searchmoves", pos);
  EXPECT_EQ(l.searchMoves[0], MOVE_NONE);

  // The list never overflows; it keeps room for its closing MOVE_NONE.
  std::string line = "go searchmoves";
  for (int i = 0; i < 700; i++)
    line += " e2e4";
  l = go(line, pos);
  EXPECT_EQ(search_moves(l).size(), size_t(GoLimits::MaxSearchMoves - 1));
}

TEST_F(UciCommands, PerftDivideAndKey) {
  EXPECT_EQ(run("perft 0"), "");
  EXPECT_EQ(run("perft -3"), "");
  EXPECT_EQ(run("perft"), "");
  EXPECT_EQ(run("divide 0"), "");
  EXPECT_EQ(run("divide -1"), "");
  EXPECT_EQ(run("divide"), "");

  std::string out = run("perft 2");
  EXPECT_EQ(out.substr(0, 20), "perft(1) = 20, time ");
  EXPECT_NE(out.find("\nperft(2) = 400, time = "), std::string::npos) << out;

  EXPECT_EQ(run("key"), "key: 11118386876534324246 material key: 5307933936963684642"
                        " pawn key: 5634936780059185620\n");

  // "flip" twice gives the position back; once turns the start position's side.
  run("position startpos moves e2e4");
  std::string fen = RootPosition.to_fen();
  run("flip");
  EXPECT_TRUE(fen_begins(RootPosition, "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq -"));
  run("flip");
  EXPECT_EQ(RootPosition.to_fen(), fen);
}

// "ucinewgame" puts the start position back, whatever "position" set; with
// "Randomness" 0 the piece-square tables it draws again are the same.
TEST_F(UciCommands, NewGameRestoresTheStartPosition) {
  run("setoption name Randomness value 0");
  run("ucinewgame");
  int mg[16][64], eg[16][64];
  std::memcpy(mg, MgPieceSquareTable, sizeof mg);
  std::memcpy(eg, EgPieceSquareTable, sizeof eg);
  const Position start(StartPosition);

  run("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4");
  EXPECT_EQ(run("ucinewgame"), "");
  EXPECT_EQ(RootPosition.to_fen(), start.to_fen());
  EXPECT_EQ(RootPosition.get_key(), start.get_key());
  EXPECT_EQ(std::memcmp(mg, MgPieceSquareTable, sizeof mg), 0);
  EXPECT_EQ(std::memcmp(eg, EgPieceSquareTable, sizeof eg), 0);
}

// A new "Hash" size is made while the GUI waits for "readyok" after
// "setoption", not by the next search. A size that gives the same table,
// and any other option, keep the table's contents.
TEST_F(UciCommands, HashIsResizedWhenTheOptionIsSet) {
  EXPECT_EQ(run("setoption name Hash value 8"), "");
  EXPECT_EQ(TT.cluster_count(), TranspositionTable::clusters_for(8));

  const Move e2e4 = make_move(SQ_E2, SQ_E4);
  TT.new_search();
  TT.store(RootPosition, Value(5), Depth(4), e2e4, VALUE_TYPE_EXACT);
  run("setoption name Hash value 9");
  run("setoption name MultiPV value 2");
  Value     v;
  Depth     d;
  Move      m;
  ValueType t;
  EXPECT_TRUE(TT.retrieve(RootPosition, &v, &d, &m, &t));
  EXPECT_EQ(m, e2e4);

  run("setoption name Hash value 32");
  run("setoption name MultiPV value 1");
  EXPECT_EQ(TT.cluster_count(), TranspositionTable::clusters_for(32));
  EXPECT_FALSE(TT.retrieve(RootPosition, &v, &d, &m, &t));
}
