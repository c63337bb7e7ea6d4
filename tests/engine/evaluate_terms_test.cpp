// Evaluation terms the fixture table of evaluate_test.cpp leaves open: the
// mobility of each piece type and every entry of the mobility tables, the
// attack weight of each piece type, the starting danger of every king square,
// the king-danger index with its safe and discovered checks and the pawn
// half-attackers, every entry of the outpost tables, the pawn storm,
// candidate pawns, the Chess960 gate of the corner-bishop test and the
// installed wrong-bishop scaling. Every figure is worked out by hand from the
// tables of the terms; every row is also checked on its colour mirror.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_setup.h"
#include "evaluation_setup.h"
#include "evaluate.h"
#include "pawns.h"
#include "position.h"
#include "ucioption.h"

namespace {

class EvaluationTerms : public DefaultEvaluationWeights {};

Position flipped(const Position& pos) {
  Position f;
  f.flipped_copy(pos);
  return f;
}

enum PieceTerm { KNIGHT_STEP, BISHOP_STEP, ROOK_STEP, QUEEN_STEP };

// The mobility pair one piece step adds, on the record a full evaluation of
// pos leaves (so every attack set is complete). Every position has pawns on
// both sides, so that no specialised ending skips the evaluation.
std::pair<int, int> mobility(const Position& pos, PieceTerm term, Square s, Color us) {
  EvalInfo ei;
  evaluate(pos, ei, 0);
  EXPECT_NE(ei.pawnInfo, nullptr) << "a specialised ending";
  ei.mgMobility = ei.egMobility = Value(0);
  switch (term) {
  case KNIGHT_STEP: evaluate_knight(pos, s, us, ei); break;
  case BISHOP_STEP: evaluate_bishop(pos, s, us, ei); break;
  case ROOK_STEP: evaluate_rook(pos, s, us, ei); break;
  case QUEEN_STEP: evaluate_queen(pos, s, us, ei); break;
  }
  return { int(ei.mgMobility), int(ei.egMobility) };
}

}  // namespace

// m = the attacked squares not held by pieces of the mover; the bonus is the
// piece type's table at m (middle game / endgame).
TEST_F(EvaluationTerms, MobilityPerPieceType) {
  struct Row {
    const char* name;
    const char* fen;
    PieceTerm   term;
    Square      s;
    int         mg, eg;
  };
  const Row rows[] = {
    // a1: b3 and c2, m 2 -> -10 / -10.
    { "knight in the corner", "4k3/7p/8/8/8/8/7P/N3K3 w - -", KNIGHT_STEP, SQ_A1, -10, -10 },
    // d4: eight squares, the own pawn on c6 not counted, the enemy pawn on e6
    // counted: m 7 -> 30 / 30.
    { "knight, own and enemy pawns", "4k3/8/2P1p3/8/3N4/8/8/K7 w - -", KNIGHT_STEP, SQ_D4, 30, 30 },
    // a1 through its own queen on b2: c3 to h8, m 6 -> 58 / 58.
    { "bishop sees through its queen", "4k3/7p/8/8/8/8/1Q5P/B3K3 w - -", BISHOP_STEP, SQ_A1, 58, 58 },
    // A knight on b2 shuts it in: m 0 -> -30 / -30.
    { "bishop behind its knight", "4k3/7p/8/8/8/8/1N5P/B3K3 w - -", BISHOP_STEP, SQ_A1, -30, -30 },
    // a1: a2 to a8 (7) and through the rook on b1 to c1 and d1 (2): m 9 -> 27 / 74.
    { "rook sees through its rook", "4k3/7p/8/8/8/8/7P/RR2K3 w - -", ROOK_STEP, SQ_A1, 27, 74 },
    // With a knight on b1: a2 to a8 only, m 7 -> 21 / 54.
    { "rook beside its knight", "4k3/7p/8/8/8/8/7P/RN2K3 w - -", ROOK_STEP, SQ_A1, 21, 54 },
    // a1: a2, b1 to d1, b2 (the pawns on a3 and c3 stop it): m 5 -> 0 / 5.
    { "queen", "4k3/7p/8/8/8/P1P5/7P/Q3K3 w - -", QUEEN_STEP, SQ_A1, 0, 5 },
    // d4 on an open board: 25 squares (its own king on a1 excluded, g7 taken), past
    // every 15-square count: 16 / 30.
    { "queen in the centre", "6k1/6p1/8/8/3Q4/8/P7/K7 w - -", QUEEN_STEP, SQ_D4, 16, 30 },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Position pos  = position(r.fen);
    const auto [mg, eg] = mobility(pos, r.term, r.s, WHITE);
    EXPECT_EQ(mg, r.mg);
    EXPECT_EQ(eg, r.eg);
    const auto [fmg, feg] = mobility(flipped(pos), r.term, flip_square(r.s), BLACK);
    EXPECT_EQ(fmg, -r.mg) << "mirrored";
    EXPECT_EQ(feg, -r.eg) << "mirrored";
  }
}

// Every entry a piece can reach in the four mobility tables (the rules'
// values below): the piece stands on d4 with Black to move, and own knights
// cut its lines so that exactly m squares stay counted, for every m from 0 to
// the most it reaches on d4 (8, 13, 14, 27). The entries above those counts
// (bishop 14 and 15, rook 15, queen 28 to 31) no piece can reach on any
// square. Kings and pawns stand off every line of d4.
TEST_F(EvaluationTerms, MobilityTablesAtEveryCount) {
  const std::vector<int> knight  = { -30, -20, -10, 0, 10, 20, 25, 30, 30 };
  const std::vector<int> bishop  = { -30, -15, 0, 15, 30, 45, 58, 66, 72, 76, 78, 80, 81, 82, 83, 83 };
  const std::vector<int> rookMg  = { -18, -12, -6, 0, 6, 12, 16, 21, 24, 27, 28, 29, 30, 31, 32, 33 };
  const std::vector<int> rookEg  = { -30, -18, -6, 6, 18, 30, 42, 54, 66, 74, 78, 80, 81, 82, 83, 83 };
  std::vector<int>       queenMg = { -10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10, 12, 13, 14, 15, 16 };
  std::vector<int>       queenEg = { -20, -15, -10, -5, 0, 5, 10, 15, 19, 23, 27, 29 };
  queenMg.resize(32, 16);
  queenEg.resize(32, 30);

  using Steps          = std::vector<std::pair<int, int>>;
  const Steps leaps    = { { 1, 2 }, { 2, 1 }, { 2, -1 }, { 1, -2 }, { -1, -2 }, { -2, -1 }, { -2, 1 }, { -1, 2 } };
  const Steps diagonal = { { 1, 1 }, { 1, -1 }, { -1, -1 }, { -1, 1 } };
  const Steps straight = { { 1, 0 }, { 0, 1 }, { -1, 0 }, { 0, -1 } };
  Steps       both     = diagonal;
  both.insert(both.end(), straight.begin(), straight.end());

  struct Mover {
    char                    letter;
    PieceTerm               term;
    const std::vector<int>& mg;
    const std::vector<int>& eg;
    const Steps&            steps;
    bool                    slides;
  };
  const Mover pieces[] = {
    { 'N', KNIGHT_STEP, knight, knight, leaps, false },
    { 'B', BISHOP_STEP, bishop, bishop, diagonal, true },
    { 'R', ROOK_STEP, rookMg, rookEg, straight, true },
    { 'Q', QUEEN_STEP, queenMg, queenEg, both, true },
  };
  for (const Mover& p : pieces) {
    // The lines of d4 on an empty board, nearest square first.
    std::vector<std::vector<Square>> lines;
    int                              reach = 0;
    for (const auto& [df, dr] : p.steps) {
      std::vector<Square> line;
      for (int f = FILE_D + df, r = RANK_4 + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
        line.push_back(make_square(File(f), Rank(r)));
        if (!p.slides)
          break;
      }
      if (!line.empty())
        lines.push_back(line);
      reach += int(line.size());
    }
    for (int m = 0; m <= reach; m++) {
      std::vector<Man> men{ { p.letter, SQ_D4 }, { 'K', SQ_B1 }, { 'P', SQ_H3 }, { 'k', SQ_H7 }, { 'p', SQ_A6 } };
      // A knight at distance j of a line leaves j - 1 of its squares.
      int cut = reach - m;
      for (const auto& line : lines) {
        const int len = int(line.size());
        if (cut == 0)
          break;
        const int left = std::max(0, len - cut);
        men.push_back({ 'N', line[left] });
        cut -= len - left;
      }
      const std::string fen = fen_of(men, BLACK);
      SCOPED_TRACE(testing::Message() << p.letter << " on d4, mobility " << m << ": " << fen);
      const Position pos  = position(fen);
      const auto [mg, eg] = mobility(pos, p.term, SQ_D4, WHITE);
      EXPECT_EQ(mg, p.mg[m]);
      EXPECT_EQ(eg, p.eg[m]);
      const auto [fmg, feg] = mobility(flipped(pos), p.term, SQ_D5, BLACK);
      EXPECT_EQ(fmg, -p.mg[m]) << "mirrored";
      EXPECT_EQ(feg, -p.eg[m]) << "mirrored";
    }
  }
}

// Each piece type adds its own weight to the attacker weight of the king it
// reaches (knight 2, bishop 2, rook 3, queen 5), and one to the count; all
// four together add 12. Black's king on g8: its zone is f8, h8, f7, g7, h7
// and f6, g6, h6.
TEST_F(EvaluationTerms, KingAttackWeightPerPieceType) {
  struct Row {
    const char* name;
    const char* fen;
    int         count, weight;
  };
  const Row rows[] = {
    { "knight e5", "6k1/p7/8/4N3/8/8/P7/4K3 w - -", 1, 2 },     { "bishop d3", "6k1/p7/8/8/8/3B4/P7/4K3 w - -", 1, 2 },
    { "rook a6", "6k1/p7/R7/8/8/8/P7/4K3 w - -", 1, 3 },        { "queen h5", "6k1/p7/8/7Q/8/8/P7/4K3 w - -", 1, 5 },
    { "all four", "6k1/p7/R7/4N2Q/8/3B4/P7/4K3 w - -", 4, 12 },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Position pos = position(r.fen);
    for (const bool mirror : { false, true }) {
      const Color us = mirror ? BLACK : WHITE;
      EvalInfo    ei;
      evaluate(mirror ? flipped(pos) : pos, ei, 0);
      ASSERT_NE(ei.pawnInfo, nullptr) << "a specialised ending";
      EXPECT_EQ(ei.kingAttackerCount[us], r.count) << (mirror ? "mirrored" : "");
      EXPECT_EQ(ei.kingAttackerWeight[us], r.weight) << (mirror ? "mirrored" : "");
    }
  }
}

// The starting king-danger index of every square of the white king (the
// rules' table, relative rank 1 first), read off the penalty with a table that
// holds the index itself. The record says two attackers of weight 0 and one
// attack next to the king and nothing else: the index is 3 + the square's
// entry. Black's queen and rook give the heavy material; White has no pawns,
// so no shelter.
TEST_F(EvaluationTerms, KingSquareDangerOnEverySquare) {
  const int danger[8][8] = { { 2, 0, 2, 5, 5, 2, 0, 2 },         { 2, 2, 4, 8, 8, 4, 2, 2 },
                             { 7, 10, 12, 12, 12, 12, 10, 7 },   { 15, 15, 15, 15, 15, 15, 15, 15 },
                             { 15, 15, 15, 15, 15, 15, 15, 15 }, { 15, 15, 15, 15, 15, 15, 15, 15 },
                             { 15, 15, 15, 15, 15, 15, 15, 15 }, { 0, 0, 0, 0, 0, 0, 0, 0 } };
  for (int i = 0; i < 100; i++)
    KingSafetyTable[i] = i;
  WeightKingSafety[WHITE] = WeightKingSafety[BLACK] = 256;
  for (int s = SQ_A1; s <= SQ_H8; s++) {
    const Square ksq = Square(s);
    // Black's men in the corner farthest from the king, side by side so that
    // none stands between another and the king.
    const bool        low    = square_rank(ksq) <= RANK_4;
    const bool        left   = square_file(ksq) <= FILE_D;
    const Rank        r      = low ? RANK_8 : RANK_1;
    const Square      corner = make_square(left ? FILE_H : FILE_A, r);
    const Square      next   = make_square(left ? FILE_G : FILE_B, r);
    const Square      third  = make_square(left ? FILE_F : FILE_C, r);
    const std::string fen    = fen_of({ { 'K', ksq }, { 'k', corner }, { 'q', next }, { 'r', third } }, WHITE);
    SCOPED_TRACE(testing::Message() << "king on " << char('a' + square_file(ksq)) << char('1' + square_rank(ksq))
                                    << ": " << fen);
    const Position pos = position(fen);
    for (const bool mirror : { false, true }) {
      const Position p    = mirror ? flipped(pos) : pos;
      const Color    us   = mirror ? BLACK : WHITE;
      const Color    them = opposite_color(us);
      ASSERT_EQ(p.discovered_check_candidates(them), EmptyBoardBB);
      EvalInfo ei{};
      ei.kingAttackerCount[them]   = 2;
      ei.kingAttackerWeight[them]  = 0;
      ei.kingAdjacentAttacks[them] = 1;
      evaluate_king(p, p.king_square(us), us, ei);
      const int index = us == WHITE ? -int(ei.mgValue) : int(ei.mgValue);
      EXPECT_EQ(index, 3 + danger[square_rank(ksq)][square_file(ksq)]) << (mirror ? "mirrored" : "");
    }
  }
}

// Both outpost tables at every square (the rules' values, relative rank 3 to
// 6; every other entry is 0), with no pawn on the board: the bonus is the
// entry itself. With an own pawn defending the square and no enemy minor
// piece at all, it is two and a half times the entry (integer halving).
TEST_F(EvaluationTerms, OutpostTablesOnEverySquare) {
  const int knightOutpost[4][8] = { { 0, 0, 5, 10, 10, 5, 0, 0 },
                                    { 0, 5, 20, 30, 30, 20, 5, 0 },
                                    { 0, 10, 30, 40, 40, 30, 10, 0 },
                                    { 0, 5, 20, 20, 20, 20, 5, 0 } };
  const int bishopOutpost[4][8] = { { 0, 0, 5, 5, 5, 5, 0, 0 },
                                    { 0, 5, 10, 10, 10, 10, 5, 0 },
                                    { 0, 10, 20, 20, 20, 20, 10, 0 },
                                    { 0, 5, 8, 8, 8, 8, 5, 0 } };
  for (const bool knight : { true, false })
    for (int sq = SQ_A1; sq <= SQ_H8; sq++)
      for (const bool defended : { false, true }) {
        const Square s = Square(sq);
        const int    f = square_file(s), r = square_rank(s);
        if (defended && r < RANK_3)
          continue;
        const int base  = r >= RANK_3 && r <= RANK_6 ? (knight ? knightOutpost : bishopOutpost)[r - RANK_3][f] : 0;
        const int bonus = defended ? base + base / 2 + base : base;

        // Kings in two far corners the piece does not stand on; Black to
        // move, so the piece may give check. The defender stands on the
        // square behind s toward the centre.
        const bool       lowCorner = s != SQ_A1 && s != SQ_H8;
        std::vector<Man> men{ { knight ? 'N' : 'B', s },
                              { 'K', lowCorner ? SQ_A1 : SQ_H1 },
                              { 'k', lowCorner ? SQ_H8 : SQ_A8 } };
        if (defended)
          men.push_back({ 'P', make_square(File(f <= FILE_D ? f + 1 : f - 1), Rank(r - 1)) });
        const std::string fen = fen_of(men, BLACK);
        SCOPED_TRACE(fen);
        const Position pos = position(fen);
        for (const bool mirror : { false, true }) {
          const Position p  = mirror ? flipped(pos) : pos;
          const Color    us = mirror ? BLACK : WHITE;
          const Square   ps = mirror ? flip_square(s) : s;
          EvalInfo       ei{};
          if (knight)
            evaluate_knight(p, ps, us, ei);
          else
            evaluate_bishop(p, ps, us, ei);
          const int sign = mirror ? -1 : 1;
          EXPECT_EQ(int(ei.mgValue), sign * bonus) << (mirror ? "mirrored" : "");
          EXPECT_EQ(int(ei.egValue), sign * bonus) << (mirror ? "mirrored" : "");
        }
      }
}

// The king-danger index of Black's king on g8, read off the penalty with a
// table that holds the index itself (entry i = i, weight 256). Shelter of
// f7 g7 h7 is 192 (index -6), KingSquareDanger of g8 is 0.
//
// Base: knight g5 and queen h5 attack the zone (count 2, weights 2 + 5:
// 2 x 7 / 2 = 7); four attacks next to the king (f7, h7 by each) and f7, h7
// undefended: 3 x (4 + 2) = 18; both are queen contact checks backed by the
// knight: 2 x 3 = 6 with Black to move, 12 with White to move. The rook on
// d1 has a safe check on d8 (1). 7 + 18 - 6 + 6 + 1 = 26.
TEST_F(EvaluationTerms, KingDangerIndex) {
  struct Row {
    const char* name;
    const char* fen;
    int         index;
  };
  const Row rows[] = {
    { "base", "6k1/5ppp/8/6NQ/8/8/5PPP/3R2K1 b - -", 26 },
    // A black rook on a8 covers d8: no safe rook check.
    { "rook check covered", "r5k1/5ppp/8/6NQ/8/8/5PPP/3R2K1 b - -", 25 },
    // Knight c6 reaches e7, which Black does not guard: + 1.
    { "safe knight check", "6k1/5ppp/2N5/6NQ/8/8/5PPP/3R2K1 b - -", 27 },
    // A second queen on a4 reaches e8 along the diagonal (the pawn on a5
    // keeps it off a8): + 2.
    { "safe queen check", "6k1/5ppp/8/P5NQ/Q7/8/5PPP/3R2K1 b - -", 28 },
    // The knight on b8 stands between the rook on a8 and the king: one
    // discovered check, 3; twice that with White to move, where the contact
    // checks count twice as well: 7 + 18 - 6 + 12 + 1 + 6 = 38.
    { "discovered check", "RN4k1/5ppp/8/6NQ/8/8/5PPP/3R2K1 b - -", 29 },
    { "discovered check, attacker to move", "RN4k1/5ppp/8/6NQ/8/8/5PPP/3R2K1 w - -", 38 },
    // Pawn f6 attacks g7: one square next to the king, half of it rounds to
    // no attacker; g7 becomes undefended: 7 + 3 x (4 + 3) - 6 + 6 + 1 = 29.
    { "one pawn square", "6k1/5ppp/5P2/6NQ/8/8/5PPP/3R2K1 b - -", 29 },
    // With e6 as well, f7 and g7: one more attacker, 3 x 7 / 2 = 10: 32.
    { "two pawn squares", "6k1/5ppp/4PP2/6NQ/8/8/5PPP/3R2K1 b - -", 32 },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Position pos = position(r.fen);
    for (int i = 0; i < 100; i++)
      KingSafetyTable[i] = i;
    WeightKingSafety[WHITE] = WeightKingSafety[BLACK] = 256;
    for (const bool mirror : { false, true }) {
      const Position p  = mirror ? flipped(pos) : pos;
      const Color    us = mirror ? WHITE : BLACK;
      EvalInfo       ei;
      evaluate(p, ei, 0);
      ei.mgValue = ei.egValue = Value(0);
      evaluate_king(p, p.king_square(us), us, ei);
      // The king's own side loses shelter 192 less the penalty.
      const int index = us == BLACK ? int(ei.mgValue) + 192 : 192 - int(ei.mgValue);
      EXPECT_EQ(index, r.index) << (mirror ? "mirrored" : "");
    }
  }
}

// Kings on opposite wings take the storm values: White on h1 and Black on d8
// add White's queen-side value less Black's king-side value to the middle
// game; with Black on e8 (same wing, the same king square value, no shelter
// either way) nothing. Pawns a4 b4 h2 against a5 b5 h7: White's queen-side
// value is 75 (no pawn on f, g: 30 + 45) + 13 (a4: 9, raised by half against
// the pawns ahead) + 31 (b4: 18 + 9 + 4) = 119; Black's king-side value is 30
// (no pawn on c) - 27 (h7, its second rank) = 3. The pieces are placed so that
// no line reaches either king square.
TEST_F(EvaluationTerms, PawnStormOnOppositeWings) {
  const Position opposite = position("3k4/7p/2r5/ppq5/PP6/Q7/7P/1R5K w - -");
  const Position same     = position("4k3/7p/2r5/ppq5/PP6/Q7/7P/1R5K w - -");
  for (const bool mirror : { false, true }) {
    EvalInfo a, b;
    evaluate(mirror ? flipped(opposite) : opposite, a, 0);
    evaluate(mirror ? flipped(same) : same, b, 0);
    EXPECT_EQ(int(a.mgValue) - int(b.mgValue), mirror ? -116 : 116) << (mirror ? "mirrored" : "");
    EXPECT_EQ(int(a.egValue), int(b.egValue)) << (mirror ? "mirrored" : "");
  }
}

// Candidate pawns in the pawn entry. c4 has no enemy pawn on its file; the
// neighbour b4 beside it (1) matches the enemy d6 ahead on a neighbouring
// file (1): a candidate on its fourth rank, 20 / 40. b4 is passed and in a
// chain (16 / 16), c4 in a chain (17 / 16); d6 is isolated on a file without
// white pawns (-51 / -60). Without b4, c4 (0 against 1) is no candidate and
// is isolated itself.
TEST_F(EvaluationTerms, CandidatePawn) {
  struct Row {
    const char* name;
    const char* fen;
    int         mg, eg;
  };
  const Row rows[] = {
    { "candidate c4", "4k3/8/3p4/8/1PP5/8/8/4K3 w - -", 16 + 17 + 20 + 51, 16 + 16 + 40 + 60 },
    { "lone c4", "4k3/8/3p4/8/2P5/8/8/4K3 w - -", -51 + 51, -60 + 60 },
  };
  auto table = std::make_unique<PawnInfoTable>(16384);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Position pos   = position(r.fen);
    const PawnInfo entry = *table->get_pawn_info(pos);
    EXPECT_EQ(entry.mg_value(), r.mg);
    EXPECT_EQ(entry.eg_value(), r.eg);
    const PawnInfo* f = table->get_pawn_info(flipped(pos));
    EXPECT_EQ(f->mg_value(), -r.mg) << "mirrored";
    EXPECT_EQ(f->eg_value(), -r.eg) << "mirrored";
  }
}

// The corner bishop on a1 behind its b2 pawn (b3 empty, no pawn on c3) costs
// 50 in both phases, and only in Chess960 mode.
TEST_F(EvaluationTerms, CornerBishopOnlyInChess960) {
  const Position pos = position("4k3/7p/8/8/8/8/1P6/B3K3 w - -");
  for (const bool mirror : { false, true }) {
    const Position p = mirror ? flipped(pos) : pos;
    EvalInfo       normal, chess960;
    Chess960 = false;
    evaluate(p, normal, 0);
    Chess960 = true;
    evaluate(p, chess960, 0);
    Chess960       = false;
    const int sign = mirror ? -1 : 1;
    EXPECT_EQ(int(chess960.mgValue) - int(normal.mgValue), -50 * sign) << (mirror ? "mirrored" : "");
    EXPECT_EQ(int(chess960.egValue) - int(normal.egValue), -50 * sign) << (mirror ? "mirrored" : "");
  }
}

// Bishop and a-pawn against a king: the material entry installs the
// wrong-bishop scaling, so with the bishop off a8's colour and the king on b8
// the endgame value scales to nothing and, with phase 0, the score is 0; with
// the right bishop the score is the plain endgame value, well above a pawn.
TEST_F(EvaluationTerms, WrongBishopScalingIsInstalled) {
  const Position wrong = position("1k6/8/8/P7/8/8/8/2B1K3 w - -");
  const Position right = position("1k6/8/8/P7/8/8/8/1B2K3 w - -");
  for (const bool mirror : { false, true }) {
    EvalInfo ei;
    EXPECT_EQ(int(evaluate(mirror ? flipped(wrong) : wrong, ei, 0)), 0) << (mirror ? "mirrored" : "");
    EXPECT_GT(int(evaluate(mirror ? flipped(right) : right, ei, 0)), 256) << (mirror ? "mirrored" : "");
  }
}
