// Move text, the protocol's info lines, command-word matching, and the exit
// when memory runs out.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "front_setup.h"
#include "info.h"
#include "io.h"
#include "root.h"
#include "search.h"
#include "smp.h"
#include "think.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The text is turned into a std::string before buf goes out of scope, so callers never hold a
// pointer into a dead buffer.
std::string text_of(move_t m) {
  char buf[MOVE_TEXT_SIZE];
  return move2str(m, buf);
}

// A search record with a known start and node count and nothing aborted.
void reset_search_record(int64_t start_time, uint64_t nodes) {
  // Status 1 is the state in which print_pv prints the score it is given; the aborted-search test
  // sets 4 and puts 1 back.
  RSI.thinking_status = 1;
  RSI.start_time      = start_time;
  RSI.nodes           = nodes;
}

// MOVE_END closes the list; print_pv stops there, so each pv line ends "pv e2e4 e7e5 ".
const move_t OpeningLine[] = { encode_move(E2, E4, PAWN, 0), encode_move(E7, E5, PAWN, 0), MOVE_END };

// Whatever print_pv writes to stdout is captured and returned; an empty string means it printed
// nothing.
std::string pv_line(int depth, int score, int multipv = 1) {
  CaptureStdout();
  print_pv(OpeningLine, depth, score, multipv);
  return GetCapturedStdout();
}

TEST(ClassicMoveText, SpecialValuesSquaresAndPromotions) {
  struct Row {
    move_t      move;
    const char* text;
  };
  // The captured-piece argument never shows in the text, and a promotion adds its piece as a
  // lower-case letter.
  const Row rows[] = {
    { MOVE_NULL, "0000" },
    { MOVE_END, "(none)" },
    { encode_move(E2, E4, PAWN, 0), "e2e4" },
    { encode_move(A7, A8, PAWN, 0, KNIGHT), "a7a8n" },
    { encode_move(B2, A1, PAWN, ROOK, QUEEN), "b2a1q" },
    { encode_move(H7, H8, PAWN, 0, ROOK), "h7h8r" },
    { encode_move(G2, G1, PAWN, 0, BISHOP), "g2g1b" },
    { encode_move(H1, A8, QUEEN, ROOK), "h1a8" },
  };
  // Another test switches Chess960 text on, so it is set off here before any row is checked.
  Options.frc = 0;
  for (const Row& row : rows)
    EXPECT_EQ(text_of(row.move), row.text) << "move " << std::hex << row.move;
}

TEST(ClassicMoveText, CastlingAsKingTakesRookOnlyInChess960) {
  init_front_tables();
  ASSERT_TRUE(set_position(&RootPosition, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  const move_t shortCastle = root_move("e1g1");
  const move_t longCastle  = root_move("e1c1");
  ASSERT_TRUE(move_is_castle(shortCastle) && move_is_castle(longCastle));

  // Only Chess960 writes a castle as the king taking its own rook; the flag is put back to 0 at
  // the end so later tests see standard text.
  Options.frc = 0;
  EXPECT_EQ(text_of(shortCastle), "e1g1");
  EXPECT_EQ(text_of(longCastle), "e1c1");
  Options.frc = 1;
  EXPECT_EQ(text_of(shortCastle), "e1h1");
  EXPECT_EQ(text_of(longCastle), "e1a1");
  Options.frc = 0;
}

TEST(ClassicPvLine, ScoresInCentipawnsAndMovesToMate) {
  struct Row {
    int         score;
    const char* text;
  };
  // The rows fit cp = score * 100 / 256 cut toward zero (-100 gives -39, 29699 gives 11601) and,
  // from 29700 in size, mate in (30000 - |score| + 1) / 2 moves (29997 gives 2), with the sign of
  // the score.
  const Row rows[] = {
    { 256, "score cp 100 " },     { -100, "score cp -39 " },      { 0, "score cp 0 " },
    { 29699, "score cp 11601 " }, { -29699, "score cp -11601 " }, { 29999, "score mate 1 " },
    { 29997, "score mate 2 " },   { 29700, "score mate 150 " },   { -29998, "score mate -1 " },
    { -29996, "score mate -2 " }, { -29700, "score mate -150 " },
  };
  for (const Row& row : rows) {
    reset_search_record(get_time(), 1234);
    const std::string line = pv_line(7, row.score, 2);
    // rfind at position 0 succeeds only when the line starts with this prefix.
    EXPECT_EQ(line.rfind("info multipv 2 depth 7 ", 0), 0u) << line;
    EXPECT_NE(line.find(row.text), std::string::npos) << "score " << row.score << ": " << line;
    EXPECT_NE(line.find(" nodes 1234 "), std::string::npos) << line;
    // The suffix check also pins the trailing space before the newline.
    EXPECT_TRUE(line.size() > 14 && line.compare(line.size() - 14, 14, "pv e2e4 e7e5 \n") == 0) << line;
  }
}

// Depth 60 is the deepest that prints; 61 and anything above print nothing.
TEST(ClassicPvLine, NothingBeyondDepthSixty) {
  reset_search_record(get_time(), 1);
  EXPECT_NE(pv_line(60, 10), "");
  EXPECT_EQ(pv_line(61, 10), "");
  EXPECT_EQ(pv_line(200, 10), "");
}

TEST(ClassicPvLine, NodesPerSecondOnlyOnceTimeHasPassed) {
  // Within the first millisecond the rate is left out.  The clock may tick
  // during the call; a call that saw no tick decides.
  bool sawFirstMillisecond = false;
  // Up to 1000 tries, because a tick of the clock during the call would let a time of 1 appear.
  for (int attempt = 0; attempt < 1000 && !sawFirstMillisecond; attempt++) {
    const int64_t before = get_time();
    reset_search_record(before, 500);
    const std::string line = pv_line(3, 0);
    // A call that saw the clock move proves nothing about the first millisecond, so it is skipped.
    if (get_time() != before)
      continue;
    sawFirstMillisecond = true;
    EXPECT_NE(line.find(" time 0 nodes 500 pv "), std::string::npos) << line;
    EXPECT_EQ(line.find("nps"), std::string::npos) << line;
  }
  EXPECT_TRUE(sawFirstMillisecond);

  // Later the rate is nodes x 1000 / time, with the time the line shows.
  reset_search_record(get_time() - 2000, 3000000);
  const std::string line = pv_line(3, 0);
  long long         time = 0, nps = 0;
  const char*       at = std::strstr(line.c_str(), " time ");
  ASSERT_NE(at, nullptr) << line;
  ASSERT_EQ(std::sscanf(at, " time %lld nodes 3000000 nps %lld pv ", &time, &nps), 2) << line;
  EXPECT_GE(time, 2000);
  EXPECT_EQ(nps, 3000000LL * 1000 / time) << line;
}

TEST(ClassicPvLine, AbortedSearchRepeatsTheLastScorePrinted) {
  reset_search_record(get_time(), 1);
  // This call records 256, shown as cp 100.
  pv_line(5, 256);
  RSI.thinking_status = 4;
  // With status 4 the given -5000 is ignored and cp 100 is shown again.
  EXPECT_NE(pv_line(6, -5000).find("score cp 100 "), std::string::npos);
  RSI.thinking_status = 1;
  EXPECT_NE(pv_line(6, -512).find("score cp -200 "), std::string::npos);
}

TEST(ClassicPvLine, MultiPvPrintsTheFirstLinesOfTheRootList) {
  reset_search_record(get_time(), 1);
  // Scores 768, 512 and 256 print as cp 300, 200 and 100, so the third line carries cp 100.
  RSI.root_moves.num = 3;
  for (int i = 0; i < 3; i++) {
    root_move_t& rm = RSI.root_moves.moves[i];
    rm.depth        = 4;
    rm.score        = 256 * (3 - i);
    rm.pv[0]        = OpeningLine[0];
    rm.pv[1]        = MOVE_END;
  }
  struct Row {
    int multipv;
    int lines;
  };
  // A MultiPV of 500 is capped at the three moves in the list.
  for (Row row : { Row{ 1, 1 }, Row{ 2, 2 }, Row{ 3, 3 }, Row{ 500, 3 } }) {
    Options.multipv = row.multipv;
    CaptureStdout();
    print_multipv();
    const std::string out   = GetCapturedStdout();
    int               lines = 0;
    // Each match moves the search one past its start, so every "info multipv " is counted once.
    for (size_t at = 0; (at = out.find("info multipv ", at)) != std::string::npos; at++)
      lines++;
    EXPECT_EQ(lines, row.lines) << "MultiPV " << row.multipv << ":\n" << out;
    if (row.lines == 3) {
      EXPECT_NE(out.find("info multipv 3 depth 4 score cp 100 "), std::string::npos) << out;
    }
  }
  // The option and the list are put back, since other tests read them.
  Options.multipv    = 1;
  RSI.root_moves.num = 0;
}

TEST(ClassicCurrLine, PrintsTheLineAndPassesTheRequestOn) {
  search_stack_t ss[3]      = {};
  ss[0].move                = OpeningLine[0];
  ss[1].move                = OpeningLine[1];
  ss[2].move                = MOVE_NULL;
  // With two threads, thread 1 is the last one in use.
  Options.threads           = 2;
  Threads[0].idle           = false;
  Threads[0].print_currline = true;
  CaptureStdout();
  print_currline(ss, 3, 0);
  // A MOVE_NULL in the line prints as "0000".
  EXPECT_EQ(GetCapturedStdout(), "info currline 1 e2e4 e7e5 0000 \n");
  // Printing clears this thread's request and sets it on the next thread.
  EXPECT_FALSE(Threads[0].print_currline);
  EXPECT_TRUE(Threads[1].print_currline);

  // The last thread in use passes nothing on; an idle one prints nothing.
  Threads[1].idle = true;
  CaptureStdout();
  // An idle thread prints nothing but still clears its own flag.
  print_currline(ss, 2, 1);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_FALSE(Threads[1].print_currline);
  EXPECT_FALSE(Threads[2].print_currline);
  Threads[1].idle = false;

  // A thread count out of range counts as four: the fourth thread is the last.
  const bool idle                         = Threads[MAX_THREADS - 1].idle;
  Options.threads                         = 9;
  Threads[MAX_THREADS - 1].idle           = true;
  Threads[MAX_THREADS - 1].print_currline = true;
  // The test expects the flag of this slot cleared even though the slot is idle.
  print_currline(ss, 2, MAX_THREADS - 1);
  EXPECT_FALSE(Threads[MAX_THREADS - 1].print_currline);
  Threads[MAX_THREADS - 1].idle = idle;
  Options.threads               = 1;
}

TEST(ClassicCommandWords, CaseInsensitivePrefixes) {
  struct Row {
    const char* a;
    const char* b;
    size_t      n;
    bool        equal;
  };
  // Only the first n characters count ("abc" and "abd" with n 2), a terminator ends the compare
  // early, and '@' and '[' do not fold to '`' and '{' although they differ by 0x20.
  const Row rows[] = {
    { "QUIT", "quit", 4, true },
    { "Stop", "stop", 4, true },
    { "quitting", "quit", 4, true },
    { "qui", "quit", 4, false },
    { "PonderHit", "ponderhit", 9, true },
    { "ponder", "ponderhit", 9, false },
    { "go", "go", 2, true },
    { "gone", "go", 2, true },
    { "", "uci", 3, false },
    { "abc", "abd", 2, true },
    { "ab", "ab", 10, true },
    { "\xC1\xDA", "\xE1\xFA", 2, true },
    { "\xC5", "\xE5", 1, false },
    { "@[", "`{", 2, false },
  };
  for (const Row& row : rows)
    EXPECT_EQ(win32_strncasecmp(row.a, row.b, row.n) == 0, row.equal) << '"' << row.a << "\" vs \"" << row.b << '"';
  // The sign follows the folded letters: 'a' sorts before 'b', although raw 'a' (0x61) is above
  // 'B' (0x42).
  EXPECT_LT(win32_strncasecmp("a", "B", 1), 0);
  EXPECT_GT(win32_strncasecmp("c", "B", 1), 0);
}

// A std::bad_alloc that nothing catches, here on a thread of its own as in a
// search, ends the program with one line and exit code 1; any other uncaught
// exception is a bug and still aborts.
TEST(ClassicMemoryExit, OnlyAnUncaughtBadAllocEndsTheProgramWithOneLine) {
  // The threadsafe style runs each death test in a freshly started child, which the threads inside
  // it need; the previous style is restored at the end.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        exit_on_uncaught_bad_alloc();
        std::thread([] { throw std::bad_alloc(); }).join();
      },
      testing::ExitedWithCode(1), "^Cannot allocate memory\n$");
  // Any other exception reaches std::terminate, which ends the child by SIGABRT.
  EXPECT_EXIT(
      {
        exit_on_uncaught_bad_alloc();
        std::thread([] { throw std::runtime_error("a bug"); }).join();
      },
      testing::KilledBySignal(SIGABRT), "a bug");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
