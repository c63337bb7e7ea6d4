// The opening book and the learning file through the real program, each
// test in a working directory of its own that holds its "book.bin" and
// "learn.bin" (the program finds "kpk.bin" beside itself).

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic_files.h"
#include "classic_setup.h"
#include "engine_process.h"
#include "learn.h"

#ifndef TARNWICK_CLASSIC_BINARY
#error "TARNWICK_CLASSIC_BINARY must name the program under test"
#endif

namespace {

const std::set<std::string> StartMoves = { "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                           "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                           "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3" };

class ClassicProgramFiles : public ::testing::Test {
protected:
  void SetUp() override {
    init_classic_board();
    ASSERT_TRUE(dir.ok());
  }

  void start() {
    engine = std::make_unique<EngineProcess>(TARNWICK_CLASSIC_BINARY, std::vector<std::string>{}, dir.path());
    ASSERT_TRUE(engine->started());
  }

  void quit() {
    EXPECT_TRUE(engine->send("quit"));
    EXPECT_EQ(engine->wait_exit(), 0);
  }

  // Sends a "go" and returns its lines up to and with "bestmove".
  std::vector<std::string> go(const std::string& command) {
    std::vector<std::string> lines;
    engine->send(command);
    EXPECT_TRUE(engine->read_until("bestmove ", &lines)) << command;
    return lines;
  }

  static std::string best_move(const std::vector<std::string>& lines) {
    if (lines.empty() || lines.back().rfind("bestmove ", 0) != 0)
      return "";
    return lines.back().substr(9, lines.back().find(' ', 9) - 9);
  }

  // A book whose one move for the start position is e2e4, and for the
  // position after 1. e4 is c7c5.
  void write_book() {
    position_t start = position_from(StartFen);
    position_t e4    = position_from("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    write_file(dir.file("book.bin"),
               book_bytes({ { start.key, book_move(E2, E4), 1, 1 }, { e4.key, book_move(C7, C5), 1, 1 } }));
  }

  ScratchDir                     dir;
  std::unique_ptr<EngineProcess> engine;
};

}  // namespace

TEST_F(ClassicProgramFiles, GoIsAnsweredFromTheBookAtOnce) {
  write_book();
  start();
  engine->send("position startpos");
  EXPECT_EQ(go("go wtime 60000 btime 60000"), std::vector<std::string>{ "bestmove e2e4 " });
  // The key of a position reached by moves is the book's key for it.
  engine->send("position startpos moves e2e4");
  EXPECT_EQ(go("go wtime 60000 btime 60000"), std::vector<std::string>{ "bestmove c7c5 " });
  // Without "OwnBook" the engine searches.
  engine->send("setoption name OwnBook value false");
  engine->send("position startpos");
  std::vector<std::string> lines = go("go depth 2");
  EXPECT_GT(lines.size(), 1u);
  EXPECT_EQ(StartMoves.count(best_move(lines)), 1u) << lines.back();
  quit();
}

// The book is asked only in the first 60 plies after the position was set
// up, counted from the "position" command's start (not the FEN's move
// number): ply 59 is answered from it, ply 60 and later are searched.
TEST_F(ClassicProgramFiles, TheBookIsAskedOnlyBeforePlySixty) {
  const std::string knightsOut = "rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 3 30";
  write_file(dir.file("book.bin"), book_bytes({ { position_from(StartFen).key, book_move(E2, E4), 1, 1 },
                                                { position_from(knightsOut).key, book_move(F6, G8), 1, 1 } }));
  start();
  auto shuffles = [](int cycles) {
    std::string moves = "position startpos moves";
    for (int i = 0; i < cycles; i++)
      moves += " g1f3 g8f6 f3g1 f6g8";
    return moves;
  };
  struct Row {
    std::string position;
    const char* book_move;
  };
  const Row rows[] = {
    { shuffles(14), "e2e4" },                       // ply 56
    { shuffles(14) + " g1f3 g8f6 f3g1", "f6g8" },   // ply 59
    { shuffles(15), nullptr },                      // ply 60
    { shuffles(15) + " g1f3 g8f6 f3g1", nullptr },  // ply 63
    { shuffles(300), nullptr },                     // ply 1200: past the key history's re-basing
    { "position fen " + knightsOut, "f6g8" },       // ply 0 of a position set up late in a game
  };
  for (const Row& row : rows) {
    engine->send(row.position);
    const std::vector<std::string> lines = go("go depth 1");
    if (row.book_move)
      EXPECT_EQ(lines, std::vector<std::string>{ std::string("bestmove ") + row.book_move + " " }) << row.position;
    else
      EXPECT_GT(lines.size(), 1u) << "searched: " << row.position;
  }
  quit();
}

// A ponder search answered from the book holds its answer: "bestmove"
// comes after "ponderhit" or "stop", never before.
TEST_F(ClassicProgramFiles, APonderSearchAnsweredFromTheBookWaitsForPonderhit) {
  write_book();
  start();
  for (const char* release : { "ponderhit", "stop" }) {
    engine->send("position startpos");
    engine->send("go ponder wtime 60000 btime 60000");
    std::vector<std::string> seen;
    engine->send("isready");
    ASSERT_TRUE(engine->read_until("readyok", &seen));
    EXPECT_EQ(seen, std::vector<std::string>{ "readyok" }) << "no best move before " << release;
    EXPECT_EQ(go(release), std::vector<std::string>{ "bestmove e2e4 " }) << release;
  }
  // "quit" in the wait ends the program without an answer.
  engine->send("go ponder wtime 60000 btime 60000");
  engine->send("quit");
  EXPECT_EQ(engine->wait_exit(), 0);
  EXPECT_TRUE(engine->read_all(2000).empty());
}

// No "book.bin", or one whose moves are not moves of the position: the
// engine starts without a word and searches.
TEST_F(ClassicProgramFiles, WithoutAUsableBookTheEngineSearches) {
  position_t        start_pos = position_from(StartFen);
  const std::string broken    = book_bytes({ { start_pos.key, book_move(E2, E5), 1, 1 } });
  for (const std::string& book : { std::string("none"), broken }) {
    if (book != "none")
      write_file(dir.file("book.bin"), book);
    start();
    std::vector<std::string> seen;
    engine->send("isready");
    ASSERT_TRUE(engine->read_until("readyok", &seen));
    EXPECT_EQ(seen, std::vector<std::string>{ "readyok" });
    std::vector<std::string> lines = go("go depth 2");
    EXPECT_GT(lines.size(), 1u) << "info lines of a search";
    EXPECT_EQ(StartMoves.count(best_move(lines)), 1u) << lines.back();
    quit();
  }
}

// "quit" writes the table back as it was loaded while learning is off: a
// fresh start writes an empty table, a stored one comes back unchanged.
TEST_F(ClassicProgramFiles, QuittingWithLearningOffKeepsTheLearningFile) {
  start();
  go("go depth 3");
  quit();
  EXPECT_EQ(read_file(dir.file("learn.bin")), std::string(LEARN_FILE_SIZE, '\0'));

  std::string stored(LEARN_FILE_SIZE, '\0');
  for (size_t i = 0; i < stored.size(); i++)
    stored[i] = char(i * 7 + i / 300);
  write_file(dir.file("learn.bin"), stored);
  start();
  go("go depth 3");
  quit();
  EXPECT_EQ(read_file(dir.file("learn.bin")), stored);
  EXPECT_EQ(dir.names(), std::vector<std::string>{ "learn.bin" });
}

// With learning on, the root search stores its result after each iteration
// it goes on from, quit saves it, the next run loads it and answers a "go"
// from it without searching.
TEST_F(ClassicProgramFiles, ALearnedAnswerSurvivesARestart) {
  start();
  engine->send("setoption name OwnBook value false");
  engine->send("setoption name Position learning value true");
  // "depth 5" ends after iteration 5: the last record is iteration 4's.
  std::string learned;
  for (const std::string& line : go("go depth 5"))
    if (line.rfind("info multipv 1 depth 4 ", 0) == 0)
      learned = line.substr(line.find(" pv ") + 4, 4);
  ASSERT_EQ(StartMoves.count(learned), 1u) << learned;
  quit();

  start();
  engine->send("setoption name OwnBook value false");
  engine->send("setoption name Position learning value true");
  std::vector<std::string> lines = go("go");  // no clock: it may take no time at all
  ASSERT_EQ(lines.size(), 1u) << "answered without a search";
  EXPECT_EQ(best_move(lines), learned);
  quit();
}
