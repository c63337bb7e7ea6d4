// Checks: the order in which generate_checks writes its moves, and
// move_is_check for the en-passant capture that opens a line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_setup.h"
#include "movegen.h"

namespace {

class MoveGenerationChecks : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_engine_tables(); }
};

}  // namespace

// Black king on e8. The rook on h8 behind the knight on g8 and the bishop on
// a4 behind the pawn on c6 make g8 and c6 discovered-check candidates. In the
// generator's order: candidate pawn pushes (c6-c7), direct pawn checks (f6-f7
// reaches e8's pawn square), candidate knights with all their quiet moves
// ascending (g8-h6, g8-e7), other knights to the knight squares of e8
// (f5-d6, f5-g7), bishops lowest square first (d1-h5; a4 has none), rooks
// lowest square first (h3-e3; h8 has none).
TEST_F(MoveGenerationChecks, OrderOfTheKinds) {
  const Position           pos = position("4k1NR/8/2P2P2/5N2/B7/7R/8/3B2K1 w - - 0 1");
  MoveStack                list[256];
  const int                n = generate_checks(pos, list);
  std::vector<std::string> got;
  for (int i = 0; i < n; i++)
    got.push_back(move_to_string(list[i].move));
  const std::vector<std::string> expected = { "c6c7", "f6f7", "g8h6", "g8e7", "f5d6", "f5g7", "d1h5", "h3e3" };
  EXPECT_EQ(got, expected);
}

// exd6 takes the d5 pawn off the fifth rank together with the e5 pawn: the
// rook on a5 then reaches the king on h5. Without the capture no line opens.
TEST_F(MoveGenerationChecks, EnPassantThatOpensARank) {
  const Position pos = position("8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1");
  const Move     ep  = make_ep_move(SQ_E5, SQ_D6);
  EXPECT_TRUE(pos.move_is_check(ep));
  EXPECT_TRUE(pos.move_is_check(ep, pos.discovered_check_candidates(WHITE)));
  EXPECT_FALSE(pos.move_is_check(make_move(SQ_E1, SQ_E2)));
  // With a second black pawn on c5 the rank stays shut.
  const Position shut = position("8/8/8/R1ppP2k/8/8/8/4K3 w - d6 0 1");
  EXPECT_FALSE(shut.move_is_check(ep));
}
