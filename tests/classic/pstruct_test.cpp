#include "eval_setup.h"

namespace {

const p_hashentry_t& pawns_of(const position_t& pos, int thread_id = 0) {
  return *analyse_pawn_structure(&pos, thread_id);
}

std::vector<int> passed_list(const p_hashentry_t& e, int c) {
  std::vector<int> v;
  for (int i = 0; i < 8 && e.passed_pawn_squares[c][i]; i++)
    v.push_back(e.passed_pawn_squares[c][i]);
  return v;
}

// A position without pawns has pawn key 0, and so has every slot of a new
// table: the empty slot must not pass for an analysed entry.
TEST(ClassicPawnStructure, PawnlessValuesInAFreshTable) {
  init_classic_eval();
  for (int thread_id = 0; thread_id < PAWN_HASH_THREADS; thread_id++) {
    ASSERT_EQ(init_pawn_hash_table(PAWN_HASH_THREADS), PAWN_HASH_THREADS);
    position_t pos = eval_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    ASSERT_EQ(pos.pkey, 0u);
    const p_hashentry_t& e = pawns_of(pos, thread_id);
    for (int c = WHITE; c <= BLACK; c++) {
      EXPECT_EQ(e.score[c], 0);
      EXPECT_EQ(e.e_score[c], 0);
      EXPECT_EQ(e.open_files[c], 0xFF);
      EXPECT_EQ(e.k_storm[c], 80);
      EXPECT_EQ(e.q_storm[c], 70);
      EXPECT_EQ(e.space[c], 0);
      EXPECT_TRUE(passed_list(e, c).empty());
    }
    EXPECT_EQ(e.centre, 1);
  }
}

// Scores of simple structures, White's side (Black has only its king).
TEST(ClassicPawnStructure, Scores) {
  struct Case {
    const char* fen;
    int         score, e_score;
    const char* why;
  };
  const Case cases[] = {
    // e2 isolated, e3 doubled and isolated: three defects cost 10 more.
    { "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", -20 - 40 - 10, -20 - 40 - 10, "e2 and e3" },
    // Twelve defects (four isolated doubled pairs) cost what eight cost.
    { "4k3/8/8/8/8/P1P1P1P1/P1P1P1P1/4K3 w - - 0 1", -3 * (7 + 14 + 20 + 10) - 60, -3 * (7 + 14 + 20 + 10) - 60,
      "a2 a3 c2 c3 e2 e3 g2 g3" },
    // A chain: d4 supported by c3 (only the supported pawn counts).
    { "4k3/8/8/8/3P4/2P5/8/4K3 w - - 0 1", 10, 10, "c3 d4" },
    // Two pawns side by side.
    { "4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", 20, 20, "d4 e4" },
  };
  for (const Case& c : cases) {
    position_t           pos = eval_position(c.fen);
    const p_hashentry_t& e   = pawns_of(pos);
    EXPECT_EQ(e.score[WHITE], c.score) << c.why;
    EXPECT_EQ(e.e_score[WHITE], c.e_score) << c.why;
  }
}

// The entry of colour c for the pawns given as White's ("Pd4 pe5": White's
// upper case) with the kings on e1 and e8; for Black the colour-mirrored
// position.
p_hashentry_t entry_for(const std::string& men, int c) {
  position_t pos = eval_position(fen_with("Ke1 ke8 " + men));
  if (c == BLACK)
    pos = eval_position(fen_of(pos, true));
  return pawns_of(pos);
}

std::string pawn_on(char letter, int file, int rank) { return man_on(letter, make_square(file, rank)); }

// Isolated, doubled and backward pawns on every file, for both colours.  A
// lone pawn is isolated; two on one file are both isolated and the front one
// doubled (three defects); a pawn on the second rank whose neighbour on the
// file beside it stands on the fifth, with an enemy pawn on the fourth
// taking the square in front of it, is backward (the neighbour is passed
// and scores nothing).
TEST(ClassicPawnStructure, PenaltiesByFile) {
  const int isolated[8]   = { 7, 10, 14, 20, 20, 14, 10, 7 };
  const int doubled[8]    = { 7, 10, 14, 20, 20, 14, 10, 7 };
  const int backward[8]   = { 7, 10, 14, 20, 20, 14, 10, 7 };
  const int three_defects = 10;
  for (int f = 0; f < 8; f++) {
    const int beside = f < 7 ? f + 1 : f - 1;
    struct Row {
      std::string men;
      int         score;
      const char* what;
    };
    const Row rows[] = {
      { pawn_on('P', f, 2), -isolated[f], "isolated" },
      { pawn_on('P', f, 1) + pawn_on('P', f, 2), -2 * isolated[f] - doubled[f] - three_defects, "doubled" },
      { pawn_on('P', f, 1) + pawn_on('P', beside, 4) + pawn_on('p', beside, 3), -backward[f], "backward" },
    };
    for (const Row& row : rows)
      for (int c : { WHITE, BLACK }) {
        p_hashentry_t e = entry_for(row.men, c);
        EXPECT_EQ(e.score[c], row.score) << row.what << " on file " << char('a' + f) << ", colour " << c;
        EXPECT_EQ(e.e_score[c], row.score) << row.what << " on file " << char('a' + f) << ", colour " << c;
      }
  }
}

// The extra penalty for several defects, by their number from 0 to 12 (more
// than 8 cost what 8 cost): pawns on the a-, c-, e- and g-files, m on a file
// making 2m - 1 defects (all isolated, all but the last doubled).
TEST(ClassicPawnStructure, MultipleDefects) {
  const int isolated[8] = { 7, 10, 14, 20, 20, 14, 10, 7 };
  const int doubled[8]  = { 7, 10, 14, 20, 20, 14, 10, 7 };
  const int extra[9]    = { 0, 0, 3, 10, 25, 50, 60, 60, 60 };
  // Pawns on the a-, c-, e- and g-files for each number of defects 1 to 12.
  const int stacks[13][4] = { {},
                              { 1, 0, 0, 0 },
                              { 1, 1, 0, 0 },
                              { 1, 1, 1, 0 },
                              { 1, 1, 1, 1 },
                              { 2, 1, 1, 0 },
                              { 2, 1, 1, 1 },
                              { 2, 2, 1, 0 },
                              { 2, 2, 1, 1 },
                              { 2, 2, 2, 0 },
                              { 2, 2, 2, 1 },
                              { 3, 2, 2, 0 },
                              { 2, 2, 2, 2 } };
  // No defect: d4 and e4 side by side, 10 each.
  EXPECT_EQ(entry_for("Pd4 Pe4", WHITE).score[WHITE], 20 - extra[0]);
  for (int defects = 1; defects <= 12; defects++) {
    std::string men;
    int         score = 0;
    for (int i = 0; i < 4; i++) {
      const int f = 2 * i, m = stacks[defects][i];
      for (int r = 1; r <= m; r++)
        men += pawn_on('P', f, r);
      if (m)
        score -= m * isolated[f] + (m - 1) * doubled[f];
    }
    score -= extra[std::min(defects, 8)];
    for (int c : { WHITE, BLACK }) {
      p_hashentry_t e = entry_for(men, c);
      EXPECT_EQ(e.score[c], score) << defects << " defects: " << men << ", colour " << c;
      EXPECT_EQ(e.e_score[c], score) << defects << " defects: " << men << ", colour " << c;
    }
  }
}

// Candidates on every rank one can stand on (relative ranks 1 to 5; on the
// seventh rank nothing can stand in front, so such a pawn is passed), for
// both colours: the pawn has an own pawn beside it and one enemy pawn ahead
// on the other file beside it (on the edge files, ahead of its neighbour).
// Both pawns are in a chain (10 each); the candidate gets half its bonus in
// the middle game, all of it in the endgame.
TEST(ClassicPawnStructure, CandidatesByRank) {
  const int bonus[8] = { 0, 10, 10, 20, 33, 53, 0, 0 };
  const int files[6] = { 0, 0, 7, 3, 4, 1 };  // a file for each rank, the edge files among them
  for (int r = 1; r <= 5; r++) {
    const int   f = files[r], mate = f > 0 ? f - 1 : 1, enemy = f > 0 && f < 7 ? f + 1 : mate;
    std::string men = pawn_on('P', f, r) + pawn_on('P', mate, r) + pawn_on('p', enemy, r + 1);
    for (int c : { WHITE, BLACK }) {
      p_hashentry_t e = entry_for(men, c);
      EXPECT_EQ(e.score[c], 20 + bonus[r] / 2) << "relative rank " << r << ": " << men << ", colour " << c;
      EXPECT_EQ(e.e_score[c], 20 + bonus[r]) << "relative rank " << r << ": " << men << ", colour " << c;
    }
  }
}

// The storm and space tables at every square a pawn can stand on, for both
// colours: one pawn alone, so no enemy pawn is found on the file beside it
// (each storm value takes the second of its two factors), plus the credits
// for the wing files without a pawn.
TEST(ClassicPawnStructure, StormAndSpaceBySquare) {
  // By relative rank 2 to 7, files a to h.
  const int k_storm[6][8] = { { 0, 0, 0, -3, -9, -15, -18, -18 }, { 0, 0, 0, -3, -6, -9, -12, -12 },
                              { 0, 0, 0, 0, 6, 6, 6, 6 },         { 0, 0, 0, 0, 6, 12, 18, 18 },
                              { 0, 0, 0, 0, 6, 18, 27, 24 },      { 0, 0, 0, 0, 0, 21, 27, 21 } };
  const int q_storm[6][8] = { { -15, -15, -15, -9, -3, 0, 0, 0 }, { -3, -6, -6, -6, -3, 0, 0, 0 },
                              { 6, 12, 15, 12, 6, 0, 0, 0 },      { 15, 21, 21, 15, 0, 0, 0, 0 },
                              { 21, 27, 27, 21, 0, 0, 0, 0 },     { 21, 27, 27, 21, 0, 0, 0, 0 } };
  const int space[6][8] = { {}, { 0, 0, 0, 2, 2, 0, 0, 0 }, { 0, 0, 2, 4, 4, 2, 0, 0 }, { 0, 0, 2, 4, 4, 2, 0, 0 }, {},
                            {} };
  for (int r = 1; r <= 6; r++)
    for (int f = 0; f < 8; f++) {
      const int k = k_storm[r - 1][f], q = q_storm[r - 1][f];
      int       ks = f == 5 ? k + k / 2 : f == 6 ? k / 2 + 2 * k : f == 7 ? 2 * k : k;
      int       qs = f == 0 ? 2 * q : f == 1 ? q / 2 + 2 * q : f == 2 ? q + q / 2 : q;
      ks += (f != 7) * 30 + (f != 6) * 30 + (f != 5) * 20;
      qs += (f != 0) * 20 + (f != 1) * 30 + (f != 2) * 20;
      // The kings on the pawn's file, clear of its way and its attacks.
      std::string fen = fen_with(pawn_on('K', f, 0) + pawn_on('k', f, 7) + pawn_on('P', f, r));
      for (int c : { WHITE, BLACK }) {
        position_t pos = eval_position(fen);
        if (c == BLACK)
          pos = eval_position(fen_of(pos, true));
        const p_hashentry_t& e = pawns_of(pos);
        EXPECT_EQ(e.k_storm[c], ks) << square_text(make_square(f, r)) << ", colour " << c;
        EXPECT_EQ(e.q_storm[c], qs) << square_text(make_square(f, r)) << ", colour " << c;
        EXPECT_EQ(e.space[c], space[r - 1][f]) << square_text(make_square(f, r)) << ", colour " << c;
      }
    }
}

TEST(ClassicPawnStructure, PassedAndCandidatePawns) {
  // e5 passes black pawns on the a-file; a black pawn on d6 stops it.
  position_t free_pawn = eval_position("4k3/p7/8/4P3/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(passed_list(pawns_of(free_pawn), WHITE), std::vector<int>{ E5 });
  EXPECT_EQ(passed_list(pawns_of(free_pawn), BLACK), std::vector<int>{ A7 });
  position_t stopped = eval_position("4k3/p7/3p4/4P3/8/8/8/4K3 w - - 0 1");
  EXPECT_TRUE(passed_list(pawns_of(stopped), WHITE).empty());

  // Black's side looks down the board: b2 stands ahead of a pawn on c3.
  position_t black = eval_position("4k3/8/8/8/8/2p5/1P6/4K3 w - - 0 1");
  EXPECT_TRUE(passed_list(pawns_of(black), BLACK).empty());
  position_t black_free = eval_position("4k3/8/8/8/8/2p5/5P2/4K3 w - - 0 1");
  EXPECT_EQ(passed_list(pawns_of(black_free), BLACK), std::vector<int>{ C3 });

  // Candidate: d4 with c4 beside it against a lone e6 pawn; the c4 pawn has
  // no enemy in front on b, c, d and is passed; d4 gets half of
  // CandidateBonus[3] = 20 in the middle game and all of it in the endgame,
  // besides 10 for standing beside c4 (each of the two pawns).
  position_t           candidate = eval_position("4k3/8/4p3/8/2PP4/8/8/4K3 w - - 0 1");
  const p_hashentry_t& e         = pawns_of(candidate);
  EXPECT_EQ(passed_list(e, WHITE), std::vector<int>{ C4 });
  EXPECT_EQ(e.score[WHITE], 10 + 10 + 10);
  EXPECT_EQ(e.e_score[WHITE], 10 + 10 + 20);
}

TEST(ClassicPawnStructure, Centre) {
  struct Case {
    const char* fen;
    int         centre;
  };
  const Case cases[] = {
    { StartFen, 6 },                               // four centre files, nothing blocked
    { "4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", 1 },      // one centre pawn
    { "4k3/8/8/4p3/3P4/8/8/4K3 w - - 0 1", 5 },    // d4 against e5: contact
    { "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 5 },    // e4 against d5
    { "4k3/8/3p4/4p3/4P3/8/8/4K3 w - - 0 1", 4 },  // e4 blocked, three centre pawns
    { "4k3/8/3p4/8/4P3/3P4/8/4K3 w - - 0 1", 2 },  // three, nothing blocked
    { "4k3/8/8/3pp3/3PP3/8/8/4K3 w - - 0 1", 5 },  // d4/e5 contact first
    { "4k3/8/3p4/4p3/3P4/8/8/4K3 w - - 0 1", 5 },
    { "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1 },
  };
  for (const Case& c : cases) {
    position_t pos = eval_position(c.fen);
    EXPECT_EQ(pawns_of(pos).centre, c.centre) << c.fen;
  }
  // Four centre pawns without diagonal contact: both d- and e-pawns blocked
  // gives 3, one of them 4, none 6.
  const Case locked[] = {
    { "4k3/8/4p3/4P3/3p4/3P4/8/4K3 w - - 0 1", 3 },  // d3/d4 and e5/e6
    { "4k3/8/4p3/8/3pP3/3P4/8/4K3 w - - 0 1", 4 },   // d3/d4 only
    { "4k3/8/8/3pp3/8/3PP3/8/4K3 w - - 0 1", 6 },
    { "4k3/8/8/8/3pp3/3PP3/8/4K3 w - - 0 1", 5 },  // d3 touches e4: contact first
  };
  for (const Case& c : locked) {
    position_t pos = eval_position(c.fen);
    EXPECT_EQ(pawns_of(pos).centre, c.centre) << c.fen;
  }
}

TEST(ClassicPawnStructure, StormsAndOpenFiles) {
  // Six white pawns on f6-h7: 27 + 31 + 67 + 67 + 48 + 42 = 282, far more
  // than a byte holds; no black pawn to aim at, so each takes the larger
  // factor, and no storm credit for the f-, g- and h-files.
  position_t           storm = eval_position("k7/5PPP/5PPP/8/8/8/8/K7 w - - 0 1");
  const p_hashentry_t& e     = pawns_of(storm);
  EXPECT_EQ(e.k_storm[WHITE], 282);
  EXPECT_EQ(e.q_storm[WHITE], 70);
  EXPECT_EQ(e.open_files[WHITE], 0x1F);
  EXPECT_EQ(e.open_files[BLACK], 0xFF);

  // A g-pawn on g5 aiming at a black h-pawn that has a g-pawn beside it:
  // KStormTable 18 becomes 18 + 9 + 4 = 31; against a lone h-pawn 9 + 36 =
  // 45; then the credits for the open h- and f-files.
  position_t supported = eval_position("k7/6pp/8/6P1/8/8/8/K7 w - - 0 1");
  EXPECT_EQ(pawns_of(supported).k_storm[WHITE], 31 + 30 + 20);
  position_t alone = eval_position("k7/7p/8/6P1/8/8/8/K7 w - - 0 1");
  EXPECT_EQ(pawns_of(alone).k_storm[WHITE], 45 + 30 + 20);
}

TEST(ClassicPawnStructure, SpaceIsCappedAndColourSymmetric) {
  position_t           pos = eval_position("4k3/8/8/2pppp2/2PPPP2/8/8/4K3 w - - 0 1");
  const p_hashentry_t& e   = pawns_of(pos);
  // c4 2+2, d4 4+4, e4 4+4, f4 2+2 = 24 (each has a pawn beside it).
  EXPECT_EQ(e.space[WHITE], 24);
  EXPECT_EQ(e.space[BLACK], 24);
  position_t more = eval_position("4k3/8/8/8/2PPPP2/3PP3/8/4K3 w - - 0 1");
  EXPECT_EQ(pawns_of(more).space[WHITE], 24);  // 24 + 8 capped
}

TEST(ClassicPawnStructure, TablesPerThread) {
  init_classic_eval();
  position_t           pos   = eval_position(StartFen);
  const p_hashentry_t* first = analyse_pawn_structure(&pos, 0);
  EXPECT_EQ(analyse_pawn_structure(&pos, 0), first);  // the same entry again
  EXPECT_NE(analyse_pawn_structure(&pos, 1), first);  // another thread's table

  // Fewer threads keep their tables (cleared), the others go; asking for
  // more than four gives four.
  EXPECT_EQ(init_pawn_hash_table(1), 1);
  EXPECT_NE(PawnHashTable[0], nullptr);
  EXPECT_EQ(PawnHashTable[1], nullptr);
  EXPECT_EQ(init_pawn_hash_table(9), PAWN_HASH_THREADS);
  EXPECT_EQ(init_pawn_hash_table(0), 1);
  EXPECT_EQ(init_pawn_hash_table(PAWN_HASH_THREADS), PAWN_HASH_THREADS);
}

}  // namespace
