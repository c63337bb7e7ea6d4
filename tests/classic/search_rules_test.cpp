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

// Futility pruning leaves pawn pushes to the sixth rank and beyond alone:
// in a node far below alpha, where every other move is pruned, such a push
// is searched (the stored upper bound is its value), a push to the fifth
// rank is pruned with the rest (-30001). The pawn side is to move, Black's
// sixth rank is the third.
TEST_F(ClassicSearchRules, FutilityLeavesPushesToTheSixthRank) {
  struct Row {
    const char* fen;
    bool        searched;
    const char* why;
  };
  const Row rows[] = {
    { "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", false, "e4-e5" }, { "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", true, "e5-e6" },
    { "4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", true, "e6-e7" },  { "4k3/8/8/4p3/8/8/8/4K3 b - - 0 1", false, "e5-e4" },
    { "4k3/8/8/8/4p3/8/8/4K3 b - - 0 1", true, "e4-e3" },
  };
  for (const Row& row : rows) {
    set(row.fen, 1);
    const int alpha = best_estimate() + 2 * 384 + 1;  // margin 1, doubled with little material
    EXPECT_EQ(search(&pos, sstack, 1, alpha, alpha + 1, ONE_PLY, 0, 1, 0), alpha) << row.why;
    const hashentry_t* e = tt_probe(pos.key);
    ASSERT_NE(e, nullptr) << row.why;
    EXPECT_EQ(tt_score(e->value()) > -VALUE_INFINITE, row.searched) << row.why;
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

// The fifty-move rule at its boundary. From a clock of 99 Ra8 mates: the
// mated position has a clock of 100 and is in check, and a mate is no draw,
// whether the full-width search or the quiescence search (the check found
// at its first ply) meets it. At 100 with the side to move not in check the
// node is a draw although the mate is there. At 100 in check it is not: the
// checker is taken, which starts the count again, and the rook is more.
TEST_F(ClassicSearchRules, FiftyMovesAtTheBoundary) {
  const char* mate_at_99  = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80";
  const char* mate_at_100 = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 100 80";
  set(mate_at_99, 1);
  EXPECT_EQ(search(&pos, sstack, 1, -VALUE_INFINITE, VALUE_INFINITE, 2 * ONE_PLY, 0, 1, 0), 29999 - 1);
  set(mate_at_99, 1);
  EXPECT_EQ(qsearch(&pos, sstack, 1, -VALUE_INFINITE, VALUE_INFINITE, 0, 0, 1, 0), 29999 - 1);
  set("R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80", 3);
  EXPECT_EQ(search(&pos, sstack, 3, -VALUE_INFINITE, VALUE_INFINITE, 2 * ONE_PLY, 0, 1, 0), 3 - VALUE_MATE);

  set(mate_at_100, 1);
  EXPECT_EQ(search(&pos, sstack, 1, -VALUE_INFINITE, VALUE_INFINITE, 2 * ONE_PLY, 0, 1, 0), 0);
  set(mate_at_100, 1);
  EXPECT_EQ(qsearch(&pos, sstack, 1, -VALUE_INFINITE, VALUE_INFINITE, 0, 0, 1, 0), 0);

  set("6k1/5ppp/8/1R6/8/8/8/1r4K1 w - - 100 80", 1);
  EXPECT_GT(search(&pos, sstack, 1, -VALUE_INFINITE, VALUE_INFINITE, 2 * ONE_PLY, 0, 1, 0), 0);
}

// The same through "go": from a clock of 99 the mate in one is played and
// reported as a mate; from 100 every move draws.
TEST(ClassicStopRules, FiftyMovesAtTheRoot) {
  init_classic_engine();
  GoResult r = go_depth("6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80", 4);
  EXPECT_EQ(move_text(r.bestmove), "a1a8");
  EXPECT_EQ(last_score(r.output), "mate 1") << r.output;
  r = go_depth("6k1/5ppp/8/8/8/8/8/R5K1 w - - 100 80", 4);
  EXPECT_EQ(last_score(r.output), "cp 0") << r.output;
}

// The null move is searched R + 1 plies below its node: R is the middle-game
// reduction (3 by default) while both sides together keep more than 5168
// (four rooks) of material besides their pawns, else the endgame's (2).
TEST_F(ClassicSearchRules, NullMoveDepth) {
  struct Row {
    const char* fen;
    int         mg_r, eg_r, depth, null_depth;
    const char* why;
  };
  const Row rows[] = {
    { "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 3, 2, 600, 420, "four rooks: 5168, the endgame's" },
    { "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w - - 0 1", 3, 2, 600, 420, "pawns do not count" },
    { "r3k2r/8/8/8/8/8/8/RN2K2R w - - 0 1", 3, 2, 600, 360, "a knight more: the middle game's" },
    { "3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", 3, 2, 600, 420, "two queens: 5120" },
    { "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 1, 3, 600, 360, "the endgame's option" },
    { "r3k2r/8/8/8/8/8/8/RN2K2R w - - 0 1", 1, 3, 600, 480, "the middle game's option" },
    { "r3k2r/8/8/8/8/8/8/RN2K2R w - - 0 1", 3, 2, 250, 10, "a node of any depth" },
  };
  const int mg_r = Options.mg_r, eg_r = Options.eg_r;
  EXPECT_EQ(mg_r, 3) << "the option's default";
  EXPECT_EQ(eg_r, 2) << "the option's default";
  for (const Row& row : rows) {
    Options.mg_r = row.mg_r;
    Options.eg_r = row.eg_r;
    set(row.fen, 1);
    EXPECT_EQ(null_move_depth(&pos, row.depth), row.null_depth) << row.why;
  }
  Options.mg_r = mg_r;
  Options.eg_r = eg_r;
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
