/*
 * Searches each mate-in-two problem to MateDepth, then checks that the best move matches the
 * listed solution and that the last reported score is "mate 2".
 */
#include "search_setup.h"

namespace {

TEST(ClassicMate, MateInTwoProblemsAreSolvedWithTheRightFirstMoveAndScore) {
  for (const MateProblem& p : mate_in_two_problems()) {
    const GoResult r = go_depth(p.fen, MateDepth);
    EXPECT_TRUE(move_is_san(r.bestmove, p.bm))
        << p.id << " " << p.fen << ": played " << move_text(r.bestmove) << ", the solution is " << p.bm;
    EXPECT_EQ(last_score(r.output), "mate 2") << p.id << " " << p.fen << "\n" << r.output;
  }
}

}  // namespace
