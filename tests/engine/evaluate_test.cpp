#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tarnwick_process.h"
#include "engine_setup.h"
#include "evaluation_setup.h"
#include "evaluate.h"
#include "mersenne.h"
#include "move.h"
#include "position.h"
#include "test.h"
#include "ucioption.h"

namespace {

class Evaluation : public DefaultEvaluationWeights {};

Position flipped(const Position& pos) {
  Position f;
  f.flipped_copy(pos);
  return f;
}

// ---- Single terms ------------------------------------------------------------

enum Term { KNIGHT_TERM, BISHOP_TERM, ROOK_TERM, QUEEN_TERM, TRAP_A7H7, TRAP_A1H1, KING_TERM, PASSED_TERM };

// Runs one term on the record a full evaluation of pos leaves behind (so
// every attack set it reads is complete), with the sums it adds to cleared:
// what is left is that term's contribution.
std::pair<int, int> term_value(const Position& pos, Term term, Square s, Color us) {
  EvalInfo ei;
  evaluate(pos, ei, 0);
  EXPECT_NE(ei.pawnInfo, nullptr) << "fixture has a specialised ending";
  ei.mgValue = ei.egValue = Value(0);
  ei.mgMobility = ei.egMobility = Value(0);
  ei.mateThreat[WHITE] = ei.mateThreat[BLACK] = MOVE_NONE;
  switch (term) {
  case KNIGHT_TERM: evaluate_knight(pos, s, us, ei); break;
  case BISHOP_TERM: evaluate_bishop(pos, s, us, ei); break;
  case ROOK_TERM: evaluate_rook(pos, s, us, ei); break;
  case QUEEN_TERM: evaluate_queen(pos, s, us, ei); break;
  case TRAP_A7H7: evaluate_trapped_bishop_a7h7(pos, s, us, ei); break;
  case TRAP_A1H1: evaluate_trapped_bishop_a1h1(pos, s, us, ei); break;
  case KING_TERM: evaluate_king(pos, s, us, ei); break;
  case PASSED_TERM: evaluate_passed_pawns(pos, ei); break;
  }
  return { int(ei.mgValue), int(ei.egValue) };
}

struct TermCase {
  const char* name;
  const char* fen;
  Term        term;
  Square      s;  // the piece (unused by the passed-pawn term)
  Color       us;
  int         mg, eg;  // added to the White-view sums, mobility excluded
};

}  // namespace

// Each term on its characteristic cases; the colour-mirrored fixture must give the
// negated pair.
TEST_F(Evaluation, TermsOnFixturesAndTheirMirrors) {
  const TermCase cases[] = {
    // Rooks: a rook shut in by its king, with and without a castling right.
    { "trapped rook", "6k1/7p/8/8/8/8/5PPP/6KR w - -", ROOK_TERM, SQ_H1, WHITE, -180, 0 },
    { "trapped rook, mobility 2", "4k3/7p/8/8/8/8/5PPP/4K2R w - -", ROOK_TERM, SQ_H1, WHITE, -(180 - 32), 0 },
    { "trapped rook, can castle", "4k3/7p/8/8/8/8/5PPP/4K2R w K -", ROOK_TERM, SQ_H1, WHITE, -(180 - 32) / 2, 0 },
    { "rook open file", "4k3/7p/8/8/8/8/7P/R3K3 w - -", ROOK_TERM, SQ_A1, WHITE, 40, 40 },
    { "rook half-open file", "4k3/p7/8/8/8/8/7P/R3K3 w - -", ROOK_TERM, SQ_A1, WHITE, 20, 20 },
    { "rook on 7th", "4k3/R6p/8/8/8/8/7P/4K3 w - -", ROOK_TERM, SQ_A7, WHITE, 40 + 50, 40 + 100 },
    { "rook on 7th, king off 8th", "8/R6p/8/8/4k3/8/7P/4K3 w - -", ROOK_TERM, SQ_A7, WHITE, 40, 40 },
    { "queen on 7th", "4k3/Q6p/8/8/8/8/7P/4K3 w - -", QUEEN_TERM, SQ_A7, WHITE, 25, 50 },
    // Outposts: knight on e5 guarded by d4, base 40.
    { "outpost, no enemy minor", "4k3/7p/8/4N3/3P4/8/8/4K3 w - -", KNIGHT_TERM, SQ_E5, WHITE, 100, 100 },
    { "outpost, enemy dark bishop", "4k3/2b4p/8/4N3/3P4/8/8/4K3 w - -", KNIGHT_TERM, SQ_E5, WHITE, 60, 60 },
    { "outpost, unguarded", "4k3/7p/8/4N3/8/8/3P4/4K3 w - -", KNIGHT_TERM, SQ_E5, WHITE, 40, 40 },
    { "no outpost, f7 pawn", "4k3/5p1p/8/4N3/3P4/8/8/4K3 w - -", KNIGHT_TERM, SQ_E5, WHITE, 0, 0 },
    { "bishop outpost", "4k3/7p/8/4B3/3P4/8/8/4K3 w - -", BISHOP_TERM, SQ_E5, WHITE, 50, 50 },
    // Bishops shut in on a7 and, for Chess960, behind their own b2 pawn.
    { "bishop trapped a7", "2k5/B1p5/1p6/8/8/8/7P/4K3 w - -", TRAP_A7H7, SQ_A7, WHITE, -300, -300 },
    { "bishop on a7 takes b6", "2k5/B7/1p6/8/8/8/7P/4K3 w - -", TRAP_A7H7, SQ_A7, WHITE, 0, 0 },
    { "corner bishop, b3 occupied", "4k3/7p/8/8/8/1P6/1P6/B3K3 w - -", TRAP_A1H1, SQ_A1, WHITE, -200, -200 },
    { "corner bishop, c3 pawn", "4k3/7p/8/8/8/2P5/1P6/B3K3 w - -", TRAP_A1H1, SQ_A1, WHITE, -100, -100 },
    { "corner bishop, open", "4k3/7p/8/8/8/8/1P6/B3K3 w - -", TRAP_A1H1, SQ_A1, WHITE, -50, -50 },
    // King shelter: three pawns straight in front, a staggered wall, too far up.
    { "shelter f2 g2 h2", "6k1/7p/8/8/8/8/5PPP/6K1 w - -", KING_TERM, SQ_G1, WHITE, 192, 0 },
    { "shelter f2 g3 h4", "6k1/7p/8/8/7P/6P1/5P2/6K1 w - -", KING_TERM, SQ_G1, WHITE, 112, 0 },
    { "no shelter on 5th", "7k/7p/8/6K1/8/8/5PPP/8 w - -", KING_TERM, SQ_G5, WHITE, 0, 0 },
    // King danger on g8 (shelter 192): two attackers of weight 7, four
    // adjacent attacks, f7 and h7 undefended and both queen contact checks:
    // index 7 + 18 - 6 + 0 + 6 = 25, table 250, weighted 272 -> 265; with the
    // attacker to move the contact checks count twice: 31, 384 -> 408.
    { "king danger", "r5k1/5ppp/8/6NQ/8/8/5PPP/4R1K1 b - -", KING_TERM, SQ_G8, BLACK, -192 + 265, 0 },
    { "king danger, attacker to move", "r5k1/5ppp/8/6NQ/8/8/5PPP/4R1K1 w - -", KING_TERM, SQ_G8, BLACK, -192 + 408, 0 },
    // Passed pawns: a5 runs away from the king on h8 (1088 for a pawn three
    // moves from queening), h2 is worth its base 10.
    { "unstoppable a5, white to move", "7k/8/8/P7/8/8/7P/K7 w - -", PASSED_TERM, SQ_NONE, WHITE, 120, 322 + 10 + 1088 },
    // e5 (tr 6) with its king terms -90 - 36 + 108: a free path adds 15 x 6 + 6,
    // a path the queen covers 17 x 6 + 6; Black's a7 pawn is worth 10, 8
    // against a queen.
    { "passed e5, free path", "7k/p7/8/4P3/8/8/8/K7 w - -", PASSED_TERM, SQ_NONE, WHITE, 120,
      (100 - 90 - 36 + 108 + 96) - 10 },
    { "passed e5, defended path", "7k/p2Q4/8/4P3/8/8/8/K7 w - -", PASSED_TERM, SQ_NONE, WHITE, 120,
      (100 - 90 - 36 + 108 + 108) - 8 },
    { "unstoppable a5, black to move", "7k/8/8/P7/8/8/7P/K7 b - -", PASSED_TERM, SQ_NONE, WHITE, 120, 322 + 10 + 1088 },
    // Rook pawn a5 (100 - 90 - 30 + 144 + 90 + 6 = 220): a quarter more
    // against a lone knight, a quarter less against a rook, as it is against a bishop.
    { "rook pawn against bishop", "4k3/7p/8/P7/8/8/5K1P/1b6 w - -", PASSED_TERM, SQ_NONE, WHITE, 120, 220 },
    { "rook pawn against knight", "4k3/7p/8/P7/8/8/5K1P/1n6 w - -", PASSED_TERM, SQ_NONE, WHITE, 120, 275 },
    { "rook pawn against rook", "4k3/7p/8/P7/8/8/5K1P/1r6 w - -", PASSED_TERM, SQ_NONE, WHITE, 120, 165 },
    // Both unstoppable, a5 three moves from queening and h5 four (pawn
    // terms 286 and 144): White to move queens three plies first, 1280 - 128;
    // with Black to move the race is too close for a term.
    { "both unstoppable, white to move", "8/8/8/P6p/8/8/8/K5k1 w - -", PASSED_TERM, SQ_NONE, WHITE, 120 - 40,
      286 - 144 + 1152 },
    { "both unstoppable, black to move", "8/8/8/P6p/8/8/8/K5k1 b - -", PASSED_TERM, SQ_NONE, WHITE, 120 - 40,
      286 - 144 },
  };

  for (const TermCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Position pos  = position(c.fen);
    const auto [mg, eg] = term_value(pos, c.term, c.s, c.us);
    EXPECT_EQ(mg, c.mg);
    EXPECT_EQ(eg, c.eg);

    const Square fs       = c.s == SQ_NONE ? SQ_NONE : flip_square(c.s);
    const auto [fmg, feg] = term_value(flipped(pos), c.term, fs, opposite_color(c.us));
    EXPECT_EQ(fmg, -c.mg) << "mirrored";
    EXPECT_EQ(feg, -c.eg) << "mirrored";
  }
}

// The passed-pawn bonus at every rank a pawn can stand on and every file: the
// rules' table by rank (tr, the middle-game bonus and the starting endgame
// bonus), the king terms (-3 tr for each step of White's king to the square in
// front, -tr to the square beyond, +6 tr for Black's king to the square in
// front) and a free path nobody attacks or defends (15 tr, and tr more as no
// White piece stands on it). For a pawn on files a to d: White's king on h1,
// Black's on h4, and Black's bishop on h8 shut in by the blocked pawns g6 and
// g7, neither of them passed; on files e to h the same board on the other
// wing. The bishop keeps Black off bare pawns and leaves the rook pawns as
// they are.
TEST_F(Evaluation, PassedPawnOnEveryRankAndFile) {
  const int tr[6]      = { 0, 0, 2, 6, 12, 20 };  // relative ranks 2 to 7
  const int mbonus[6]  = { 0, 0, 40, 120, 240, 400 };
  const int ebonus0[6] = { 10, 20, 50, 100, 170, 260 };
  for (int f = FILE_A; f <= FILE_H; f++)
    for (int r = RANK_2; r <= RANK_7; r++) {
      const bool        right = f >= FILE_E;
      auto              place = [right](Square s) { return right ? mirror_file(s) : s; };
      const Square      pawn  = make_square(File(f), Rank(r));
      const Square      wk = place(SQ_H1), bk = place(SQ_H4);
      const std::string fen = fen_of({ { 'P', pawn },
                                       { 'K', wk },
                                       { 'k', bk },
                                       { 'P', place(SQ_G6) },
                                       { 'p', place(SQ_G7) },
                                       { 'b', place(SQ_H8) } },
                                     WHITE);
      SCOPED_TRACE(fen);
      auto steps = [](Square from, int file, int rank) {
        return std::max(std::abs(int(square_file(from)) - file), std::abs(int(square_rank(from)) - rank));
      };
      const int t  = tr[r - RANK_2];
      const int eg = ebonus0[r - RANK_2] - 3 * t * steps(wk, f, r + 1) - t * steps(wk, f, r + 2)
                   + 6 * t * steps(bk, f, r + 1) + 15 * t + t;
      const Position pos = position(fen);
      const auto [mg, e] = term_value(pos, PASSED_TERM, SQ_NONE, WHITE);
      EXPECT_EQ(mg, mbonus[r - RANK_2]);
      EXPECT_EQ(e, eg);
      const auto [fmg, fe] = term_value(flipped(pos), PASSED_TERM, SQ_NONE, BLACK);
      EXPECT_EQ(fmg, -mbonus[r - RANK_2]) << "mirrored";
      EXPECT_EQ(fe, -eg) << "mirrored";
    }
}

// Only the king of the side to move passes its penalty to the futility
// margin (the king-danger fixture above: 265 for Black's king).
TEST_F(Evaluation, FutilityMarginIsTheSideToMovesKingPenalty) {
  const Position pos = position("r5k1/5ppp/8/6NQ/8/8/5PPP/4R1K1 b - -");
  for (const Position& p : { pos, flipped(pos) }) {
    EvalInfo ei;
    evaluate(p, ei, 0);
    EXPECT_EQ(ei.futilityMargin, 265) << p.to_fen();
  }
  EvalInfo ei;
  evaluate(position("r5k1/5ppp/8/6NQ/8/8/5PPP/4R1K1 w - -"), ei, 0);
  EXPECT_EQ(ei.futilityMargin, 0);
}

// The side to move's normal score s: the blend of what the record holds, with
// the material entry's factors (none of these positions has bishops).
int normal_score(const Position& pos, const EvalInfo& ei) {
  const ScaleFactor factor[2] = { ei.materialInfo->scale_factor(pos, WHITE),
                                  ei.materialInfo->scale_factor(pos, BLACK) };
  const int         v         = scale_by_game_phase(ei.mgValue, ei.egValue, pos.game_phase(), factor);
  return pos.side_to_move() == WHITE ? v : -v;
}

// A supported queen contact check that leaves the king no square: the side
// to move scores 20480 minus its normal score s, a large positive score, and
// never less than 10240: a side to move already more than 10240 ahead keeps
// its own score (20480 - s alone gave -8748 for eleven queens). For the
// defender to move the threat is only a king-safety term.
TEST_F(Evaluation, MateThreat) {
  struct Case {
    const char* fen;
    Move        threat;
    int         minScore, maxScore;
  };
  const Case cases[] = {
    { "7k/p7/8/5N2/8/8/8/R5QK w - -", make_move(SQ_G1, SQ_G7), 10240, 20480 },
    { "7k/p7/8/5N2/qqq5/8/8/R5QK w - -", make_move(SQ_G1, SQ_G7), 20480, 29796 },  // behind on material
    { "7k/p7/8/8/8/1K6/Q1QQQQQ1/1QQQQQR1 w - -", make_move(SQ_G2, SQ_G8), 10240, 29796 },
  };
  for (const Case& c : cases) {
    const Position pos = position(c.fen);
    for (const Position& p : { pos, flipped(pos) }) {
      SCOPED_TRACE(p.to_fen());
      const Color us = p.side_to_move();
      EvalInfo    ei;
      const int   v = evaluate(p, ei, 0);
      // The mirrored board finds its queens in another order: any mate will do.
      if (us == WHITE)
        EXPECT_EQ(ei.mateThreat[us], c.threat);
      else
        EXPECT_NE(ei.mateThreat[us], MOVE_NONE);
      EXPECT_EQ(ei.mateThreat[opposite_color(us)], MOVE_NONE);
      const int s = normal_score(p, ei);
      EXPECT_EQ(v, std::min(std::max(20480 - s, s), 29796)) << "s = " << s;
      EXPECT_GE(v, c.minScore);
      EXPECT_LE(v, c.maxScore);
    }
  }

  // With the defender to move the score is the normal one: the threat only
  // adds its units to the danger of the defender's king. (Two black rooks:
  // the game phase is above 0, so the middle-game penalty reaches the score.)
  const Position defender = position("rr5k/p7/8/5N2/8/8/8/R5QK b - -");
  EvalInfo       ei;
  const int      v = evaluate(defender, ei, 0);
  EXPECT_EQ(ei.mateThreat[WHITE], make_move(SQ_G1, SQ_G7));
  EXPECT_EQ(v, normal_score(defender, ei));
  EXPECT_LT(v, 0);
  EXPECT_GT(v, -10000);
}

// No mate threat is recorded while the side to move is in check (here from
// the bishop on d5); the same bishop on d6, giving no check, changes nothing.
TEST_F(Evaluation, NoMateThreatInCheck) {
  struct Case {
    const char* fen;
    Move        threat;
  };
  const Case cases[] = {
    { "7k/p7/3b4/5N2/8/8/8/R5QK w - -", make_move(SQ_G1, SQ_G7) },
    { "7k/p7/8/3b1N2/8/8/8/R5QK w - -", MOVE_NONE },
  };
  for (const Case& c : cases) {
    const Position pos = position(c.fen);
    EvalInfo       ei;
    evaluate(pos, ei, 0);
    EXPECT_EQ(ei.mateThreat[WHITE], c.threat) << c.fen;
  }
}

TEST_F(Evaluation, SpecialisedEndingIsReturnedUntouched) {
  const Position pos = position("4k3/8/8/8/8/8/8/R3K3 w - -");
  EvalInfo       ei;
  const Value    v = evaluate(pos, ei, 0);
  ASSERT_TRUE(ei.materialInfo->specialized_eval_exists());
  EXPECT_EQ(v, ei.materialInfo->evaluate(pos));
}

// Static scores stay below the mate range, whatever an ending function or
// the mate-threat form would give.
TEST_F(Evaluation, NeverInMateRange) {
  const char* fens[] = {
    "4k3/8/8/8/8/8/QQQQQQQQ/Q3K3 b - -",
    "k7/8/8/8/8/8/QQQQQQQQ/QQQQK3 b - -",
    "4k3/pppppppp/8/8/8/8/QQQQQQQQ/QQQQK3 w - -",
  };
  for (const char* fen : fens) {
    EvalInfo    ei;
    const Value v = evaluate(position(fen), ei, 0);
    EXPECT_LT(std::abs(int(v)), 29800) << fen;
  }
}

TEST_F(Evaluation, GamePhase) {
  EXPECT_EQ(position(StartPosition).game_phase(), PHASE_MIDGAME);
  EXPECT_EQ(position("r3k2r/8/8/8/8/8/8/R3K2R w - -").game_phase(), 5);
  EXPECT_EQ(position("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - -").game_phase(), PHASE_ENDGAME);
}

// The blend rounds White's value before the side to move's sign: 6 becomes
// 4 and -6 becomes -8; the endgame half is scaled by the stronger side's factor.
TEST_F(Evaluation, BlendAndGrain) {
  const ScaleFactor normal[2] = { SCALE_FACTOR_NORMAL, SCALE_FACTOR_NORMAL };
  const ScaleFactor half[2]   = { ScaleFactor(32), ScaleFactor(16) };
  struct Case {
    int                mg, eg, phase;
    const ScaleFactor* f;
    int                grain, expected;
  };
  const Case cases[] = {
    { 6, 6, 64, normal, 4, 4 },     { -6, -6, 64, normal, 4, -8 },     { -5, -5, 0, normal, 4, -8 },
    { 6, 6, 64, normal, 1, 6 },     { -6, -6, 64, normal, 1, -6 },     { 100, 256, 0, half, 1, 128 },
    { 100, -256, 0, half, 1, -64 }, { 101, 999, 128, normal, 1, 101 }, { -7, -7, 127, normal, 1, -7 },
  };
  for (const Case& c : cases) {
    GrainSize = c.grain;
    EXPECT_EQ(scale_by_game_phase(Value(c.mg), Value(c.eg), Phase(c.phase), c.f), c.expected)
        << c.mg << " " << c.eg << " " << c.phase << " grain " << c.grain;
  }
}

// Bishops of opposite colours scale the stronger side's endgame half: 32
// with the bishops alone, 50 with more pieces; same-coloured bishops leave it.
// (Black's factor is 0 here already: a pawnless side no stronger than the
// other cannot win.)
TEST_F(Evaluation, OppositeColouredBishops) {
  struct Case {
    const char* fen;
    int         white, black;
  };
  const Case cases[] = {
    { "4k3/8/4b3/8/8/8/2PP4/2B1K3 w - -", 32, 0 },
    { "4k3/8/3b4/8/8/8/2PP4/2B1K3 w - -", 64, 0 },
    { "4k3/8/4bn2/8/8/8/2PP4/2B1KN2 w - -", 50, 0 },
    // One pawn, which the bishop-and-pawn scaling function leaves alone.
    { "k7/8/4P3/8/8/8/b7/2B1K3 w - -", 8, 0 },
  };
  GrainSize = 1;
  for (const Case& c : cases) {
    for (const Position& p : { position(c.fen), flipped(position(c.fen)) }) {
      SCOPED_TRACE(p.to_fen());
      EvalInfo    ei;
      const Value v        = evaluate(p, ei, 0);
      const bool  mirrored = p.side_to_move() == BLACK;
      ScaleFactor f[2]     = { ScaleFactor(c.white), ScaleFactor(c.black) };
      if (mirrored)
        std::swap(f[WHITE], f[BLACK]);
      const Value blended = scale_by_game_phase(ei.mgValue, ei.egValue, p.game_phase(), f);
      EXPECT_EQ(v, mirrored ? -blended : blended);
    }
  }
}

// ---- Weights and the king-safety table -----------------------------------------

TEST_F(Evaluation, KingSafetyTableFromDefaultOptions) {
  const int first[10] = { 0, 0, 1, 3, 6, 10, 14, 19, 25, 32 };
  for (int i = 0; i < 10; i++)
    EXPECT_EQ(KingSafetyTable[i], first[i]) << i;
  for (int i = 10; i <= 38; i++)
    EXPECT_EQ(KingSafetyTable[i], int(0.4 * i * i)) << i;
  EXPECT_EQ(KingSafetyTable[38], 577);
  for (int i = 39; i <= 61; i++)
    EXPECT_EQ(KingSafetyTable[i], 577 + 30 * (i - 38)) << i;
  EXPECT_EQ(KingSafetyTable[61], 1267);
  for (int i = 62; i < 100; i++)
    EXPECT_EQ(KingSafetyTable[i], 1280) << i;
}

TEST_F(Evaluation, KingSafetyTableOptionVariants) {
  struct Option {
    const char* name;
    const char* value;
  };
  struct Entry {
    int index, value;
  };
  struct Case {
    const char*         name;
    std::vector<Option> options;
    std::vector<Entry>  entries;
  };
  const Case cases[] = {
    { "intercept 20",
      { { "King Safety X Intercept", "20" } },
      { { 0, 0 }, { 20, 0 }, { 21, 0 }, { 22, 1 }, { 23, 3 }, { 24, 6 } } },
    { "linear",
      { { "King Safety Curve", "Linear" } },
      { { 0, 0 }, { 1, 30 }, { 2, 60 }, { 42, 1260 }, { 43, 1280 }, { 99, 1280 } } },
    { "slope 100", { { "King Safety Max Slope", "100" } }, { { 56, 1254 }, { 57, 1280 }, { 99, 1280 } } },
    { "coefficient 3", { { "King Safety Coefficient", "3" } }, { { 30, 26 } } },
    { "coefficient 29 linear",
      { { "King Safety Coefficient", "29" }, { "King Safety Curve", "Linear" }, { "King Safety Max Slope", "100" } },
      { { 1, 28 }, { 2, 57 } } },
    { "max value 100", { { "King Safety Max Value", "100" } }, { { 99, 256 }, { 40, 256 } } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    init_uci_options(1);
    for (const Option& o : c.options)
      set_option_value(o.name, o.value);
    read_king_safety_parameters();
    for (const Entry& e : c.entries)
      EXPECT_EQ(KingSafetyTable[e.index], e.value) << "entry " << e.index;
  }
}

TEST_F(Evaluation, WeightConversion) {
  struct Case {
    const char* value;
    int         normal, kingSafety;
  };
  const Case cases[] = { { "0", 0, 0 },      { "1", 2, 2 },       { "50", 128, 136 },
                         { "75", 192, 204 }, { "100", 256, 272 }, { "200", 512, 544 } };
  for (const Case& c : cases) {
    set_option_value("Mobility (Middle Game)", c.value);
    set_option_value("Passed Pawns (Endgame)", c.value);
    set_option_value("Cowardice", c.value);
    read_weights(WHITE);
    EXPECT_EQ(WeightMobilityMidgame, c.normal) << c.value;
    EXPECT_EQ(WeightPassedPawnsEndgame, c.normal) << c.value;
    EXPECT_EQ(WeightKingSafety[WHITE], c.kingSafety) << c.value;
  }

  // "Cowardice" weighs the root side's own king, "Aggressiveness" the other.
  set_option_value("Cowardice", "0");
  set_option_value("Aggressiveness", "200");
  read_weights(WHITE);
  EXPECT_EQ(WeightKingSafety[WHITE], 0);
  EXPECT_EQ(WeightKingSafety[BLACK], 544);
  read_weights(BLACK);
  EXPECT_EQ(WeightKingSafety[BLACK], 0);
  EXPECT_EQ(WeightKingSafety[WHITE], 544);

  // Settings without a registered option keep their start-up values.
  EXPECT_EQ(WeightSpace, 0);
  EXPECT_EQ(QueenContactCheckBonus, 3);
  EXPECT_EQ(QueenCheckBonus, 2);
  EXPECT_EQ(RookCheckBonus, 1);
  EXPECT_EQ(BishopCheckBonus, 1);
  EXPECT_EQ(KnightCheckBonus, 1);
  EXPECT_EQ(DiscoveredCheckBonus, 3);
  EXPECT_EQ(MateThreatBonus, 3);
}

// ---- Per-thread tables -------------------------------------------------------

TEST_F(Evaluation, PerThreadTables) {
  init_eval(1);
  PawnInfoTable*     pawns0    = PawnTable[0];
  MaterialInfoTable* material0 = MaterialTable[0];

  init_eval(3);
  EXPECT_EQ(PawnTable[0], pawns0);
  EXPECT_EQ(MaterialTable[0], material0);
  for (int i = 1; i < 3; i++) {
    EXPECT_NE(PawnTable[i], nullptr) << i;
    EXPECT_NE(MaterialTable[i], nullptr) << i;
  }
  for (int i = 3; i < EvalThreadSlots; i++) {
    EXPECT_EQ(PawnTable[i], nullptr) << i;
    EXPECT_EQ(MaterialTable[i], nullptr) << i;
  }

  // Counts outside 1..8 are held to the slots that exist.
  init_eval(100);
  for (int i = 0; i < EvalThreadSlots; i++)
    EXPECT_NE(PawnTable[i], nullptr) << i;
  init_eval(0);
  EXPECT_EQ(PawnTable[0], pawns0);
  EXPECT_EQ(PawnTable[1], nullptr);

  init_eval(1);
  EXPECT_EQ(PawnTable[0], pawns0);
  EXPECT_EQ(MaterialTable[0], material0);
  EXPECT_EQ(PawnTable[1], nullptr);

  const int counts[][2] = { { 0, 0 }, { 1, 1 }, { 3, 2 }, { 85, 4 }, { 255, 8 } };
  for (const auto& c : counts)
    EXPECT_EQ(BitCount8Bit[c[0]], c[1]) << c[0];
}

// ---- Symmetry ------------------------------------------------------------------

TEST_F(Evaluation, FlipPosition) {
  const char* fens[] = { StartPosition, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
                         "4k3/8/8/3pP3/8/8/8/4K3 w - d6" };
  for (const char* fen : fens) {
    const Position pos = position(fen);
    Position       once, twice;
    ::Test::flip_position(once, pos);
    ::Test::flip_position(twice, once);
    EXPECT_EQ(twice.to_fen(), pos.to_fen()) << fen;
    EXPECT_EQ(twice.get_key(), pos.get_key()) << fen;
  }

  // The mirrored start position is the start position with Black to move.
  Position flippedStart;
  ::Test::flip_position(flippedStart, position(StartPosition));
  const Position blackToMove = position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
  EXPECT_EQ(flippedStart.to_fen(), blackToMove.to_fen());
  EvalInfo ei;
  GrainSize = 1;
  EXPECT_EQ(evaluate(flippedStart, ei, 0), evaluate(position(StartPosition), ei, 0));
}

// Random positions and their mirrors evaluate alike when nothing is rounded;
// the full million runs with the "test" command-line word.
TEST_F(Evaluation, SymmetryOverRandomPositions) {
  init_genrand(6);
  GrainSize = 1;
  EXPECT_TRUE(::Test::test_eval_symmetry(100000));
}

// With play's grain of 4 the rounding alone breaks the symmetry, and the
// test says so.
TEST_F(Evaluation, SymmetryTestReportsFailure) {
  init_genrand(6);
  GrainSize = 4;
  testing::internal::CaptureStdout();
  const bool        passed = ::Test::test_eval_symmetry(20000);
  const std::string out    = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(passed);
  EXPECT_NE(out.find("In Test::test_eval_symmetry: Symmetry test failed."), std::string::npos) << out;
  EXPECT_NE(out.find("evaluate(p1) = "), std::string::npos) << out;
}

// ---- Commands of the real program ----------------------------------------------

// "eval" on the start position: the incremental sums (tempo included) and
// the full evaluation, whose only asymmetry is White's tempo (25 rounds to 24).
TEST(EvalCommand, StartPosition) {
  TarnwickProcess engine;
  ASSERT_TRUE(engine.started());
  engine.send("position startpos");
  engine.send("eval");
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.read_until("Full eval: ", &lines));
  ASSERT_GE(lines.size(), 3u);
  const std::vector<std::string> last(lines.end() - 3, lines.end());
  EXPECT_EQ(last, (std::vector<std::string>{ "Incremental mg: 25", "Incremental eg: 10", "Full eval: 24" }));

  // The same position with Black to move, and its mirror, evaluate alike.
  engine.send("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
  engine.send("flip");
  engine.send("eval");
  lines.clear();
  ASSERT_TRUE(engine.read_until("Full eval: ", &lines));
  EXPECT_EQ(lines.back(), "Full eval: 24");
  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(), 0);
}

// The "test" word runs the symmetry test over a million random positions.
TEST(TestCommand, EvaluationSymmetry) {
  TarnwickProcess engine({ "test" });
  ASSERT_TRUE(engine.started());
  const std::vector<std::string> lines = engine.read_all(300000);
  EXPECT_EQ(lines, (std::vector<std::string>{ "Testing evaluation symmetry... Success!", "Alles gute" }));
  EXPECT_EQ(engine.wait_exit(), 0);
}
