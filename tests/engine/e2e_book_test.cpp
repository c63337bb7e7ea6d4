// The opening book through the real engine: a timed "go" answers from the
// book at once; infinite and ponder searches never ask it; a file that is
// no book turns it off; changing "Book File" reopens.

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarnwick_process.h"
#include "test_data.h"

namespace {

// Moves of the start position in the ECO book.
const std::set<std::string> StartBookMoves = { "e2e4", "d2d4", "c2c4", "g1f3", "f2f4", "b2b3", "g2g4",
                                               "b1c3", "d2d3", "b2b4", "g2g3", "h2h3", "g1h3", "a2a4",
                                               "e2e3", "f2f3", "a2a3", "c2c3", "h2h4", "b1a3" };

// A copy of the ECO book in the working directory, so its name has no blanks.
// Each test uses a name of its own: the tests run in parallel in one
// directory, and a copy that another test is rewriting is no book.
std::string eco_book_copy(const std::string& name, std::streamsize bytes = -1) {
  std::string data = read_test_data("eco-book.bin");
  if (bytes >= 0)
    data.resize(size_t(bytes));
  std::ofstream(name, std::ios::binary | std::ios::trunc) << data;
  return name;
}

// Sends a "go" and collects its output up to "bestmove".
std::vector<std::string> go(EngineProcess& engine, const std::string& command) {
  std::vector<std::string> lines;
  engine.send(command);
  EXPECT_TRUE(engine.read_until("bestmove", &lines)) << command;
  return lines;
}

int info_lines(const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& l : lines)
    n += l.rfind("info", 0) == 0;
  return n;
}

std::string best_move(const std::vector<std::string>& lines) {
  if (lines.empty() || lines.back().rfind("bestmove ", 0) != 0)
    return "";
  std::string rest = lines.back().substr(9);
  return rest.substr(0, rest.find(' '));
}

class EngineWithBook : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(engine.started());
    std::string banner;
    ASSERT_TRUE(engine.read_line(banner));
  }
  void TearDown() override {
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
  }
  void use_book(const std::string& name) {
    engine.send("setoption name OwnBook value true");
    engine.send("setoption name Book File value " + name);
  }
  TarnwickProcess engine;
};

}  // namespace

TEST_F(EngineWithBook, TimedGoAnswersFromTheBookAtOnce) {
  use_book(eco_book_copy("e2e_book_eco_timed.bin"));
  engine.send("position startpos");
  for (int i = 0; i < 5; i++) {
    std::vector<std::string> lines = go(engine, "go wtime 60000 btime 60000");
    EXPECT_EQ(lines.size(), 1u) << "a book move comes alone, without info lines";
    EXPECT_TRUE(StartBookMoves.count(best_move(lines))) << lines.back();
    EXPECT_EQ(lines.back().find(" ponder"), std::string::npos);
  }
  // Castling is among the book moves here; it is played as the king's move.
  engine.send("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6");
  std::vector<std::string> lines = go(engine, "go wtime 60000 btime 60000");
  EXPECT_EQ(info_lines(lines), 0);
  // Every book move of the position, the rare a4c6 (weight 1 of 99) included.
  std::set<std::string> listed = { "e1g1", "d1e2", "d2d3", "b1c3", "a4c6" };
  EXPECT_TRUE(listed.count(best_move(lines))) << lines.back();
}

// A move time makes the search an infinite one, so it never asks the book either.
TEST_F(EngineWithBook, InfiniteAndPonderSearchesNeverAskTheBook) {
  use_book(eco_book_copy("e2e_book_eco_never.bin"));
  engine.send("position startpos");
  for (const char* command : { "go infinite", "go ponder wtime 60000 btime 60000", "go movetime 300" }) {
    engine.send(command);
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("info", &lines)) << command;
    EXPECT_EQ(lines.back().rfind("info", 0), 0u) << command;
    engine.send("stop");
    ASSERT_TRUE(engine.read_until("bestmove", &lines)) << command;
  }
}

TEST_F(EngineWithBook, FilesThatAreNoBookTurnItOff) {
  ::mkdir("e2e_book_dir", 0700);
  std::ofstream("e2e_book_empty.bin", std::ios::trunc).close();
  const std::vector<std::string> names = { "e2e_book_missing.bin",
                                           "e2e_book_empty.bin",
                                           eco_book_copy("e2e_book_15.bin", 15),
                                           eco_book_copy("e2e_book_8.bin", 8),
                                           "e2e_book_dir",
                                           "/dev/zero" };
  engine.send("position startpos");
  for (const std::string& name : names) {
    use_book(name);
    std::vector<std::string> lines = go(engine, "go depth 2");
    EXPECT_GT(info_lines(lines), 0) << name << ": the engine searched";
    EXPECT_FALSE(best_move(lines).empty()) << name;
  }
  engine.send("isready");
  std::string line;
  ASSERT_TRUE(engine.read_line(line));
  EXPECT_EQ(line, "readyok");
}

TEST_F(EngineWithBook, ChangingBookFileReopens) {
  engine.send("position startpos");
  use_book("e2e_book_missing.bin");
  EXPECT_GT(info_lines(go(engine, "go depth 2")), 0);

  use_book(eco_book_copy("e2e_book_eco_reopen.bin"));
  std::vector<std::string> lines = go(engine, "go depth 2");
  EXPECT_EQ(info_lines(lines), 0);
  EXPECT_TRUE(StartBookMoves.count(best_move(lines)));

  // A one-record book that knows only g1h3 for the start position.
  std::ofstream       one("e2e_book_one.bin", std::ios::binary | std::ios::trunc);
  const unsigned char record[16] = {
    0x46, 0x3b, 0x96, 0x18, 0x16, 0x91, 0xfc, 0x9c, 0x01, 0x97, 0x00, 0x01, 0, 0, 0, 0
  };  // g1h3, weight 1
  one.write(reinterpret_cast<const char*>(record), 16);
  one.close();
  use_book("e2e_book_one.bin");
  EXPECT_EQ(best_move(go(engine, "go depth 2")), "g1h3");

  engine.send("setoption name OwnBook value false");
  EXPECT_GT(info_lines(go(engine, "go depth 2")), 0);
}

// A book that shrinks while it is open can no longer be read: the engine
// reports the failed read and ends with exit code 1, helper threads and all.
TEST(EngineWithBrokenBook, ReadFailureEndsTheProgram) {
  TarnwickProcess engine;
  ASSERT_TRUE(engine.started());
  std::string line;
  ASSERT_TRUE(engine.read_line(line));
  engine.send("setoption name Threads value 4");
  engine.send("setoption name OwnBook value true");
  engine.send("setoption name Book File value " + eco_book_copy("e2e_book_shrinking.bin"));
  engine.send("position startpos");
  std::vector<std::string> lines = go(engine, "go wtime 60000 btime 60000");
  ASSERT_TRUE(StartBookMoves.count(best_move(lines)));

  eco_book_copy("e2e_book_shrinking.bin", 1000);  // 62 records and a half
  engine.send("go wtime 60000 btime 60000");
  EXPECT_EQ(engine.wait_exit(), 1);
  ASSERT_TRUE(engine.read_error_line(line, 2000));
  EXPECT_TRUE(line == "Failed to read 8 bytes from book file" || line == "Failed to read 2 bytes from book file")
      << line;
}
