#include "eval_setup.h"

namespace {

// The tests change the weights and the cache settings in Options: every test
// ends with the neutral weights and without a cache, whatever it asserted.
class ClassicEvaluation : public testing::Test {
protected:
  void TearDown() override {
    set_neutral_weights();
    init_eval_cache();
  }
};

position_t after_moves(const char* fen, std::initializer_list<const char*> moves) {
  position_t pos = eval_position(fen);
  for (const char* text : moves) {
    undo_info_t u;
    make_move(&pos, text_move(pos, text), &u);
  }
  return pos;
}

// The difference between the evaluations of two positions whose endgame
// scores differ by exactly delta (a piece moved to a square worth delta
// more, every other endgame term equal): with the endgame score alone
// counting, it is delta x scale / 128 whenever that is a multiple of 4.
int endgame_step(const char* from_fen, const char* to_fen) {
  position_t from = eval_position(from_fen), to = eval_position(to_fen);
  Options.e_mob_weight = 0;  // the moved piece's mobility must not count
  int step             = eval_of(to) - eval_of(from);
  set_neutral_weights();
  return step;
}

// Bishops of opposite colours halve the endgame score when nothing else is
// left and take a quarter off with more material.  The white bishop moves
// from c1 to b2 (both dark): 16 more in the piece-square table.
TEST_F(ClassicEvaluation, OppositeBishops) {
  init_classic_eval();
  // Black's bishop on c8 (light) or b8 (dark).
  EXPECT_EQ(endgame_step("2b1k3/7p/8/8/8/8/6PP/2B1K3 w - - 0 1", "2b1k3/7p/8/8/8/8/1B4PP/4K3 w - - 0 1"),
            16 * 64 / 128);
  EXPECT_EQ(endgame_step("1b2k3/7p/8/8/8/8/6PP/2B1K3 w - - 0 1", "1b2k3/7p/8/8/8/8/1B4PP/4K3 w - - 0 1"), 16);
  // With a rook each.
  EXPECT_EQ(endgame_step("2b1k3/r6p/8/8/8/8/R5PP/2B1K3 w - - 0 1", "2b1k3/r6p/8/8/8/8/RB4PP/4K3 w - - 0 1"),
            16 * 96 / 128);
  EXPECT_EQ(endgame_step("1b2k3/r6p/8/8/8/8/R5PP/2B1K3 w - - 0 1", "1b2k3/r6p/8/8/8/8/RB4PP/4K3 w - - 0 1"), 16);
}

// Enough material on the board, but the side ahead has no pawns and too
// little extra: its winning endgame score counts 48/128.  The white knight
// moves from b1 (-22) to d7 (10).
TEST_F(ClassicEvaluation, PawnlessWinningChances) {
  init_classic_eval();
  EXPECT_EQ(endgame_step("2b1k2r/pp6/8/8/8/8/8/1N2KB1R w - - 0 1", "2b1k2r/pp1N4/8/8/8/8/8/4KB1R w - - 0 1"),
            32 * 48 / 128);
  // With a white pawn the rule is off (the bishops share a colour).
  EXPECT_EQ(endgame_step("2b1k2r/pp6/8/8/8/8/7P/1N2KB1R w - - 0 1", "2b1k2r/pp1N4/8/8/8/8/7P/4KB1R w - - 0 1"), 32);
}

TEST_F(ClassicEvaluation, Draw) {
  struct Case {
    position_t  pos;
    bool        draw;
    const char* why;
  };
  const char* start   = StartFen;
  const Case  cases[] = {
     { eval_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), true, "bare kings" },
     { eval_position("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1"), true, "a lone bishop" },
     { eval_position("4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1"), false, "two knights are not drawn by material" },
     { eval_position("4k3/8/8/8/8/8/8/4K2R w - - 0 1"), false, "a rook" },
     { eval_position("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), false, "a pawn" },
     { eval_position("R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80"), false, "mated at the hundredth ply" },
     { eval_position("6k1/5ppp/8/8/8/8/8/R5K1 b - - 100 80"), true, "the hundredth ply" },
     { eval_position("R5k1/5ppp/8/8/8/8/8/6K1 b - - 101 80"), true, "beyond the hundredth ply" },
     { eval_position("6k1/5ppp/8/8/8/8/8/R5K1 b - - 99 80"), false, "the ninety-ninth ply" },
     { after_moves(start, { "g1f3", "g8f6", "f3g1", "f6g8" }), true, "the set-up position again" },
     { after_moves(start, { "g1f3", "g8f6", "f3g1" }), false, "not yet" },
     { after_moves(start, { "e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8" }), true,
       "the position right after a pawn move again" },
     { after_moves(start, { "e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8", "e1e2" }), false, "a new position" },
  };
  for (const Case& c : cases)
    EXPECT_EQ(draw(&c.pos), c.draw) << c.why;
}

TEST_F(ClassicEvaluation, ApproxEvalDelta) {
  struct Case {
    const char* fen;
    const char* move;
    int         delta;
  };
  const Case cases[] = {
    { StartFen, "e2e4", 29 - 14 },
    // Knight takes a pawn on e5: the pawn (256 and its 29 on e5 for Black),
    // the knight from f3 (10) to e5 (21).
    { "4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1", "f3e5", 29 + 256 + 21 - 10 },
    // e7 takes a rook on d8 and promotes to a queen.
    { "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 8 + 1292 + 14 + 2560 - 14 - 256 },
    // En passant: the pawn taken is counted on the square moved to (18 on
    // e3); the black pawn goes from d4 (36) to e3 (36).
    { "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3", 18 + 256 + 36 - 36 },
  };
  for (const Case& c : cases) {
    position_t pos = eval_position(c.fen);
    EXPECT_EQ(approx_eval_delta(&pos, text_move(pos, c.move)), c.delta) << c.fen << " " << c.move;
  }
}

// Over random games: scores are multiples of 4 unless an endgame evaluator
// gave them, and a position and its colour-flipped copy score alike, but
// for what is one-sided on purpose: a king on h2 or h7 (the endgame king
// table holds 1 on h2) and equal material below 4685 (the endgame rules
// then take White for the stronger side).
TEST_F(ClassicEvaluation, MultiplesOfFourAndColourSymmetry) {
  init_classic_eval();
  std::vector<position_t> positions = random_walk_positions(60, 400, 20261214);
  int                     compared = 0, endgames = 0, evaluators = 0;
  for (const position_t& pos : positions) {
    int  score        = eval_of(pos);
    int  total        = pos.material[WHITE] + pos.material[BLACK];
    bool by_evaluator = false;
    if (total < 4685) {
      endgames++;
      int scale[2] = { 128, 128 };
      by_evaluator = scale_endgame_eval(&pos, scale, analyse_pawn_structure(&pos, 0)) != 0;
      evaluators += by_evaluator;
    }
    if (!by_evaluator) {
      ASSERT_EQ(score % 4, 0) << fen_of(pos);
    }

    int wk = king_square(&pos, WHITE), bk = king_square(&pos, BLACK);
    if (wk == H2 || wk == H7 || bk == H2 || bk == H7)
      continue;
    if (total < 4685 && pos.material[WHITE] == pos.material[BLACK])
      continue;
    position_t flipped = position_from(fen_of(pos, true));
    ASSERT_EQ(eval_of(flipped, 1), score) << fen_of(pos) << " against " << fen_of(pos, true);
    compared++;
  }
  EXPECT_GT(compared, 10000);
  EXPECT_GT(endgames, 1000);
  EXPECT_GT(evaluators, 10);
}

TEST_F(ClassicEvaluation, Cache) {
  position_t pos         = eval_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1");
  position_t huge        = eval_position("QQQQQQQ1/QQ6/8/8/8/8/RRBBNN2/K6k b - - 0 1");
  Options.use_eval_cache = 1;
  ASSERT_TRUE(init_eval_cache());
  ASSERT_EQ(EvalCacheSize, 4 * EVAL_CACHE_MIN_ENTRIES);

  // White a knight down: a negative score, stored and served again even
  // after a weight changed (a second computation would differ).
  eval_vector_t first{};
  int           score = evaluate(&pos, &first, 0);
  ASSERT_LT(score, 0);
  Options.mob_weight   = 0;
  eval_vector_t second = { { 999, 999 }, { 999, 999 } };
  EXPECT_EQ(evaluate(&pos, &second, 0), score);
  EXPECT_EQ(second.king_safety[0], first.king_safety[0]);
  EXPECT_EQ(second.king_safety[1], first.king_safety[1]);
  EXPECT_EQ(second.passed_pawns[0], first.passed_pawns[0]);
  EXPECT_EQ(second.passed_pawns[1], first.passed_pawns[1]);
  Options.use_eval_cache = 0;
  EXPECT_NE(eval_of(pos), score);
  Options.use_eval_cache = 1;
  Options.mob_weight     = 128;

  // A score beyond 16 bits is not kept: asked twice, both answers are the
  // computed one.  (Nine queens against a bare king, with "Cowardice" at
  // its highest, 300 %.)
  Options.ks_weight[BLACK] = 384;
  Options.use_eval_cache   = 0;
  const int exact          = eval_of(huge);
  Options.use_eval_cache   = 1;
  ASSERT_LT(exact, -32768);
  EXPECT_EQ(eval_of(huge), exact);
  EXPECT_EQ(eval_of(huge), exact);

  // Sizes: a power of two of 65536 entries per megabyte, at least 65536;
  // off frees the cache.
  struct Size {
    int      megabytes;
    uint64_t entries;
  };
  for (Size s : { Size{ 1, 65536 }, Size{ 3, 131072 }, Size{ 0, 65536 }, Size{ 128, 8388608 }, Size{ 5, 262144 } }) {
    Options.eval_cache_size = s.megabytes;
    ASSERT_TRUE(init_eval_cache());
    EXPECT_EQ(EvalCacheSize, s.entries) << s.megabytes;
    EXPECT_NE(EvalCache, nullptr);
  }
  Options.use_eval_cache = 0;
  EXPECT_TRUE(init_eval_cache());
  EXPECT_EQ(EvalCache, nullptr);
  EXPECT_EQ(EvalCacheSize, 0u);
  set_neutral_weights();
}

}  // namespace
