// The numbers a search derives from "go" and the options: time budget,
// strength, slowdown per node and poll interval.

#include <gtest/gtest.h>

#include <climits>

#include "search.h"

TEST(Search, TimeBudget) {
  struct Case { int time, inc, movesToGo; bool ponder; int64_t planned, hard; };
  const Case cases[] = {
    {60000,     0,  0, false,  1500,  7500},
    {60000,     0,  0, true,   1875,  7500},
    {60000,  2000,  0, false,  4000, 15000},
    {60000, 20000,  0, false, 22000, 19900},   // the plan may exceed the hard limit
    {60000, 20000,  0, true,  19900, 19900},   // but not with pondering
    {10000,  1000,  0, false,  1333,  2500},
    {10000,  1000,  0, true,   1666,  2500},
    { 1000,  5000,  0, false,  5033,  4900},
    { 3000,     0,  1, false,  1500,  1500},
    {  800,     0,  1, false,   400,   300},
    {  300,     0,  1, false,   150,  -200},
    {60000,     0,  1, false, 30000, 30000},
    {60000,     0, 40, false,  3000,  6000},   // divided by 20, not 40
    {60000,     0,  5, false, 12000, 20000},
    {20000,     0, 40, false,  1000,  2000},
    {20000,     0,  5, false,  4000,  6666},
    {    0,     0,  0, false,     0,     0},
    {INT_MAX, INT_MAX, 0, false, int64_t(INT_MAX) / 30 + INT_MAX, int64_t(INT_MAX) - 100},
    {INT_MAX,   0,  2, false, int64_t(INT_MAX) / 2, int64_t(INT_MAX) / 3},
  };
  for (const Case& c : cases) {
    TimeBudget b = time_budget(c.time, c.inc, c.movesToGo, c.ponder);
    EXPECT_EQ(b.maxSearchTime, c.planned) << c.time << " " << c.inc << " " << c.movesToGo << " " << c.ponder;
    EXPECT_EQ(b.absoluteMaxSearchTime, c.hard) << c.time << " " << c.inc << " " << c.movesToGo << " " << c.ponder;
  }
}

TEST(Search, StrengthSlowdownAndPollInterval) {
  struct Case { int elo; int strength; int passes; int pollInterval; };
  const Case cases[] = {
    {2500, 128,    0, 30000},
    {2450, 123,   59, 30000},
    {2400, 119,  133, 15000},
    {2300, 110,  508,  3750},
    {2200, 102, 1400,  1875},
    {2195, 101, 1590,  1875},
    {2161,  99, 1590,  1875},
    {2160,  98, 1590,  1000},
    {2000,  85, 1590,  1000},
    {1750,  64, 1590,  1000},
    {1000,   0, 1590,  1000},
    {INT_MIN, 0, 1590, 1000},     // option values are not range-checked
    {INT_MAX, 128,  0, 30000},
  };
  for (const Case& c : cases) {
    int strength = strength_for_elo(c.elo);
    EXPECT_EQ(strength, c.strength) << "Elo " << c.elo;
    EXPECT_EQ(slowdown_passes(strength), c.passes) << "Elo " << c.elo;
    EXPECT_EQ(nodes_between_polls(strength, 0), c.pollInterval) << "Elo " << c.elo;
  }
  // A node limit sets the interval, whatever the strength.
  EXPECT_EQ(nodes_between_polls(128, 10000), 10000);
  EXPECT_EQ(nodes_between_polls(128, 50000), 30000);
  EXPECT_EQ(nodes_between_polls(0, 5000), 5000);
}
