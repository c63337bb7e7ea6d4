#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bitboard.h"
#include "engine_setup.h"
#include "evaluation_setup.h"
#include "pawns.h"
#include "position.h"

namespace {

class PawnTable : public ::testing::Test {
protected:
  void SetUp() override {
    init_engine_tables();
    table = std::make_unique<PawnInfoTable>(16384);
  }
  std::unique_ptr<PawnInfoTable> table;

  // The entry of fen has the structure values mg and eg, and its colour
  // mirror the negated values.
  void expect_structure_and_mirror(const std::string& fen, int mg, int eg) {
    Position pos;
    ASSERT_TRUE(pos.from_fen(fen));
    const PawnInfo entry = *table->get_pawn_info(pos);
    EXPECT_EQ(entry.mg_value(), mg);
    EXPECT_EQ(entry.eg_value(), eg);
    Position flipped;
    flipped.flipped_copy(pos);
    const PawnInfo* fi = table->get_pawn_info(flipped);
    EXPECT_EQ(fi->mg_value(), -mg) << "mirrored";
    EXPECT_EQ(fi->eg_value(), -eg) << "mirrored";
  }
};

Bitboard squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  for (Square s : list)
    b |= SetMaskBB[s];
  return b;
}

Bitboard flip_bitboard(Bitboard b) {
  Bitboard f = 0;
  while (b)
    f |= SetMaskBB[flip_square(pop_1st_bit(&b))];
  return f;
}

// One entry checked against the expected structure values, passed pawns and
// storm sums; the colour-mirrored position gives the mirrored entry.
struct PawnCase {
  const char* name;
  const char* fen;
  int         mg, eg;
  Bitboard    passed;
  int         kStorm[2], qStorm[2];
};

// The pawn-structure tables as the rules give them: by file a..h, or by the
// pawn's rank counted from its own side (first rank first).
constexpr int IsolatedMg[8]  = { 20, 30, 34, 34, 34, 34, 30, 20 };
constexpr int IsolatedEg[8]  = { 35, 40, 40, 40, 40, 40, 40, 35 };
constexpr int DoubledMg[8]   = { 20, 30, 34, 34, 34, 34, 30, 20 };
constexpr int DoubledEg[8]   = { 35, 40, 40, 40, 40, 40, 40, 35 };
constexpr int BackwardMg[8]  = { 16, 24, 27, 27, 27, 27, 24, 16 };
constexpr int BackwardEg[8]  = { 28, 32, 32, 32, 32, 32, 32, 28 };
constexpr int ChainMg[8]     = { 14, 16, 17, 18, 18, 17, 16, 14 };
constexpr int ChainEg[8]     = { 16, 16, 16, 16, 16, 16, 16, 16 };
constexpr int CandidateMg[8] = { 0, 12, 12, 20, 40, 90, 0, 0 };
constexpr int CandidateEg[8] = { 0, 24, 24, 40, 80, 180, 0, 0 };
constexpr int KStormOpen[8]  = { 45, 45, 30, 0, 0, 0, 0, 0 };
constexpr int QStormOpen[8]  = { 0, 0, 0, 0, 0, 30, 45, 30 };
// The storm tables by relative square, ranks 2 to 7 (ranks 1 and 8 are 0).
constexpr int KStorm[6][8] = { { 0, 0, 0, -4, -13, -22, -27, -27 }, { 0, 0, 0, -4, -9, -13, -18, -18 },
                               { 0, 0, 0, 0, 9, 9, 9, 9 },          { 0, 0, 0, 0, 9, 18, 27, 27 },
                               { 0, 0, 0, 0, 9, 27, 40, 36 },       { 0, 0, 0, 0, 0, 31, 40, 31 } };
constexpr int QStorm[6][8] = { { -22, -22, -22, -13, -4, 0, 0, 0 }, { -4, -9, -9, -9, -4, 0, 0, 0 },
                               { 9, 18, 22, 18, 9, 0, 0, 0 },       { 22, 31, 31, 22, 0, 0, 0, 0 },
                               { 31, 40, 40, 31, 0, 0, 0, 0 },      { 31, 40, 40, 31, 0, 0, 0, 0 } };

Square sq(int file, int rank) { return make_square(File(file), Rank(rank)); }

// The other file beside f: the next one toward h, or g for the h file.
int neighbour(int f) { return f == FILE_H ? FILE_G : f + 1; }

}  // namespace

TEST_F(PawnTable, StructureStormsAndPassedPawns) {
  const PawnCase cases[] = {
    // Isolated on a file without enemy pawns: one and a half times 34/40.
    { "isolated e4", "4k3/8/8/8/4P3/8/8/4K3 w - -", -51, -60, squares({ SQ_E4 }), { 120 + 9, 120 }, { 105 + 9, 105 } },
    // Doubled d-pawns: only the front one stays passed.
    { "doubled d4 d5",
      "4k3/8/8/3P4/3P4/8/8/4K3 w - -",
      -51 - 51 - 34,
      -60 - 60 - 40,
      squares({ SQ_D5 }),
      { 120, 120 },
      { 105 + 18 + 22, 105 } },
    // d3 is backward (its advance meets e5's guard), c4 a passed chain pawn,
    // e5 an isolated pawn on a file without white pawns.
    { "backward d3",
      "4k3/8/8/4p3/2P5/3P4/8/4K3 w - -",
      (-40 + 17) - (-51),
      (-48 + 16) - (-60),
      squares({ SQ_C4 }),
      { 90 - 4, 120 + 9 },
      { 105 + 22 - 9, 105 + 9 } },
    // g5 storm with an enemy pawn on a neighbouring file ahead: 27 + 13 + 6.
    // White's sum, 166, does not fit in a signed byte.
    { "storm g5 f6", "4k3/8/5p2/6P1/8/8/8/4K3 w - -", -45 - (-51), -60 - (-60), 0, { 120 + 46, 120 - 13 }, { 60, 75 } },
    // An enemy pawn straight ahead does not raise the king-side value.
    { "storm g5 g6", "4k3/8/6p1/6P1/8/8/8/4K3 w - -", 0, 0, 0, { 120 + 27, 120 - 18 }, { 60, 60 } },
  };

  for (const PawnCase& c : cases) {
    SCOPED_TRACE(c.name);
    Position pos;
    ASSERT_TRUE(pos.from_fen(c.fen)) << c.fen;
    const PawnInfo* pi = table->get_pawn_info(pos);
    Position        flipped;
    flipped.flipped_copy(pos);
    const PawnInfo  copy = *pi;
    const PawnInfo* fi   = table->get_pawn_info(flipped);

    EXPECT_EQ(copy.mg_value(), c.mg);
    EXPECT_EQ(copy.eg_value(), c.eg);
    EXPECT_EQ(copy.passed_pawns(), c.passed);
    for (Color col = WHITE; col <= BLACK; ++col) {
      EXPECT_EQ(copy.kingside_storm_value(col), c.kStorm[col]) << "colour " << col;
      EXPECT_EQ(copy.queenside_storm_value(col), c.qStorm[col]) << "colour " << col;
      EXPECT_EQ(fi->kingside_storm_value(opposite_color(col)), c.kStorm[col]) << "flipped, colour " << col;
      EXPECT_EQ(fi->queenside_storm_value(opposite_color(col)), c.qStorm[col]) << "flipped, colour " << col;
    }
    EXPECT_EQ(fi->mg_value(), -c.mg);
    EXPECT_EQ(fi->eg_value(), -c.eg);
    EXPECT_EQ(fi->passed_pawns(), flip_bitboard(c.passed));
  }
}

TEST_F(PawnTable, HalfOpenFiles) {
  Position pos;
  ASSERT_TRUE(pos.from_fen("4k3/p7/8/8/8/8/1P5P/4K3 w - -"));
  const PawnInfo* pi = table->get_pawn_info(pos);
  for (File f = FILE_A; f <= FILE_H; ++f) {
    EXPECT_EQ(pi->file_is_half_open(WHITE, f), f != FILE_B && f != FILE_H) << f;
    EXPECT_EQ(pi->file_is_half_open(BLACK, f), f != FILE_A) << f;
  }
  // White has a half-open file left of b (a) and right of b (c..g), none right of h.
  EXPECT_TRUE(pi->has_open_file_to_left(WHITE, FILE_B));
  EXPECT_TRUE(pi->has_open_file_to_right(WHITE, FILE_B));
  EXPECT_FALSE(pi->has_open_file_to_right(WHITE, FILE_H));
  EXPECT_FALSE(pi->has_open_file_to_left(BLACK, FILE_A));
}

// A position without pawns has pawn key 0, the key of every zeroed slot.
// Its entry must be the one a fill computes (every file half-open, the
// open-file storm bonuses), in a fresh table as in a used one.
TEST_F(PawnTable, PawnlessPositionIsComputedNotTakenFromZeroedSlot) {
  Position pos;
  ASSERT_TRUE(pos.from_fen("4k3/8/8/8/8/8/8/R3K3 w - -"));
  ASSERT_EQ(pos.get_pawn_key(), 0u);

  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    const PawnInfo* pi = table->get_pawn_info(pos);
    EXPECT_EQ(pi->mg_value(), 0);
    EXPECT_EQ(pi->eg_value(), 0);
    EXPECT_EQ(pi->passed_pawns(), 0u);
    for (Color c = WHITE; c <= BLACK; ++c) {
      EXPECT_EQ(pi->kingside_storm_value(c), 120);
      EXPECT_EQ(pi->queenside_storm_value(c), 105);
      for (File f = FILE_A; f <= FILE_H; ++f)
        EXPECT_TRUE(pi->file_is_half_open(c, f));
    }
    // Use the table for another pawn structure, then ask again.
    Position other;
    ASSERT_TRUE(other.from_fen("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - -"));
    table->get_pawn_info(other);
  }
}

// Each by-file term at every file, edges included; White's men as listed
// (rank 1 = 0), the entry also checked on the colour mirror. With g the file
// beside f (f + 1, g for the h file):
//  - isolated: a lone pawn on f4, on a file without enemy pawns:
//    -(I + I/2);
//  - doubled: f3 and f4, both isolated and exposed, f4 doubled:
//    -2 (I + I/2) - D;
//  - chain: f4 with g3 behind it beside; g3 has no neighbour on its rank or
//    behind, so only f4 is in a chain: C[f];
//  - backward: f3 behind its neighbour g4, whose advance black g5 stops:
//    f3 is backward on a file without black pawns, -(B + B/2); g4 is in a
//    chain with f3 (C[g]); black g5 is isolated on a file White holds (I[g]
//    against Black).
TEST_F(PawnTable, ByFileTermsOnEveryFile) {
  enum Kind { ISOLATED, DOUBLED, CHAIN, BACKWARD };
  const char* names[] = { "isolated", "doubled", "chain", "backward" };
  for (int kind = ISOLATED; kind <= BACKWARD; kind++)
    for (int f = FILE_A; f <= FILE_H; f++) {
      const int        g = neighbour(f);
      std::vector<Man> men{ { 'K', SQ_E1 }, { 'k', SQ_E8 } };
      int              mg = 0, eg = 0;
      switch (kind) {
      case ISOLATED:
        men.push_back({ 'P', sq(f, 3) });
        mg = -(IsolatedMg[f] + IsolatedMg[f] / 2);
        eg = -(IsolatedEg[f] + IsolatedEg[f] / 2);
        break;
      case DOUBLED:
        men.insert(men.end(), { { 'P', sq(f, 2) }, { 'P', sq(f, 3) } });
        mg = -2 * (IsolatedMg[f] + IsolatedMg[f] / 2) - DoubledMg[f];
        eg = -2 * (IsolatedEg[f] + IsolatedEg[f] / 2) - DoubledEg[f];
        break;
      case CHAIN:
        men.insert(men.end(), { { 'P', sq(f, 3) }, { 'P', sq(g, 2) } });
        mg = ChainMg[f];
        eg = ChainEg[f];
        break;
      case BACKWARD:
        men.insert(men.end(), { { 'P', sq(f, 2) }, { 'P', sq(g, 3) }, { 'p', sq(g, 4) } });
        mg = -(BackwardMg[f] + BackwardMg[f] / 2) + ChainMg[g] + IsolatedMg[g];
        eg = -(BackwardEg[f] + BackwardEg[f] / 2) + ChainEg[g] + IsolatedEg[g];
        break;
      }
      const std::string fen = fen_of(men, WHITE);
      SCOPED_TRACE(testing::Message() << names[kind] << " on file " << char('a' + f) << ": " << fen);
      expect_structure_and_mirror(fen, mg, eg);
    }
}

// The candidate bonus at every rank a candidate can stand on (relative ranks
// 2 to 6: on the seventh every pawn is passed, as no enemy pawn can stand
// ahead of it). White c and b pawns side by side on that rank, a black pawn
// on d7: c is a candidate (one helper, one sentry), both are in a chain, and
// d7 is isolated on a file without white pawns (I + I/2 against Black).
TEST_F(PawnTable, CandidateOnEveryRank) {
  for (int r = RANK_2; r <= RANK_6; r++) {
    const std::string fen = fen_of(
        { { 'K', SQ_H1 }, { 'k', SQ_H8 }, { 'P', sq(FILE_B, r) }, { 'P', sq(FILE_C, r) }, { 'p', SQ_D7 } }, WHITE);
    SCOPED_TRACE(testing::Message() << "candidate on rank " << char('1' + r) << ": " << fen);
    const int mg = ChainMg[FILE_B] + ChainMg[FILE_C] + CandidateMg[r] + IsolatedMg[FILE_D] + IsolatedMg[FILE_D] / 2;
    const int eg = ChainEg[FILE_B] + ChainEg[FILE_C] + CandidateEg[r] + IsolatedEg[FILE_D] + IsolatedEg[FILE_D] / 2;
    expect_structure_and_mirror(fen, mg, eg);
  }
}

// Both storm tables at every square a pawn can stand on, on their own and
// raised by an enemy pawn on the neighbouring file on the seventh rank (in
// front of every pawn below it). Helper pawns on files whose entries are 0
// keep each sum within a signed byte: a2 and b2 for the king-side value,
// which leaves only c's open-file bonus (30, none with the pawn on c); g2
// and h2 for the queen-side value, which leaves f's (30).
TEST_F(PawnTable, StormTablesOnEverySquare) {
  auto raised = [](int v, int f, bool kingSide) {
    if (v <= 0)
      return v;
    if (kingSide)
      return f == FILE_F ? v + v / 4 : f == FILE_G ? v + v / 2 + v / 4 : f == FILE_H ? v + v / 2 : v;
    return f == FILE_A ? v + v / 2 : f == FILE_B ? v + v / 2 + v / 4 : f == FILE_C ? v + v / 2 : v;
  };
  for (const bool kingSide : { true, false })
    for (int r = RANK_2; r <= RANK_7; r++)
      for (int f = FILE_A; f <= FILE_H; f++)
        for (const bool enemy : { false, true }) {
          if (enemy && r == RANK_7)
            continue;
          std::vector<Man> men{ { 'K', SQ_E1 }, { 'k', SQ_E8 }, { 'P', sq(f, r) } };
          for (const Square h : kingSide ? std::vector<Square>{ SQ_A2, SQ_B2 } : std::vector<Square>{ SQ_G2, SQ_H2 })
            if (h != sq(f, r))
              men.push_back({ 'P', h });
          if (enemy)
            men.push_back({ 'p', sq(neighbour(f), RANK_7) });
          const int openFile = kingSide ? FILE_C : FILE_F;
          const int entry    = kingSide ? KStorm[r - 1][f] : QStorm[r - 1][f];
          const int expected = (f == openFile ? 0 : 30) + (enemy ? raised(entry, f, kingSide) : entry);

          // Black to move: a pawn on d7 or f7 checks the king on e8.
          const std::string fen = fen_of(men, BLACK);
          SCOPED_TRACE(testing::Message() << (kingSide ? "king side, " : "queen side, ") << char('a' + f)
                                          << char('1' + r) << (enemy ? " raised: " : ": ") << fen);
          Position pos;
          ASSERT_TRUE(pos.from_fen(fen));
          const PawnInfo* pi = table->get_pawn_info(pos);
          EXPECT_EQ(kingSide ? pi->kingside_storm_value(WHITE) : pi->queenside_storm_value(WHITE), expected);
          Position flipped;
          flipped.flipped_copy(pos);
          const PawnInfo* fi = table->get_pawn_info(flipped);
          EXPECT_EQ(kingSide ? fi->kingside_storm_value(BLACK) : fi->queenside_storm_value(BLACK), expected)
              << "mirrored";
        }
}

// The open-file storm bonuses at every file: White pawns on the second rank
// of every file but one, so the sums are that file's bonus plus the
// second-rank entries of the other seven.
TEST_F(PawnTable, OpenFileStormBonusOnEveryFile) {
  for (int open = FILE_A; open <= FILE_H; open++) {
    std::vector<Man> men{ { 'K', SQ_E1 }, { 'k', SQ_E8 } };
    int              k = KStormOpen[open], q = QStormOpen[open];
    for (int f = FILE_A; f <= FILE_H; f++)
      if (f != open) {
        men.push_back({ 'P', sq(f, RANK_2) });
        k += KStorm[0][f];
        q += QStorm[0][f];
      }
    const std::string fen = fen_of(men, WHITE);
    SCOPED_TRACE(testing::Message() << "open file " << char('a' + open) << ": " << fen);
    Position pos;
    ASSERT_TRUE(pos.from_fen(fen));
    const PawnInfo* pi = table->get_pawn_info(pos);
    EXPECT_EQ(pi->kingside_storm_value(WHITE), k);
    EXPECT_EQ(pi->queenside_storm_value(WHITE), q);
  }
}
