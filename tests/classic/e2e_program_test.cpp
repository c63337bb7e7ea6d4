// The tarnwick-classic program end to end: start-up, the command loop, bad
// input and shutdown, each run in a working directory of its own.

#include <gtest/gtest.h>

#include <memory>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "program_session.h"

namespace {

namespace fs = std::filesystem;

class ClassicProgram : public ClassicProgramSession {};

// After the program has ended: none of its last lines was an answer.
void expect_no_best_move_at_exit(EngineProcess& engine) {
  EXPECT_EQ(engine.wait_exit(), 0);
  for (const std::string& line : engine.read_all(2000))
    EXPECT_EQ(line.find("bestmove"), std::string::npos) << line;
}


// The moves of a position with exactly one legal move (Black: Ka8-a7), and
// the start position's twenty.
const char* const           OneMoveFen = "k7/8/8/8/8/8/1R6/K7 b - - 0 1";
const std::set<std::string> StartMoves = { "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                           "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                           "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3" };

TEST_F(ClassicProgram, UciListsIdentityAndOptions) {
  const std::vector<std::string> expected = {
    "id name Tarnwick 1.2.1 SMP",
    "id author the Tarnwick developers",
    "option name Hash type spin default 32 min 4 max 1024",
    "option name Aggressiveness type spin default 130 min 0 max 300",
    "option name Cowardice type spin default 100 min 0 max 300",
    "option name Passed pawns (middle game) type spin default 100 min 0 max 300",
    "option name Passed pawns (endgame) type spin default 140 min 0 max 300",
    "option name Pawn structure (middle game) type spin default 150 min 0 max 300",
    "option name Pawn structure (endgame) type spin default 150 min 0 max 300",
    "option name Mobility (middle game) type spin default 160 min 0 max 300",
    "option name Mobility (endgame) type spin default 150 min 0 max 300",
    "option name Space type spin default 100 min 0 max 300",
    "option name Development type spin default 130 min 0 max 300",
    "option name Static evaluation cache type check default true ",
    "option name Static evaluation cache size type spin default 4 min 1 max 128",
    "option name Static null move pruning type check default true ",
    "option name Static pruning depth type spin default 3 min 1 max 6",
    "option name Null move reduction factor (middle game) type spin default 3 min 1 max 3",
    "option name Null move reduction factor (endgame) type spin default 2 min 1 max 3",
    "option name Late move reductions type combo default All nodes var All nodes var Non-PV nodes var Off ",
    "option name Reduce based on type combo default Knowledge and history var Knowledge var History var Knowledge and history ",
    "option name Futility pruning type combo default Non-PV nodes var All nodes var Non-PV nodes var Off ",
    "option name Futility margin 0 type spin default 100 min 0 max 1000",
    "option name Futility margin 1 type spin default 150 min 0 max 1000",
    "option name Futility margin 2 type spin default 300 min 0 max 1000",
    "option name Check extension type spin default 60 min 0 max 60",
    "option name One reply to check extension type spin default 45 min 0 max 60",
    "option name Two replies to check extension type spin default 20 min 0 max 60",
    "option name Mate threat extension type spin default 45 min 0 max 60",
    "option name Pawn push to 7th rank extension type spin default 45 min 0 max 60",
    "option name Threat depth type spin default 5 min 0 max 20",
    "option name Checks in quiescence search type spin default 3 min 0 max 20",
    "option name Hash quiescence search type check default true ",
    "option name Position learning type check default false ",
    "option name Clear position learning type button ",
    "option name Number of threads type spin default 2 min 1 max 4",
    "option name Minimum tree split depth type spin default 5 min 4 max 7",
    "option name Clear Hash type button ",
    "option name Ponder type check default false ",
    "option name OwnBook type check default true ",
    "option name MultiPV type spin default 1 min 1 max 512",
    "option name UCI_Chess960 type check default false ",
    "option name UCI_ShowCurrLine type check default false ",
    "option name UCI_AnalyseMode type check default false ",
    "option name UCI_EngineAbout type string default Tarnwick 1.2.1, a UCI chess engine by the Tarnwick developers ",
    "uciok",
  };
  std::vector<std::string> seen;
  ASSERT_TRUE(engine->send("uci"));
  ASSERT_TRUE(engine->read_until("uciok", &seen));
  EXPECT_EQ(join(seen), join(expected));

  // Options set to other values are still listed with their defaults.
  engine->send("setoption name Hash value 64");
  engine->send("UCI");
  seen.clear();
  ASSERT_TRUE(engine->read_until("uciok", &seen));
  EXPECT_EQ(join(seen), join(expected));
  quit_cleanly();
}

TEST_F(ClassicProgram, QuietCommandsAndGarbageGetNoAnswer) {
  for (const char* line : { "ucinewgame", "setoption name Hash value 64", "setoption name Hash value abc",
                            "setoption name Hash value 99999999999", "setoption name Clear Hash",
                            "setoption name No such option value 1", "setoption name", "setoption", "stop", "ponderhit",
                            "debug on", "register later", "", "   ", "xyzzy", "!@#$%^&*()", "g0", "\xC3\xA9\xFF\xFE" })
    engine->send(line);
  EXPECT_EQ(join(lines_before_ready(120000)), "");
  EXPECT_EQ(join(lines_before_ready()), "");
  quit_cleanly();
}

TEST_F(ClassicProgram, GoBeforeAnyPositionSearchesTheStartPosition) {
  engine->send("go depth 1");
  const std::string move = best_move();
  EXPECT_EQ(StartMoves.count(move), 1u) << "bestmove " << move;

  // Moves before any "position startpos|fen" are played on the start position.
  engine->send("position moves e2e4");
  engine->send("go depth 1");
  const std::string reply = best_move();
  EXPECT_TRUE(reply.size() == 4 && (reply[1] == '7' || reply[1] == '8')) << "bestmove " << reply;
  quit_cleanly();
}

TEST_F(ClassicProgram, PositionKeepsTheOldPositionOnBadInput) {
  engine->send(std::string("position fen ") + OneMoveFen);
  engine->send("go depth 1");
  EXPECT_EQ(best_move(), "a8a7");

  struct Row {
    const char* line;
    const char* output;
  };
  const Row rows[] = {
    { "position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4", "Error!\n" },
    { "position fen QQQQQQQQ/QQQQQQQQ/QQQQ4/8/8/8/8/K6k w - - 0 1", "Error!\n" },
    { "position fen 8/8/8/8/8/8/8/K6k", "Error!\n" },
    { "position fen 4k3/3P1P2/5N2/8/8/8/8/4K3 b - - 0 1 moves e8f7", "Error!\n" },  // three checkers
    { "position fen", "Error!\n" },
    { "position fen moves a8a7", "Error!\n" },
    { "position", "" },
    { "position moves a8b8 h7h8", "Illegal move: a8b8\nIllegal move: h7h8\n" },
  };
  for (const Row& row : rows) {
    engine->send(row.line);
    EXPECT_EQ(join(lines_before_ready()), row.output) << row.line;
    engine->send("go depth 1");
    EXPECT_EQ(best_move(), "a8a7") << "after " << row.line;
  }

  // Good moves are played, a bad one among them is reported and skipped.
  engine->send("position fen k7/8/8/8/8/8/1R6/K7 w - - 0 1 moves e2e4 a1a2");
  EXPECT_EQ(join(lines_before_ready()), "Illegal move: e2e4\n");
  engine->send("go depth 1");
  EXPECT_EQ(best_move(), "a8a7");
  engine->send("position startpos moves e2e4 e7e5 e2e5");
  EXPECT_EQ(join(lines_before_ready()), "Illegal move: e2e5\n");
  quit_cleanly();
}

TEST_F(ClassicProgram, LinesEndingInCarriageReturnLineFeed) {
  engine->send_raw(std::string("position fen ") + OneMoveFen + "\r\n");
  engine->send_raw("go depth 1\r\n");
  EXPECT_EQ(best_move(), "a8a7");
  // A button name followed by a carriage return still matches exactly.  On
  // one thread a search on the filled hash table of earlier searches takes
  // another number of nodes than on an empty one: "Clear Hash" shows in the
  // count.  The killers and lines a search leaves in its stack carry over to
  // the next, so the searches compared all follow the same search.
  engine->send_raw("setoption name Number of threads value 1\r\nsetoption name OwnBook value false\r\n");
  auto nodes_of_search = [this] {
    engine->send_raw("position startpos\r\ngo depth 6\r\n");
    std::vector<std::string> lines;
    best_move(&lines);
    std::string last;
    for (const std::string& line : lines)
      if (line.rfind("info multipv 1 ", 0) == 0)
        last = line;
    const size_t at = last.find(" nodes ");
    return at == std::string::npos ? std::string("none") : last.substr(at + 7, last.find(' ', at + 7) - at - 7);
  };
  nodes_of_search();
  engine->send_raw("setoption name Clear Hash\r\n");
  const std::string emptyTable = nodes_of_search();
  engine->send_raw("setoption name Clear Hash \r\n");  // the blank is part of the name: no such button
  EXPECT_NE(nodes_of_search(), emptyTable);
  engine->send_raw("setoption name Clear Hash\r\n");
  EXPECT_EQ(nodes_of_search(), emptyTable);

  engine->send_raw("position startpos moves e2e4 e7e5\r\nisready\r\n");
  std::vector<std::string> seen;
  ASSERT_TRUE(engine->read_until("readyok", &seen));
  EXPECT_EQ(join(seen), "readyok\n");
  engine->send_raw("quit\r\n");
  EXPECT_EQ(engine->wait_exit(), 0);
}

TEST_F(ClassicProgram, ReadyAnsweredDuringASearch) {
  engine->send("go infinite");
  EXPECT_EQ(join(lines_before_ready()).find("bestmove"), std::string::npos);
  engine->send("stop");
  EXPECT_EQ(StartMoves.count(best_move()), 1u);

  // A ponder search answers "isready", drops other lines and ends only with
  // "ponderhit", "stop" or "quit".
  engine->send("go ponder");
  EXPECT_EQ(join(lines_before_ready()).find("bestmove"), std::string::npos);
  engine->send("position fen k7/8/8/8/8/8/1R6/K7 b - - 0 1");
  engine->send("setoption name Hash value 8");
  engine->send("go depth 1");
  EXPECT_EQ(join(lines_before_ready()).find("bestmove"), std::string::npos);
  engine->send("ponderhit");
  std::vector<std::string> seen;
  EXPECT_EQ(StartMoves.count(best_move(&seen)), 1u) << join(seen);
  EXPECT_EQ(join(lines_before_ready()), "");  // one answer only
  quit_cleanly();
}

// Bare kings reach the last iteration at once; a ponder search then waits
// for the GUI.  The wait answers "isready", drops other lines and ends with
// "ponderhit" or "stop" (any letter case).
TEST_F(ClassicProgram, ThePonderWaitAtTheLastIterationAnswersReady) {
  for (const char* end : { "ponderhit", "stop", "PonderHit" }) {
    engine->send("position fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1");
    engine->send("go ponder");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine->read_until("info multipv 1 depth 60 ", &seen)) << join(seen);
    EXPECT_EQ(join(lines_before_ready()), "") << end;
    engine->send("position startpos");
    engine->send("setoption name MultiPV value 2");
    engine->send("go depth 1");
    EXPECT_EQ(join(lines_before_ready()), "") << end;
    engine->send(end);
    const std::string move = best_move(&seen);
    EXPECT_EQ(move.substr(0, 2), "e1") << end << ":\n" << join(seen);
    EXPECT_EQ(join(lines_before_ready()), "") << end;  // the dropped "go" never ran
  }
  engine->send("go ponder");
  ASSERT_TRUE(engine->read_until("info multipv 1 depth 60 "));
  engine->send("quit");
  expect_no_best_move_at_exit(*engine);
}

TEST_F(ClassicProgram, QuitDuringASearchEndsWithoutAnAnswer) {
  engine->send("go infinite");
  EXPECT_EQ(join(lines_before_ready()).find("bestmove"), std::string::npos);
  engine->send("QUIT");
  expect_no_best_move_at_exit(*engine);
}

TEST_F(ClassicProgram, EndOfInputActsAsQuit) {
  engine->send("isready");
  std::string line;
  ASSERT_TRUE(engine->read_line(line));
  EXPECT_EQ(line, "readyok");
  engine->close_stdin();
  EXPECT_EQ(engine->wait_exit(), 0);
}

TEST_F(ClassicProgram, EndOfInputDuringASearchActsAsQuit) {
  engine->send("go infinite");
  EXPECT_EQ(join(lines_before_ready()).find("bestmove"), std::string::npos);
  engine->close_stdin();
  EXPECT_EQ(engine->wait_exit(), 0);
}

TEST_F(ClassicProgram, ALastLineWithoutLineFeedIsRead) {
  engine->send_raw("isready");
  engine->close_stdin();
  std::vector<std::string> lines = engine->read_all();
  EXPECT_EQ(join(lines), "readyok\n");
  EXPECT_EQ(engine->wait_exit(), 0);
}

// Lines of all kinds of wrong: none may crash the program or make it read or
// write outside its buffers (the sanitizer build checks that).
TEST_F(ClassicProgram, HostileInputNeverCrashes) {
  std::string manyMoves = "go depth 1 searchmoves";
  for (int i = 0; i < 700; i++)
    manyMoves += " e2e4";
  // 800 plies a line, sent twice: more than the position's key history holds.
  std::string longMoveList = "position moves";
  for (int i = 0; i < 200; i++)
    longMoveList += " g1f3 g8f6 f3g1 f6g8";
  const std::string              megabyte(1 << 20, 'x');
  const std::vector<std::string> lines = {
    "go",
    "position",
    "position ",
    "position fen",
    "position fen 8/8/8/8/8/8/8/8/8/8/8 w - - 0 1",
    "position fen KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK w",
    "position fen k7/8/8/8/8/8/8/K7 w KQkqABCDEFGHabcdefgh e3",
    "position fen k7/8/8/8/8/8/8/K7 w - z9",
    "position fen k7/8/8/8/8/8/8/K7 w - - 99999999999999999999999",
    "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves " + std::string(5000, 'e'),
    "position startpos",
    longMoveList,
    longMoveList,
    "position startpos moves e2e4 " + megabyte,
    megabyte,
    "setoption name " + megabyte,
    "setoption name Hash value " + megabyte,
    "setoption name UCI_EngineAbout value " + std::string(5000, 'v'),
    "setoption name " + std::string(300, 'n') + " value 1",
    "setoption",
    "setoption name",
    "setoption name value",
    "go searchmoves",
    "go searchmoves " + std::string(100, 'a'),
    manyMoves,
    "go depth",
    std::string("isready\0garbage", 15),
    std::string("\0\0\0\0", 4),
    std::string("position fen k7/8/8/8/8/8/8/K7\0 w - - 0 1", 41),
    "\r",
    "\r\r\r",
    "uci\xFF\xFE",
  };
  for (const std::string& line : lines)
    engine->send(line);
  engine->send("go depth 1");  // the last position set up
  EXPECT_NE(best_move(), "");
  lines_before_ready();
  // The last line may arrive without its line feed.
  engine->send_raw("go");
  engine->close_stdin();
  EXPECT_EQ(engine->wait_exit(), 0);
}

TEST_F(ClassicProgram, ALongLineIsReadAsOneLine) {
  // However long, a line is one line: the "position" behind 4095 blanks is
  // no command of its own, and the line begins with none.
  engine->send("position startpos");
  engine->send(std::string(4095, ' ') + "position fen " + OneMoveFen);
  EXPECT_EQ(join(lines_before_ready()), "");
  engine->send("go depth 1");
  const std::string move = best_move();
  EXPECT_EQ(StartMoves.count(move), 1u) << "bestmove " << move;
  quit_cleanly();
}

// Without a sound "kpk.bin" in the working directory or beside the program
// the start-up ends with a message and a failure, and leaves the stored
// learning alone.
TEST(ClassicProgramStartUp, WithoutTheBitbaseItFailsAndKeepsTheLearningFile) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string alone = dir.file("tarnwick-classic");
  fs::copy_file(TARNWICK_CLASSIC_BINARY, alone);
  const std::string learning(1000, '\x5A');
  write_file(dir.file("learn.bin"), learning);

  struct Row {
    const char* what;
    long        kpkSize;
  };
  for (Row row : { Row{ "no kpk.bin", -1 }, Row{ "a short kpk.bin", 100 }, Row{ "an empty kpk.bin", 0 } }) {
    fs::remove(dir.file("kpk.bin"));
    if (row.kpkSize >= 0)
      write_file(dir.file("kpk.bin"), std::string(size_t(row.kpkSize), '\0'));
    EngineProcess engine(alone, {}, dir.path());
    ASSERT_TRUE(engine.started());
    engine.send("quit");
    std::string line;
    ASSERT_TRUE(engine.read_line(line)) << row.what;
    EXPECT_EQ(line.rfind(row.kpkSize < 0 ? "kpk.bin not found!" : "kpk.bin is damaged", 0), 0u)
        << row.what << ": " << line;
    EXPECT_NE(engine.wait_exit(), 0) << row.what;
    EXPECT_EQ(read_file(dir.file("learn.bin")), learning) << row.what;
  }
}

TEST(ClassicProgramStartUp, StartsFromAnotherWorkingDirectory) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_FALSE(fs::exists(dir.file("kpk.bin")));
  EngineProcess engine(TARNWICK_CLASSIC_BINARY, {}, dir.path());
  engine.send("isready");
  std::string line;
  ASSERT_TRUE(engine.read_line(line));
  EXPECT_EQ(line, "readyok");
  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(), 0);
}

}  // namespace
