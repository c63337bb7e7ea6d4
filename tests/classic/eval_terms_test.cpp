// The terms of the classic evaluation, each pinned by small positions whose
// expected figures are worked out by hand from the rules (the comment of each
// row says how). Three ways of reading a term, from the most exact:
//  - a weighted term: the evaluation with its weight at 400 % less the one
//    with the weight at 0 is four times the term (side to move minus the
//    other side), whatever the rounding of the result to multiples of 4;
//  - passed pawns: evaluate hands them out per colour in its eval_vector_t;
//  - the rest: whole evaluations of endgames with every weight at 0, where
//    only material, piece-square values, the endgame king table, king
//    activity, misc and placement terms and the tempo of 10 remain (results
//    rounded down to multiples of 4).
// No king stands on the a- or h-file while king safety counts.

#include "eval_setup.h"
#include "fen_placement.h"

namespace {

// Every weight 0 (king safety too): what remains of an endgame score is
// material, piece-square values (kings by the endgame table), king activity,
// misc, placement and tempo.
void zero_weights() {
  Options.ks_weight[WHITE] = Options.ks_weight[BLACK] = 0;
  Options.pp_weight = Options.e_pp_weight = 0;
  Options.ps_weight = Options.e_ps_weight = 0;
  Options.mob_weight = Options.e_mob_weight = 0;
  Options.space_weight = Options.development_weight = 0;
}

// The evaluation tests change the weights in Options; every test starts and
// ends with the neutral ones.
class ClassicEvalTerms : public testing::Test {
protected:
  void SetUp() override { init_classic_eval(); }
  void TearDown() override { set_neutral_weights(); }
};

// A term under the given weight: side to move minus the other side.
int weighted_term(const char* fen, int engine_options_t::*weight) {
  position_t pos  = eval_position(fen);
  Options.*weight = 512;
  const int full  = eval_of(pos);
  Options.*weight = 0;
  const int none  = eval_of(pos);
  set_neutral_weights();
  EXPECT_EQ((full - none) % 4, 0) << fen;
  return (full - none) / 4;
}

// The start position without the h-pawns (the rooks on the h-file see each
// other alike), with one more piece for White: all other pieces are shut in
// by their own pawns or see the same on both sides, so that piece's mobility
// is the whole middle game mobility difference (npt stays above 11032:
// middle game only).
TEST_F(ClassicEvalTerms, WeightedTerms) {
  using W = int engine_options_t::*;
  struct Row {
    const char* fen;
    W           weight;
    int         term;
    const char* why;
  };
  const Row rows[] = {
    // Knight d4: b3 b5 c6 e6 f5 f3 empty (+6), c2 e2 own pawns (-1 each): 4.
    { "rnbqkbnr/ppppppp1/8/8/3N4/8/PPPPPPP1/RNBQKBNR w - - 0 1", &engine_options_t::mob_weight, 14,
      "knight, own pawns count -1: NMobBonus[4]" },
    // Knight e5: c6 g6 c4 g4 d3 f3 empty, d7 f7 enemy pawns: 8.
    { "rnbqkbnr/ppppppp1/8/4N3/8/8/PPPPPPP1/RNBQKBNR w - - 0 1", &engine_options_t::mob_weight, 25,
      "knight, enemy pawns count +1: NMobBonus[8]" },
    // Bishop d4: e5 f6 + g7 (enemy) = 3, c5 b6 + a7 = 3, e3 + f2 (own, -1)
    // = 0, c3 + b2 = 0: 6.
    { "rnbqkbnr/ppppppp1/8/8/3B4/8/PPPPPPP1/RNBQKBNR w - - 0 1", &engine_options_t::mob_weight, 38,
      "bishop: BMobBonus[6]" },
    // Rook d4: d5 d6 + d7 = 3, d3 + d2 = 0, e4-h4 = 4 (the edge adds 0),
    // c4-a4 = 3: 10.
    { "rnbqkbnr/ppppppp1/8/8/3R4/8/PPPPPPP1/RNBQKBNR w - - 0 1", &engine_options_t::mob_weight, 19,
      "rook, middle game: RMobBonus[10]" },
    // Queen a4 (no knight's square): a5 a6 + a7 = 3, a3 + a2 = 0, b4-h4 =
    // 7, b5 c6 + d7 = 3, b3 + c2 = 0: 13.
    { "rnbqkbnr/ppppppp1/8/8/Q7/8/PPPPPPP1/RNBQKBNR w - - 0 1", &engine_options_t::mob_weight, 14,
      "queen, middle game: QMobBonus[13]" },
    // Endgames (npt at most 6832: the endgame score only; a pawn each more
    // for Black keeps the endgame rules away).  Rook d4: d5-d8 4, d3-d1 3,
    // e4-h4 4, c4-a4 3: 14.
    { "4k3/pp6/8/8/3R4/8/PP6/4K3 w - - 0 1", &engine_options_t::e_mob_weight, 59,
      "rook, endgame: RMobBonusEndgame[14]" },
    // Queen a1: a2 own pawn -1, b2-h8 7, b1-d1 3 (the own king adds 0): 9.
    { "4k3/pp6/8/8/8/8/P7/Q3K3 w - - 0 1", &engine_options_t::e_mob_weight, 23, "queen, endgame: QMobBonusEndgame[9]" },
    // Development, start position with the g1 knight on f3.  Black: knights
    // 2 + 2, bishops shut in 2 + 2, the h8 rook shut in by its king on the
    // e-file with no open file beside 1: 9, -80.  White: 7, -60.
    { "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1", &engine_options_t::development_weight, 20,
      "development: DevelopmentPenalty[7] - DevelopmentPenalty[9]" },
  };
  for (const Row& row : rows)
    EXPECT_EQ(weighted_term(row.fen, row.weight), row.term) << row.why;
}

// Every entry of the mobility tables a piece can reach: one white piece on
// d4 with each count from 0 to the most it can have, and once with a count
// of -2 (held at 0).  The term is read as the weighted mobility with the
// piece less the one without it: the frame around d4 stands on squares no
// line of d4 passes and sees no line through d4, so the piece changes no
// other piece's count.  A line of length L (empty up to the edge) counts L,
// c when a black pawn stops it c squares away (an enemy man counts as the
// square it stands on), 0 when a white pawn stands 2 squares away and -1
// when one stands next to the piece.  A knight's square counts 1, 0 with its
// own king on it, -1 with an own pawn.  Middle-game tables with more than
// 11032 of pieces on the board, endgame ones with at most 6832 (and enough
// material that no endgame rule applies).
TEST_F(ClassicEvalTerms, MobilityTables) {
  using W = int engine_options_t::*;
  struct Line {
    int step, length;
  };
  const std::vector<Line> rook_lines   = { { 16, 4 }, { -16, 3 }, { -1, 3 }, { 1, 4 } };
  const std::vector<Line> bishop_lines = { { 17, 4 }, { 15, 3 }, { -15, 3 }, { -17, 3 } };
  std::vector<Line>       queen_lines  = rook_lines;
  queen_lines.insert(queen_lines.end(), bishop_lines.begin(), bishop_lines.end());
  const char*            middle  = "Qh2 Rg2 Rh3 Bg3 ka8 qb8 rb7 ra6 ";
  const char*            endgame = "Pg2 Ph2 ka8 qb8 bc8 bb7 ";
  std::vector<int>       queen(32, 16), queen_endgame(32, 30);
  const std::vector<int> q_low  = { -10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10, 12, 13, 14, 15 };
  const std::vector<int> qe_low = { -20, -15, -10, -5, 0, 5, 10, 15, 19, 23, 27, 29 };
  std::copy(q_low.begin(), q_low.end(), queen.begin());
  std::copy(qe_low.begin(), qe_low.end(), queen_endgame.begin());
  struct Table {
    const char*       name;
    char              piece;
    std::vector<Line> lines;  // none for the knight
    const char*       frame;
    W                 weight;
    std::vector<int>  bonus;  // by count
    int               most;   // the highest count the piece can have
  };
  const Table tables[] = {
    { "NMobBonus", 'N', {}, middle, &engine_options_t::mob_weight, { -10, -4, 2, 8, 14, 18, 22, 24, 25 }, 8 },
    { "BMobBonus",
      'B',
      bishop_lines,
      middle,
      &engine_options_t::mob_weight,
      { -20, -10, 0, 10, 20, 30, 38, 44, 48, 52, 54, 57, 58, 59, 60, 60 },
      13 },
    { "RMobBonus",
      'R',
      rook_lines,
      middle,
      &engine_options_t::mob_weight,
      { -12, -8, -4, 0, 4, 8, 11, 14, 16, 18, 19, 20, 21, 22, 23, 24 },
      14 },
    { "RMobBonusEndgame",
      'R',
      rook_lines,
      endgame,
      &engine_options_t::e_mob_weight,
      { -20, -12, -4, 4, 12, 20, 28, 36, 44, 50, 54, 56, 57, 58, 59, 60 },
      14 },
    { "QMobBonus", 'Q', queen_lines, middle, &engine_options_t::mob_weight, queen, 27 },
    { "QMobBonusEndgame", 'Q', queen_lines, endgame, &engine_options_t::e_mob_weight, queen_endgame, 27 },
  };
  // The knight's squares from d4, the ones taken first first.
  const int knight_squares[8] = { C2, E2, B3, F3, B5, F5, C6, E6 };
  for (const Table& t : tables)
    for (int count = -2; count <= t.most; count++) {
      std::string men, king = "Kh1 ";
      if (t.lines.empty()) {
        // (8 - count) / 2 own pawns, the king on one more square for an odd count.
        int own_pawns = (8 - count) / 2;
        for (int i = 0; i < own_pawns; i++)
          men += man_on('P', knight_squares[i]);
        if (count % 2)
          king = man_on('K', knight_squares[own_pawns]);
      } else {
        // Below one per line: lines at -1 (and one at 0 for an odd gap),
        // the others at 1; from one per line up: the lines filled in turn.
        const int lines = int(t.lines.size());
        int       gap = std::max(lines - count, 0), extra = std::max(count - lines, 0);
        for (int i = 0; i < lines; i++) {
          const Line& l = t.lines[i];
          int         c = 1;
          if (i < gap / 2)
            c = -1;
          else if (i == gap / 2 && gap % 2)
            c = 0;
          else {
            c += std::min(l.length - 1, extra);
            extra -= c - 1;
          }
          if (c == -1)
            men += man_on('P', D4 + l.step);
          else if (c == 0)
            men += man_on('P', D4 + 2 * l.step);
          else if (c < l.length)
            men += man_on('p', D4 + c * l.step);
        }
      }
      const std::string without  = fen_with(t.frame + king + men);
      const std::string with     = fen_with(t.frame + king + men + man_on(t.piece, D4));
      const int         mobility = weighted_term(with.c_str(), t.weight) - weighted_term(without.c_str(), t.weight);
      EXPECT_EQ(mobility, t.bonus[std::max(count, 0)]) << t.name << " count " << count << ": " << with;
    }
}

// Passed pawns, per colour as evaluate hands them out (ev.passed_pawns).
// White's passer is the pawn under test; the black rook and a7 pawn keep
// the position off the endgame evaluators.
TEST_F(ClassicEvalTerms, PassedPawns) {
  struct Row {
    const char* fen;
    int         colour, passed;
    const char* why;
  };
  const Row rows[] = {
    // e5 is on relative rank 4: PpBonus[4] = 100; the black king on a8 is
    // far, nothing behind the pawn.
    { "k6r/p7/8/4P3/8/8/8/6K1 w - - 0 1", WHITE, 100, "a passer on the fifth" },
    // An enemy piece in front halves it: 50.
    { "k7/p7/4r3/4P3/8/8/8/6K1 w - - 0 1", WHITE, 50, "blocked" },
    // e7, relative rank 6: 256; e8 empty and safe, no black queen, White to
    // move: + 200.
    { "8/p3P3/7r/8/8/8/8/k5K1 w - - 0 1", WHITE, 456, "free to queen, own move" },
    // e6, relative rank 5: 160; e7 safe, Black to move: + 16.
    { "k6r/p7/4P3/8/8/8/8/6K1 b - - 0 1", WHITE, 176, "free to advance, the other side's move" },
    // d5 and e5 side by side, each 100 + 100.
    { "k6r/p7/8/3PP3/8/8/8/6K1 w - - 0 1", WHITE, 400, "connected side by side" },
    // e5 defended by d4 (d4 is not passed: c5 stops it): 100 + 100.
    { "k6r/8/8/2p1P3/3P4/8/8/6K1 w - - 0 1", WHITE, 200, "defended from behind" },
    // The black king on d7, one file away and ahead: 100 - 25.
    { "7r/p2k4/8/4P3/8/8/8/6K1 w - - 0 1", WHITE, 75, "the enemy king in front" },
    // The first piece behind e5 is the own rook on e1: 100 + 25.
    { "k6r/p7/8/4P3/8/8/8/4R1K1 w - - 0 1", WHITE, 125, "own rook behind" },
    // The black rook on e1 behind it: 100 - 25.
    { "k7/p7/8/4P3/8/8/6K1/4r3 w - - 0 1", WHITE, 75, "enemy rook behind" },
    // a5 against a lone knight: 100 + 50.
    { "4k2n/8/8/P7/8/8/8/4K3 w - - 0 1", WHITE, 150, "a rook pawn against a lone knight" },
    // Kings and pawns: a5 runs (distance to a8 3, black king 7: d = -4, 3
    // moves): 100 + 1292 - 64 x 3.  Black's h4 is caught (the king on g1 is
    // next to its file and ahead: 100 - 25).
    { "7k/8/8/P7/7p/8/8/6K1 w - - 0 1", WHITE, 1200, "unstoppable" },
    { "7k/8/8/P7/7p/8/8/6K1 w - - 0 1", BLACK, 75, "the other pawn is caught" },
    // Both pawns run (h4 against the white king on a1): no bonus for either.
    { "7k/8/8/P7/7p/8/8/K7 w - - 0 1", WHITE, 100, "both unstoppable: nothing extra" },
  };
  for (const Row& row : rows) {
    position_t    pos = eval_position(row.fen);
    eval_vector_t ev  = { { 999, 999 }, { 999, 999 } };
    evaluate(&pos, &ev, 0);
    EXPECT_EQ(ev.passed_pawns[row.colour], row.passed) << row.why;
  }
}

// The passed-pawn bonus on every rank a pawn can stand on (relative ranks 1
// to 6), for both colours, the edge files among them: one passer with both
// queens on the board (no bonus for a free path, no race against the king),
// the enemy king in the far corner, nothing beside, behind or in front of it.
TEST_F(ClassicEvalTerms, PassedPawnsByRank) {
  const int bonus[8] = { 0, 30, 30, 60, 100, 160, 256, 0 };
  const int files[7] = { 0, 0, 7, 3, 4, 1, 6 };  // a file for each rank
  for (int r = 1; r <= 6; r++) {
    const int   f   = files[r];
    std::string men = man_on('P', make_square(f, r)) + (f <= 3 ? "Kh1 Qg1 kh8 qg8" : "Ka1 Qb1 ka8 qb8");
    position_t  pos = eval_position(fen_with(men));
    for (int c : { WHITE, BLACK }) {
      const position_t seen = c == WHITE ? pos : eval_position(fen_of(pos, true));
      eval_vector_t    ev   = { { 999, 999 }, { 999, 999 } };
      evaluate(&seen, &ev, 0);
      EXPECT_EQ(ev.passed_pawns[c], bonus[r]) << "relative rank " << r << ": " << fen_of(seen) << ", colour " << c;
      EXPECT_EQ(ev.passed_pawns[c ^ 1], 0) << "relative rank " << r << ": " << fen_of(seen);
    }
  }
}

// Terms without a weight, through whole endgame evaluations with every
// weight at 0.  Material and piece-square values of the pieces count from
// White's side (the black rows mirror the white ones); kings by the endgame
// king table.
TEST_F(ClassicEvalTerms, UnweightedTerms) {
  struct Row {
    const char* fen;
    int         score;
    const char* why;
  };
  const Row rows[] = {
    // Material 1088 - 512 = 576; bishop a7 24 + pawn g3 4 - (b6 4 + c7 10)
    // = 14; kings a1, h8 0; every king 3 ranks or more from every pawn (no
    // activity); the bishop on a7 behind b6 and c7: -300; tempo 10.
    { "7k/B1p5/1p6/8/8/6P1/8/K7 w - - 0 1", 576 + 14 - 300 + 10, "bishop trapped on a7" },
    // Material 576; bishop a6 26 + pawn d4 29 - (b5 4 + c6 10) = 41; a6
    // with b5 taken back by c6: -120; the bishop stands on an outpost (no
    // black pawn ahead on the b-file): 4 + 4/2 (no black minor piece) = 6;
    // 513 rounds to 512.
    { "7k/8/B1p5/1p6/3P4/8/8/7K w - - 0 1", 512, "bishop trapped on a6" },
    // Material 1088 - 256 = 832; knight e5 21 + d4 29 - a6 2 = 48; outpost
    // e5 25, defended by d4 + 6, no black minor + 12, defended + 25 = 68;
    // a knight with one pawn: (1 - 6) x 16 = -80; 878 rounds to 876.
    { "7k/8/p7/4N3/3P4/8/8/K7 w - - 0 1", 876, "knight outpost" },
    // Pawns e4/e5 lock each other (no passer).  White king d3: e4 (d3 -
    // e4 = -17) 22, e5 (e5 - d3 = 33) 33: 55 / 2 = 27, less a quarter:
    // 21.  Black king on a8 too far from both: 0.  Kings d3 40, a8 0;
    // 40 + 21 + 10 = 71, rounds to 68.
    { "k7/8/8/4p3/4P3/3K4/8/8 w - - 0 1", 68, "king activity" },
  };
  for (const Row& row : rows) {
    position_t pos = eval_position(row.fen);
    zero_weights();
    EXPECT_EQ(eval_of(pos), row.score) << row.why;
  }
}

// fen with one more piece (its FEN letter) on sq.
std::string with_piece(const std::string& fen, char piece, int sq) {
  std::string board;
  size_t      i = 0;
  for (; i < fen.size() && fen[i] != ' '; i++)
    if (std::isdigit(static_cast<unsigned char>(fen[i])))
      board.append(size_t(fen[i] - '0'), '.');
    else if (fen[i] != '/')
      board += fen[i];
  board[size_t(8 * (7 - rank_of(sq)) + file_of(sq))] = piece;
  const std::string placement                        = fen_placement([&](int file, int rank) {
    const char c = board[size_t(8 * (7 - rank) + file)];
    return c == '.' ? '\0' : c;
  });
  return placement + fen.substr(i);
}

// A rook earns the seventh-rank credit (2 to the count, RooksOn7thBonus[2] =
// 32) on its relative seventh and eighth ranks only; the middle game always
// takes it, the endgame only while the enemy king stands on its first rank.
// A white rook walks the open b-file (+30 everywhere); Black's a7 pawn
// stands ahead of it on the next file, so no rank is an outpost. Rook
// piece-square values on the b-file: ranks 1-5 2, rank 6 16, rank 7 26,
// rank 8 24. Every weight 0; each set-up is also played with colours
// swapped, where Black's seventh rank is the second.
TEST_F(ClassicEvalTerms, RookOnTheSeventhRank) {
  struct Row {
    const char* fen;       // without the rook
    int         score[8];  // with the rook on b1 .. b8
    const char* why;
  };
  const Row rows[] = {
    // Middle game (npt 12824): two queens and a rook each, the kings on the
    // king side (no storm), nothing around them (no shelter). Material -256;
    // queens d1 8, e1 8, king h1 12 against queens c8 4, d8 8, rook f8 4,
    // king g8 20, pawn a7 4: -12; misc: 160 - 32 against 128 - 32; the
    // rooks on open files cancel; + 40. rook + credit - 196, rounded down.
    { "2qq1rk1/p7/8/8/8/8/8/3QQ2K w - - 0 1", { -196, -196, -196, -196, -196, -180, -140, -140 }, "middle game" },
    // Endgame (npt 1292): kings f8 and h8 (endgame table 8 - 0), pawns h2
    // and a7 (4 - 4), both far from both kings (no activity). Material
    // 1292; misc 128 (4 x 32); open file 30; tempo 10. rook + credit + 1468.
    { "5K1k/p7/8/8/8/8/7P/8 w - - 0 1",
      { 1468, 1468, 1468, 1468, 1468, 1484, 1524, 1524 },
      "endgame, the enemy king on its first rank" },
    // Kings e7 and g7 (24 - 10; no h-file square, whose endgame entry
    // differs between h2 and h7): rook + 1474, no credit at all.
    { "8/p3K1k1/8/8/8/8/7P/8 w - - 0 1",
      { 1476, 1476, 1476, 1476, 1476, 1488, 1500, 1496 },
      "endgame, the enemy king off its first rank" },
  };
  for (const Row& row : rows)
    for (int rank = 0; rank < 8; rank++) {
      const std::string fen = with_piece(row.fen, 'R', make_square(1, rank));
      const position_t  pos = eval_position(fen);
      for (bool flip : { false, true }) {
        const position_t p = flip ? eval_position(fen_of(pos, true)) : pos;
        zero_weights();
        EXPECT_EQ(eval_of(p), row.score[rank])
            << row.why << ", rook on b" << rank + 1 << (flip ? ", colours swapped" : "") << ": " << fen_of(p);
      }
    }
}

// The pawn storm counts in the middle game by where the two kings stand: a
// king on the f-h files takes its pawns' storm against the queen side when
// the other king is on the a-d files, a king on the a-d files takes the
// king-side storm when the other is on the f-h files, and nothing counts
// with a king on the e-file.  Every weight 0; the two positions differ only
// in the black king on d8 or e8, with nothing around either square.
TEST_F(ClassicEvalTerms, StormByKingFiles) {
  // White (king g1) against the queen side: no white pawn on a or b (20 +
  // 30), c2 -15 made -18 (b7 has a7 beside it); Black (king d8) against the
  // king side: no black pawn on f, g, h (20 + 30 + 30).  32 - 80 = -48.
  position_t d8 = eval_position("3k4/pp4rr/7q/5b2/8/8/2P2PPP/RRQ2BK1 w - - 0 1");
  position_t e8 = eval_position("4k3/pp4rr/7q/5b2/8/8/2P2PPP/RRQ2BK1 w - - 0 1");
  zero_weights();
  EXPECT_EQ(eval_of(d8) - eval_of(e8), 32 - 80);
}

// King and rook against king and pawn: scores for the side to move.
TEST_F(ClassicEvalTerms, RookAgainstPawn) {
  struct Row {
    const char* fen;
    int         score;
    const char* why;
  };
  const Row rows[] = {
    // The white king on e2 in front of e4: 1292 - 2.
    { "7k/R7/8/8/4p3/8/4K3/8 w - - 0 1", 1290, "king in front of the pawn" },
    // Black king h8 7 from d1, the white king g2 3: 1292 - Distance(g2, d4).
    { "7k/R7/8/8/3p4/8/6K1/8 w - - 0 1", 1289, "the defending king too far" },
    // Black king b1 2 from d1 (not more than 4 - 1 + 1), but 3 from d4 and
    // 7 from the rook: 1292 - Distance(h5, d4).
    { "7R/8/8/7K/3p4/8/8/1k6 w - - 0 1", 1288, "the defending king near the square only" },
    // Black king e3 next to d4, Black to move: activity d4 - h7 = -52 0,
    // d4 - e3 = 15 40: 0 - 40 + 200 + 8 x 3 = 184 for White.
    { "R7/7K/8/8/3p4/4k3/8/8 b - - 0 1", -184, "the defending king beside its pawn" },
    // The same with colours swapped, the rook side Black.
    { "8/8/4K3/3P4/8/8/7k/r7 w - - 0 1", -184, "rook side Black" },
    // d3 with its king on e4, the white king on h6 (rank 6, 4 away, 3 after
    // its move): 8 x (10 - 4).
    { "R7/8/7K/8/4k3/3p4/8/8 w - - 0 1", 48, "the pawn far advanced, the rook's king far" },
    // The same with the white king on h4, still on its fourth rank: 48; on
    // h3, its third, the general rule: activity d3 - h3 = -4 0, d3 - e4 =
    // -17 22: 0 - 22 + 200 + 8 x 2 = 194.
    { "R7/8/8/8/4k2K/3p4/8/8 w - - 0 1", 48, "the rook's king on its fourth rank" },
    { "R7/8/8/8/4k3/3p3K/8/8 w - - 0 1", 194, "the rook's king on its third rank" },
  };
  for (const Row& row : rows) {
    position_t pos      = eval_position(row.fen);
    int        scale[2] = { 128, 128 };
    ASSERT_EQ(scale_endgame_eval(&pos, scale, analyse_pawn_structure(&pos, 0)), 5) << row.why;
    EXPECT_EQ(krkp_eval(&pos), row.score) << row.why;
  }
}

// King, rook and pawn against king and rook: the first rule that applies.
TEST_F(ClassicEvalTerms, RookAndPawnAgainstRook) {
  struct Row {
    const char* fen;
    int         score;
    const char* why;
  };
  const Row rows[] = {
    // d4, black king on d8, white king on rank 3, black rook on the sixth.
    { "3k4/8/r7/8/3P4/2K5/8/7R w - - 0 1", 0, "third-rank defence" },
    // d6, black king e8 next to d8, white king rank 5 (+1 to move < 6),
    // black rook on the first rank.
    { "4k3/8/3P4/3K4/8/8/7R/r7 w - - 0 1", 0, "back-rank defence" },
    // c7 with the rook c1 behind it; the white king b6 2 from c8, the black
    // king h7 5 from c8 and 7 from c1: 1292 + 1 - 2.
    { "8/2P4k/1K6/7r/8/8/8/2R5 w - - 0 1", 1291, "seventh rank, rook behind" },
    // c5 with the rook behind; white king b5: 3 from c8, 1 from c6; black
    // king h8 5 from both, 7 from c1: 4 x (16 x 8 - 3).
    { "7k/8/8/1KP5/8/8/7r/2R5 w - - 0 1", 500, "rook behind, king ahead of the defender" },
    // Black king c5 in front of c4, white king 3 away, the black rook 7.
    { "7r/8/8/2k5/2P5/8/8/K6R w - - 0 1", 0, "blockade" },
    // Otherwise: 256 + 16 x 3, - 6 x 2 (rook a8 two files off), - 4 x 4
    // (distance c4-a8), black king f6 ahead: - (-72) (file offset 2 - 5),
    // white king below the pawn: - 16; 332 > 256: 5 x 332 - 1024.
    { "r7/8/5k2/8/2P5/2K5/8/7R w - - 0 1", 636, "general rule" },
    // The same mirrored: colours swapped and files reversed.
    { "r7/8/5k2/5p2/8/2K5/8/7R b - - 0 1", 636, "general rule, pawn side Black on the f-file" },
  };
  for (const Row& row : rows) {
    position_t pos      = eval_position(row.fen);
    int        scale[2] = { 128, 128 };
    ASSERT_EQ(scale_endgame_eval(&pos, scale, analyse_pawn_structure(&pos, 0)), 7) << row.why;
    EXPECT_EQ(krpkr_eval(&pos), row.score) << row.why;
  }
}

// Scaling of rook and two pawns against rook and pawn, queen against rook
// and pawn, and bishop and pawn against a minor piece.
TEST_F(ClassicEvalTerms, Scaling) {
  struct Row {
    const char* fen;
    int         white_scale, black_scale;
    const char* why;
  };
  const Row rows[] = {
    // g5 stops f and g pawns; the black king within one file of both and
    // ahead of the furthest (relative rank m): m 2 30, 3 40, 4 70.
    { "7r/8/8/6k1/6p1/5PP1/R7/1K6 w - - 0 1", 30, 128, "rook and two pawns, pawns on the third" },
    { "7r/8/6k1/6p1/5PP1/8/R7/1K6 w - - 0 1", 40, 128, "rook and two pawns, pawns on the fourth" },
    { "7r/6k1/6p1/5PP1/8/8/R7/1K6 w - - 0 1", 70, 128, "rook and two pawns, pawns on the fifth" },
    { "1k5r/8/8/6p1/5PP1/8/R7/1K6 w - - 0 1", 128, 128, "rook and two pawns, the king away" },
    // g8, f7, rook g6 beside f6; the white king beyond its third rank.
    { "6k1/5p2/6r1/8/4K3/8/8/3Q4 w - - 0 1", 0, 128, "queen against the rook fortress" },
    { "6k1/5p2/6r1/8/8/4K3/8/3Q4 w - - 0 1", 128, 128, "queen, her king near: no fortress" },
    // Bishop c1 (dark); black king on d7 (light) in front of d4.  A lone
    // knight never wins (scale 0).
    { "8/3k4/8/8/3P4/8/8/2B1K1n1 w - - 0 1", 0, 0, "bishop and pawn, the king in front on the other colour" },
    // The king in front on d8, the bishop's colour, beyond relative rank 6.
    { "3k4/8/8/8/3P4/8/8/2B1K1n1 w - - 0 1", 128, 0, "bishop and pawn, king on the bishop's colour at the edge" },
    // Opposite bishops (c1 dark, c8 light), the pawn below the sixth rank.
    { "2b4k/8/8/8/3P4/8/8/2B1K3 w - - 0 1", 0, 0, "opposite bishops, pawn on the fourth" },
    // d6: the light bishop on h3 covers d7 from 4 squares away.
    { "7k/8/3P4/8/8/7b/8/2B1K3 w - - 0 1", 0, 0, "opposite bishops, the path covered from afar" },
    // d6: the light bishop on e6 covers d7 but stands next to the pawn.
    { "7k/8/3Pb3/8/8/8/8/2B1K3 w - - 0 1", 128, 0, "opposite bishops, the bishop too near the pawn" },
  };
  for (const Row& row : rows) {
    position_t pos      = eval_position(row.fen);
    int        scale[2] = { 128, 128 };
    EXPECT_EQ(scale_endgame_eval(&pos, scale, analyse_pawn_structure(&pos, 0)), 0) << row.why;
    EXPECT_EQ(scale[WHITE], row.white_scale) << row.why;
    EXPECT_EQ(scale[BLACK], row.black_scale) << row.why;
  }
}

}  // namespace
