/*
 * Tests the move generators in three ways: against published perft counts read from perft.epd,
 * against each other on random positions, and on fixed positions that pin down the order in which
 * captures, quiet moves, evasions and checks are written. Small helpers turn a MoveStack array and
 * its count into strings or plain moves, so whole lists compare with gtest equality and keep the
 * generator's order. The fixture builds the engine tables once per suite before any Position is
 * made. On random positions, generate_legal_moves and making each move serve as the reference the
 * other generators must agree with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_setup.h"
#include "test_data.h"
#include "movegen.h"
#include "test.h"

namespace {

class MoveGeneration : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_engine_tables(); }
};

// Keeps the generator's order, so a test that compares these vectors checks order as well as
// contents.
std::vector<std::string> texts(const MoveStack* list, int n) {
  std::vector<std::string> result;
  for (int i = 0; i < n; i++)
    result.push_back(move_to_string(list[i].move));
  return result;
}

std::vector<Move> moves_of(const MoveStack* list, int n) {
  std::vector<Move> result;
  for (int i = 0; i < n; i++)
    result.push_back(list[i].move);
  return result;
}

bool contains(const std::vector<Move>& v, Move m) { return std::find(v.begin(), v.end(), m) != v.end(); }

// The MoveStack buffer is local and only the moves are copied out, so the returned vector stays
// valid after the buffer is gone.
std::vector<Move> legal_moves(const Position& pos) {
  MoveStack list[256];
  return moves_of(list, generate_legal_moves(pos, list));
}

// One EPD line: the FEN, its id, and the chosen depth with its expected node count. A depth of 0
// means no D field was within the node limit.
struct PerftRow {
  std::string fen, id;
  int         depth;
  uint64_t    nodes;
};

// The published counts, each at the deepest depth of at most 4 million nodes.
std::vector<PerftRow> perft_suite() {
  constexpr uint64_t    MaxNodes = 4000000;
  std::vector<PerftRow> rows;
  // Each line is the FEN followed by semicolon-separated "tag value" fields. id names the row, and
  // a tag such as D3 gives depth 3 with its node count.
  for (const std::string& line : read_test_rows("perft.epd")) {
    std::istringstream fields(line);
    std::string        field;
    std::getline(fields, field, ';');
    PerftRow row{ field, "", 0, 0 };
    while (std::getline(fields, field, ';')) {
      std::istringstream f(field);
      std::string        tag;
      f >> tag;
      if (tag == "id")
        f >> row.id;
      else if (tag.size() > 1 && tag[0] == 'D') {
        int      depth = std::stoi(tag.substr(1));
        uint64_t nodes;
        f >> nodes;
        // Keeps the deepest depth within MaxNodes, whatever order the D fields come in. With D3
        // 8902 and D5 4865609, only D3 passes the limit, so the row keeps depth 3 and 8902.
        if (nodes <= MaxNodes && depth > row.depth) {
          row.depth = depth;
          row.nodes = nodes;
        }
      }
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST_F(MoveGeneration, PerftSuiteMatchesPublishedCounts) {
  std::vector<PerftRow> rows = perft_suite();
  // Requiring at least 19 rows stops a missing or truncated data file from passing with nothing
  // checked.
  ASSERT_GE(rows.size(), 19u);
  for (const PerftRow& row : rows) {
    ASSERT_GT(row.depth, 0) << row.id;
    Position    pos    = position(row.fen);
    // Comparing the FEN before and after makes perft's make and undo restore the position exactly.
    std::string before = pos.to_fen();
    EXPECT_EQ(::Test::perft(pos, row.depth), row.nodes) << row.id << " depth " << row.depth;
    EXPECT_EQ(pos.to_fen(), before) << row.id;
  }
}

// The colour-mirrored position has the same tree.
TEST_F(MoveGeneration, PerftOfFlippedPositionIsTheSame) {
  for (const PerftRow& row : perft_suite()) {
    // flipped_copy fills flipped as the colour mirror of pos. The depth is capped at 3 because
    // every row is searched twice.
    Position pos = position(row.fen), flipped;
    flipped.flipped_copy(pos);
    int depth = std::min(row.depth, 3);
    EXPECT_EQ(::Test::perft(flipped, depth), ::Test::perft(pos, depth)) << row.id;
  }
}

TEST_F(MoveGeneration, PerftEdgeCases) {
  Position start = position(StartPosition);
  // Depth 0 counts the root as one node. A side that is mated or stalemated has no moves, so every
  // deeper count is 0.
  EXPECT_EQ(::Test::perft(start, 0), 1u);
  EXPECT_EQ(::Test::perft(start, 1), 20u);
  EXPECT_EQ(::Test::perft(start, 2), 400u);
  Position mate      = position("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
  Position stalemate = position("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  for (int depth = 1; depth <= 3; depth++) {
    EXPECT_EQ(::Test::perft(mate, depth), 0u);
    EXPECT_EQ(::Test::perft(stalemate, depth), 0u);
  }
}

TEST_F(MoveGeneration, DividePrintsSortedRunningTotals) {
  Position pos = position(StartPosition);
  // divide_perft's output is captured. Each line is "move count running-total", sorted by move
  // text. At depth 1 every count is 1, so the total on line i is i+1.
  testing::internal::CaptureStdout();
  ::Test::divide_perft(pos, 1);
  std::istringstream out(testing::internal::GetCapturedStdout());
  const char*        order[] = { "a2a3", "a2a4", "b1a3", "b1c3", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4",
                                 "e2e3", "e2e4", "f2f3", "f2f4", "g1f3", "g1h3", "g2g3", "g2g4", "h2h3", "h2h4" };
  std::string        line;
  for (int i = 0; i < 20; i++) {
    ASSERT_TRUE(std::getline(out, line));
    EXPECT_EQ(line, std::string(order[i]) + " 1 " + std::to_string(i + 1));
  }
  EXPECT_FALSE(std::getline(out, line));

  // The mated side has no root moves, so nothing at all is printed, not even a total.
  testing::internal::CaptureStdout();
  Position mate = position("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
  ::Test::divide_perft(mate, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(MoveGeneration, StartPositionOrder) {
  Position  pos = position(StartPosition);
  MoveStack list[256];
  // The start position has no captures. The quiet moves come as single pawn pushes from a to h,
  // then the double pushes, then knight moves by from-square.
  EXPECT_EQ(generate_captures(pos, list), 0);
  int                      n        = generate_noncaptures(pos, list);
  std::vector<std::string> expected = {
    "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
    "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"
  };
  EXPECT_EQ(texts(list, n), expected);
}

// Queen promotions belong to the captures, under-promotions to the quiet
// moves; en passant closes the pawn captures.
TEST_F(MoveGeneration, PromotionAndEnPassantOrder) {
  MoveStack                list[256];
  Position                 pos      = position("k6r/6P1/8/8/8/8/8/4K3 w - - 0 1");
  // The queen promotion that captures on h8 comes before the push to g8. The under-promotions then
  // lead the quiet list in rook, bishop, knight order, again capture first.
  std::vector<std::string> captures = texts(list, generate_captures(pos, list));
  ASSERT_GE(captures.size(), 2u);
  EXPECT_EQ(captures[0], "g7h8q");
  EXPECT_EQ(captures[1], "g7g8q");
  std::vector<std::string> quiet = texts(list, generate_noncaptures(pos, list));
  ASSERT_GE(quiet.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(quiet.begin(), quiet.begin() + 6),
            (std::vector<std::string>{ "g7h8r", "g7h8b", "g7h8n", "g7g8r", "g7g8b", "g7g8n" }));

  pos      = position("4k3/1P6/8/3pP3/8/8/8/4K3 w - d6 0 1");
  captures = texts(list, generate_captures(pos, list));
  EXPECT_EQ(captures, (std::vector<std::string>{ "b7b8q", "e5d6" }));
  // list still holds the capture list from the last call, whose second entry is e5d6.
  EXPECT_TRUE(move_is_ep(list[1].move));
}

TEST_F(MoveGeneration, CastlingCases) {
  struct Case {
    const char* fen;
    Move        castle;
    bool        generated;
    const char* why;
  };
  // f1 attacked forbids king-side castling. Only b1 attacked still allows queen-side castling,
  // since the king never crosses b1, but a piece on b1 forbids it. The last two rows are Chess960
  // castling with the rook on b1 and the king on d1: an enemy rook on a1 makes the castle illegal,
  // and an empty a1 allows it.
  const Case cases[] = {
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", make_castle_move(SQ_E1, SQ_H1), true, "standard king side" },
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", make_castle_move(SQ_E1, SQ_A1), true, "standard queen side" },
    { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", make_castle_move(SQ_E8, SQ_A8), true, "black queen side" },
    { "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", make_castle_move(SQ_E1, SQ_H1), false, "f1 attacked" },
    { "r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", make_castle_move(SQ_E1, SQ_A1), true, "only b1 attacked" },
    { "r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", make_castle_move(SQ_E1, SQ_A1), false, "b1 occupied" },
    { "6kr/8/8/8/8/8/8/6KR w Hh - 0 1", make_castle_move(SQ_G1, SQ_H1), true, "Chess960 king g1 rook h1" },
    { "4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", make_castle_move(SQ_D1, SQ_B1), false, "rook b1 shields c1 from a1" },
    { "4k3/8/8/8/8/8/8/1R1K4 w B - 0 1", make_castle_move(SQ_D1, SQ_B1), true, "rook b1, a1 empty" },
  };
  for (const Case& c : cases) {
    Position pos = position(c.fen);
    EXPECT_EQ(contains(legal_moves(pos), c.castle), c.generated) << c.why;
  }
  // Never out of check: the king's own square is on its path.
  Position pos = position("4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1");
  // The rook on e8 checks the king on e1, so no castle may appear.
  for (Move m : legal_moves(pos))
    EXPECT_FALSE(move_is_castle(m));
}

TEST_F(MoveGeneration, EvasionCases) {
  MoveStack list[256];
  // Double check: only the king moves.
  Position pos = position("4k3/8/8/8/8/5n2/8/r3K2R w K - 0 1");
  ASSERT_EQ(count_1s(pos.checkers()), 2);
  int n = generate_evasions(pos, list);
  ASSERT_GT(n, 0);
  for (int i = 0; i < n; i++)
    EXPECT_EQ(move_from(list[i].move), SQ_E1) << move_to_string(list[i].move);

  // King steps first, then captures of the checker, then interpositions.
  pos = position("7k/8/8/4r3/2N5/8/3P4/R3K3 w - - 0 1");
  EXPECT_EQ(texts(list, generate_evasions(pos, list)),
            (std::vector<std::string>{ "e1d1", "e1f1", "e1f2", "c4e5", "c4e3" }));

  // Taking the checking pawn en passant would open the bishop's diagonal.
  pos = position("4k3/1b6/8/3pP3/4K3/8/8/8 w - d6 0 1");
  ASSERT_EQ(pos.ep_square(), SQ_D6);
  std::vector<Move> evasions = moves_of(list, generate_evasions(pos, list));
  EXPECT_FALSE(contains(evasions, make_ep_move(SQ_E5, SQ_D6)));
  pos      = position("4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1");
  evasions = moves_of(list, generate_evasions(pos, list));
  EXPECT_TRUE(contains(evasions, make_ep_move(SQ_E5, SQ_D6)));

  // En passant takes the pushed pawn only: when another pawn gives the check
  // (a set-up position can have both) it is no evasion.
  pos = position("8/8/8/3pPp2/6K1/8/8/7k w - d6 0 1");
  ASSERT_EQ(pos.ep_square(), SQ_D6);
  ASSERT_EQ(pos.checkers(), set_mask_bb(SQ_F5));
  evasions = moves_of(list, generate_evasions(pos, list));
  EXPECT_FALSE(contains(evasions, make_ep_move(SQ_E5, SQ_D6)));
}

TEST_F(MoveGeneration, ChecksCases) {
  MoveStack list[256];
  struct Case {
    const char*              fen;
    std::vector<std::string> checks;
  };
  // A pawn checks diagonally, so e7e5 checks the king on d4 and e7e6 checks the king on d5. In the
  // third case the knight on a2 is all that blocks the a1 rook from the a8 king, so every knight
  // move discovers check. Those moves come in ascending square order: c1, c3, b4.
  const Case cases[] = {
    { "4k3/4p3/8/8/3K4/8/8/8 b - - 0 1", { "e7e5" } },
    { "4k3/4p3/8/3K4/8/8/8/8 b - - 0 1", { "e7e6" } },
    // A candidate knight gives all its quiet moves, ascending.
    { "k7/8/8/8/8/8/N7/R3K3 w - - 0 1", { "a2c1", "a2c3", "a2b4" } },
  };
  for (const Case& c : cases) {
    Position pos = position(c.fen);
    EXPECT_EQ(texts(list, generate_checks(pos, list)), c.checks) << c.fen;
  }
}

TEST_F(MoveGeneration, PinnedRookMovesAlongThePinOnly) {
  // The rook on e7 pins the e2 rook against the e1 king. The moves are sorted because order is not
  // under test here.
  Position                 pos = position("4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1");
  std::vector<std::string> rookMoves;
  for (Move m : legal_moves(pos))
    if (move_from(m) == SQ_E2)
      rookMoves.push_back(move_to_string(m));
  std::sort(rookMoves.begin(), rookMoves.end());
  EXPECT_EQ(rookMoves, (std::vector<std::string>{ "e2e3", "e2e4", "e2e5", "e2e6", "e2e7" }));
}

// Over many random positions: checks are exactly the quiet checking moves,
// move_is_check agrees with making the move, and the legal list is the
// pseudo-legal list filtered by making each move.
TEST_F(MoveGeneration, GeneratorsAgreeOnRandomPositions) {
  MoveStack list[256];
  Position  pos;
  for (int iteration = 0; iteration < 3000; iteration++) {
    ::Test::random_position(pos);
    Color             us    = pos.side_to_move();
    std::vector<Move> legal = legal_moves(pos);

    // After each legal move, the mover's king must not be attacked, and is_check must match what
    // move_is_check predicted before the move.
    for (Move m : legal) {
      UndoInfo u;
      bool     gives = pos.move_is_check(m);
      pos.do_move(m, u);
      ASSERT_FALSE(pos.attacks_to(pos.king_square(us), opposite_color(us))) << pos.to_fen();
      ASSERT_EQ(pos.is_check(), gives) << move_to_string(m) << " " << pos.to_fen();
      pos.undo_move(m, u);
    }
    // generate_checks is only compared when the side to move is not in check.
    if (pos.is_check())
      continue;

    std::vector<Move> quiet  = moves_of(list, generate_noncaptures(pos, list));
    std::vector<Move> checks = moves_of(list, generate_checks(pos, list));
    // Every generated check must be a quiet move to an empty square that the noncapture list also
    // holds, and never a promotion, castle or en-passant move.
    for (Move m : checks) {
      ASSERT_TRUE(contains(quiet, m)) << move_to_string(m) << " " << pos.to_fen();
      ASSERT_FALSE(move_promotion(m) || move_is_castle(m) || move_is_ep(m));
      ASSERT_TRUE(pos.square_is_empty(move_to(m)));
    }
    // Conversely, every legal non-capturing, non-promoting, non-castling move that gives check
    // must appear among the checks.
    for (Move m : legal) {
      if (!pos.move_is_capture(m) && !move_promotion(m) && !move_is_castle(m) && pos.move_is_check(m)) {
        ASSERT_TRUE(contains(checks, m)) << move_to_string(m) << " " << pos.to_fen();
      }
    }
  }
}

// generate_move_if_legal accepts exactly the legal moves, whatever word it
// is handed: moves of other positions, random squares, odd flags.
TEST_F(MoveGeneration, MoveIfLegalAcceptsExactlyTheLegalMoves) {
  Position pos, other;
  for (int iteration = 0; iteration < 3000; iteration++) {
    ::Test::random_position(pos);
    if (pos.is_check())
      continue;
    ::Test::random_position(other);
    std::vector<Move> legal      = legal_moves(pos);
    // The candidates are this position's legal moves, another position's legal moves, random
    // words, and each legal move with one of several bits at or above bit 12 toggled. That last
    // group gives near-misses of real moves.
    std::vector<Move> candidates = legal;
    for (Move m : legal_moves(other))
      candidates.push_back(m);
    for (int i = 0; i < 20; i++)
      candidates.push_back(::Test::random_pseudo_move());
    for (Move m : legal) {
      candidates.push_back(Move(m ^ 0x8000));
      candidates.push_back(Move(m ^ 0x10000));
      candidates.push_back(Move(m ^ (QUEEN << 12)));
      candidates.push_back(Move(m ^ (1 << 12)));
    }
    for (Move m : candidates)
      ASSERT_EQ(generate_move_if_legal(pos, m), contains(legal, m) ? m : MOVE_NONE)
          << move_to_string(m) << " (" << int(m) << ") in " << pos.to_fen();
  }

  // The listed refusals.
  Position p = position("4k3/P7/8/8/8/8/4P3/4KN2 w - - 0 1");
  EXPECT_EQ(generate_move_if_legal(p, make_move(SQ_A7, SQ_A8)), MOVE_NONE);
  EXPECT_EQ(generate_move_if_legal(p, make_promotion_move(SQ_A7, SQ_A8, QUEEN)),
            make_promotion_move(SQ_A7, SQ_A8, QUEEN));
  EXPECT_EQ(generate_move_if_legal(p, make_promotion_move(SQ_F1, SQ_E3, QUEEN)), MOVE_NONE);
  EXPECT_EQ(generate_move_if_legal(p, make_move(SQ_E8, SQ_E7)), MOVE_NONE);
  Position blocked = position("4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1");
  EXPECT_EQ(generate_move_if_legal(blocked, make_move(SQ_E2, SQ_E4)), MOVE_NONE);
}

// Published Chess960 counts: castling with rook-file letters, the king and
// rook paths crossing each other.
TEST_F(MoveGeneration, Chess960Perft) {
  struct Case {
    const char* fen;
    int         depth;
    uint64_t    nodes;
  };
  // Both Chess960 cases use rook-file castling letters. In these positions the king and rook paths
  // cross each other.
  const Case cases[] = {
    { "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 4, 326672 },
    { "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 4, 667366 },
  };
  for (const Case& c : cases) {
    Position pos = position(c.fen);
    EXPECT_EQ(::Test::perft(pos, c.depth), c.nodes) << c.fen;
  }
}
