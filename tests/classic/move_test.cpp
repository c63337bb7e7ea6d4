#include <cstring>
#include <random>

#include "classic_setup.h"
#include "zobrist.h"

namespace {

// The squares of each piece code, in ascending order: a piece list compared
// without the order of its entries.
std::vector<std::vector<int>> list_contents(const position_t& pos) {
  std::vector<std::vector<int>> lists(16);
  for (int code = WP; code <= BK; code++) {
    if (type_of(code) < PAWN || type_of(code) > KING)
      continue;
    for (int sq = first_square(&pos, code); sq <= 0x77; sq = pos.piece_list[sq].n)
      lists[code].push_back(sq);
    std::sort(lists[code].begin(), lists[code].end());
  }
  return lists;
}

// Every field equal, the order inside a piece list aside; the key history up
// to gply (make_move writes the entry at gply, unmake_move leaves it).
void expect_same_position(const position_t& a, const position_t& b, const std::string& where) {
  EXPECT_EQ(std::memcmp(a.board_, b.board_, sizeof a.board_), 0) << where;
  EXPECT_EQ(list_contents(a), list_contents(b)) << where;
  EXPECT_EQ(a.last_move, b.last_move) << where;
  EXPECT_EQ(a.ep_square, b.ep_square) << where;
  EXPECT_EQ(a.castle_flags, b.castle_flags) << where;
  EXPECT_EQ(a.rule50, b.rule50) << where;
  EXPECT_EQ(a.gply, b.gply) << where;
  EXPECT_EQ(a.side, b.side) << where;
  EXPECT_EQ(a.xside, b.xside) << where;
  EXPECT_EQ(std::memcmp(a.piece_count, b.piece_count, sizeof a.piece_count), 0) << where;
  EXPECT_EQ(a.material[0], b.material[0]) << where;
  EXPECT_EQ(a.material[1], b.material[1]) << where;
  EXPECT_EQ(a.psq[0], b.psq[0]) << where;
  EXPECT_EQ(a.psq[1], b.psq[1]) << where;
  EXPECT_EQ(a.check, b.check) << where;
  EXPECT_EQ(a.check_sqs[0], b.check_sqs[0]) << where;
  EXPECT_EQ(a.check_sqs[1], b.check_sqs[1]) << where;
  EXPECT_EQ(a.key, b.key) << where;
  EXPECT_EQ(a.pkey, b.pkey) << where;
  EXPECT_EQ(std::memcmp(a.previous_keys, b.previous_keys, sizeof(hashkey_t) * a.gply), 0) << where;
  EXPECT_EQ(std::memcmp(a.pawn_files_, b.pawn_files_, sizeof a.pawn_files_), 0) << where;
}

TEST(ClassicMakeMove, EveryMoveOfThePerftTreesIsUndoneExactly) {
  for (const PerftRow& row : perft_suite()) {
    position_t pos = position_from(row.fen);
    walk_tree(&pos, 2, [&](position_t* p) {
      ASSERT_TRUE(position_is_ok(p)) << row.id;
      const position_t before = *p;
      move_stack_t     list[MAX_MOVES];
      for (move_t m : moves_of(list, generate_moves(p, list))) {
        undo_info_t u;
        make_move(p, m, &u);
        ASSERT_TRUE(position_is_ok(p)) << row.id << " after " << move_text(m);
        unmake_move(p, m, &u);
        expect_same_position(*p, before, row.id + " " + move_text(m));
        if (HasFailure())
          return;
      }
    });
  }
}

// Random games of legal moves and null moves from every perft position; the
// invariant holds after each step, and undoing the whole line restores the
// start.
TEST(ClassicMakeMove, RandomWalksWithNullMovesUndoExactly) {
  std::mt19937 rng(20240601);
  for (const PerftRow& row : perft_suite()) {
    const position_t start = position_from(row.fen);
    for (int walk = 0; walk < 20; walk++) {
      position_t pos = start;
      struct step_t {
        move_t      m;
        bool        null;
        undo_info_t u;
      };
      std::vector<step_t> line;
      for (int ply = 0; ply < 60; ply++) {
        step_t s{};
        if (!pos.check && rng() % 8 == 0) {
          s.null = true;
          make_nullmove(&pos, &s.u);
        } else {
          std::vector<move_t> legal = legal_moves(&pos);
          if (legal.empty())
            break;
          s.m = legal[rng() % legal.size()];
          make_move(&pos, s.m, &s.u);
        }
        line.push_back(s);
        ASSERT_TRUE(position_is_ok(&pos)) << row.id << " walk " << walk << " ply " << ply;
      }
      for (auto it = line.rbegin(); it != line.rend(); ++it) {
        if (it->null)
          unmake_nullmove(&pos, &it->u);
        else
          unmake_move(&pos, it->m, &it->u);
      }
      expect_same_position(pos, start, row.id + " walk " + std::to_string(walk));
      if (HasFailure())
        return;
    }
  }
}

TEST(ClassicMakeMove, NullMoveChangesSideKeyAndEnPassantOnly) {
  position_t  pos = position_from("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
  undo_info_t u;
  make_move(&pos, text_move(pos, "d7d5"), &u);
  ASSERT_EQ(pos.ep_square, D6);
  const position_t before = pos;
  undo_info_t      nu;
  make_nullmove(&pos, &nu);
  EXPECT_EQ(pos.side, BLACK);
  EXPECT_EQ(pos.ep_square, 0);
  EXPECT_EQ(pos.last_move, MOVE_NULL);
  EXPECT_EQ(pos.key, before.key ^ ZobColour ^ ZobEP[sq64(D6)]);
  EXPECT_EQ(pos.pkey, before.pkey);
  EXPECT_EQ(pos.previous_keys[before.gply], before.key);
  EXPECT_FALSE(position_is_check(&pos));
  unmake_nullmove(&pos, &nu);
  expect_same_position(pos, before, "null move");
}

TEST(ClassicMakeMove, Chess960CastlingWithKingOnF1AndRookOnG1) {
  position_t       pos    = position_from("4k3/8/8/8/8/8/8/5KR1 w G - 0 1");
  const position_t before = pos;
  const move_t     castle = text_move(pos, "f1g1");
  ASSERT_TRUE(move_is_castle(castle));
  undo_info_t u;
  make_move(&pos, castle, &u);
  EXPECT_EQ(pos.board(G1), WK);
  EXPECT_EQ(pos.board(F1), WR);
  EXPECT_EQ(king_square(&pos, WHITE), G1);
  EXPECT_EQ(pos.castle_flags & 3, 3);
  EXPECT_TRUE(position_is_ok(&pos));
  unmake_move(&pos, castle, &u);
  EXPECT_EQ(pos.board(F1), WK);
  EXPECT_EQ(pos.board(G1), WR);
  expect_same_position(pos, before, "f1g1");
}

TEST(ClassicMakeMove, CastlingRights) {
  struct Case {
    const char* fen;
    const char* move;
    int         flags;  // castle_flags after the move
  };
  const Case cases[] = {
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 2 | 8 },  // captures the rook at home
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h8", 1 | 4 },
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", 1 | 2 },  // the king leaves home
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 1 | 2 },
    { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h7", 4 },
    // Rights read from a FEN whose king stands elsewhere go only with a move
    // from the king's initial square, not with one onto it.
    { "r3k2r/8/8/8/8/8/3K4/R6R w KQkq - 0 1", "d2e1", 0 },
  };
  for (const Case& c : cases) {
    position_t  pos = position_from(c.fen);
    undo_info_t u;
    make_move(&pos, text_move(pos, c.move), &u);
    EXPECT_EQ(pos.castle_flags, c.flags) << c.fen << " " << c.move;
    EXPECT_EQ(pos.key, compute_hash_key(&pos)) << c.fen << " " << c.move;
  }
}

TEST(ClassicMakeMove, CheckersAfterAMove) {
  // Knight to d6 checks and uncovers the rook: double check, both squares.
  position_t  pos = position_from("4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1");
  undo_info_t u;
  make_move(&pos, text_move(pos, "e4d6"), &u);
  EXPECT_EQ(pos.check, 2);
  EXPECT_EQ(sorted({ pos.check_sqs[0], pos.check_sqs[1] }), sorted({ D6, E1 }));
  EXPECT_TRUE(position_is_check(&pos));

  // A promotion that checks is found by the full scan.
  position_t promo = position_from("7k/1P6/8/8/8/8/8/K7 w - - 0 1");
  make_move(&promo, text_move(promo, "b7b8q"), &u);
  EXPECT_EQ(promo.check, 1);
  EXPECT_EQ(promo.check_sqs[0], B8);

  // Just set up: the king square is tested directly.
  position_t fresh = position_from("4k3/8/8/8/8/8/8/K3R3 b - - 0 1");
  EXPECT_EQ(fresh.last_move, MOVE_END);
  EXPECT_EQ(fresh.check, 1);
  EXPECT_TRUE(position_is_check(&fresh));
}

TEST(ClassicMakeMove, LegalityOfPinnedPiecesAndEnPassant) {
  struct Case {
    const char* fen;
    const char* move;
    bool        legal;
  };
  const Case cases[] = {
    { "4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", false },  // knight pinned on the file
    { "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", true },   // rook along its pin line
    { "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", false },  // ... and off it
    { "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e8", true },   // taking the pinner
    { "6k1/8/8/8/8/8/8/3rK3 w - - 0 1", "e1f1", false },     // into the rook's rank
    { "6k1/8/8/8/8/8/8/3rK3 w - - 0 1", "e1d1", true },      // taking the undefended rook
  };
  for (const Case& c : cases) {
    position_t pos = position_from(c.fen);
    // The rook on d1 gives check: legality there is the evasions' business.
    if (pos.check) {
      move_stack_t             list[MAX_MOVES];
      std::vector<std::string> evasions = texts_of(moves_of(list, generate_check_evasions(&pos, list)));
      EXPECT_EQ(std::find(evasions.begin(), evasions.end(), c.move) != evasions.end(), c.legal)
          << c.fen << " " << c.move;
      continue;
    }
    EXPECT_EQ(move_is_legal(&pos, text_move(pos, c.move)), c.legal) << c.fen << " " << c.move;
  }

  // En passant that would uncover the rook on the king's rank is refused.
  position_t  ep = position_from("3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1");
  undo_info_t u;
  make_move(&ep, text_move(ep, "d7d5"), &u);
  ASSERT_EQ(ep.ep_square, D6);
  const move_t capture = text_move(ep, "c5d6");
  ASSERT_TRUE(move_is_ep(capture));
  EXPECT_FALSE(move_is_legal(&ep, capture));
  EXPECT_FALSE(ep_is_legal(&ep, capture));
}

// A game far longer than the key history: knights out and back for 3000
// plies.  Nothing is written past previous_keys, gply stays within it, and
// every repetition inside the fifty-move window is still there to be seen.
TEST(ClassicMakeMove, A3000PlyGameStaysInsideTheKeyHistory) {
  position_t             pos      = position_from(StartFen);
  const char*            cycle[4] = { "g1f3", "g8f6", "f3g1", "f6g8" };
  std::vector<hashkey_t> game{ pos.key };
  bool                   rebased = false;
  for (int ply = 0; ply < 3000; ply++) {
    const int   gply_before = pos.gply;
    undo_info_t u;
    make_move(&pos, text_move(pos, cycle[ply % 4]), &u);
    game.push_back(pos.key);
    ASSERT_GT(pos.gply, 0);
    ASSERT_LE(pos.gply, PREVIOUS_KEYS_SIZE);
    rebased |= pos.gply < gply_before;
    ASSERT_GE(pos.gply, std::min(ply + 1, PREVIOUS_KEYS_KEPT));
    // previous_keys[gply - i] is the key i plies back, as far as the
    // fifty-move window reaches.
    for (int i = 1; i <= std::min({ 100, pos.gply, ply + 1 }); i++)
      ASSERT_EQ(pos.previous_keys[pos.gply - i], game[game.size() - 1 - i]) << "ply " << ply << " back " << i;
  }
  EXPECT_TRUE(rebased);
  EXPECT_EQ(pos.rule50, 3000);
  EXPECT_TRUE(position_is_ok(&pos));

  // Null moves share the history.
  for (int i = 0; i < 2 * PREVIOUS_KEYS_SIZE; i++) {
    undo_info_t u;
    make_nullmove(&pos, &u);
    ASSERT_LE(pos.gply, PREVIOUS_KEYS_SIZE);
  }
}

}  // namespace
