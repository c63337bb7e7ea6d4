#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine_setup.h"
#include "history.h"
#include "movegen.h"
#include "movepick.h"
#include "position.h"

namespace {

std::vector<Move> legal_moves(const Position& pos) {
  MoveStack         list[256];
  int               n = generate_legal_moves(pos, list);
  std::vector<Move> moves;
  for (int i = 0; i < n; ++i)
    moves.push_back(list[i].move);
  return moves;
}

bool contains(const std::vector<Move>& v, Move m) { return std::find(v.begin(), v.end(), m) != v.end(); }

// Every move the picker hands out, up to its first MOVE_NONE; then checks that
// it keeps answering MOVE_NONE.
std::vector<Move> drain(MovePicker& mp) {
  std::vector<Move> out;
  for (Move m; (m = mp.get_next_move()) != MOVE_NONE;) {
    out.push_back(m);
    if (out.size() > 300)
      break;
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(mp.get_next_move(), MOVE_NONE) << "call " << i << " after the end";
  return out;
}

std::vector<Move> picked(const Position& pos, Depth d, Move tt = MOVE_NONE, Move mk = MOVE_NONE, Move k1 = MOVE_NONE,
                         Move k2 = MOVE_NONE, bool pv = false) {
  MovePicker mp(pos, pv, tt, mk, k1, k2, d);
  return drain(mp);
}

std::string text(const std::vector<Move>& moves) {
  std::string s;
  for (Move m : moves)
    s += move_to_string(m) + " ";
  return s;
}

int index_of(const std::vector<Move>& v, Move m) {
  auto it = std::find(v.begin(), v.end(), m);
  return it == v.end() ? -1 : int(it - v.begin());
}

Move move(const Position& pos, const char* t) { return move_from_string(pos, t); }

const char* const Fens[] = {
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
  "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
  "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
  "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
};

}  // namespace

TEST(MovePicker, PhaseTableHoldsTheFourSequences) {
  init_engine_tables();
  const int expected[13] = { 0, 1, 2, 6, 3, 10, 7, 10, 8, 9, 10, 8, 10 };
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(PhaseTable[i], expected[i]) << "entry " << i;
  for (int i = 13; i < PhaseTableSize; ++i)
    EXPECT_EQ(PhaseTable[i], 0) << "entry " << i;
  EXPECT_EQ(MainSearchPhaseIndex, -1);
  EXPECT_EQ(EvasionsPhaseIndex, 5);
  EXPECT_EQ(QsearchWithChecksPhaseIndex, 7);
  EXPECT_EQ(QsearchWithoutChecksPhaseIndex, 10);
}

// The property the search relies on, over random positions and random hints:
// every legal move exactly once, a legal table move first, nothing illegal,
// MOVE_NONE at the end and after it.
TEST(MovePicker, EveryLegalMoveExactlyOnceWithTheTableMoveFirst) {
  init_engine_tables();
  std::mt19937 rng(20261214);
  auto         draw      = [&](size_t n) { return size_t(rng() % n); };
  int          positions = 0, inCheck = 0, ttFirst = 0;

  for (int game = 0; game < 60; ++game) {
    Position              pos           = from_fen(Fens[draw(std::size(Fens))]);
    Move                  previousLegal = MOVE_NONE;
    std::vector<UndoInfo> undo(120);

    for (int ply = 0; ply < 100; ++ply) {
      std::vector<Move> legal = legal_moves(pos);
      if (legal.empty())
        break;

      // Hints: a legal move, a move of an earlier position, a random packed
      // move (often nonsense) or none.
      auto hint = [&]() -> Move {
        switch (draw(4)) {
        case 0: return legal[draw(legal.size())];
        case 1: return previousLegal;
        case 2: return Move(rng() & 0x1FFFF);
        default: return MOVE_NONE;
        }
      };
      Move  tt = hint(), mk = hint(), k1 = hint(), k2 = hint();
      bool  pv = draw(2);
      Depth d  = Depth(1 + int(draw(12)));

      MovePicker        mp(pos, pv, tt, mk, k1, k2, d);
      std::vector<Move> got = drain(mp);
      std::string       where =
          pos.to_fen() + " tt " + move_to_string(tt) + " mk " + move_to_string(mk) + " got " + text(got);

      ASSERT_EQ(got.size(), legal.size()) << where;
      for (Move m : legal)
        ASSERT_EQ(std::count(got.begin(), got.end(), m), 1) << move_to_string(m) << " in " << where;
      if (contains(legal, tt)) {
        ASSERT_EQ(got.front(), tt) << where;
        ++ttFirst;
      } else if (!pos.is_check() && contains(legal, mk)) {
        ASSERT_EQ(got.front(), mk) << where;
      }
      if (pos.is_check()) {
        EXPECT_EQ(mp.number_of_moves(), int(legal.size())) << where;
        ++inCheck;
      }
      ++positions;

      previousLegal = legal[draw(legal.size())];
      pos.do_move(previousLegal, undo[ply]);
    }
  }
  EXPECT_GT(positions, 2000);
  EXPECT_GT(inCheck, 50);
  EXPECT_GT(ttFirst, 300);
}

// The quiescence sequences: legal captures and queen promotions, at depth 0
// followed by legal quiet checks; in check the evasions whatever the depth.
TEST(MovePicker, QuiescenceSequencesOverRandomPositions) {
  init_engine_tables();
  std::mt19937 rng(7);
  int          checksSeen = 0;

  for (int game = 0; game < 30; ++game) {
    Position              pos = from_fen(Fens[rng() % std::size(Fens)]);
    std::vector<UndoInfo> undo(120);
    for (int ply = 0; ply < 80; ++ply) {
      std::vector<Move> legal = legal_moves(pos);
      if (legal.empty())
        break;
      for (Depth d : { DEPTH_ZERO, Depth(-1), Depth(-6) }) {
        std::vector<Move> got   = picked(pos, d);
        std::string       where = pos.to_fen() + " depth " + std::to_string(int(d)) + " got " + text(got);
        for (Move m : got) {
          ASSERT_TRUE(contains(legal, m)) << move_to_string(m) << " in " << where;
          ASSERT_EQ(std::count(got.begin(), got.end(), m), 1) << move_to_string(m) << " in " << where;
        }
        if (pos.is_check()) {
          ASSERT_EQ(got.size(), legal.size()) << where;
          continue;
        }
        for (Move m : legal) {
          bool tactical = move_promotion(m) == QUEEN || (pos.move_is_capture(m) && !move_promotion(m));
          if (tactical) {
            ASSERT_TRUE(contains(got, m)) << move_to_string(m) << " missing in " << where;
          }
        }
        for (Move m : got) {
          bool tactical = move_promotion(m) == QUEEN || (pos.move_is_capture(m) && !move_promotion(m));
          if (tactical)
            continue;
          ASSERT_EQ(d, DEPTH_ZERO) << move_to_string(m) << " in " << where;
          ASSERT_TRUE(pos.move_is_check(m, pos.discovered_check_candidates(pos.side_to_move())))
              << move_to_string(m) << " in " << where;
          ++checksSeen;
        }
      }
      Move m = legal[rng() % legal.size()];
      pos.do_move(m, undo[ply]);
    }
  }
  EXPECT_GT(checksSeen, 20);
}

TEST(MovePicker, MainSearchOrder) {
  // White can promote taking the rook on a8 (2560) or take the queen with the
  // c-pawn (2559); Nxe5 loses the knight for a pawn.
  const char* fen = "r3kbnr/pP1p1ppp/2n5/1q2p3/2P1P3/5N2/P2P1PPP/RNBQKB1R w KQkq - 0 1";
  struct Case {
    const char*              fen;
    const char*              tt;
    const char*              mk;
    std::vector<const char*> first;
  };
  const Case cases[] = {
    // Table move first, then the mate killer, then the good captures best first.
    { fen, "g2g3", "d2d3", { "g2g3", "d2d3", "b7a8q", "c4b5" } },
    // A mate killer equal to the table move counts as none.
    { fen, "g2g3", "g2g3", { "g2g3", "b7a8q", "c4b5" } },
    // Illegal table moves and mate killers are dropped silently.
    { fen, "e1d1", "a2a8", { "b7a8q", "c4b5" } },
  };
  for (const Case& c : cases) {
    Position          pos = from_fen(c.fen);
    std::vector<Move> got = picked(pos, Depth(6), move(pos, c.tt), move(pos, c.mk));
    ASSERT_GE(got.size(), c.first.size()) << c.fen;
    for (size_t i = 0; i < c.first.size(); ++i)
      EXPECT_EQ(move_to_string(got[i]), c.first[i]) << "pick " << i << " of " << text(got);
    EXPECT_EQ(got.size(), legal_moves(pos).size()) << text(got);
  }
}

TEST(MovePicker, LosingCapturesAndEnPassantComeAfterTheQuietMoves) {
  // Nxe5 loses the knight for a pawn; dxe6 en passant scores -1.
  Position          pos   = from_fen("r1bqkbnr/pppp1ppp/2n5/3Pp3/2B1P3/5N2/PPP2PPP/RNBQK2R w KQkq e6 0 4");
  std::vector<Move> got   = picked(pos, Depth(4));
  std::vector<Move> legal = legal_moves(pos);
  ASSERT_EQ(got.size(), legal.size());
  int lastQuiet = -1;
  for (size_t i = 0; i < got.size(); ++i)
    if (!pos.move_is_capture(got[i]))
      lastQuiet = int(i);
  const Move bad[] = { move(pos, "f3e5"), move(pos, "d5e6") };
  for (Move m : bad)
    EXPECT_GT(index_of(got, m), lastQuiet) << move_to_string(m) << " in " << text(got);
  // dxc6 wins a knight for a pawn: a good capture, before every quiet move.
  EXPECT_EQ(got.front(), move(pos, "d5c6")) << text(got);
}

TEST(MovePicker, BadCapturesComeInTheOrderTheyWereSetAside) {
  // Qxe5 (-9) and Rxf6 (-4) both lose material: they come last, in the order
  // they were set aside (with two, their generation order), not by score.
  Position          pos = from_fen("8/4k3/3p1p2/4p3/8/8/4Q3/4KR2 w - - 0 1");
  std::vector<Move> got = picked(pos, Depth(4));
  MoveStack         caps[256];
  int               n = generate_captures(pos, caps);
  std::vector<Move> expected;
  for (int i = 0; i < n; ++i)
    if (pos.see(move_from(caps[i].move), move_to(caps[i].move)) < 0)
      expected.push_back(caps[i].move);
  ASSERT_EQ(n, 2);
  ASSERT_EQ(expected.size(), 2u);
  std::vector<Move> tail(got.end() - expected.size(), got.end());
  EXPECT_EQ(text(tail), text(expected)) << text(got);
}

TEST(MovePicker, PromotionPrecedesPawnTakingQueen) {
  Position          pos = from_fen("4k3/1P6/8/8/8/2q5/3P4/4K3 w - - 0 1");
  std::vector<Move> got = picked(pos, Depth(2));
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(move_to_string(got[0]), "b7b8q");
  EXPECT_EQ(move_to_string(got[1]), "d2c3");
}

// In the quiescence search the victim alone decides: Qxd4 takes a rook the
// c5-pawn defends, so the main search keeps it for last, but here it comes
// before exf5 (a knight), and the queen promotion before both.
TEST(MovePicker, QuiescenceCapturesGoByVictim) {
  Position pos = from_fen("7k/1P6/8/2p2n2/3rP3/8/8/3Q2K1 w - - 0 1");
  struct Case {
    Depth                    depth;
    std::vector<const char*> captures;
  };
  const Case cases[] = {
    { Depth(4), { "b7b8q", "e4f5", "d1d4" } },
    { DEPTH_ZERO, { "b7b8q", "d1d4", "e4f5" } },
    { Depth(-1), { "b7b8q", "d1d4", "e4f5" } },
  };
  for (const Case& c : cases) {
    std::vector<Move> got = picked(pos, c.depth), captures;
    for (Move m : got)
      if (pos.move_is_capture(m) || move_promotion(m) == QUEEN)
        captures.push_back(m);
    ASSERT_EQ(captures.size(), c.captures.size()) << "depth " << int(c.depth) << ": " << text(got);
    for (size_t i = 0; i < captures.size(); ++i)
      EXPECT_EQ(move_to_string(captures[i]), c.captures[i]) << "depth " << int(c.depth) << ": " << text(got);
  }
}

TEST(MovePicker, KillersLeadTheQuietMovesAndSkipTheTableMove) {
  Position          pos = from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  Move              tt = move(pos, "e2e4"), k1 = move(pos, "h2h3"), k2 = move(pos, "b1a3");
  std::vector<Move> got = picked(pos, Depth(4), tt, MOVE_NONE, k1, k2);
  ASSERT_EQ(got.size(), 20u);
  EXPECT_EQ(got[0], tt);
  EXPECT_EQ(got[1], k1);
  EXPECT_EQ(got[2], k2);
  // A killer equal to the table move is not returned twice.
  got = picked(pos, Depth(4), tt, MOVE_NONE, tt, k2);
  EXPECT_EQ(got.size(), 20u);
  EXPECT_EQ(std::count(got.begin(), got.end(), tt), 1);
  EXPECT_EQ(got[1], k2);
}

TEST(MovePicker, EvasionOrder) {
  // The rook on e4, defended by the bishop, checks. Evasions: Kf1, Kf2, Qe2
  // and Nxe4 (wins the exchange). The table move comes first, then the
  // captures that keep material, then the quiet evasions.
  Position pos = from_fen("4k3/8/8/3b4/4r3/8/3N4/3QK2R w K - 0 1");
  ASSERT_TRUE(pos.is_check());
  Move              tt    = move(pos, "e1f1");
  std::vector<Move> got   = picked(pos, DEPTH_ZERO, tt);
  std::vector<Move> legal = legal_moves(pos);
  ASSERT_EQ(got.size(), legal.size());
  EXPECT_EQ(got[0], tt);
  int nxe4 = index_of(got, move(pos, "d2e4")), qe2 = index_of(got, move(pos, "d1e2"));
  EXPECT_EQ(nxe4, 1) << text(got);
  EXPECT_GT(qe2, nxe4) << text(got);
}

TEST(MovePicker, EvasionsWhateverTheDepth) {
  Position pos = from_fen("4k3/8/8/8/8/8/3q4/4K3 w - - 0 1");
  ASSERT_TRUE(pos.is_check());
  for (Depth d : { Depth(5), DEPTH_ZERO, Depth(-3) })
    EXPECT_EQ(picked(pos, d).size(), legal_moves(pos).size()) << "depth " << int(d);
}

TEST(MovePicker, NonPVNodesSelectOnlyTheFirstTwelveQuietMoves) {
  // All quiet moves of White are legal here; give the last 13 generated ones
  // rising history scores. A PV node returns them best first; a non-PV node
  // selects 12 and then goes on in list order.
  Position  pos = from_fen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 0 1");
  MoveStack list[256];
  int       n = generate_noncaptures(pos, list);
  ASSERT_GE(n, 25);
  for (int i = 0; i < n; ++i)
    ASSERT_TRUE(pos.move_is_legal(list[i].move)) << move_to_string(list[i].move);

  H.clear();
  for (int i = n - 13; i < n; ++i)
    for (int j = 0; j <= i - (n - 13); ++j)
      H.success(pos.piece_on(move_from(list[i].move)), list[i].move, Depth(1));
  // Moves of one piece to one square share an entry; the scores must still rise.
  for (int i = n - 12; i < n; ++i)
    ASSERT_GT(H.move_ordering_score(pos.piece_on(move_from(list[i].move)), list[i].move),
              H.move_ordering_score(pos.piece_on(move_from(list[i - 1].move)), list[i - 1].move));

  auto quiet = [&](bool pv) {
    std::vector<Move> all = picked(pos, Depth(4), MOVE_NONE, MOVE_NONE, MOVE_NONE, MOVE_NONE, pv), q;
    for (Move m : all)
      if (!pos.move_is_capture(m))
        q.push_back(m);
    return q;
  };
  std::vector<Move> pvOrder = quiet(true), nonPvOrder = quiet(false);
  H.clear();

  ASSERT_EQ(int(pvOrder.size()), n);
  ASSERT_EQ(int(nonPvOrder.size()), n);
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(pvOrder[i], list[n - 1 - i].move) << "PV pick " << i;
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(nonPvOrder[i], list[n - 1 - i].move) << "non-PV pick " << i;
  EXPECT_EQ(nonPvOrder[12], list[12].move) << "the 13th pick of a non-PV node is taken in list order";
}

TEST(MovePicker, NoLegalMoves) {
  struct Case {
    const char* fen;
    bool        check;
  };
  const Case cases[] = {
    { "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false },  // stalemate
    { "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", true },   // mate
  };
  for (const Case& c : cases) {
    Position pos = from_fen(c.fen);
    ASSERT_EQ(pos.is_check(), c.check) << c.fen;
    MovePicker mp(pos, false, MOVE_NONE, MOVE_NONE, MOVE_NONE, MOVE_NONE, Depth(4));
    EXPECT_EQ(mp.get_next_move(), MOVE_NONE) << c.fen;
    EXPECT_EQ(mp.get_next_move(), MOVE_NONE) << c.fen;
    if (c.check) {
      EXPECT_EQ(mp.number_of_moves(), 0) << c.fen;
    }
  }
}

TEST(MovePicker, LockedFormKeepsReturningNoneOnceFinished) {
  Position          pos = from_fen(Fens[1]);
  std::mutex        lock;
  MovePicker        mp(pos, true, MOVE_NONE, MOVE_NONE, MOVE_NONE, MOVE_NONE, Depth(6));
  std::vector<Move> got;
  for (Move m; (m = mp.get_next_move(lock)) != MOVE_NONE;)
    got.push_back(m);
  EXPECT_EQ(got.size(), legal_moves(pos).size());
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(mp.get_next_move(lock), MOVE_NONE);
  EXPECT_EQ(mp.get_next_move(), MOVE_NONE);
}

TEST(MovePicker, LeavesThePositionUnchanged) {
  Position    pos = from_fen(Fens[3]);
  std::string fen = pos.to_fen();
  Key         key = pos.get_key();
  for (Depth d : { Depth(6), DEPTH_ZERO, Depth(-2) })
    picked(pos, d);
  EXPECT_EQ(pos.to_fen(), fen);
  EXPECT_EQ(pos.get_key(), key);
}
