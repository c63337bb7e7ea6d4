#include <bit>
#include <set>
#include <sstream>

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

// The danger of the king's square alone, at every square and for both
// colours: a lone enemy queen shut in a far corner by its own men misses the
// zone (and no file counts as open), so the index is the square's danger
// less half the shelter.  The shelter is given as -20, which lifts the index
// by 10 into the part of SafetyTable where every step counts (its first
// three entries are all 0).
TEST(ClassicKingSafety, KingDangerBySquare) {
  // By rank 1 to 8, files a to h, the square seen from the king's owner.
  const int danger[8][8] = {
    { 2, 0, 2, 5, 5, 2, 0, 2 },         { 2, 2, 4, 8, 8, 4, 2, 2 },         { 7, 10, 12, 12, 12, 12, 10, 7 },
    { 15, 15, 15, 15, 15, 15, 15, 15 }, { 15, 15, 15, 15, 15, 15, 15, 15 }, { 15, 15, 15, 15, 15, 15, 15, 15 },
    { 15, 15, 15, 15, 15, 15, 15, 15 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
  };
  const int safety[26] = {
    0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 8, 10, 13, 16, 20, 25, 30, 36, 42, 48, 55, 62, 70, 80, 90, 100
  };
  for (int r = 0; r < 8; r++)
    for (int f = 0; f < 8; f++) {
      // The queen's corner away from the king: h8 for a king on a1-d4.
      const char* corner = f <= 3 && r <= 3 ? "qh8 ph7 pg7 kg8" : "qa1 pa2 pb2 kb1";
      position_t  pos    = eval_position(fen_with(man_on('K', make_square(f, r)) + corner));
      for (int side : { WHITE, BLACK }) {
        const position_t seen    = side == WHITE ? pos : eval_position(fen_of(pos, true));
        const int        penalty = -(2560 * safety[danger[r][f] + 10]) / 4096;
        EXPECT_EQ(evaluate_king_safety(&seen, side, -20, 0), penalty) << fen_of(seen) << ", side " << side;
      }
    }
}

// Every entry of AttackPatternBonus a position can reach: each set of
// attacker types with each number of attackers from one per type to 7 (and
// no attacker at all).  The White king stands on e4 behind own pawns on d6,
// e6 and f6, two ranks in front of it; the attackers reach its zone only
// there (their lines end on those pawns, the knights jump onto them), so no
// square next to the king is hit and the index is the king's square (15) +
// 2 x the pattern bonus.  An idle queen on a1, shut in by its pawn on b2,
// is always there (king safety counts only with an enemy queen) and never
// counts.  With the pawn-storm bit, one
// attacker hits d5 instead (a white pawn stands there, ending its line) and a
// black pawn on g6 storms f5: 2 squares hit, both undefended, 12 more.
// Rooks and queens beyond the first on the d-, e- and f-files count for the
// open file beside the king's.
TEST(ClassicKingSafety, AttackPatterns) {
  // Rows by type set (pawn 1, knight 2, bishop 4, rook 8, queen 16), columns
  // by the number of attackers 0 to 7.
  const int pattern[32][8] = {
    { 0, 2, 6, 9, 10, 11, 11, 11 },     {},
    { 0, 0, 2, 4, 4, 4, 4, 4 },         {},
    { 0, 0, 2, 4, 4, 4, 4, 4 },         {},
    { 2, 2, 2, 4, 4, 4, 4, 4 },         { 3, 3, 3, 3, 3, 3, 3, 3 },
    { 0, 0, 5, 5, 6, 7, 7, 7 },         { 2, 2, 2, 2, 2, 2, 2, 2 },
    { 5, 5, 5, 5, 5, 5, 5, 5 },         { 5, 5, 5, 5, 5, 5, 5, 5 },
    { 5, 5, 5, 5, 5, 5, 5, 5 },         { 5, 5, 5, 5, 5, 5, 5, 5 },
    { 5, 5, 5, 5, 5, 5, 5, 5 },         { 5, 5, 5, 5, 5, 5, 5, 5 },
    { 2, 2, 6, 9, 10, 11, 11, 11 },     { 3, 3, 3, 3, 3, 3, 3, 3 },
    { 5, 5, 5, 8, 10, 10, 10, 10 },     { 7, 7, 7, 7, 7, 7, 7, 7 },
    { 5, 5, 5, 8, 10, 10, 10, 10 },     { 7, 7, 7, 7, 7, 7, 7, 7 },
    { 8, 8, 8, 8, 10, 10, 10, 10 },     { 8, 8, 8, 8, 8, 8, 8, 8 },
    { 6, 6, 6, 9, 10, 11, 11, 11 },     { 7, 7, 7, 7, 7, 7, 7, 7 },
    { 9, 9, 9, 9, 10, 11, 11, 11 },     { 9, 9, 9, 9, 9, 9, 9, 9 },
    { 9, 9, 9, 9, 10, 11, 11, 11 },     { 9, 9, 9, 9, 9, 9, 9, 9 },
    { 10, 10, 10, 10, 10, 11, 11, 11 }, { 10, 10, 10, 10, 10, 10, 10, 10 },
  };
  const int safety[50] = { 0,   0,   0,   1,   1,   2,   3,   4,   5,   6,   8,   10,  13,  16,  20,  25,  30,
                           36,  42,  48,  55,  62,  70,  80,  90,  100, 110, 120, 130, 140, 150, 160, 170, 180,
                           190, 200, 210, 220, 230, 240, 250, 260, 270, 280, 290, 300, 310, 320, 330, 340 };
  struct Kind {
    int         bit;
    char        letter;
    int         value;
    int         probe;  // a square from which it hits d5 alone
    const char* squares;
  };
  // In the order the first attacker of each type is placed; the extra
  // attackers are of the first type present in the order rook, queen,
  // bishop, knight.
  const Kind kinds[4] = {
    { 16, 'q', 2560, A5, "e7 d7 f7 e8 d8 f8 b8 h8" },
    { 8, 'r', 1292, A5, "e7 d7 f7 e8 d8 f8 a6" },
    { 4, 'b', 832, B3, "h8 b8 b4 h4 c8 g8 d8 f8" },
    { 2, 'n', 832, C3, "b7 c8 g8 h7 d8 e8 f8" },
  };
  auto square_of = [](const std::string& text) { return make_square(text[0] - 'a', text[1] - '1'); };
  for (int types = 0; types < 32; types++) {
    if (types == 1)
      continue;  // a storm counts only beside a piece that hits a neighbour
    const int pieces = std::popcount(unsigned(types & ~1));
    for (int number = pieces; number <= (types ? 7 : 0); number++) {
      std::set<int> taken = { A1, B2, H1 };
      std::string   men   = "Ke4 Pd5 Pd6 Pe6 Pf6 qa1 pb2 kh1 ";
      int           np = 2560, placed = 0;
      bool          probe = types & 1;
      auto          place = [&](const Kind& k, bool first) {
        int sq = -1;
        if (first && probe) {
          sq    = k.probe;
          probe = false;
        } else {
          std::istringstream in(k.squares);
          for (std::string t; in >> t;)
            if (!taken.count(square_of(t))) {
              sq = square_of(t);
              break;
            }
        }
        ASSERT_GE(sq, 0);
        taken.insert(sq);
        men += man_on(k.letter, sq);
        np += k.value;
        placed++;
      };
      for (const Kind& k : kinds)
        if (types & k.bit)
          place(k, true);
      for (int bit : { 8, 16, 4, 2 })
        if (types & bit) {
          for (const Kind& k : kinds)
            if (k.bit == bit)
              while (placed < number)
                place(k, false);
          break;
        }
      if (types & 1)
        men += "pg6";
      position_t pos   = eval_position(fen_with(men));
      const int  index = 15 + 2 * pattern[types][number] + (types & 1 ? 12 : 0);
      EXPECT_EQ(evaluate_king_safety(&pos, WHITE, 0, 0x38), -(np * safety[index]) / 4096)
          << "types " << types << ", " << number << " attackers: " << fen_of(pos);
    }
  }
}

// SafetyTable at every index from 0 to 99: one attack of a known index, 101,
// with the shelter taken off in steps.  King e4 (15); the queen d8 down the
// d-file (d5, d4, d3), the rooks a5 and a3 along the fifth and third ranks
// (three squares each), the bishop h8 on the long diagonal (e5, d4): 11
// squares next to the king hit, none defended, 4 attackers of types queen,
// rook and bishop (pattern 10): 15 + 20 + 3 x 22.
TEST(ClassicKingSafety, SafetyTableByIndex) {
  std::vector<int> safety = { 0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 8, 10, 13, 16, 20, 25, 30, 36, 42, 48, 55, 62, 70, 80, 90 };
  for (int i = 25; i < 100; i++)
    safety.push_back(std::min(100 + 10 * (i - 25), 650));
  position_t pos    = eval_position("3q3b/8/8/r7/4K3/r7/8/7k w - - 0 1");
  const int  pieces = 2560 + 2 * 1292 + 832;
  for (int index = 0; index < 100; index++)
    EXPECT_EQ(evaluate_king_safety(&pos, WHITE, 2 * (101 - index), 0xFF), -(pieces * safety[index]) / 4096)
        << "index " << index;
}

// A king in the open against all the enemy pieces, every one of them aimed at
// its zone and none giving check: the index runs past the table and is held
// at its last entry, 650.
TEST(ClassicKingSafety, IndexHeldAtTheLastEntry) {
  position_t pos = eval_position("kb1r1r2/8/3q3b/8/4K3/8/2n3n1/8 w - - 0 1");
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
