#include <cstring>
#include <map>

#include "extend.h"
#include "order.h"
#include "search_setup.h"

namespace {

struct Scored {
  std::map<std::string, int> score;  // by move text
  bool                       hanging;
};

// A stack at ply 2 whose ply-1 move went to prev_to, with the moves of pos
// in list.
void stack_at_ply_two(const position_t& pos, int prev_to, const search_stack_t& killers2,
                      const search_stack_t& killers0, move_stack_t* list, search_stack_t* sstack) {
  sstack[0]        = killers0;
  sstack[1].move   = encode_move(F6, prev_to, KNIGHT, 0);
  sstack[2]        = killers2;
  sstack[2].ms_ptr = list;
  sstack[3].ms_ptr = generate_moves(&pos, list);
}

// order_moves at ply 2 of a stack whose ply-1 move went to prev_to.
Scored order(const position_t& pos, move_t pvmove, int prev_to, const search_stack_t& killers2,
             const search_stack_t& killers0) {
  static move_stack_t list[MAX_MOVES];
  search_stack_t      sstack[STACK_PLIES] = {};
  stack_at_ply_two(pos, prev_to, killers2, killers0, list, sstack);
  order_moves(&pos, sstack, 2, pvmove);
  Scored s{ {}, sstack[2].last_moved_piece_hanging };
  for (move_stack_t* ms = list; ms < sstack[3].ms_ptr; ms++)
    s.score[move_text(ms->move)] = ms->score;
  return s;
}

search_stack_t killers(move_t killer, move_t killer2, move_t mate_killer) {
  search_stack_t ss{};
  ss.killer      = killer;
  ss.killer2     = killer2;
  ss.mate_killer = mate_killer;
  return ss;
}

struct ClassicOrdering : testing::Test {
  void SetUp() override {
    init_classic_engine();
    init_engine_options(WHITE);
    clear_history();
  }
  void TearDown() override { clear_history(); }
};

// White to move: a queen promotion that takes a rook, a knight that just
// landed on e4 and can be taken, an even knight trade on d5, losing captures
// on g4 and h5, and quiet rook and queen moves for killers and history.
constexpr const char* OrderingFen = "r3k2r/1P1p4/4p3/3n3p/4n1p1/2N5/6Q1/R3K2R w - - 0 1";

TEST_F(ClassicOrdering, EveryRowOfTheOrderingTable) {
  const position_t pos                                  = position_from(OrderingFen);
  const move_t     pv                                   = text_move(pos, "g2g4");  // a losing capture
  History[WHITE][history_index(text_move(pos, "g2f3"))] = 12345;
  const Scored s = order(pos, pv, E4, killers(text_move(pos, "a1b1"), text_move(pos, "a1c1"), text_move(pos, "e1f1")),
                         killers(text_move(pos, "a1d1"), text_move(pos, "h1g1"), MOVE_END));
  struct Row {
    const char* move;
    int         score;
  };
  const Row rows[] = {
    { "g2g4", 1000000000 },         // the principal-variation move, though it loses the queen
    { "e1f1", 999999999 },          // the mate killer
    { "b7a8q", 100000000 + ROOK },  // a queen promotion that loses nothing: + the captured type
    { "c3e4", 100000000 + 832 },    // winning the piece that just moved: + the exchange gain
    { "g2e4", 100000000 + 832 },
    { "h1h5", 256 - 1292 },  // a losing capture scores its loss
    { "c3d5", 90000000 },    // an even trade ties with the first killer
    { "a1b1", 90000000 },    // killers of this ply
    { "a1c1", 89999999 },
    { "a1d1", 89999998 },  // killers of two plies up
    { "h1g1", 89999997 },
    { "g2f3", 12345 },  // history
    { "g2h2", 0 },
  };
  for (const Row& row : rows) {
    ASSERT_EQ(s.score.count(row.move), 1u) << row.move;
    EXPECT_EQ(s.score.at(row.move), row.score) << row.move;
  }
  EXPECT_TRUE(s.hanging) << "the knight that just moved can be won";
}

TEST_F(ClassicOrdering, NoMoveToTryFirstIsNotTheMoveA1B1) {
  // The end marker 1 has the low bits of a1-b1; it must not lift that move.
  const position_t pos = position_from(OrderingFen);
  const Scored     s =
      order(pos, MOVE_END, H8, killers(MOVE_END, MOVE_END, MOVE_END), killers(MOVE_END, MOVE_END, MOVE_END));
  EXPECT_EQ(s.score.at("a1b1"), 0);
  EXPECT_FALSE(s.hanging);
  EXPECT_EQ(s.score.at("c3e4"), 90000000 + 832) << "not a recapture now";
}

// Only a recapture that wins something on the square the last move went to
// ranks with the winning captures and marks the moved piece as hanging: the
// even knight trade on d5 (e6 takes back) stays at 90000000.
TEST_F(ClassicOrdering, AnEvenRecaptureIsNoWinningOne) {
  const position_t pos = position_from(OrderingFen);
  const Scored     s =
      order(pos, MOVE_END, D5, killers(MOVE_END, MOVE_END, MOVE_END), killers(MOVE_END, MOVE_END, MOVE_END));
  EXPECT_EQ(s.score.at("c3d5"), 90000000);
  EXPECT_EQ(s.score.at("c3e4"), 90000000 + 832);
  EXPECT_FALSE(s.hanging);
}

TEST_F(ClassicOrdering, DeferredScoresEndAsTheFullOrdering) {
  // Whatever the move tried first, the scores left out and filled in later
  // come out as order_moves gives them; while some are missing, the first
  // pick is the move tried first.
  const position_t pos                                  = position_from(OrderingFen);
  History[WHITE][history_index(text_move(pos, "g2f3"))] = 12345;
  const search_stack_t k2 = killers(text_move(pos, "a1b1"), text_move(pos, "a1c1"), text_move(pos, "e1f1"));
  const search_stack_t k0 = killers(text_move(pos, "a1d1"), text_move(pos, "h1g1"), MOVE_END);
  for (const char* first : { "g2g4", "c3d5", "b7a8q", "a1b1", "e1f1", "" }) {
    const move_t pv   = *first ? text_move(pos, first) : MOVE_END;
    const Scored full = order(pos, pv, E4, k2, k0);

    static move_stack_t list[MAX_MOVES];
    search_stack_t      sstack[STACK_PLIES] = {};
    stack_at_ply_two(pos, E4, k2, k0, list, sstack);
    const bool missing = order_moves_deferred(&pos, sstack, 2, pv);
    EXPECT_EQ(missing, *first != 0) << first;
    move_stack_t* next = list;
    if (missing) {
      EXPECT_EQ(pick_move(&next, sstack[3].ms_ptr, true), pv) << first;
      complete_move_order(&pos, sstack, 2, next);
    }
    for (move_stack_t* ms = list; ms < sstack[3].ms_ptr; ms++)
      EXPECT_EQ(ms->score, full.score.at(move_text(ms->move))) << first << ": " << move_text(ms->move);
  }
}

TEST_F(ClassicOrdering, HistoryIsHalvedWhenAnEntryReachesTheKillerScores) {
  const position_t pos                 = position_from(OrderingFen);
  const move_t     quiet               = text_move(pos, "g2f3");
  const move_t     other               = text_move(pos, "a1b1");
  History[WHITE][history_index(quiet)] = HISTORY_MAX - 100;
  History[BLACK][7]                    = 1001;
  History[WHITE][history_index(other)] = 40;
  search_stack_t sstack[STACK_PLIES]   = {};
  inc_history(sstack, 3, quiet, WHITE, 120, 0);
  EXPECT_EQ(History[WHITE][history_index(quiet)], (HISTORY_MAX + 20) / 2);
  EXPECT_EQ(History[BLACK][7], 500u);
  EXPECT_EQ(History[WHITE][history_index(other)], 20u);
  EXPECT_EQ(sstack[3].killer, quiet);

  // A second cut-off by another move shifts the killers; a capture is no killer.
  inc_history(sstack, 3, other, WHITE, 60, 0);
  EXPECT_EQ(sstack[3].killer, other);
  EXPECT_EQ(sstack[3].killer2, quiet);
  const move_t capture = text_move(pos, "c3d5");
  inc_history(sstack, 3, capture, WHITE, 60, VALUE_MATE - 1 - 3);
  EXPECT_EQ(sstack[3].killer, other);
  EXPECT_EQ(sstack[3].mate_killer, capture) << "a move that mates at once is the mate killer, capture or not";
  EXPECT_EQ(History[WHITE][history_index(capture)], 0u);
}

TEST(ClassicPickMove, BestFirstThenInListOrder) {
  move_stack_t  list[] = { { 101, 5 }, { 102, 9 }, { 103, 9 }, { 104, -10000000 }, { 105, 1 } };
  move_stack_t* next   = list;
  move_stack_t* end    = list + 5;
  EXPECT_EQ(pick_move(&next, end, true), 102) << "the first of equal best scores";
  EXPECT_EQ(pick_move(&next, end, true), 103);
  EXPECT_EQ(pick_move(&next, end, false), 101) << "list order: whatever is at the front (swapped there)";
  EXPECT_EQ(pick_move(&next, end, true), 105);
  EXPECT_EQ(pick_move(&next, end, true), 104);
  EXPECT_EQ(pick_move(&next, end, true), MOVE_NULL);

  move_stack_t floor[] = { { 201, -10000000 }, { 202, -20000000 } };
  next                 = floor;
  EXPECT_EQ(pick_move(&next, floor + 2, true), 201) << "nothing above the floor: the front entry";
}

// ---------------------------------------------------------------------------
// Extensions
// ---------------------------------------------------------------------------

struct ClassicExtensions : ClassicOrdering {
  // The extension of text in fen, the node having check checkers and evasions
  // replies; the mate threat as given.
  int extension(const char* fen, const char* text, int check = 0, int evasions = 0, int mate_threat = 0) {
    position_t     pos = position_from(fen);
    search_stack_t ss{};
    ss.move            = text_move(pos, text);
    ss.check           = check;
    ss.num_of_evasions = evasions;
    undo_info_t u;
    make_move(&pos, ss.move, &u);
    const int ext = extend(&pos, &ss, mate_threat);
    EXPECT_EQ(ss.extension, ext) << text;
    return ext;
  }
};

TEST_F(ClassicExtensions, TableOfCases) {
  struct Row {
    const char* fen;
    const char* move;
    int         check, evasions, mate_threat, ext;
    const char* why;
  };
  const Row rows[] = {
    { "4k3/3r3p/4P3/8/8/8/P7/6K1 w - - 0 1", "e6d7", 0, 0, 0, 90, "takes a rook into a pawn ending, with check" },
    { "4k3/3q3p/4P3/8/8/8/P7/6K1 w - - 0 1", "e6d7", 0, 0, 0, 150, "takes a queen into a pawn ending" },
    { "4k3/3n3p/4P3/8/8/8/P7/6K1 w - - 0 1", "e6d7", 0, 0, 0, 60, "takes a knight into a pawn ending" },
    { "4k3/8/8/3p4/4P3/8/8/6K1 w - - 0 1", "e4d5", 0, 0, 0, 0, "a pawn taken is no pawn ending bonus" },
    { "4k3/3r3p/4P3/8/8/8/P7/R5K1 w - - 0 1", "e6d7", 0, 0, 0, 60, "a rook still on the board: the check only" },
    { "6k1/8/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 1, 1, 0, 60, "check plus a single reply, capped at a ply" },
    { "6k1/8/8/8/8/8/8/R5K1 w - - 0 1", "a1a2", 1, 1, 0, 45, "a single reply" },
    { "6k1/8/8/8/8/8/8/R5K1 w - - 0 1", "a1a2", 1, 2, 0, 20, "two replies" },
    { "6k1/8/8/8/8/8/8/R5K1 w - - 0 1", "a1a2", 1, 3, 0, 0, "three replies" },
    { "6k1/8/8/8/8/8/8/R5K1 w - - 0 1", "a1a2", 0, 0, 1, 45, "a mate threat" },
    { "6k1/8/4P3/8/8/8/8/6K1 w - - 0 1", "e6e7", 0, 0, 0, 45, "a pawn to the seventh" },
    { "6k1/8/8/8/8/4p3/8/6K1 b - - 0 1", "e3e2", 0, 0, 0, 45, "a black pawn to its seventh" },
    { "6k1/8/4P3/8/8/8/8/6K1 w - - 0 1", "e6e7", 0, 0, 1, 60, "threat and seventh, capped at a ply" },
  };
  for (const Row& row : rows)
    EXPECT_EQ(extension(row.fen, row.move, row.check, row.evasions, row.mate_threat), row.ext) << row.why;
}

// ---------------------------------------------------------------------------
// Reductions, history pruning, connected threats, passed pawns
// ---------------------------------------------------------------------------

TEST_F(ClassicOrdering, HistoryPruningNeedsFourTimesMoreFailuresAndLateMoveReductionsOn) {
  const position_t pos   = position_from("4k3/8/8/8/8/8/3P4/R3K3 w - - 0 1");
  const move_t     quiet = text_move(pos, "a1a5");
  clear_move_stats();
  for (int i = 0; i < 4; i++)
    count_failure(WR, A5);
  count_success(WR, A5);
  EXPECT_FALSE(ok_to_prune(&pos, nullptr, quiet)) << "4 failures for 1 success is not enough";
  count_failure(WR, A5);
  EXPECT_TRUE(ok_to_prune(&pos, nullptr, quiet));
  EXPECT_FALSE(ok_to_prune(&pos, nullptr, text_move(pos, "d2d4"))) << "a passed pawn is never pruned";
  {
    OptionGuard off{ { "Late move reductions", "Off" } };
    init_engine_options(WHITE);
    EXPECT_FALSE(ok_to_prune(&pos, nullptr, quiet)) << "history pruning goes with the reductions";
  }
  init_engine_options(WHITE);
  clear_move_stats();
}

TEST_F(ClassicOrdering, ReductionCriteria) {
  position_t   pos   = position_from("4k3/8/8/3p4/8/8/7P/R3K3 w - - 0 1");
  const move_t quiet = text_move(pos, "a1a5");
  undo_info_t  u;
  make_move(&pos, quiet, &u);
  clear_move_stats();
  count_success(WR, A5);
  count_success(WR, A5);
  count_success(WR, A5);
  count_failure(WR, A5);

  struct Row {
    const char* lmr;
    const char* criterion;
    bool        pvnode;
    bool        reduce;
  };
  const Row rows[] = {
    { "All nodes", "History", false, false },               // 3 successes > 2 x 1 failure
    { "All nodes", "Knowledge and history", false, true },  // 3 <= 4 x 1
    { "All nodes", "Knowledge", true, true },
    { "Non-PV nodes", "Knowledge", true, false },
    { "Non-PV nodes", "Knowledge", false, true },
    { "Off", "Knowledge", false, false },
  };
  for (const Row& row : rows) {
    OptionGuard guard{ { "Late move reductions", row.lmr }, { "Reduce based on", row.criterion } };
    init_engine_options(WHITE);
    EXPECT_EQ(ok_to_reduce(&pos, nullptr, row.pvnode, quiet), row.reduce)
        << row.lmr << " / " << row.criterion << (row.pvnode ? " / PV" : "");
  }
  init_engine_options(WHITE);
  unmake_move(&pos, quiet, &u);

  // Captures, promotions and passed pawns are never reduced.
  for (const char* text : { "h2h4" }) {
    const move_t m = text_move(pos, text);
    make_move(&pos, m, &u);
    EXPECT_FALSE(ok_to_reduce(&pos, nullptr, false, m)) << text;
    unmake_move(&pos, m, &u);
  }
  clear_move_stats();
}

TEST(ClassicConnectedMoves, TableOfCases) {
  init_classic_engine();
  // Black to move; White just played m1 (already on the board) and threatens m2.
  struct Row {
    const char* fen;
    const char* m1;
    const char* m2;
    bool        connected;
    const char* why;
  };
  const Row rows[] = {
    { "4k3/5p2/8/6N1/8/8/8/4K3 b - - 0 1", "f3g5", "g5f7", true, "the threat moves the piece that just moved" },
    { "4k3/8/8/8/8/8/8/R2QK3 b - - 0 1", "d1d3", "a1d1", true, "to the square it left" },
    { "3qk3/3p4/8/5N2/8/8/8/3QK3 b - - 0 1", "d4f5", "d1d7", true, "a slider through the square it left" },
    { "4k3/8/8/8/3p4/5N2/8/3QK3 b - - 0 1", "g1f3", "d1d4", true, "the moved piece guards the threat's target" },
    { "4k3/8/8/8/8/8/4K3/R2Q4 b - - 0 1", "a2a1", "d1h1", true,
      "the moved rook guards through the square the threat leaves" },
    { "4k3/8/8/8/8/2N5/4B3/4R1K1 b - - 0 1", "a1e1", "e2b5", true, "the threat uncovers the rook on the king" },
    { "4k3/8/8/8/8/5P2/6PP/3QK1NR b - - 0 1", "f2f3", "h2h4", false, "unrelated" },
    { "4k3/5p2/8/6N1/8/8/8/4K3 b - - 0 1", "f3g5", "(none)", false, "no threat" },
  };
  for (const Row& row : rows) {
    position_t   pos = position_from(row.fen);
    const int    f1 = parse_square(row.m1), t1 = parse_square(row.m1 + 2);
    const move_t m1 = encode_move(f1, t1, type_of(pos.board(t1)), 0);
    move_t       m2 = MOVE_END;
    if (std::string(row.m2) != "(none)") {
      const int f2 = parse_square(row.m2), t2 = parse_square(row.m2 + 2);
      m2 = encode_move(f2, t2, type_of(pos.board(f2)), pos.board(t2) == EMPTY ? 0 : type_of(pos.board(t2)));
    }
    const position_t before = pos;
    EXPECT_EQ(moves_are_connected(&pos, m1, m2), row.connected) << row.why;
    EXPECT_EQ(std::memcmp(pos.board_, before.board_, sizeof pos.board_), 0) << row.why << ": board restored";
  }
}

TEST(ClassicPassedPawns, TableOfCases) {
  init_classic_engine();
  struct Row {
    const char* fen;
    const char* square;
    int         side;
    bool        passed;
  };
  const Row rows[] = {
    { "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "e4", WHITE, true },
    { "4k3/3p4/8/8/4P3/8/8/4K3 w - - 0 1", "e4", WHITE, false },  // adjacent file, ahead
    { "4k3/8/8/8/4P3/3p4/8/4K3 w - - 0 1", "e4", WHITE, true },   // adjacent file, behind
    { "4k3/8/8/4p3/4P3/8/8/4K3 w - - 0 1", "e4", WHITE, false },  // blocked
    { "4k3/8/8/8/4P3/8/7p/4K3 w - - 0 1", "e4", WHITE, true },    // far away
    { "4k3/8/8/3p4/8/4P3/8/4K3 b - - 0 1", "d5", BLACK, false },  // e3 is ahead of a black pawn on d5
    { "4k3/8/8/3p4/8/8/4P3/4K3 b - - 0 1", "d5", BLACK, false },
    { "4k3/8/4P3/3p4/8/8/8/4K3 b - - 0 1", "d5", BLACK, true },  // e6 is behind it
    { "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "a2", WHITE, true },
    { "4k3/1p6/8/8/8/8/P7/4K3 w - - 0 1", "a2", WHITE, false },
  };
  for (const Row& row : rows) {
    const position_t pos = position_from(row.fen);
    EXPECT_EQ(pawn_is_passed(&pos, parse_square(row.square), row.side), row.passed) << row.fen;
  }
}

}  // namespace
