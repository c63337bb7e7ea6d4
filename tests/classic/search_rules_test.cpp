// Rules of the classic search that decide a node's answer or the end of a
// search, each at its boundary: the futility margins, static null-move
// pruning, mate scores as the table keeps them and the mate-distance cut,
// and the iterative-deepening stops on a single legal move or a mate.

#include <algorithm>

#include "extend.h"
#include "search_setup.h"
#include "eval.h"

namespace {

// One node of a search below the root, the table cleared after each test.
struct ClassicSearchRules : ClassicSearchBelowRoot {
  void TearDown() override {
    ClassicSearchBelowRoot::TearDown();
    clear_tt();
  }

  // A fresh node of fen at ply: nothing of an earlier search left in the
  // table or the stack.
  void set(const char* fen, int ply) {
    pos = position_from(fen);
    clear_tt();
    sstack[ply].evaluated = false;
  }
  int static_eval() {
    eval_vector_t ev{};
    return evaluate(&pos, &ev, 0);
  }
  // The best futility estimate over the legal moves of pos.
  int best_estimate() {
    int best = -VALUE_INFINITE;
    for (move_t m : legal_moves(&pos))
      best = std::max(best, static_eval() + approx_eval_delta(&pos, m));
    return best;
  }
};

// A null-window node far below alpha whose moves give no check: every move
// whose estimate (static evaluation + approx_eval_delta) is below alpha -
// margin is pruned, and a node with every move pruned stores an upper bound
// of -30001.  Margins with the option defaults: 384 below a depth of one
// ply and two thirds, 768 up to three plies, each doubled when both sides
// together have 6784 of material or less.
TEST_F(ClassicSearchRules, FutilityMargins) {
  struct Row {
    const char* fen;
    int         depth, margin;
    const char* why;
  };
  const Row rows[] = {
    { "4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", ONE_PLY, 384, "margin 1 below two plies" },
    { "4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 150, 768, "margin 2 below three plies" },
    { "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", ONE_PLY, 2 * 384, "margin 1 doubled with little material" },
    { "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 150, 2 * 768, "margin 2 doubled with little material" },
  };
  for (const Row& row : rows) {
    for (int over : { 0, 1 }) {
      set(row.fen, 1);
      const int alpha = best_estimate() + row.margin + over;
      EXPECT_EQ(search(&pos, sstack, 1, alpha, alpha + 1, row.depth, 0, 1, 0), alpha);
      const hashentry_t* e = tt_probe(pos.key);
      ASSERT_NE(e, nullptr) << row.why;
      if (over) {
        EXPECT_EQ(tt_score(e->value()), -VALUE_INFINITE) << row.why << ": every move pruned";
      } else {
        EXPECT_GT(tt_score(e->value()), -VALUE_INFINITE) << row.why << ": the best move searched";
      }
    }
  }
}

// Static null-move pruning: from ply 5 on and up to the pruning depth (3
// plies by default), a non-PV node whose static evaluation exceeds beta by
// more than 40 (one ply or less) or depth + 40 returns beta at once, when
// the opponent has no capture to win the excess back (here Black has only
// its king).  An answer from the node's moves leaves an entry in the table.
TEST_F(ClassicSearchRules, StaticNullMovePruning) {
  struct Row {
    int         ply, depth, excess;
    bool        pruned;
    const char* why;
  };
  const Row rows[] = {
    { 5, ONE_PLY, 41, true, "41 above beta at one ply" },
    { 5, ONE_PLY, 40, false, "40 above is not enough" },
    { 5, 2 * ONE_PLY, 161, true, "depth + 40 at two plies" },
    { 5, 2 * ONE_PLY, 160, false, "depth + 40 is not enough" },
    { 5, 3 * ONE_PLY, 221, true, "at the pruning depth" },
    { 5, 4 * ONE_PLY, 1000, false, "beyond the pruning depth" },
    { 4, ONE_PLY, 41, false, "before ply 5" },
  };
  for (const Row& row : rows) {
    set("4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", row.ply);
    const int beta = static_eval() - row.excess;
    const int v    = search(&pos, sstack, row.ply, beta - 1, beta, row.depth, 0, 0, 0);
    EXPECT_EQ(tt_probe(pos.key) == nullptr, row.pruned) << row.why;
    if (row.pruned) {
      EXPECT_EQ(v, beta) << row.why;
    }
  }
}

// Mate scores: mating at the next ply from a node at ply n is worth 29999 -
// n, and the table keeps the score as the node found it.  A node whose alpha
// is already above 29999 - n cannot do better and returns alpha before any
// work.
TEST_F(ClassicSearchRules, MateScoresAndTheMateDistanceCut) {
  const char* mate_in_one = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";  // Ra8
  for (int ply : { 3, 7 }) {
    set(mate_in_one, ply);
    EXPECT_EQ(search(&pos, sstack, ply, -VALUE_INFINITE, VALUE_INFINITE, 2 * ONE_PLY, 0, 1, 0), 29999 - ply);
    const hashentry_t* e = tt_probe(pos.key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(tt_type(e->value()), TT_EXACT) << ply;
    EXPECT_EQ(tt_score(e->value()), 29999 - ply) << ply;
  }

  set(mate_in_one, 3);
  EXPECT_EQ(search(&pos, sstack, 3, 29997, VALUE_INFINITE, 2 * ONE_PLY, 0, 1, 0), 29997);
  EXPECT_EQ(tt_probe(pos.key), nullptr) << "cut before the node's work";
  set(mate_in_one, 3);
  EXPECT_EQ(search(&pos, sstack, 3, 29996, VALUE_INFINITE, 2 * ONE_PLY, 0, 1, 0), 29996);
  EXPECT_NE(tt_probe(pos.key), nullptr) << "alpha at 29999 - ply: the node still searches";
}

// The iterative deepening stops, with a clock generous enough that no time
// rule acts: a single legal move is played after iteration 5, a mate found
// in two iterations ends the search at iteration 3, and so does a root
// without legal moves (its best value stays at -30001, a mate score).
TEST(ClassicStopRules, SingleMoveAndMate) {
  init_classic_engine();
  struct Row {
    const char* fen;
    int         iterations;
    const char* bestmove;
    const char* why;
  };
  const Row rows[] = {
    { "6rk/8/8/8/8/8/8/7K w - - 0 1", 5, "h1h2", "a single legal move" },
    { "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, "a1a8", "mate in one" },
    { "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 3, nullptr, "mated at the root" },
  };
  for (const Row& row : rows) {
    GoLimits limits;
    limits.wtime = limits.btime = 3600000;
    limits.depth                = 20;
    const GoResult r            = go(position_from(row.fen), limits);
    EXPECT_EQ(r.iterations, row.iterations) << row.why;
    if (row.bestmove) {
      EXPECT_EQ(move_text(r.bestmove), row.bestmove) << row.why;
    } else {
      EXPECT_EQ(r.bestmove, MOVE_NULL) << row.why;
    }
  }
}

}  // namespace
