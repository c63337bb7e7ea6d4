// The tarnwick-classic program's front end end to end: lines read whole
// however long, the input poll of a running search, the "info currmove"
// lines of the root, and start-up beside files that are not regular files.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "program_session.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t  LongestLine = size_t(1) << 20;                  // the longest line the program takes
const std::string OneMoveFen  = "k7/8/8/8/8/8/1R6/K7 b - - 0 1";  // Ka8-a7 only
const std::string DroppedLine = "info string Input line longer than 1048576 characters dropped";

// "info currmove <move> currmovenumber <n>" and nothing else: the move in
// coordinates and n from 1, one blank between the words, none at the end.
bool read_currmove(const std::string& line, std::string* move, int* number) {
  const std::string head = "info currmove ", middle = " currmovenumber ";
  if (line.compare(0, head.size(), head) != 0)
    return false;
  const size_t at = line.find(middle, head.size());
  if (at == std::string::npos)
    return false;
  *move                    = line.substr(head.size(), at - head.size());
  const std::string digits = line.substr(at + middle.size());
  if (move->size() != 4 || digits.empty() || digits[0] == '0' || digits.size() > 3
      || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *number = std::stoi(digits);
  return true;
}


class ClassicFrontProgram : public ClassicProgramSession {};

// 5000 plies on one line (about 25000 characters): knights out and back
// 1249 times, then 1. e4 f6 2. d4 g5, where Qh5 mates.  A line read in
// pieces would leave the knights' shuffle and no mate.
TEST_F(ClassicFrontProgram, AGameOfThousandsOfPliesOnOneLineIsPlayedWhole) {
  std::string line = "position startpos moves";
  for (int i = 0; i < 1249; i++)
    line += " g1f3 g8f6 f3g1 f6g8";
  line += " e2e4 f7f6 d2d4 g7g5";
  ASSERT_GT(line.size(), 20000u);
  engine->send(line);
  EXPECT_EQ(join(lines_before_ready()), "") << "every move is legal";
  engine->send("go depth 2");
  EXPECT_EQ(best_move(), "d1h5");
  engine->send("quit");
  EXPECT_EQ(engine->wait_exit(), 0);
}

// A line up to the bound is read whole; a longer one is dropped whole with
// one message, and the lines after it are read as usual.
TEST_F(ClassicFrontProgram, ALineBeyondTheBoundIsDroppedWhole) {
  engine->send("position startpos");
  const std::string head = "position";
  const std::string tail = "fen " + OneMoveFen;
  engine->send(head + std::string(LongestLine - head.size() - tail.size(), ' ') + tail);
  EXPECT_EQ(join(lines_before_ready()), "");
  engine->send("go depth 1");
  EXPECT_EQ(best_move(), "a8a7") << "the longest line is read whole";

  const std::string over = "position startpos" + std::string(LongestLine, ' ') + "moves e2e4";
  for (const std::string& ending : { std::string("\n"), std::string("\r\n") }) {
    engine->send_raw(over + ending);
    EXPECT_EQ(join(lines_before_ready()), DroppedLine + "\n");
    engine->send("go depth 1");
    EXPECT_EQ(best_move(), "a8a7") << "no part of the line was taken";
  }
  // Several over-long lines in one go, and a good line right behind them.
  engine->send_raw(over + "\n" + over + "\nposition startpos moves e2e4\n");
  EXPECT_EQ(join(lines_before_ready()), DroppedLine + "\n" + DroppedLine + "\n");
  engine->send("go depth 1");
  const std::string reply = best_move();
  EXPECT_TRUE(reply.size() == 4 && (reply[1] == '7' || reply[1] == '8')) << "bestmove " << reply;
  engine->send("quit");
  EXPECT_EQ(engine->wait_exit(), 0);
}

// A line read during a search is taken whole too: its tail is no command of
// its own, however long the line.
TEST_F(ClassicFrontProgram, ALongLineDuringASearchIsReadWhole) {
  engine->send("go infinite");
  EXPECT_EQ(join(lines_before_ready()).find("bestmove"), std::string::npos);
  for (size_t length : { size_t(254), size_t(4095), size_t(100000) }) {
    engine->send(std::string(length, 'x') + "stop");
    EXPECT_EQ(join(lines_before_ready()).find("bestmove"), std::string::npos) << length;
  }
  engine->send("stop");
  EXPECT_NE(best_move(), "");
  engine->send("quit");
  EXPECT_EQ(engine->wait_exit(), 0);
}

// After the first second of a search the root names each move it starts:
// exactly "info currmove <move> currmovenumber <n>", numbered from 1 in the
// order of the iteration's list, each root move once per iteration.
TEST_F(ClassicFrontProgram, TheRootNamesTheMoveItSearchesAfterTheFirstSecond) {
  const std::set<std::string> startMoves = { "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                             "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                             "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3" };
  engine->send("setoption name OwnBook value false");
  engine->send("position startpos");
  engine->send("go movetime 2500");
  std::vector<std::string> lines;
  ASSERT_NE(best_move(&lines), "");

  int                   shown = 0, last = 0;
  std::set<std::string> inIteration;
  for (const std::string& line : lines) {
    if (line.rfind("info depth ", 0) == 0 && line.find(' ', 11) == std::string::npos) {
      last = 0;  // a new iteration
      inIteration.clear();
      continue;
    }
    if (line.rfind("info currmove", 0) != 0)
      continue;
    std::string move;
    int         number = 0;
    ASSERT_TRUE(read_currmove(line, &move, &number)) << '"' << line << '"';
    EXPECT_EQ(startMoves.count(move), 1u) << line;
    EXPECT_LE(number, 20) << line;
    if (last > 0) {
      EXPECT_EQ(number, last + 1) << line << " after number " << last;
    }
    EXPECT_TRUE(inIteration.insert(move).second) << line << ": twice in one iteration";
    last = number;
    shown++;
  }
  EXPECT_GT(shown, 0) << join(lines);
  engine->send("quit");
  EXPECT_EQ(engine->wait_exit(), 0);
}

// "book.bin", "learn.bin" or "kpk.bin" as a FIFO (whose open would wait for
// a writer for ever) or a directory counts as missing: the program starts
// and answers "uci" at once.
TEST(ClassicFrontProgramFiles, FilesThatAreNotRegularCountAsMissing) {
  struct Row {
    const char* name;
    bool        fifo;
  };
  const Row rows[] = {
    { "book.bin", true }, { "learn.bin", true }, { "kpk.bin", true }, { "book.bin", false }, { "learn.bin", false }
  };
  for (const Row& row : rows) {
    const std::string what = std::string(row.name) + (row.fifo ? " as a FIFO" : " as a directory");
    ScratchDir        dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file(row.name);
    ASSERT_EQ(row.fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0) << what;
    EngineProcess engine(TARNWICK_CLASSIC_BINARY, {}, dir.path());
    ASSERT_TRUE(engine.started());
    engine.send("uci");
    EXPECT_TRUE(engine.read_until("uciok")) << what;
    engine.send("go depth 2");
    EXPECT_TRUE(engine.read_until("bestmove ")) << what << ": no book, a search";
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0) << what;
    // A learning file that could not be read is written as for a missing
    // one: a FIFO is replaced; a directory stays, and the save that could
    // not replace it says so in one line.
    if (std::string(row.name) == "learn.bin" && row.fifo) {
      EXPECT_EQ(fs::file_size(path), 524288u) << what;
    }
    if (std::string(row.name) == "learn.bin" && !row.fifo) {
      std::string error;
      EXPECT_TRUE(engine.read_error_line(error)) << what;
      EXPECT_EQ(error, "Cannot save the position learning: learn.bin is left as it was") << what;
      EXPECT_TRUE(fs::is_directory(path)) << what;
      EXPECT_FALSE(engine.read_error_line(error)) << what << ": one line, not " << error;
    }
  }
}

// Alone in a directory whose "kpk.bin" is a FIFO, the program ends as it
// does without the file.
TEST(ClassicFrontProgramFiles, ABitbaseThatIsNotARegularFileIsNotFound) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string alone = dir.file("tarnwick-classic");
  fs::copy_file(TARNWICK_CLASSIC_BINARY, alone);
  ASSERT_EQ(mkfifo(dir.file("kpk.bin").c_str(), 0600), 0);
  EngineProcess engine(alone, {}, dir.path());
  ASSERT_TRUE(engine.started());
  std::string line;
  ASSERT_TRUE(engine.read_line(line));
  EXPECT_EQ(line, "kpk.bin not found!");
  EXPECT_NE(engine.wait_exit(), 0);
}

}  // namespace
