/*
 * Tests the classic engine's node search, quiescence search, line copying and the main thread's
 * time check by calling them directly on set-up positions and global state. ClassicSearchNode,
 * built on ClassicSearchBelowRoot, holds a position and search stack and calls search and qsearch
 * below the root. ClassicTimeCheck adds a helper that sets RSI's status, iteration and start time
 * before each check_for_timeout call. Tests write globals such as QNodes, RSI fields and
 * Threads[0].stop directly, and clear the transposition table where an earlier store would change
 * a result.
 */
#include "extend.h"
#include "order.h"
#include "polling.h"
#include "search_setup.h"
#include "eval.h"
#include "smp.h"

namespace {

// The node searches of a position below the root.
struct ClassicSearchNode : ClassicSearchBelowRoot {
  void set(const char* fen) { pos = position_from(fen); }
  int  search_at(int ply, int alpha, int beta, int depth) {
     return search(&pos, sstack, ply, alpha, beta, depth, 0, 1, 0);
  }
  int qsearch_at(int ply, int alpha, int beta, int check_depth) {
    return qsearch(&pos, sstack, ply, alpha, beta, 0, 0, check_depth, 0);
  }
};

TEST_F(ClassicSearchNode, TheDeepestPlyIsStaticAndShallowDepthsAreQuiescence) {
  set("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  eval_vector_t ev;
  const int     eval = evaluate(&pos, &ev, 0);
  // From MAX_SEARCH_PLY on, search returns the static evaluation even with 600 sixtieths, ten
  // plies, still to go.
  EXPECT_EQ(search_at(MAX_SEARCH_PLY, -VALUE_INFINITE, VALUE_INFINITE, 600), eval);
  EXPECT_EQ(search_at(MAX_SEARCH_PLY + 3, -VALUE_INFINITE, VALUE_INFINITE, 600), eval);

  // Priming the count at 1000 makes a drop below it show that search reset QNodes[0] before
  // handing a sub-ply depth to qsearch.
  QNodes[0]             = 1000;
  const int below_a_ply = search_at(3, -100, 100, ONE_PLY - 1);
  EXPECT_LT(QNodes[0], 1000) << "the quiescence count restarts where search hands over";
  // The table is cleared and the count zeroed so the direct qsearch call starts from the same
  // state search gave it.
  clear_tt();
  QNodes[0] = 0;
  EXPECT_EQ(below_a_ply, qsearch(&pos, sstack, 3, -100, 100, ONE_PLY - 1, 0, 3, 0));
}

TEST_F(ClassicSearchNode, FiftyMovesAreADrawBeforeTheTableIsAsked) {
  set("4k3/8/8/8/8/8/8/R3K3 w - - 120 80");
  // rule50 is forced past 100 half-moves; a 0 result from both searches, despite a stored bound
  // well above beta, shows the draw test runs before the table probe.
  pos.rule50 = 101;
  store_tt(&pos, 5000, 6000, 0, TT_LOWER, 0);  // would cut the node off at once
  EXPECT_EQ(search_at(2, -100, 100, 600), 0);
  EXPECT_EQ(qsearch_at(2, -100, 100, 2), 0);
}

TEST_F(ClassicSearchNode, MatedAndStalemated) {
  set("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");  // back-rank mate
  // Mate scores count from the ply: mated at ply 3 gives 3 - VALUE_MATE, at ply 5 gives 5 -
  // VALUE_MATE.
  EXPECT_EQ(search_at(3, -VALUE_INFINITE, VALUE_INFINITE, 240), 3 - VALUE_MATE);
  EXPECT_EQ(qsearch_at(5, -VALUE_INFINITE, VALUE_INFINITE, 0), 5 - VALUE_MATE);

  set("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");  // stalemate
  // Stalemate scores 0, inside the window of -100 to 100.
  EXPECT_EQ(search_at(3, -100, 100, 240), 0);
}

TEST_F(ClassicSearchNode, ANodeWhoseEveryMoveIsFutileStoresAnUpperBoundOfMinusInfinity) {
  set("4k3/8/8/8/8/8/P7/4K3 w - - 0 1");  // quiet, no check to give, far below alpha
  // The node returns alpha, 2000, yet the stored bound is -VALUE_INFINITE with no move, at the
  // node's depth.
  EXPECT_EQ(search_at(1, 2000, 2001, ONE_PLY), 2000);
  const hashentry_t* e = tt_probe(pos.key);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(tt_type(e->value()), TT_UPPER);
  EXPECT_EQ(tt_score(e->value()), -VALUE_INFINITE);
  EXPECT_EQ(tt_depth(e->value()), ONE_PLY);
  EXPECT_EQ(tt_move(e->value()), 0);
}

TEST_F(ClassicSearchNode, QuiescenceChecksOnlyNearTheFullWidthSearchAndBelowTheAlphaLimit) {
  // Ra8 mates; there is nothing to capture.
  const char* fen = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
  struct Row {
    int         qnodes, alpha, check_depth;
    bool        mates;
    const char* why;
  };
  // The rows pin the limits: checks are searched while QNodes[0] is below 399 and alpha below
  // 1664, and not once check_depth reaches 0.
  const Row rows[] = {
    { 0, -VALUE_INFINITE, 1, true, "checks at the first plies" },
    { 398, -VALUE_INFINITE, 1, true, "the 399th quiescence node still searches checks" },
    { 399, -VALUE_INFINITE, 1, false, "the 400th does not" },
    { 0, 1663, 1, true, "alpha just below the limit" },
    { 0, 1664, 1, false, "alpha at the limit" },
    { 0, -VALUE_INFINITE, 0, false, "beyond the check plies" },
  };
  for (const Row& row : rows) {
    set(fen);
    clear_tt();
    QNodes[0]   = row.qnodes;
    const int v = qsearch_at(1, row.alpha, VALUE_INFINITE, row.check_depth);
    // Ra8 from ply 1 mates the side at ply 2, so a found mate scores VALUE_MATE - 2.
    EXPECT_EQ(v == VALUE_MATE - 2, row.mates) << row.why << ": " << v;
  }
}

TEST_F(ClassicSearchNode, ASearchAbortedOrStoppedReturnsZeroAtOnce) {
  set("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  RSI.thinking_status  = THINKING_ABORTED;
  // An unchanged RSI.nodes after all three calls shows each returned before counting a node.
  const uint64_t nodes = RSI.nodes;
  EXPECT_EQ(search_at(1, -VALUE_INFINITE, VALUE_INFINITE, 600), 0);
  EXPECT_EQ(qsearch_at(1, -VALUE_INFINITE, VALUE_INFINITE, 1), 0);
  RSI.thinking_status = THINKING;
  Threads[0].stop     = true;
  EXPECT_EQ(search_at(1, -VALUE_INFINITE, VALUE_INFINITE, 600), 0);
  Threads[0].stop = false;
  EXPECT_EQ(RSI.nodes, nodes);
}

TEST_F(ClassicSearchNode, UpdatePvCopiesTheLineBelowUpToItsEnd) {
  // Ply 4's line is its own move followed by ply 5's line up to MOVE_END; the 0x444 past that
  // marker must not reach pv[8].
  sstack[4].move  = 0x111;
  sstack[5].pv[5] = 0x222;
  sstack[5].pv[6] = 0x333;
  sstack[5].pv[7] = MOVE_END;
  sstack[5].pv[8] = 0x444;
  update_pv(sstack, 4);
  EXPECT_EQ(sstack[4].pv[4], 0x111);
  EXPECT_EQ(sstack[4].pv[5], 0x222);
  EXPECT_EQ(sstack[4].pv[6], 0x333);
  EXPECT_EQ(sstack[4].pv[7], MOVE_END);
  EXPECT_EQ(sstack[4].pv[8], MOVE_END);

  // A line that never ends is cut at the stack's end.
  for (int i = 0; i < STACK_PLIES; i++)
    sstack[STACK_PLIES - 1].pv[i] = 0x555;
  // Ply STACK_PLIES - 1 has no end marker, so the copy must stop at the last slot and write
  // MOVE_END there.
  sstack[STACK_PLIES - 2].move = 0x666;
  update_pv(sstack, STACK_PLIES - 2);
  EXPECT_EQ(sstack[STACK_PLIES - 2].pv[STACK_PLIES - 1], MOVE_END);
}

// ---------------------------------------------------------------------------
// The main thread's time check
// ---------------------------------------------------------------------------

struct ClassicTimeCheck : ClassicSearchNode {
  // check_for_timeout with t ms gone in iteration; true when it aborts.
  bool aborts(int64_t t, int iteration = 3) {
    RSI.thinking_status = status;
    RSI.iteration       = iteration;
    // A start time t ms in the past makes the elapsed time read as t.
    RSI.start_time      = get_time() - t;
    // Output is captured because the check may print a progress line; these tests discard it.
    testing::internal::CaptureStdout();
    check_for_timeout();
    testing::internal::GetCapturedStdout();
    return RSI.thinking_status == THINKING_ABORTED;
  }
  // The thinking status each check starts from; a test sets PONDERING to suspend time decisions.
  int status = THINKING;
};

TEST_F(ClassicTimeCheck, StopRules) {
  RSI.infinite           = 0;
  // With these settings the first root move stops between 1100 and 1300 ms; a later root move
  // without a fail-high stops between 7100 and 7300; a fail-high re-search runs on until the 5000
  // ms hard limit.
  RSI.max_time           = 1000;
  RSI.extra_time         = 200;
  RSI.absolute_max_time  = 5000;
  RSI.root_moves.current = 2;
  RSI.fail_high          = 1;
  EXPECT_FALSE(aborts(4000)) << "past the plan, a later root move, a fail-high re-search running";
  EXPECT_TRUE(aborts(5100)) << "past the hard limit";
  RSI.root_moves.current = 1;
  EXPECT_TRUE(aborts(1300)) << "past the plan on the first root move";
  EXPECT_FALSE(aborts(1100));
  RSI.root_moves.current = 2;
  RSI.fail_high          = 0;
  RSI.absolute_max_time  = 100000;
  EXPECT_TRUE(aborts(7300)) << "six times the plan without a fail-high re-search";
  EXPECT_FALSE(aborts(7100));
  EXPECT_FALSE(aborts(9000, 1)) << "no time decision before the first iteration";
  status = PONDERING;
  EXPECT_FALSE(aborts(9000)) << "no time decision while pondering";
  status = THINKING;

  RSI.infinite = 1;
  EXPECT_FALSE(aborts(60000)) << "no time rules for an infinite search";
  RSI.exact_time = 500;
  EXPECT_TRUE(aborts(500)) << "the move time ends it, infinite or not";
  RSI.exact_time = 0;
  RSI.node_limit = 1000;
  RSI.nodes      = 999;
  EXPECT_FALSE(aborts(10));
  // Reaching the node limit exactly aborts: 999 nodes go on, 1000 stop.
  RSI.nodes = 1000;
  EXPECT_TRUE(aborts(10)) << "the node limit";
}

TEST_F(ClassicTimeCheck, TheProgressLineComesOnceASecondAfterTheFirst) {
  RSI.infinite  = 1;
  RSI.iteration = 1;
  auto line_at  = [&](int64_t t) {
    RSI.start_time = get_time() - t;
    testing::internal::CaptureStdout();
    check_for_timeout();
    return testing::internal::GetCapturedStdout();
  };
  // Nothing is printed before a second; 2200 is only 700 ms after the 1500 line, and a start time
  // reset to 300 ms starts the schedule over, so 1100 prints again.
  EXPECT_EQ(line_at(900), "");
  const std::string first = line_at(1500);
  EXPECT_EQ(first.rfind("info nodes ", 0), 0u) << first;
  EXPECT_NE(first.find(" hashfull "), std::string::npos) << first;
  EXPECT_EQ(line_at(2200), "") << "less than a second after the last line";
  EXPECT_NE(line_at(2600), "");
  EXPECT_EQ(line_at(300), "") << "a new search starts over";
  EXPECT_NE(line_at(1100), "");
}

}  // namespace
