#include "classic_setup.h"

namespace {

struct SeeCase {
  const char* fen;
  const char* move;  // from and to
  int         value;
};

TEST(ClassicExchange, SeeValues) {
  const SeeCase cases[] = {
    { "4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 832 - 256 },          // pawn takes a knight defended by a pawn
    { "4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", 256 - 1292 },          // rook takes a pawn defended by a pawn
    { "4k3/8/8/8/8/8/8/3RK3 w - - 0 1", "d1d4", 0 },                       // quiet move, nothing attacks
    { "3rk3/8/8/3n4/8/8/3R4/3QK3 w - - 0 1", "d2d5", 832 },                // the queen behind the rook wins the knight
    { "3rk3/8/8/3n4/8/8/3R4/4K3 w - - 0 1", "d2d5", 832 - 1292 },          // without her the rook is lost
    { "3rk3/8/8/3n4/8/8/3Q4/3RK3 w - - 0 1", "d2d5", 832 - 2560 + 1292 },  // queen first, the rook x-rays behind
    { "4k3/8/8/3p4/4K3/8/8/8 w - - 0 1", "e4d5", 256 },                    // an undefended pawn
    { "4k3/8/2p5/3p4/4K3/8/8/8 w - - 0 1", "e4d5", 256 - 4096 },           // the king into a defended square
  };
  for (const SeeCase& c : cases) {
    position_t pos  = position_from(c.fen);
    const int  from = parse_square(c.move), to = parse_square(c.move + 2);
    EXPECT_EQ(see(&pos, from, to), c.value) << c.fen << " " << c.move;
  }
}

TEST(ClassicExchange, GlobalSee) {
  position_t start = position_from(StartFen);
  EXPECT_TRUE(global_see(&start, WHITE, 0));
  EXPECT_TRUE(global_see(&start, WHITE, -100));
  EXPECT_FALSE(global_see(&start, WHITE, 1));

  // A pawn on its seventh rank answers yes to any amount.
  position_t seventh = position_from("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_TRUE(global_see(&seventh, WHITE, 100000));
  EXPECT_FALSE(global_see(&seventh, BLACK, 1));

  // A defended queen en prise to a pawn; a defended knight that only the queen can take.
  position_t hanging = position_from("4k3/8/2p5/3q4/4P3/8/8/4K3 w - - 0 1");
  EXPECT_TRUE(global_see(&hanging, WHITE, 2560 - 256));
  EXPECT_FALSE(global_see(&hanging, WHITE, 2560 - 255));
  position_t defended = position_from("4k3/8/2p5/3n4/8/8/8/3QK3 w - - 0 1");
  EXPECT_FALSE(global_see(&defended, WHITE, 1));
  // The king takes only what the other side does not defend.
  position_t king = position_from("4k3/8/8/8/8/8/3n4/4K3 w - - 0 1");
  EXPECT_TRUE(global_see(&king, WHITE, 832));
  position_t guarded = position_from("4k3/8/8/8/8/4b3/3n4/4K3 w - - 0 1");
  EXPECT_FALSE(global_see(&guarded, WHITE, 1));
}

TEST(ClassicExchange, AttackTests) {
  position_t pos = position_from("4k3/8/8/8/8/8/1P6/R1B1K3 w - - 0 1");
  struct Case {
    int  square;
    bool attacked, by_non_king;
  };
  const Case cases[] = {
    { B2, true, true },                         // an own pawn defended by the bishop
    { A2, true, true },                         // the rook
    { A3, true, true },                         // pawn and rook
    { F2, true, false },                        // the king alone
    { H8, false, false }, { D1, true, false },  // the king; the bishop on c1 blocks the rook
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_attacked(&pos, c.square, WHITE), c.attacked) << square_text(c.square);
    EXPECT_EQ(attacked_by_non_king(&pos, c.square, WHITE), c.by_non_king) << square_text(c.square);
  }
}

}  // namespace
