#include <set>

#include "classic_setup.h"

namespace {

// Perft with the generators the search uses: pseudo-legal moves filtered by
// move_is_legal, or the evasions when in check.
uint64_t perft(position_t* pos, int depth) {
  if (depth == 0)
    return 1;
  move_stack_t  list[MAX_MOVES];
  const bool    in_check = pos->check != 0;
  move_stack_t* end      = in_check ? generate_check_evasions(pos, list) : generate_moves(pos, list);
  uint64_t      nodes    = 0;
  for (move_stack_t* ms = list; ms < end; ms++) {
    if (!in_check && !move_is_legal(pos, ms->move))
      continue;
    undo_info_t u;
    make_move(pos, ms->move, &u);
    nodes += perft(pos, depth - 1);
    unmake_move(pos, ms->move, &u);
  }
  return nodes;
}

TEST(ClassicMoveGeneration, PerftSuiteGivesThePublishedCounts) {
  constexpr uint64_t MaxNodes = 4000000;
  int                checked  = 0;
  for (const PerftRow& row : perft_suite()) {
    int      depth    = 0;
    uint64_t expected = 0;
    for (auto [d, nodes] : row.counts)
      if (nodes <= MaxNodes) {
        depth    = d;
        expected = nodes;
      }
    ASSERT_GT(depth, 0) << row.id << ": no count within " << MaxNodes << " nodes";
    position_t pos = position_from(row.fen);
    EXPECT_EQ(perft(&pos, depth), expected) << row.id << " depth " << depth;
    checked++;
  }
  EXPECT_GE(checked, 20);
}

// At every node of the suite's trees (three plies deep) the generators agree
// with the rules: move_is_legal with the trial, the evasions with the legal
// moves, the captures with the captures and queen promotions among all moves,
// the checks with the quiet moves that check, move_is_check with the trial
// (and, for every move, its inline answer with the full test's).
TEST(ClassicMoveGeneration, GeneratorsAgreeWithTheRulesOverThePerftTrees) {
  for (const PerftRow& row : perft_suite()) {
    position_t pos   = position_from(row.fen);
    int        nodes = 0;
    walk_tree(&pos, row.id == "startpos" || row.id == "kiwipete" ? 2 : 3, [&](position_t* p) {
      nodes++;
      move_stack_t              list[MAX_MOVES];
      const std::vector<move_t> legal = sorted(legal_moves(p));
      if (p->check) {
        std::vector<move_t> evasions = sorted(moves_of(list, generate_check_evasions(p, list)));
        ASSERT_EQ(texts_of(evasions), texts_of(legal)) << row.id;
        return;
      }
      std::vector<move_t> all = moves_of(list, generate_moves(p, list));
      std::vector<move_t> captures, checks;
      for (move_t m : all) {
        const bool legal_m = std::binary_search(legal.begin(), legal.end(), m);
        ASSERT_EQ(move_is_legal(p, m), legal_m) << row.id << " " << move_text(m);
        ASSERT_EQ(move_is_check(p, m), move_is_check_full(p, m)) << row.id << " " << move_text(m);
        if (move_promotion(m) == QUEEN || (move_captured(m) && !move_promotion(m)))
          captures.push_back(m);
        if (!legal_m || move_is_castle(m) || move_is_ep(m))
          continue;
        undo_info_t u;
        make_move(p, m, &u);
        const bool gives_check = p->check != 0;
        unmake_move(p, m, &u);
        if (!move_promotion(m)) {
          ASSERT_EQ(move_is_check(p, m), gives_check) << row.id << " " << move_text(m);
        }
        if (gives_check && !move_captured(m) && !move_promotion(m))
          checks.push_back(m);
      }
      ASSERT_EQ(texts_of(sorted(moves_of(list, generate_captures(p, list)))), texts_of(sorted(captures))) << row.id;
      std::vector<move_t> generated_checks;
      for (move_t m : moves_of(list, generate_checks(p, list)))
        if (std::binary_search(legal.begin(), legal.end(), m))
          generated_checks.push_back(m);
      ASSERT_EQ(texts_of(sorted(generated_checks)), texts_of(sorted(checks))) << row.id;
    });
    EXPECT_GT(nodes, 1) << row.id;
  }
}

TEST(ClassicMoveGeneration, StartPositionOrder) {
  position_t                     pos = position_from(StartFen);
  move_stack_t                   list[MAX_MOVES];
  const std::vector<std::string> expected = {
    "g1h3", "g1f3", "b1c3", "b1a3", "h2h3", "h2h4", "g2g3", "g2g4", "f2f3", "f2f4",
    "e2e3", "e2e4", "d2d3", "d2d4", "c2c3", "c2c4", "b2b3", "b2b4", "a2a3", "a2a4",
  };
  EXPECT_EQ(texts_of(moves_of(list, generate_moves(&pos, list))), expected);
}

// The order of one piece's moves follows its steps: in generate_moves the
// piece's row of steps (Black's negated, in the same order), in
// generate_captures White's rows for both colours with a queen's bishop lines
// before its rook lines, and out of check the king's steps 17, 16, 15, 1, -1,
// -15, -16, -17 for both colours.
TEST(ClassicMoveGeneration, EachPiecesMovesComeInTheOrderOfItsSteps) {
  enum generator_t { MOVES, CAPTURES, EVASIONS };
  const struct {
    const char* fen;
    generator_t generator;
    const char* from;
    const char* expected;  // the moves from that square, in order
  } rows[] = {
    { "K7/7k/8/8/3Q4/8/8/8 w - - 0 1", MOVES, "d4",
      "d4e5 d4f6 d4g7 d4h8 d4d5 d4d6 d4d7 d4d8 d4c5 d4b6 d4a7 d4e4 d4f4 d4g4 d4h4 d4c4 d4b4 d4a4 "
      "d4e3 d4f2 d4g1 d4d3 d4d2 d4d1 d4c3 d4b2 d4a1" },
    { "K7/7k/8/8/3q4/8/8/8 b - - 0 1", MOVES, "d4",
      "d4c3 d4b2 d4a1 d4d3 d4d2 d4d1 d4e3 d4f2 d4g1 d4c4 d4b4 d4a4 d4e4 d4f4 d4g4 d4h4 "
      "d4c5 d4b6 d4a7 d4d5 d4d6 d4d7 d4d8 d4e5 d4f6 d4g7 d4h8" },
    { "K7/7k/8/8/3N4/8/8/8 w - - 0 1", MOVES, "d4", "d4e6 d4c6 d4f5 d4b5 d4f3 d4b3 d4e2 d4c2" },
    { "K7/7k/8/8/3n4/8/8/8 b - - 0 1", MOVES, "d4", "d4c2 d4e2 d4b3 d4f3 d4b5 d4f5 d4c6 d4e6" },
    { "K7/7k/8/2ppp3/2pQp3/2ppp3/8/8 w - - 0 1", CAPTURES, "d4", "d4e5 d4c5 d4e3 d4c3 d4d5 d4e4 d4c4 d4d3" },
    { "k7/7K/8/2PPP3/2PqP3/2PPP3/8/8 b - - 0 1", CAPTURES, "d4", "d4e5 d4c5 d4e3 d4c3 d4d5 d4e4 d4c4 d4d3" },
    { "8/8/8/R3k3/8/8/8/7K b - - 0 1", EVASIONS, "e5", "e5f6 e5e6 e5d6 e5f4 e5e4 e5d4" },
  };
  for (const auto& row : rows) {
    position_t    pos = position_from(row.fen);
    move_stack_t  list[MAX_MOVES];
    move_stack_t* end = row.generator == MOVES    ? generate_moves(&pos, list)
                      : row.generator == CAPTURES ? generate_captures(&pos, list)
                                                  : generate_check_evasions(&pos, list);
    std::string   got;
    for (const std::string& t : texts_of(moves_of(list, end)))
      if (t.rfind(row.from, 0) == 0)
        got += (got.empty() ? "" : " ") + t;
    EXPECT_EQ(got, row.expected) << row.fen;
  }
}

TEST(ClassicMoveGeneration, PromotionsAllFromGenerateMovesQueenOnlyFromCaptures) {
  position_t               pos = position_from("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  move_stack_t             list[MAX_MOVES];
  std::vector<std::string> pawn_moves;
  for (const std::string& t : texts_of(moves_of(list, generate_moves(&pos, list))))
    if (t.rfind("b7", 0) == 0)
      pawn_moves.push_back(t);
  EXPECT_EQ(pawn_moves, (std::vector<std::string>{ "b7b8q", "b7b8r", "b7b8b", "b7b8n" }));
  EXPECT_EQ(texts_of(moves_of(list, generate_captures(&pos, list))), (std::vector<std::string>{ "b7b8q" }));
}

TEST(ClassicMoveGeneration, EnPassantOnlyRightAfterADoubleStepBesideAnEnemyPawn) {
  position_t  pos = position_from("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
  undo_info_t u;
  make_move(&pos, text_move(pos, "d7d5"), &u);
  EXPECT_EQ(pos.ep_square, D6);
  move_stack_t             list[MAX_MOVES];
  std::vector<std::string> texts = texts_of(moves_of(list, generate_captures(&pos, list)));
  EXPECT_EQ(texts, (std::vector<std::string>{ "e5d6" }));
  EXPECT_TRUE(move_is_ep(parse_move(&pos, "e5d6")));

  position_t quiet = position_from("4k3/3p4/8/8/4P3/8/8/4K3 b - - 0 1");
  make_move(&quiet, text_move(quiet, "d7d5"), &u);
  EXPECT_EQ(quiet.ep_square, 0);
}

struct CastleCase {
  const char* fen;
  const char* castle;  // the king's move, or "" when no castling may be generated
};

// Castling needs the king and the rook at home, free and unattacked king
// squares, free rook squares, and a b-file rook not hiding an enemy rook or
// queen from the king on c1.
TEST(ClassicMoveGeneration, CastlingCases) {
  const CastleCase cases[] = {
    { "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1" },
    { "4k3/8/8/8/8/8/8/4K3 w K - 0 1", "" },   // right without a rook
    { "4k3/8/8/8/8/8/4K3/7R w K - 0 1", "" },  // right without the king at home
    { "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1" },
    { "4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "" },      // b1 taken on the rook's path
    { "3rk3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1" },  // d1 attacked: the other wing
    { "4k3/8/8/8/5r2/8/8/4K2R w K - 0 1", "" },     // f1 attacked
    { "1k6/8/8/8/8/8/8/RK6 w A - 0 1", "b1c1" },    // Chess960: king b1, rook a1
    { "1k6/8/8/8/8/8/8/RK1N4 w A - 0 1", "" },      // d1 (the rook's target) taken
    { "1k6/8/8/8/8/8/8/RKN5 w A - 0 1", "" },       // c1 taken
    { "1k6/8/8/8/8/b7/8/RK6 w A - 0 1", "" },       // c1 attacked
    { "4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "" },       // the rook on b1 hides an enemy rook on a1
    { "4k3/8/8/8/8/8/8/nRK5 w B - 0 1", "c1c1" },   // ... a knight there is harmless
    { "4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1" },   // king f1, rook g1
  };
  for (const CastleCase& c : cases) {
    position_t               pos = position_from(c.fen);
    move_stack_t             list[MAX_MOVES];
    std::vector<std::string> castles;
    for (move_t m : moves_of(list, generate_moves(&pos, list)))
      if (move_is_castle(m))
        castles.push_back(move_text(m));
    EXPECT_EQ(castles, c.castle[0] ? std::vector<std::string>{ c.castle } : std::vector<std::string>{}) << c.fen;
  }
}

// Rights read from Chess960 letters whose king is off its first rank give no
// castling and never lead the generator or make_move off the board (the
// sanitizer build checks every table access); the counts match the rules.
TEST(ClassicMoveGeneration, Chess960RightsWithTheKingAwayFromHome) {
  for (const char* fen : { "4k3/8/8/8/8/8/4K3/R6R w AH - 0 1", "r6r/4k3/8/8/8/8/8/4K3 b ah - 0 1",
                           "r6r/8/8/8/4k3/8/8/R3K2R b AHah - 0 1" }) {
    position_t pos    = position_from(fen);
    uint64_t   leaves = 0;
    walk_tree(&pos, 3, [&](position_t* p) {
      if (p->gply == 3)
        leaves++;
    });
    EXPECT_EQ(perft(&pos, 3), leaves) << fen;
    move_stack_t list[MAX_MOVES];
    for (move_t m : moves_of(list, generate_moves(&pos, list)))
      EXPECT_FALSE(move_is_castle(m)) << fen << " " << move_text(m);
  }
}

TEST(ClassicMoveGeneration, DiscoveredChecksByPawnPushes) {
  // The c2 pawn leaves the b1-f5 diagonal: both pushes check.  The e2 pawn
  // stays on the rook's file: no check.
  position_t               pos = position_from("8/8/8/5k2/8/8/2P1P3/KB2R3 w - - 0 1");
  move_stack_t             list[MAX_MOVES];
  std::vector<std::string> checks = texts_of(moves_of(list, generate_checks(&pos, list)));
  EXPECT_NE(std::find(checks.begin(), checks.end(), "c2c3"), checks.end());
  EXPECT_NE(std::find(checks.begin(), checks.end(), "c2c4"), checks.end());
  position_t file = position_from("4k3/8/8/8/8/8/4P3/K3R3 w - - 0 1");
  checks          = texts_of(moves_of(list, generate_checks(&file, list)));
  EXPECT_EQ(std::find(checks.begin(), checks.end(), "e2e3"), checks.end());
  EXPECT_EQ(std::find(checks.begin(), checks.end(), "e2e4"), checks.end());
}

TEST(ClassicMoveGeneration, EvasionsOfDoubleAndKnightChecks) {
  // Double check (rook e1 uncovered, knight d6): only the king moves.
  position_t  pos = position_from("4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1");
  undo_info_t u;
  make_move(&pos, text_move(pos, "e4d6"), &u);
  ASSERT_EQ(pos.check, 2);
  move_stack_t list[MAX_MOVES];
  for (move_t m : moves_of(list, generate_check_evasions(&pos, list)))
    EXPECT_EQ(move_piece(m), KING) << move_text(m);

  // Check by a knight: it may be taken (by the bishop), nothing steps between.
  position_t knight = position_from("1b2k3/7r/3N4/8/8/8/8/K7 b - - 0 1");
  ASSERT_EQ(knight.check, 1);
  std::vector<std::string> evasions = texts_of(moves_of(list, generate_check_evasions(&knight, list)));
  EXPECT_NE(std::find(evasions.begin(), evasions.end(), "b8d6"), evasions.end());
  for (const std::string& t : evasions)
    EXPECT_TRUE(t.substr(0, 2) == "e8" || t.substr(2) == "d6") << t;
}

}  // namespace
