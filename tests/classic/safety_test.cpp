#include "eval_setup.h"

namespace {

int enemy_pieces(const position_t& pos, int side) {
  return pos.material[side ^ 1] - 256 * pos.piece_count[side ^ 1][PAWN];
}

// Penalties worked out by hand: danger index = king square + 2 x attack
// pattern + 3 x (neighbours hit + those not defended) - shield / 2, then
// SafetyTable[index] x the attacker's non-pawn material / 4096.
TEST(ClassicKingSafety, Penalties) {
  struct Case {
    const char* fen;
    int         side, shield, open_files, penalty;
    const char* why;
  };
  const Case cases[] = {
    // Qh4 reaches h3, g3 and the undefended f2 and h2: 0 + 2x2 + 3x4 - 6 =
    // index 10, SafetyTable 8, 2560 x 8 / 4096.
    { "4k3/8/8/8/7q/8/5PPP/6K1 w - - 0 1", WHITE, 12, 0xFF, -5, "queen" },
    // The same with an extra rook far away: (2560 + 1292) x 8 / 4096.
    { "r3k3/8/8/8/7q/8/5PPP/6K1 w - - 0 1", WHITE, 12, 0xFF, -7, "queen and a distant rook" },
    // No queen: nothing, whatever the rooks do.
    { "4k3/8/8/8/7r/8/5PPP/6K1 w - - 0 1", WHITE, 12, 0xFF, 0, "rook without a queen" },
    { "4k3/8/8/8/6rr/8/8/6K1 w - - 0 1", WHITE, 0, 0xFF, 0, "two rooks without a queen" },
    // A lone queen whose lines miss the zone, on a file with its own pawn,
    // against a full shelter on g1: index 0.
    { "4k3/p7/8/q7/8/8/5PPP/6K1 w - - 0 1", WHITE, 12, 0xFE, 0, "queen missing the zone" },
    // Rooks blocked on half-open files next to the king still count:
    // 2 x AttackPatternBonus[rook][2] = 10, SafetyTable 8 of 6808.
    { "4k1rr/p7/6nn/q7/8/8/5PPP/6K1 w - - 0 1", WHITE, 0, 0xFE, -13, "blocked rooks on open files" },
    // King on h1: the queen hits g2 through the diagonal, a pawn on h2
    // storms; both squares beside the king are uncovered, g1 and the hole
    // beyond h1 alike: 2 + 2 x 3 + 3 x (3 + 3) = 26, SafetyTable 110.
    { "k7/8/8/3q4/8/8/7p/7K w - - 0 1", WHITE, 0, 0x7F, -68, "storm at the board edge" },
    { "7k/7P/8/8/3Q4/8/8/K7 b - - 0 1", BLACK, 0, 0x7F, -68, "the same for Black" },
    // A pawn on h3 storms g2 and the hole beyond h2: 2 + 2 x 3 + 3 x (3 + 3)
    // again; a knight on g3 covers the hole (the knight's step reaches it),
    // which then no longer counts: 2 + 6 + 3 x (3 + 2) = 23, SafetyTable 80.
    { "k7/8/8/3q4/8/7p/8/7K w - - 0 1", WHITE, 0, 0x7F, -68, "storm of the hole beyond the edge" },
    { "k7/8/8/3q4/8/6Np/8/7K w - - 0 1", WHITE, 0, 0x7F, -50, "the hole covered by a knight" },
  };
  for (const Case& c : cases) {
    position_t pos = eval_position(c.fen);
    EXPECT_EQ(evaluate_king_safety(&pos, c.side, c.shield, c.open_files), c.penalty) << c.why;
  }
}

// A king in the open against all the enemy pieces: the index runs past the
// table and is held at its last entry, 650.
TEST(ClassicKingSafety, IndexHeldAtTheLastEntry) {
  position_t pos = eval_position("k7/8/2b1q2b/8/3rK1r1/2n3n1/8/8 w - - 0 1");
  EXPECT_EQ(evaluate_king_safety(&pos, WHITE, 0, 0xFF), -(enemy_pieces(pos, WHITE) * 650) / 4096);
}

// King safety's own test for a covered square answers as
// attacked_by_non_king on every square it may ask about (the board and the
// holes just beyond the a- and h-files), for both sides, over the positions
// of random games.
TEST(ClassicKingSafety, DefendedSquaresAsTheAttackTest) {
  init_classic_eval();
  int mismatches = 0;
  for (const position_t& pos : random_walk_positions(10, 200, 20261215))
    for (int side : { WHITE, BLACK })
      for (int sq = -1; sq <= 0x78; sq++)
        if (defended_by_non_king(&pos, sq, side) != attacked_by_non_king(&pos, sq, side) && mismatches++ == 0)
          ADD_FAILURE() << fen_of(pos) << " square " << sq << " side " << side;
  EXPECT_EQ(mismatches, 0);
}

// The evaluation gathers the enemy's attacks while it walks the pieces for
// mobility; its king-safety terms must be what evaluate_king_safety, which
// walks the attackers itself, gives for the same shelter.  The shelter is
// worked out here from its definition: own pawn 4, knight 1, bishop 2 on
// the three squares in front of the king, half of that two ranks ahead.
TEST(ClassicKingSafety, EvaluationGathersTheSameAttacks) {
  init_classic_eval();
  auto shelter = [](const position_t& pos, int c) {
    int k = king_square(&pos, c), push = c == WHITE ? 16 : -16, sum = 0;
    for (int rank : { 1, 2 })
      for (int d : { -1, 0, 1 }) {
        int code  = pos.board(k + rank * push + d);
        int value = code == make_piece(c, PAWN)   ? 4
                  : code == make_piece(c, KNIGHT) ? 1
                  : code == make_piece(c, BISHOP) ? 2
                                                  : 0;
        sum += rank == 1 ? value : value / 2;
      }
    return sum;
  };
  int checked = 0, penalised = 0, mismatches = 0;
  for (const position_t& pos : random_walk_positions(40, 120, 20261216)) {
    int non_pawn =
        pos.material[WHITE] + pos.material[BLACK] - 256 * (pos.piece_count[WHITE][PAWN] + pos.piece_count[BLACK][PAWN]);
    if (non_pawn <= 6832)  // king safety is evaluated above the endgame limit only
      continue;
    eval_vector_t ev{};
    evaluate(&pos, &ev, 0);
    const p_hashentry_t* ph = analyse_pawn_structure(&pos, 0);
    for (int side : { WHITE, BLACK }) {
      int expected = evaluate_king_safety(&pos, side, shelter(pos, side), ph->open_files[side ^ 1]);
      checked++;
      penalised += expected != 0;
      if (ev.king_safety[side] != expected && mismatches++ == 0)
        ADD_FAILURE() << fen_of(pos) << " side " << side << ": " << ev.king_safety[side] << " against " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(penalised, 100) << "of " << checked << " kings checked";
}

TEST(ClassicKingSafety, Tables) {
  init_classic_eval();
  // The zone of a White king on e1 and of a Black king on e8.
  for (int t : { D1, F1, D2, E2, F2, D3, E3, F3 }) {
    EXPECT_EQ(AttackDeltaMask[WHITE][128 + t - E1], 1) << square_text(t);
    EXPECT_EQ(AttackDeltaMask[BLACK][128 + (t ^ 0x70) - E8], 1) << square_text(t ^ 0x70);
  }
  EXPECT_EQ(AttackDeltaMask[WHITE][128 + E4 - E1], 0);
  EXPECT_EQ(AttackDeltaMask[WHITE][128 + 0], 0);

  // A white rook on a3 reaches the zone of a black king on e4 along the
  // rank (direction 1 of the rook's steps 16, 1, -1, -16); a knight on b1
  // cannot reach the zone of a king on h8.
  EXPECT_EQ(AttackDirections[WR][128 + A3 - E4], 1 << 1);
  EXPECT_EQ(AttackDirections[WN][128 + B1 - H8], 0);

  // The zone board of a White king on h1: g2 is its neighbour -1 + 16
  // (KingSteps[2] = 15), h3 is in the zone, the hole beyond h1 and squares
  // off the board hold nothing; d7 is the neighbour -17 (KingSteps[7]) of a
  // Black king on e8.
  EXPECT_EQ(KingZoneBoard[WHITE][H1][64 + G2], KING_ZONE_BIT | 1 << 2);
  EXPECT_EQ(KingZoneBoard[WHITE][H1][64 + H3], KING_ZONE_BIT);
  EXPECT_EQ(KingZoneBoard[WHITE][H1][64 + H1 + 1], 0);
  EXPECT_EQ(KingZoneBoard[WHITE][H1][64 + H1 - 16], 0);
  EXPECT_EQ(KingZoneBoard[BLACK][E8][64 + D7], KING_ZONE_BIT | 1 << 7);

  // Stepping through a set of directions.
  EXPECT_EQ(StepInfo[WR][0b1010].step, 1);
  EXPECT_EQ(StepInfo[WR][0b1010].next, 0b1000);
  EXPECT_EQ(StepInfo[BB][0b0001].step, -17);
}

}  // namespace
