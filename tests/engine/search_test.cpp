// The numbers a search derives from "go" and the options: time budget,
// strength, slowdown per node and poll interval; and the current line a
// thread reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "search.h"
#include "think.h"

namespace {

// The time a move may use at most: the clock less 5 per cent and 50 ms for
// the latency of the GUI and the operating system, never below 0.
int64_t usable_time(int64_t timeLeft) { return std::max<int64_t>(0, timeLeft - timeLeft * 5 / 100 - 50); }

}  // namespace

TEST(Search, TimeBudget) {
  struct Case {
    int     time, inc, movesToGo;
    bool    ponder;
    int64_t planned, hard;
  };
  const Case cases[] = {
    { 60000, 0, 0, false, 1500, 7500 },
    { 60000, 0, 0, true, 1875, 7500 },
    { 60000, 2000, 0, false, 4000, 15000 },
    { 60000, 20000, 0, false, 22000, 19900 },  // the plan may exceed the hard limit
    { 60000, 20000, 0, true, 19900, 19900 },   // but not with pondering
    { 10000, 1000, 0, false, 1333, 2500 },
    { 10000, 1000, 0, true, 1666, 2500 },
    { 3000, 0, 1, false, 1500, 1500 },
    { 800, 0, 1, false, 400, 300 },
    { 60000, 0, 1, false, 30000, 30000 },
    { 60000, 0, 40, false, 3000, 6000 },  // divided by 20, not 40
    { 60000, 0, 5, false, 12000, 20000 },
    { 20000, 0, 40, false, 1000, 2000 },
    { 20000, 0, 5, false, 4000, 6666 },
    { 0, 0, 0, false, 0, 0 },
    { INT_MAX, 0, 2, false, int64_t(INT_MAX) / 2, int64_t(INT_MAX) / 3 },
    // Cut to the clock less its margin where the rules above would overrun it.
    { 100, 1000, 0, false, 45, 45 },     // 1003 and 900 with 100 ms left
    { 1000, 5000, 0, false, 900, 900 },  // 5033 and 4900
    { 300, 0, 1, false, 150, 0 },        // the hard limit never negative (-200)
    { INT_MAX, INT_MAX, 0, false, usable_time(INT_MAX), usable_time(INT_MAX) },
  };
  for (const Case& c : cases) {
    TimeBudget b = time_budget(c.time, c.inc, c.movesToGo, c.ponder);
    EXPECT_EQ(b.maxSearchTime, c.planned) << c.time << " " << c.inc << " " << c.movesToGo << " " << c.ponder;
    EXPECT_EQ(b.absoluteMaxSearchTime, c.hard) << c.time << " " << c.inc << " " << c.movesToGo << " " << c.ponder;
  }
}

// Whatever the increment and the moves to go, neither the planned nor the
// hard time of a move reaches past the clock less its margin.
TEST(Search, TimeBudgetStaysInsideTheClock) {
  for (int time : { 1, 50, 300, 3000, 10000000 })
    for (int inc : { 0, 50, 1000, 5000 })
      for (int movesToGo : { 0, 1, 2, 40 })
        for (bool ponder : { false, true }) {
          TimeBudget  b      = time_budget(time, inc, movesToGo, ponder);
          int64_t     usable = usable_time(time);
          std::string row    = std::to_string(time) + " " + std::to_string(inc) + " " + std::to_string(movesToGo)
                          + (ponder ? " ponder" : "");
          EXPECT_GE(b.maxSearchTime, 0) << row;
          EXPECT_LE(b.maxSearchTime, usable) << row;
          EXPECT_GE(b.absoluteMaxSearchTime, 0) << row;
          EXPECT_LE(b.absoluteMaxSearchTime, usable) << row;
        }
}

TEST(Search, StrengthSlowdownAndPollInterval) {
  struct Case {
    int elo;
    int strength;
    int passes;
    int pollInterval;
  };
  const Case cases[] = {
    { 2500, 128, 0, 30000 },    { 2450, 123, 59, 30000 },
    { 2400, 119, 133, 15000 },  { 2300, 110, 508, 3750 },
    { 2200, 102, 1400, 1875 },  { 2195, 101, 1590, 1875 },
    { 2161, 99, 1590, 1875 },   { 2160, 98, 1590, 1000 },
    { 2000, 85, 1590, 1000 },   { 1750, 64, 1590, 1000 },
    { 1000, 0, 1590, 1000 },    { INT_MIN, 0, 1590, 1000 },  // option values are not range-checked
    { INT_MAX, 128, 0, 30000 },
  };
  for (const Case& c : cases) {
    int strength = strength_for_elo(c.elo);
    EXPECT_EQ(strength, c.strength) << "Elo " << c.elo;
    EXPECT_EQ(slowdown_passes(strength), c.passes) << "Elo " << c.elo;
    EXPECT_EQ(nodes_between_polls(strength, 0, false), c.pollInterval) << "Elo " << c.elo;
  }
  // A node limit shortens the interval, and a limited strength keeps its
  // own shorter one under a node limit too.
  EXPECT_EQ(nodes_between_polls(128, 10000, false), 10000);
  EXPECT_EQ(nodes_between_polls(128, 50000, false), 30000);
  EXPECT_EQ(nodes_between_polls(0, 5000, false), 1000);
  EXPECT_EQ(nodes_between_polls(0, 100000000, false), 1000);
  EXPECT_EQ(nodes_between_polls(119, 100000000, false), 15000);
  EXPECT_EQ(nodes_between_polls(119, 500, false), 500);
  // Under a clock the search looks at its clock every 1000 nodes, whatever the strength.
  EXPECT_EQ(nodes_between_polls(128, 0, true), 1000);
  EXPECT_EQ(nodes_between_polls(0, 0, true), 1000);
}

// A thread's current line lists the moves of its stack from the root up to
// the first ply without one (a null move is a move, "0000"); with no move at
// the root there is no line.
TEST(Search, CurrentLine) {
  const Move e2e4 = make_move(SQ_E2, SQ_E4), e7e5 = make_move(SQ_E7, SQ_E5), g1f3 = make_move(SQ_G1, SQ_F3);
  struct Case {
    Move        moves[3];
    int         ply, threadID;
    const char* line;
  };
  const Case cases[] = {
    { { MOVE_NONE, MOVE_NONE, MOVE_NONE }, 3, 0, "" },
    { { MOVE_NONE, e7e5, g1f3 }, 3, 0, "" },
    { { e2e4, MOVE_NONE, g1f3 }, 3, 1, "info currline 2 e2e4" },
    { { e2e4, e7e5, MOVE_NONE }, 3, 0, "info currline 1 e2e4 e7e5" },
    { { e2e4, e7e5, g1f3 }, 3, 0, "info currline 1 e2e4 e7e5 g1f3" },
    { { e2e4, e7e5, g1f3 }, 2, 7, "info currline 8 e2e4 e7e5" },  // plies from ply on are not read
    { { e2e4, MOVE_NULL, g1f3 }, 3, 0, "info currline 1 e2e4 0000 g1f3" },
  };
  static SearchStack ss[PLY_MAX_PLUS_2];
  for (const Case& c : cases) {
    for (int i = 0; i < 3; i++)
      ss[i].currentMove = c.moves[i];
    EXPECT_EQ(current_line(ss, c.ply, c.threadID), c.line) << "case " << &c - cases;
  }
}
