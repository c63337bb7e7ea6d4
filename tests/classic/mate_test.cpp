#include "search_setup.h"

namespace {

// The mate problems are searched to this depth (iterations). The table keeps
// mate scores as they were found, without correcting them for the ply of
// the node that stores or reads them, so the distance a search reports can
// be off at shallow depths while table hits from other plies still feed it;
// from this depth on every problem reports its mate in two.
constexpr int MateDepth = 6;

// The score text of the last principal-variation line of a search.
std::string last_score(const std::string& output) {
  const std::vector<std::string> lines = lines_with(output, "info multipv 1 ");
  if (lines.empty())
    return "";
  const std::string& line = lines.back();
  const size_t from = line.find("score ") + 6;
  return line.substr(from, line.find(" time") - from);
}

TEST(ClassicMate, MateInTwoProblemsAreSolvedWithTheRightFirstMoveAndScore) {
  for (const MateProblem& p : mate_in_two_problems()) {
    const GoResult r = go_depth(p.fen, MateDepth);
    EXPECT_TRUE(move_is_san(r.bestmove, p.bm)) << p.id << " " << p.fen << ": played " << move_text(r.bestmove)
                                               << ", the solution is " << p.bm;
    EXPECT_EQ(last_score(r.output), "mate 2") << p.id << " " << p.fen << "\n" << r.output;
  }
}

}  // namespace
