// The small rules of the node searches, one table per rule and one row per
// clause, each figure worked out from the rule on the position of the row.

#include <gtest/gtest.h>

#include <string>

#include "engine_setup.h"
#include "history.h"
#include "search.h"
#include "think.h"
#include "ucioption.h"

namespace {

// Default options and the search parameters a search would copy from them;
// a clean history table, restored afterwards.
class SearchRules : public ::testing::Test {
protected:
  void SetUp() override {
    init_engine_tables();
    init_uci_options(1);
    read_search_parameters();
    H.clear();
  }
  void TearDown() override {
    init_uci_options(1);
    read_search_parameters();
    H.clear();
  }
};

Move move_of(const Position& pos, const char* text) {
  Move m = move_from_string(pos, text);
  EXPECT_NE(m, MOVE_NONE) << text;
  return m;
}

}  // namespace

// Extensions in half plies at the built-in settings: check 2, single reply 1,
// pawn to the seventh 1, passed pawn 0, mate threat 0, the last rook or queen
// taken into a pawn ending 2, a sound capture of a piece on a PV node 1; the
// sum capped at one ply (2).
TEST_F(SearchRules, Extension) {
  struct Row {
    const char* name;
    const char* fen;
    const char* move;
    bool        pv, check, single, mate;
    int         expected;
  };
  const Row rows[] = {
    { "quiet move", "4k3/8/8/8/8/8/8/4K1N1 w - -", "g1f3", false, false, false, false, 0 },
    { "check", "4k3/8/8/8/8/8/8/4K1N1 w - -", "g1f3", false, true, false, false, 2 },
    { "single reply", "4k3/8/8/8/8/8/8/4K1N1 w - -", "g1f3", false, false, true, false, 1 },
    // 2 + 1 capped at one ply.
    { "check and single reply", "4k3/8/8/8/8/8/8/4K1N1 w - -", "g1f3", false, true, true, false, 2 },
    { "mate threat adds nothing", "4k3/8/8/8/8/8/8/4K1N1 w - -", "g1f3", false, false, false, true, 0 },
    // b7 is the seventh rank (1); the passed pawn itself adds 0.
    { "pawn to the seventh", "4k3/8/1P6/8/8/8/8/4K3 w - -", "b6b7", false, false, false, false, 1 },
    { "passed pawn to the sixth", "4k3/8/8/1P6/8/8/8/4K3 w - -", "b5b6", false, false, false, false, 0 },
    { "black pawn to its seventh", "4k3/8/8/8/8/1p6/8/4K3 b - -", "b3b2", false, false, false, false, 1 },
    // The king takes the last rook, the pawn the last queen: nothing but
    // kings and pawns remain (2); the last bishop (832) is too light.
    { "last rook taken", "4k3/7p/8/8/8/8/3r4/4K3 w - -", "e1d2", false, false, false, false, 2 },
    { "last queen taken", "4k3/8/8/8/8/3q4/4P3/4K3 w - -", "e2d3", false, false, false, false, 2 },
    { "last bishop taken", "4k3/7p/8/8/8/8/3b4/4K3 w - -", "e1d2", false, false, false, false, 0 },
    { "capturing promotion", "3qk3/4P3/8/8/8/8/8/4K3 w - -", "e7d8q", false, false, false, false, 0 },
    // A rook remains beside the captured queen: the material is not the queen's alone.
    { "queen taken, rook left", "4k3/8/8/8/8/3q4/4P3/R3K3 w - -", "e2d3", false, false, false, false, 0 },
    // PV nodes: a knight won for nothing (1), the same on a non-PV node (0),
    // a pawn (0), a queen lost for a knight (0), en passant (1: its square is empty).
    { "sound capture, PV", "4k3/8/8/3n4/8/2N5/8/4K3 w - -", "c3d5", true, false, false, false, 1 },
    { "sound capture, non-PV", "4k3/8/8/3n4/8/2N5/8/4K3 w - -", "c3d5", false, false, false, false, 0 },
    { "pawn capture, PV", "4k3/8/8/3p4/8/2N5/8/4K3 w - -", "c3d5", true, false, false, false, 0 },
    { "losing capture, PV", "4k3/8/2p5/3n4/8/8/3Q4/4K3 w - -", "d2d5", true, false, false, false, 0 },
    { "en passant, PV", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true, false, false, false, 1 },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Position pos = position(r.fen);
    EXPECT_EQ(int(extension(pos, move_of(pos, r.move), r.pv, r.check, r.single, r.mate)), r.expected);
  }
}

// m1 led to the node, m2 is the threat the node's null move met; both are
// moves of the side that is not to move (White here).
TEST_F(SearchRules, ConnectedMoves) {
  struct Row {
    const char* name;
    const char* fen;
    Move        m1, m2;
    bool        expected;
  };
  const Row rows[] = {
    { "no threat", "4k3/8/8/8/8/2N5/8/4K3 b - -", make_move(SQ_B1, SQ_C3), MOVE_NONE, false },
    { "the moved piece moves again", "4k3/8/8/8/8/2N5/8/4K3 b - -", make_move(SQ_B1, SQ_C3), make_move(SQ_C3, SQ_D5),
      true },
    // The queen goes to e2, which the pawn left.
    { "to the square m1 left", "4k3/8/8/8/4P3/8/8/3QK3 b - -", make_move(SQ_E2, SQ_E4), make_move(SQ_D1, SQ_E2), true },
    // The queen passes d4, which the knight left; the knight on f5 does not reach d7.
    { "through the square m1 left", "4k3/8/8/5N2/8/8/8/3QK3 b - -", make_move(SQ_D4, SQ_F5), make_move(SQ_D1, SQ_D7),
      true },
    // The knight on f3 guards e5, where the bishop goes.
    { "m1's piece guards m2's target", "4k3/8/8/4p3/8/5N2/1B6/4K3 b - -", make_move(SQ_G1, SQ_F3),
      make_move(SQ_B2, SQ_E5), true },
    // The knight leaves the e file and the rook that came to e1 checks e8.
    { "m2 uncovers m1's slider", "4k3/8/8/8/4N3/8/8/4RK2 b - -", make_move(SQ_A1, SQ_E1), make_move(SQ_E4, SQ_C5),
      true },
    { "unrelated", "4k3/8/8/8/8/5N2/P7/4K3 b - -", make_move(SQ_G1, SQ_F3), make_move(SQ_A2, SQ_A4), false },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(connected_moves(position(r.fen), r.m1, r.m2), r.expected);
  }
}

// The null move needs non-pawn material of the side to move; the other
// side's pieces do not count.
TEST_F(SearchRules, NullMoveNeedsPiecesOfTheSideToMove) {
  EXPECT_FALSE(ok_to_do_nullmove(position("4k3/p7/8/8/8/8/8/N3K3 b - -")));
  EXPECT_TRUE(ok_to_do_nullmove(position("4k3/n7/8/8/8/8/P7/4K3 b - -")));
}

// A quiet move whose history says prune (one failure, no success) is pruned
// unless one of the rules keeps it. White to move; the threat is Black's.
TEST_F(SearchRules, MovePruning) {
  struct Row {
    const char* name;
    const char* fen;
    const char* move;
    Move        threat;
    bool        superQsearch;
    bool        primed;
    bool        expected;
  };
  // The black rook on a8 threatens the knight on a3 (a rook for a knight is
  // no winning capture); the pawn b4 threatens it too (a winning capture).
  const char* rookThreat = "r3k3/8/8/8/8/N7/1N6/4K2R w K -";
  const char* pawnThreat = "4k3/8/8/8/1p6/N7/8/4K2R w K -";
  const Row   rows[]     = {
          { "history says prune", "4k3/8/8/8/8/8/8/4K1N1 w - -", "g1f3", MOVE_NONE, true, true, true },
          { "history does not", "4k3/8/8/8/8/8/8/4K1N1 w - -", "g1f3", MOVE_NONE, true, false, false },
          { "super qsearch off", "4k3/8/8/8/8/8/8/4K1N1 w - -", "g1f3", MOVE_NONE, false, true, false },
          { "castling", "4k3/8/8/8/8/8/8/4K2R w K -", "e1g1", MOVE_NONE, true, true, false },
          { "the threatened piece moves away", rookThreat, "a3c4", make_move(SQ_A8, SQ_A3), true, true, false },
          // Rh1-h3 guards a3 along the third rank.
          { "guards the target", rookThreat, "h1h3", make_move(SQ_A8, SQ_A3), true, true, false },
          { "guards the target of a winning capture", pawnThreat, "h1h3", make_move(SQ_B4, SQ_A3), true, true, true },
          // Nb2-a4 stands between a8 and a3; the rook takes it for nothing, unless
          // a pawn on b3 guards a4.
          { "blocks, but is lost", rookThreat, "b2a4", make_move(SQ_A8, SQ_A3), true, true, true },
          { "blocks safely", "r3k3/8/8/8/8/NP6/1N6/4K2R w K -", "b2a4", make_move(SQ_A8, SQ_A3), true, true, false },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    H.clear();
    set_option_value("Super Qsearch", r.superQsearch ? "true" : "false");
    read_search_parameters();
    Position pos = position(r.fen);
    Move     m   = move_of(pos, r.move);
    if (r.primed)
      H.failure(pos.piece_on(move_from(m)), m);
    EXPECT_EQ(ok_to_prune_move(pos, m, r.threat, Depth(6)), r.expected);
  }
}

// Margins in evaluation units: "Futility Margin 1" 100 -> 256 below two plies
// (depth 4), "Futility Margin 2" 300 -> 768 at two plies, 32 more per half ply.
TEST_F(SearchRules, FutilityMargin) {
  struct Row {
    int depth;
    int expected;
  };
  for (const Row& r : { Row{ 2, 256 }, Row{ 3, 256 }, Row{ 4, 768 }, Row{ 11, 768 + 7 * 32 } }) {
    EXPECT_EQ(int(futility_margin(Depth(r.depth))), r.expected) << "depth " << r.depth;
  }
  set_option_value("Futility Margin 1", "50");
  set_option_value("Futility Margin 2", "200");
  read_search_parameters();
  EXPECT_EQ(int(futility_margin(Depth(3))), 128);
  EXPECT_EQ(int(futility_margin(Depth(5))), 512 + 32);
}

// The incremental sums blended by phase, rounded down to a multiple of 4 on
// White's value, then signed for the side to move. The sums carry the tempo
// (middle game 25, endgame 10, for the side to move). King and bishop on f1
// against a king (phase 0): the kings cancel, the bishop's endgame entry is
// 809, so 819 -> 816 with White to move and 799 -> 796 (-796) with Black to
// move; a knight on g1, Black to move: 756 - 10 -> 744.
TEST_F(SearchRules, ApproximateEval) {
  EXPECT_EQ(int(approximate_eval(position("4k3/8/8/8/8/8/8/4KB2 w - -"))), 816);
  EXPECT_EQ(int(approximate_eval(position("4k3/8/8/8/8/8/8/4KB2 b - -"))), -796);
  EXPECT_EQ(int(approximate_eval(position("4k3/8/8/8/8/8/8/4K1N1 b - -"))), -744);
  // Black's bishop on f8, Black to move: White's value -819 rounds to -820
  // before the sign, not -816.
  EXPECT_EQ(int(approximate_eval(position("4kb2/8/8/8/8/8/8/4K3 b - -"))), 820);
  // At the start (phase 128) only the middle-game tempo is left: 25 -> 24.
  EXPECT_EQ(int(approximate_eval(position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"))), 24);
}

// Mate scores (29900 and beyond) count from the stored node in the table and
// from the root in the search; other values pass unchanged.
TEST_F(SearchRules, MateScoresThroughTheTable) {
  struct Row {
    int v, ply, toTT, fromTT;
  };
  const Row rows[] = {
    { 29900, 3, 29903, 29897 },    { 29899, 3, 29899, 29899 },  { -29900, 3, -29903, -29897 },
    { -29899, 3, -29899, -29899 }, { 29990, 10, 30000, 29980 }, { 0, 7, 0, 0 },
  };
  for (const Row& r : rows) {
    EXPECT_EQ(int(value_to_tt(Value(r.v), r.ply)), r.toTT) << r.v << " at ply " << r.ply;
    EXPECT_EQ(int(value_from_tt(Value(r.v), r.ply)), r.fromTT) << r.v << " at ply " << r.ply;
  }
}

// A stored entry cuts off when it is deep enough, or its value (counted from
// this ply) is a mate beyond beta, or a mated score below beta; and then only
// when its bound is on the right side of beta.
TEST_F(SearchRules, TableCutOff) {
  struct Row {
    const char* name;
    int         value;
    int         ttDepth;
    ValueType   type;
    int         depth;
    int         beta;
    int         ply;
    bool        expected;
  };
  const Row rows[] = {
    { "deep lower bound above beta", 100, 8, VALUE_TYPE_LOWER, 8, 50, 2, true },
    { "deep lower bound below beta", 40, 8, VALUE_TYPE_LOWER, 8, 50, 2, false },
    { "deep upper bound below beta", 40, 8, VALUE_TYPE_UPPER, 8, 50, 2, true },
    { "deep upper bound at beta", 50, 8, VALUE_TYPE_UPPER, 8, 50, 2, false },
    { "deep exact above beta", 100, 8, VALUE_TYPE_EXACT, 8, 50, 2, true },
    { "deep exact below beta", 40, 8, VALUE_TYPE_EXACT, 8, 50, 2, true },
    { "shallow lower bound above beta", 100, 7, VALUE_TYPE_LOWER, 8, 50, 2, false },
    // 29905 stored is 29903 here: a mate beyond beta.
    { "shallow mate lower bound", 29905, 2, VALUE_TYPE_LOWER, 8, 50, 2, true },
    // 29901 stored is 29899 here: no longer a mate score.
    { "shallow lower bound just short of mate", 29901, 2, VALUE_TYPE_LOWER, 8, 50, 2, false },
    { "shallow mated upper bound", -29905, 2, VALUE_TYPE_UPPER, 8, 50, 2, true },
    { "shallow upper bound", -100, 2, VALUE_TYPE_UPPER, 8, 50, 2, false },
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ok_to_use_TT(Value(r.value), Depth(r.ttDepth), r.type, Depth(r.depth), Value(r.beta), r.ply), r.expected)
        << r.name;
  }
}

// A node splits with at least "Minimum Split Depth" plies left, never with
// less: at 4 plies (8 half plies) it may, at 7 or 6 half plies it may not.
// Every value of the option, the boundary moving with it.
TEST_F(SearchRules, SplitFromTheMinimumSplitDepthUp) {
  EXPECT_TRUE(depth_allows_split(Depth(8))) << "default 4 plies";
  EXPECT_FALSE(depth_allows_split(Depth(7))) << "default 4 plies";
  for (int plies = 4; plies <= 7; plies++) {
    set_option_value("Minimum Split Depth", std::to_string(plies));
    read_search_parameters();
    const int at = 2 * plies;
    EXPECT_TRUE(depth_allows_split(Depth(at))) << plies << " plies, at the minimum";
    EXPECT_TRUE(depth_allows_split(Depth(at + 1))) << plies << " plies, half a ply above";
    EXPECT_FALSE(depth_allows_split(Depth(at - 1))) << plies << " plies, half a ply below";
    EXPECT_FALSE(depth_allows_split(Depth(at - 2))) << plies << " plies, one ply below";
  }
}

// A null move at ply 3 met by a mate in one: the opponent mates at ply 4, so
// the side that passed is mated at ply 5 and the null move scores -29995 at
// ply 3. A mate one ply further off, or one ply nearer, is no such threat.
TEST_F(SearchRules, NullMoveMeetsAMateInOne) {
  EXPECT_TRUE(null_move_met_mate(Value(-29995), 3));
  EXPECT_FALSE(null_move_met_mate(Value(-29993), 3));
  EXPECT_FALSE(null_move_met_mate(Value(-29996), 3));
  EXPECT_TRUE(null_move_met_mate(Value(-29998), 0));
  EXPECT_FALSE(null_move_met_mate(Value(-100), 3));
}
