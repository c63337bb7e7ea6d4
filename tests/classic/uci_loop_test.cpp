// The command loop's readers: "position", "go", "setoption" and dispatching.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "front_setup.h"
#include "move.h"
#include "uci.h"
#include "ucioption.h"
#include "zobrist.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class ClassicCommandTest : public testing::Test {
protected:
  void SetUp() override { init_front_tables(); }
};

// What a command prints.
std::string output_of(const std::string& line) {
  CaptureStdout();
  dispatch_command(line.c_str());
  return GetCapturedStdout();
}

// The key of a FEN set up on its own, so the position a command leaves can be compared with an
// expected FEN in one value.
hashkey_t key_of(const char* fen) {
  position_t pos;
  EXPECT_TRUE(set_position(&pos, fen)) << fen;
  return pos.key;
}

TEST_F(ClassicCommandTest, PositionPlaysItsMoves) {
  EXPECT_EQ(output_of("position startpos moves e2e4 e7e5"), "");
  EXPECT_EQ(RootPosition.side, WHITE);
  // gply counts the two moves played from the start position.
  EXPECT_EQ(RootPosition.gply, 2);
  EXPECT_EQ(RootPosition.board(E4), WP);
  EXPECT_EQ(RootPosition.board(E5), BP);
  // After the double step the expected FEN carries e6 as its en-passant square.
  EXPECT_EQ(RootPosition.key, key_of("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"));

  // Castling rights and starting files of the start position.
  output_of("position startpos");
  // With all four rights the flags read 0; a FEN with no rights gives 15 in
  // AFenEndingAfterTheSideHasNoRights.
  EXPECT_EQ(RootPosition.castle_flags, 0);
  // Square indexes of e1, h1 and a1: files 4, 7 and 0 of the first rank.
  EXPECT_EQ(InitialKSQ, 4);
  EXPECT_EQ(InitialKRSQ, 7);
  EXPECT_EQ(InitialQRSQ, 0);
}

TEST_F(ClassicCommandTest, PositionReportsMovesItCannotPlayAndGoesOn) {
  struct Row {
    const char* command;
    const char* output;
    const char* fen;
  };
  // Each illegal or unreadable move prints one line and is skipped, and the moves after it are
  // still played. The rows run in order on the one RootPosition: "position moves d2d4" names
  // neither startpos nor fen, so d2d4 goes onto the start position the row before set up.
  const Row rows[] = {
    { "position startpos moves e2e5", "Illegal move: e2e5\n",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" },
    { "position startpos moves e2e5 e2e4 zz e7e5", "Illegal move: e2e5\nIllegal move: zz\n",
      "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2" },
    // A pinned knight and a king stepping into check: pseudo-legal, refused.
    { "position fen 4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1 moves e2c3 e1d1", "Illegal move: e2c3\n",
      "4k3/4r3/8/8/8/8/4N3/3K4 b - - 1 1" },
    { "position fen 4k3/8/8/8/8/8/5r2/4K3 w - - 0 1 moves e1e2 e1d1", "Illegal move: e1e2\n",
      "4k3/8/8/8/8/8/5r2/3K4 b - - 1 1" },
    // A promotion needs its letter.
    { "position fen 8/4P3/8/8/8/k7/8/K7 w - - 0 1 moves e7e8", "Illegal move: e7e8\n",
      "8/4P3/8/8/8/k7/8/K7 w - - 0 1" },
    { "position fen 8/4P3/8/8/8/k7/8/K7 w - - 0 1 moves e7e8N", "", "4N3/8/8/8/8/k7/8/K7 b - - 0 1" },
    // Moves after a text that is neither "startpos" nor "fen" are played on the position as it is.
    { "position startpos", "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" },
    { "position moves d2d4", "", "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1" },
    // A long token is read from its first characters only, without overflow.
    { "position startpos moves e2e4xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "",
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1" },
    { "POSITION STARTPOS MOVES g1f3", "", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1" },
  };
  for (const Row& row : rows) {
    EXPECT_EQ(output_of(row.command), row.output) << row.command;
    EXPECT_EQ(RootPosition.key, key_of(row.fen)) << row.command;
  }
}

// In check every move passes move_is_legal (the search plays only evasions
// there), so a move of the "position" command must be one of the evasions:
// a move that leaves the king in check is refused, the position stays as it
// was and the moves after it are still played.
TEST_F(ClassicCommandTest, PositionInCheckPlaysOnlyEvasions) {
  struct Row {
    const char* command;
    const char* output;
    const char* fen;
  };
  // In the first row black is in check after d1h5, so a7a6 is refused, and h5e8 is refused too
  // because it is still black to move; in the fourth, a1b2 takes the checking queen and h8g8
  // follows.
  const Row rows[] = {
    // A queen that could take the king must not be given the chance.
    { "position startpos moves e2e4 f7f6 d1h5 a7a6 h5e8", "Illegal move: a7a6\nIllegal move: h5e8\n",
      "rnbqkbnr/ppppp1pp/5p2/7Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 2" },
    { "position startpos moves e2e4 f7f6 d1h5 a7a6 g7g6", "Illegal move: a7a6\n",
      "rnbqkbnr/ppppp2p/5pp1/7Q/4P3/8/PPPP1PPP/RNB1KBNR w KQkq - 0 3" },
    { "position fen 7k/8/8/8/8/8/1q6/K7 w - - 0 1 moves a1a2", "Illegal move: a1a2\n",
      "7k/8/8/8/8/8/1q6/K7 w - - 0 1" },
    { "position fen 7k/8/8/8/8/8/1q6/K7 w - - 0 1 moves a1a2 a1b2 h8g8", "Illegal move: a1a2\n",
      "6k1/8/8/8/8/8/1K6/8 w - - 1 2" },
    // A pinned bishop may not block the check.
    { "position fen 4r1k1/8/8/8/1b6/8/3B4/4K3 w - - 0 1 moves d2e3 e1f2", "Illegal move: d2e3\n",
      "4r1k1/8/8/8/1b6/8/3B1K2/8 b - - 1 1" },
  };
  for (const Row& row : rows) {
    EXPECT_EQ(output_of(row.command), row.output) << row.command;
    EXPECT_EQ(RootPosition.key, key_of(row.fen)) << row.command;
    // A refused move must leave the position consistent, not only with the same key.
    EXPECT_TRUE(position_is_ok(&RootPosition)) << row.command;
  }
}

TEST_F(ClassicCommandTest, BothCastlingNotationsAreAccepted) {
  // e1g1 names the king's target square and e1h1 the king taking its own rook; both must end with
  // the king on g1 and the rook on f1.
  for (const char* move : { "e1g1", "e1h1" }) {
    const std::string command = std::string("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves ") + move;
    EXPECT_EQ(output_of(command), "") << move;
    EXPECT_EQ(RootPosition.board(G1), WK) << move;
    EXPECT_EQ(RootPosition.board(F1), WR) << move;
  }
}

TEST_F(ClassicCommandTest, ARejectedFenKeepsThePositionAndPlaysNoMoves) {
  output_of("position startpos moves e2e4");
  const hashkey_t before = RootPosition.key;
  // Each rejected FEN prints one "Error!" line and plays none of the moves after it, so the key
  // stays that of the position after e2e4. The last row gives only the board, while a board and
  // side alone are accepted in the next test.
  const char*     bad[]  = {
         "position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e7e5",
         "position fen 8/8/8/8/8/8/8/K6k x moves a1a2",
         "position fen QQQQQQQQ/QQQQQQQQ/QQQQ4/8/8/8/8/K6k w - - 0 1 moves a1a2",
         "position fen",
         "position fen ",
         "position fen moves e7e5",
         "position fen k7/8/8/8/8/8/8/K7",
  };
  for (const char* command : bad) {
    EXPECT_EQ(output_of(command), "Error!\n") << command;
    EXPECT_EQ(RootPosition.key, before) << command;
  }
}

TEST_F(ClassicCommandTest, AFenEndingAfterTheSideHasNoRights) {
  // Only board and side are given: no castling rights (15), no en-passant square and a halfmove
  // clock of 0.
  output_of("position fen 8/8/8/8/8/8/8/K6k w");
  EXPECT_EQ(RootPosition.castle_flags, 15);
  EXPECT_EQ(RootPosition.ep_square, 0);
  EXPECT_EQ(RootPosition.rule50, 0);
  // A "-" for the rights also gives 15, and the halfmove count 7 is read.
  output_of("position fen r3k2r/8/8/8/8/8/8/R3K2R b - - 7 40");
  EXPECT_EQ(RootPosition.castle_flags, 15);
  EXPECT_EQ(RootPosition.rule50, 7);
}

TEST_F(ClassicCommandTest, GoReadsItsLimits) {
  struct Row {
    const char* args;
    bool        infinite, ponder;
    int64_t     wtime, btime, winc, binc;
    int         movestogo, depth;
    uint64_t    nodes;
    int64_t     movetime;
  };
  // A keyword with nothing or a non-number after it leaves its field at 0, "mate 3" changes no
  // field, and numbers past a field's range are held at its limits. The number is read from the
  // second character after the keyword, whatever the first is, so "depth=7" gives 7 and "depth x5"
  // gives 0. Times and depth keep negative values, but "nodes -5" leaves 0.
  const Row rows[] = {
    { "", false, false, 0, 0, 0, 0, 0, 0, 0, 0 },
    { "depth 5", false, false, 0, 0, 0, 0, 0, 5, 0, 0 },
    { "infinite", true, false, 0, 0, 0, 0, 0, 0, 0, 0 },
    { "ponder wtime 100 btime 200", false, true, 100, 200, 0, 0, 0, 0, 0, 0 },
    { "wtime 1000 btime 2000 winc 10 binc 20 movestogo 5", false, false, 1000, 2000, 10, 20, 5, 0, 0, 0 },
    { "mate 3", false, false, 0, 0, 0, 0, 0, 0, 0, 0 },
    { "movetime 1500 nodes 20000", false, false, 0, 0, 0, 0, 0, 0, 20000, 1500 },
    { "nodes 5000000000", false, false, 0, 0, 0, 0, 0, 0, 5000000000ULL, 0 },
    { "nodes 99999999999999999999999", false, false, 0, 0, 0, 0, 0, 0, UINT64_MAX, 0 },
    { "wtime 99999999999999999999 btime -99999999999999999999", false, false, INT64_MAX, INT64_MIN, 0, 0, 0, 0, 0, 0 },
    { "winc 9223372036854775807 binc -9223372036854775808", false, false, 0, 0, INT64_MAX, INT64_MIN, 0, 0, 0, 0 },
    { "movestogo 99999999999 depth -99999999999", false, false, 0, 0, 0, 0, INT_MAX, INT_MIN, 0, 0 },
    { "wtime -300 nodes -5 depth -2", false, false, -300, 0, 0, 0, 0, -2, 0, 0 },
    { "depth", false, false, 0, 0, 0, 0, 0, 0, 0, 0 },
    { "depth x5", false, false, 0, 0, 0, 0, 0, 0, 0, 0 },
    { "depth=7", false, false, 0, 0, 0, 0, 0, 7, 0, 0 },
    { "binc", false, false, 0, 0, 0, 0, 0, 0, 0, 0 },
  };
  for (const Row& row : rows) {
    // go is not initialised before the call, so these expectations also need parse_go_command to
    // set every field, search_moves[0] included.
    go_command_t go;
    parse_go_command(row.args, &go);
    const std::string what = std::string("go ") + row.args;
    EXPECT_EQ(go.infinite, row.infinite) << what;
    EXPECT_EQ(go.ponder, row.ponder) << what;
    EXPECT_EQ(go.wtime, row.wtime) << what;
    EXPECT_EQ(go.btime, row.btime) << what;
    EXPECT_EQ(go.winc, row.winc) << what;
    EXPECT_EQ(go.binc, row.binc) << what;
    EXPECT_EQ(go.movestogo, row.movestogo) << what;
    EXPECT_EQ(go.depth, row.depth) << what;
    EXPECT_EQ(go.nodes, row.nodes) << what;
    EXPECT_EQ(go.movetime, row.movetime) << what;
    EXPECT_EQ(go.search_moves[0], MOVE_NULL) << what;
  }
}

TEST_F(ClassicCommandTest, SearchMovesOfTheRootPosition) {
  const move_t e2e4 = root_move("e2e4"), d2d4 = root_move("d2d4"), g1f3 = root_move("g1f3");
  struct Row {
    const char*         text;
    std::vector<move_t> list;
  };
  // Spaces and tabs between moves are skipped. A token that is not a move, such as "zz", "unk" or
  // "i2i4", ends the list, whereas e7e5, no legal move of the start position, is stored as
  // MOVE_NULL and the list goes on. Tokens are cut at nine characters, the rest starting a new
  // token: "g1f3e2e4d" gives g1f3 from its first four.
  const Row rows[] = {
    { "e2e4 d2d4", { e2e4, d2d4 } },
    { "  e2e4\t d2d4  ", { e2e4, d2d4 } },
    { "e2e4 zz d2d4", { e2e4 } },
    { "e2e4 e7e5 d2d4", { e2e4, MOVE_NULL, d2d4 } },  // the reader stops at the 0
    { "e2e4junkjunk g1f3", { e2e4 } },                // "e2e4junkj", then "unk" ends the list
    { "g1f3e2e4d g1f3", { g1f3, g1f3 } },
    { "", {} },
    { "i2i4", {} },
  };
  for (const Row& row : rows) {
    move_t list[MAX_SEARCH_MOVES + 1];
    parse_move_list(row.text, list);
    size_t n = 0;
    // Counts the leading entries that match, so a failure names the first entry that differs.
    while (n < row.list.size() && list[n] == row.list[n])
      n++;
    EXPECT_EQ(n, row.list.size()) << '"' << row.text << "\" differs at entry " << n;
    // The entry after the expected ones must be MOVE_NULL, so a list longer than expected fails as
    // well.
    EXPECT_EQ(list[row.list.size()], MOVE_NULL) << '"' << row.text << '"';
  }

  go_command_t go;
  parse_go_command("depth 3 searchmoves e2e4 d2d4", &go);
  EXPECT_EQ(go.depth, 3);
  EXPECT_EQ(go.search_moves[0], e2e4);
  EXPECT_EQ(go.search_moves[1], d2d4);
  EXPECT_EQ(go.search_moves[2], MOVE_NULL);
  // A bare searchmoves leaves an empty list, replacing the two moves the previous call stored in
  // go.
  parse_go_command("searchmoves", &go);
  EXPECT_EQ(go.search_moves[0], MOVE_NULL);
}

TEST_F(ClassicCommandTest, ALongSearchMoveListStopsAtItsSize) {
  std::string text;
  for (int i = 0; i < 2000; i++)
    text += "e2e4 ";
  // One slot more than the reader may write: MAX_SEARCH_MOVES moves and the MOVE_NULL end, then
  // the guard.
  move_t list[MAX_SEARCH_MOVES + 2];
  list[MAX_SEARCH_MOVES + 1] = 12345;  // a guard just past the list
  parse_move_list(text.c_str(), list);
  EXPECT_EQ(list[MAX_SEARCH_MOVES - 1], root_move("e2e4"));
  EXPECT_EQ(list[MAX_SEARCH_MOVES], MOVE_NULL);
  EXPECT_EQ(list[MAX_SEARCH_MOVES + 1], 12345);
}

TEST_F(ClassicCommandTest, SetOptionByExactName) {
  struct Row {
    const char* command;
    const char* option;
    const char* value;
  };
  // Option names match exactly and with case, a double space included, though setoption and name
  // are read in any case; an unknown or missing name changes nothing and Hash keeps 32. As in go,
  // the value starts two characters after "value", so "valuex9" sets 9 and "value" with nothing
  // after gives an empty text.
  const Row rows[] = {
    { "setoption name Hash value 64", "Hash", "64" },
    { "setoption name hash value 128", "Hash", "32" },
    { "setoption name Hash  value 128", "Hash", "32" },
    { "SETOPTION NAME MultiPV value 3", "MultiPV", "3" },
    { "setoption name Late move reductions value Non-PV nodes", "Late move reductions", "Non-PV nodes" },
    { "setoption name UCI_EngineAbout value", "UCI_EngineAbout", "" },
    { "setoption name Number of threads valuex9", "Number of threads", "9" },
    { "setoption name value 5", "Hash", "32" },
    { "setoption name", "Hash", "32" },
    { "setoption nam Hash value 8", "Hash", "32" },
  };
  for (const Row& row : rows) {
    // Back to the defaults before each row, so rows expecting Hash 32 do not see the 64 the first
    // row set.
    SetUp();
    EXPECT_EQ(output_of(row.command), "") << row.command;
    char value[OPTION_VALUE_SIZE];
    get_option_value_string(row.option, value, sizeof value);
    EXPECT_STREQ(value, row.value) << row.command;
  }
}

TEST_F(ClassicCommandTest, SetOptionPushesButtonsByExactName) {
  output_of("setoption name Clear Hash");
  EXPECT_TRUE(button_was_pushed("Clear Hash"));
  // A trailing space or a different case is not the button's name, so after these two commands the
  // button reads as not pushed.
  output_of("setoption name Clear Hash ");
  output_of("setoption name clear hash");
  EXPECT_FALSE(button_was_pushed("Clear Hash"));
}

TEST_F(ClassicCommandTest, SetOptionTextsAreBounded) {
  const std::string longValue(3000, 'v');
  // A 3000-character value is cut to OPTION_VALUE_SIZE − 1 characters, leaving room for the
  // terminating zero.
  output_of("setoption name UCI_EngineAbout value " + longValue);
  char value[OPTION_VALUE_SIZE];
  get_option_value_string("UCI_EngineAbout", value, sizeof value);
  EXPECT_EQ(std::string(value), std::string(OPTION_VALUE_SIZE - 1, 'v'));

  const std::string longName(3000, 'n');
  // An overlong name, with or without a value, prints nothing and sets nothing; Hash followed by
  // 200 spaces is not the name Hash, so Hash keeps 32.
  EXPECT_EQ(output_of("setoption name " + longName + " value 1"), "");
  EXPECT_EQ(output_of("setoption name " + longName), "");
  EXPECT_EQ(output_of("setoption name Hash" + std::string(200, ' ') + "value 1"), "");
  EXPECT_EQ(get_option_value_int("Hash"), 32);
}

TEST_F(ClassicCommandTest, DispatchByTheFirstWord) {
  struct Row {
    const char* line;
    const char* output;
  };
  // The first word is compared without regard to case and on its leading characters: "isreadyness"
  // still answers readyok, while "is", an unknown word and a line starting with spaces get no
  // reply.
  const Row rows[] = {
    { "isready", "readyok\n" },
    { "ISREADY", "readyok\n" },
    { "isreadyness", "readyok\n" },
    { "ucinewgame", "" },
    { "UCINEWGAME", "" },
    { "stop", "" },
    { "ponderhit", "" },
    { "debug on", "" },
    { "", "" },
    { "   isready", "" },
    { "xyzzy", "" },
    { "is", "" },
  };
  for (const Row& row : rows)
    EXPECT_EQ(output_of(row.line), row.output) << '"' << row.line << '"';

  const std::string uci = output_of("Uci");
  // The reply to uci starts with the id name line followed by id author and ends with uciok.
  EXPECT_EQ(uci.rfind("id name Tarnwick 1.2.1 SMP\nid author ", 0), 0u) << uci;
  EXPECT_TRUE(uci.size() > 6 && uci.compare(uci.size() - 6, 6, "uciok\n") == 0) << uci;
}

TEST_F(ClassicCommandTest, UciResetsThePosition) {
  output_of("position startpos moves e2e4");
  output_of("uci");
  // uci also sets up the start position again, dropping the e2e4 played before, with gply back at
  // 0.
  EXPECT_EQ(RootPosition.key, key_of(StartPosition));
  EXPECT_EQ(RootPosition.gply, 0);
}

}  // namespace
