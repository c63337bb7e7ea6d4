/*
 * Tests the history table that a move's piece and destination square index: success adds depth
 * squared to that entry, and a score reaching the limit halves every entry in the table. Failures
 * are counted apart from the score. ok_to_prune compares those failures with depth times
 * successes. clear resets both counts.
 */
#include <gtest/gtest.h>

#include "history.h"

namespace {

const Move E2E4 = make_move(SQ_E2, SQ_E4);
const Move G1F3 = make_move(SQ_G1, SQ_F3);

}  // namespace

TEST(History, ClearedTableScoresNothingAndPrunesNothing) {
  History h;
  h.success(WN, G1F3, Depth(10));
  h.failure(WN, G1F3);
  h.clear();
  for (int p = 0; p < 16; ++p)
    for (int s = 0; s < 64; ++s) {
      // The from-square stays at a1 because entries are keyed only by piece and destination, so
      // this loop still reaches every entry.
      Move m = make_move(SQ_A1, Square(s));
      ASSERT_EQ(h.move_ordering_score(Piece(p), m), 0) << "piece " << p << " square " << s;
      ASSERT_FALSE(h.ok_to_prune(Piece(p), m, Depth(1))) << "piece " << p << " square " << s;
    }
}

TEST(History, SuccessAddsDepthSquared) {
  History h;
  h.success(WP, E2E4, Depth(3));
  EXPECT_EQ(h.move_ordering_score(WP, E2E4), 9);
  // Depth 6 adds 36 to the 9 already there, which gives 45.
  h.success(WP, E2E4, Depth(6));
  EXPECT_EQ(h.move_ordering_score(WP, E2E4), 45);
  EXPECT_EQ(h.move_ordering_score(BP, E2E4), 0);  // colour is part of the entry
}

TEST(History, ReachingTheLimitHalvesTheWholeTable) {
  History h;
  h.success(WN, G1F3, Depth(7));    // 49
  h.success(WP, E2E4, Depth(224));  // 50176: over the limit at once
  EXPECT_EQ(h.move_ordering_score(WP, E2E4), 25088);
  EXPECT_EQ(h.move_ordering_score(WN, G1F3), 24);  // 49 / 2

  // Exactly at the limit: 40000 + 10000 = 50000 is halved too.
  History exact;
  exact.success(WN, G1F3, Depth(7));
  exact.success(WP, E2E4, Depth(200));
  EXPECT_EQ(exact.move_ordering_score(WP, E2E4), 40000);
  exact.success(WP, E2E4, Depth(100));
  EXPECT_EQ(exact.move_ordering_score(WP, E2E4), 25000);
  EXPECT_EQ(exact.move_ordering_score(WN, G1F3), 24);
}

TEST(History, ScoresStayBelowTheKillerScoresWhateverTheDepth) {
  History h;
  h.success(WN, G1F3, Depth(9));   // 81
  // Here the halving repeats five times (1440000 / 32 = 45000). The knight's 81 shrinks by the
  // same shift, to 2.
  h.success(WQ, G1F3, DEPTH_MAX);  // 1440000: halved until below the limit
  EXPECT_LT(h.move_ordering_score(WQ, G1F3), HistoryMax);
  EXPECT_GE(h.move_ordering_score(WQ, G1F3), HistoryMax / 2);
  EXPECT_EQ(h.move_ordering_score(WN, G1F3), 81 >> 5);
  for (int i = 0; i < 1000; ++i)
    h.success(WB, E2E4, Depth(200));
  EXPECT_LT(h.move_ordering_score(WB, E2E4), HistoryMax);
}

TEST(History, OkToPruneComparesFailuresWithDepthTimesSuccesses) {
  struct Case {
    int  successes, failures, depth;
    bool prune;
  };
  // Pruning is allowed when depth times successes is below failures, so an entry with no failures
  // is never pruned.
  const Case cases[] = {
    { 2, 9, 4, true },   // 8 < 9
    { 2, 9, 5, false },  // 10 < 9 fails
    { 0, 1, 1, true },   // no successes: one failure is enough at any depth
    { 0, 1, 40, true }, { 0, 0, 1, false }, { 1, 1, 1, false },
  };
  for (const Case& c : cases) {
    History h;
    for (int i = 0; i < c.successes; ++i)
      h.success(WR, E2E4, Depth(1));
    for (int i = 0; i < c.failures; ++i)
      h.failure(WR, E2E4);
    EXPECT_EQ(h.ok_to_prune(WR, E2E4, Depth(c.depth)), c.prune)
        << "successes " << c.successes << " failures " << c.failures << " depth " << c.depth;
  }
}

TEST(History, MovesOfOnePieceToOneSquareShareAnEntry) {
  History h;
  Move    fromB1 = make_move(SQ_B1, SQ_D2), fromF3 = make_move(SQ_F3, SQ_D2);
  h.success(WN, fromB1, Depth(4));
  EXPECT_EQ(h.move_ordering_score(WN, fromF3), 16);
  h.failure(WN, fromF3);
  h.failure(WN, fromF3);
  EXPECT_FALSE(h.ok_to_prune(WN, fromB1, Depth(2)));  // 2 < 2 fails
  // At depth 1, one success times 1 is below the two failures, so pruning is allowed.
  EXPECT_TRUE(h.ok_to_prune(WN, fromB1, Depth(1)));
}
