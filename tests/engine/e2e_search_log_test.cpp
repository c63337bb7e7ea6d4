// The header the search log gets at the start of every search, through the
// real program: the root position's four FEN fields, the two flags as "go"
// gave them, and the clock of the side to move only.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "search_test_util.h"

using namespace search_test;

// "infinite" and "ponder" are the flags of the "go" command itself: a move time
// sets "infinite", a depth limit does not. The clock is the side to move's,
// and a value "go" did not give is 0. The half-move and move counters of the
// FEN are not written; an en-passant square is.
TEST(E2eSearchLog, HeaderNamesTheFlagsAndTheClockOfTheSideToMove) {
  struct Case {
    const char* position;
    const char* go;
    bool        stop;
    const char* searching;
    const char* limits;
  };
  const Case cases[] = {
    { "position fen r3k2r/8/8/8/8/8/8/R3K2R w Kq - 5 40", "go wtime 3000 btime 4000 winc 20 binc 30 movestogo 7", false,
      "Searching: r3k2r/8/8/8/8/8/8/R3K2R w Kq -", "infinite: 0 ponder: 0 time: 3000 increment: 20 moves to go: 7" },
    { "position fen r3k2r/8/8/8/8/8/8/R3K2R b Kq - 5 40", "go wtime 3000 btime 4000 winc 20 binc 30 movestogo 7", false,
      "Searching: r3k2r/8/8/8/8/8/8/R3K2R b Kq -", "infinite: 0 ponder: 0 time: 4000 increment: 30 moves to go: 7" },
    { "position startpos moves e2e4 d7d5 e4e5 f7f5", "go movetime 200 wtime 5000 btime 6000 winc 10 movestogo 12",
      false, "Searching: rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
      "infinite: 1 ponder: 0 time: 5000 increment: 10 moves to go: 12" },
    { "position startpos moves e2e4", "go ponder wtime 2000 btime 2500 winc 5 binc 6", true,
      "Searching: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -",
      "infinite: 0 ponder: 1 time: 2500 increment: 6 moves to go: 0" },
    { "position startpos moves e2e4", "go infinite btime 700 binc 3", true,
      "Searching: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -",
      "infinite: 1 ponder: 0 time: 700 increment: 3 moves to go: 0" },
    { "position startpos", "go depth 3 wtime 90000 btime 1 winc 1000 movestogo 1", false,
      "Searching: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "infinite: 0 ponder: 0 time: 90000 increment: 1000 moves to go: 1" },
  };
  const std::string logName = "e2e_search_log_header.txt";
  std::remove(logName.c_str());

  Engine engine;
  ASSERT_TRUE(engine.ok);
  for (const char* option : { "Threads value 1", "OwnBook value false", "Use Search Log value true" })
    engine.send(std::string("setoption name ") + option);
  engine.send("setoption name Search Log Filename value " + logName);
  for (const Case& c : cases) {
    engine.send(c.position);
    engine.send(c.go);
    if (c.stop) {
      ASSERT_TRUE(engine.process.read_until("info depth 2")) << c.go;
      engine.send("stop");
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.process.read_until("bestmove", &lines, 30000)) << c.go;
  }
  EXPECT_EQ(engine.quit(), 0);

  std::ifstream            in(logName);
  std::vector<std::string> headers;
  for (std::string l, previous; std::getline(in, l); previous = l)
    if (starts_with(previous, "Searching: "))
      headers.push_back(previous + " | " + l);
  ASSERT_EQ(headers.size(), std::size(cases));
  for (size_t i = 0; i < headers.size(); i++)
    EXPECT_EQ(headers[i], std::string(cases[i].searching) + " | " + cases[i].limits) << cases[i].go;
  std::remove(logName.c_str());
}
