#include "eval_setup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#ifndef TARNWICK_KPK_FILE
#error "TARNWICK_KPK_FILE must name the generated kpk.bin"
#endif
#ifndef TARNWICK_KPK_BITBASE
#error "TARNWICK_KPK_BITBASE must name the tarnwick engine's bitbase program"
#endif

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int king_distance(int a, int b) {
  return std::max(std::abs(file_of(a) - file_of(b)), std::abs(rank_of(a) - rank_of(b)));
}

// A position of the bitbase's index range that can occur: three squares,
// kings apart, and with White to move no pawn check on the Black king.
bool kpk_legal(int wk, int wp, int bk, int side) {
  if (wk == wp || bk == wp || king_distance(wk, bk) <= 1)
    return false;
  return side == 1 || (bk != wp + 15 && bk != wp + 17);
}

bool bit(const std::string& bytes, int index) { return (uint8_t(bytes[index / 8]) >> (index % 8)) & 1; }

// The generated file against the generation-2 engine's own bitbase, written
// by its program in this file's layout: the verdicts must agree everywhere
// the position can occur, and positions that cannot occur read 0.
TEST(ClassicBitbase, AgreesWithTheOtherEngine) {
  std::string ours = read_file(TARNWICK_KPK_FILE);
  ASSERT_EQ(ours.size(), size_t(KPK_BITBASE_BYTES)) << TARNWICK_KPK_FILE;

  std::string path    = std::string(TARNWICK_TEST_WORKDIR) + "/kpk-generation-2.bin";
  std::string command = std::string("\"") + TARNWICK_KPK_BITBASE + "\" --write-classic \"" + path + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string theirs = read_file(path);
  std::remove(path.c_str());
  ASSERT_EQ(theirs.size(), ours.size());

  int legal = 0, won = 0;
  for (int p = 0; p < 24; p++)
    for (int w = 0; w < 64; w++)
      for (int b = 0; b < 64; b++)
        for (int side = 0; side < 2; side++) {
          int wk = make_square(w % 8, w / 8), bk = make_square(b % 8, b / 8), wp = make_square(p % 4, p / 4 + 1);
          int index = kpk_index(wk, wp, bk, side);
          if (!kpk_legal(wk, wp, bk, side)) {
            ASSERT_FALSE(bit(ours, index)) << "impossible position " << index << " marked won";
            continue;
          }
          legal++;
          won += bit(ours, index);
          ASSERT_EQ(bit(ours, index), bit(theirs, index))
              << "K" << square_text(wk) << " P" << square_text(wp) << " k" << square_text(bk)
              << (side ? " Black" : " White") << " to move";
        }
  EXPECT_GT(legal, 150000);
  EXPECT_GT(won, legal / 2);
}

// Textbook king-and-pawn endings, through the whole evaluation: a won one
// scores 5376 + the pawn's rank (seen from White with the pawn on files
// a-d) for the pawn side, a drawn one exactly 0.
TEST(ClassicBitbase, TextbookPositions) {
  struct Case {
    const char* fen;
    int         score;
    const char* why;
  };
  const Case cases[] = {
    { "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 5376 + 4, "Ke6 Pe5 against Ke8, White to move" },
    { "4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -(5376 + 4), "the same, Black to move" },
    { "k7/8/1K6/P7/8/8/8/8 w - - 0 1", 0, "rook pawn, the defending king in the corner" },
    { "k7/8/1K6/P7/8/8/8/8 b - - 0 1", 0, "the same, Black to move" },
    { "8/4P3/8/8/8/8/8/K6k w - - 0 1", 5376 + 6, "Wk a1 Pe7 against Bk h1" },
    { "8/4P3/8/8/8/8/8/K6k b - - 0 1", -(5376 + 6), "the same, Black to move" },
    { "8/8/8/8/8/4k3/4P3/K7 b - - 0 1", 0, "Wk a1 Pe2 against Bk e3, Black to move" },
    { "8/8/8/8/4p3/8/8/k3K3 w - - 0 1", 0, "a black pawn the white king catches" },
    { "K7/8/8/8/8/8/4p3/k7 w - - 0 1", -(5376 + 6), "a black pawn on e2 queens" },
  };
  for (const Case& c : cases) {
    position_t pos = eval_position(c.fen);
    EXPECT_EQ(eval_of(pos), c.score) << c.why;
  }
}

// The result of a king-and-pawn ending can hang on the side to move, and the
// bitbase is asked for the side to move. Pawn d5, kings a1 and h5: with
// White to move the pawn runs (d6 Kg6 d7 Kf7 d8=Q) and the score is 5376 +
// the pawn's rank 4; with Black to move the king reaches the pawn in time
// (Kg6 d6 Kf7 d7 Ke7): a draw, 0. The same with files mirrored, and each
// with colours swapped (the pawn Black's), scores for the side to move.
TEST(ClassicBitbase, TheSideToMoveDecides) {
  init_classic_eval();
  EXPECT_NE(probe_kpk(A1, D5, H5, 0), 0) << "White to move wins";
  EXPECT_EQ(probe_kpk(A1, D5, H5, 1), 0) << "Black to move draws";

  struct Case {
    const char* fen;
    int         score;
  };
  const Case cases[] = {
    { "8/8/8/3P3k/8/8/8/K7 w - - 0 1", 5376 + 4 },
    { "8/8/8/3P3k/8/8/8/K7 b - - 0 1", 0 },
    { "8/8/8/k3P3/8/8/8/7K w - - 0 1", 5376 + 4 },
    { "8/8/8/k3P3/8/8/8/7K b - - 0 1", 0 },
  };
  for (const Case& c : cases) {
    const position_t pos = eval_position(c.fen);
    EXPECT_EQ(eval_of(pos), c.score) << c.fen;
    const position_t swapped = eval_position(fen_of(pos, true));
    EXPECT_EQ(eval_of(swapped), c.score) << fen_of(swapped);
  }
}

// The loader: a file in the working directory first, then the one beside
// the program; a file of the wrong size is refused and leaves the bitbase
// as it was.
TEST(ClassicBitbase, Loading) {
  init_classic_eval();
  namespace fs          = std::filesystem;
  const fs::path before = fs::current_path();
  const fs::path dir    = fs::path(TARNWICK_TEST_WORKDIR) / "kpk-loading";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);

  // Nothing here: the file beside the test program is read.
  EXPECT_TRUE(init_kpk());
  const std::string real = read_file(TARNWICK_KPK_FILE);
  EXPECT_EQ(std::string(KPK_bitbase, KPK_bitbase + KPK_BITBASE_BYTES), real);

  // A file of the wrong size in the working directory.
  for (size_t size : { size_t(KPK_BITBASE_BYTES - 1), size_t(KPK_BITBASE_BYTES + 1), size_t(0) }) {
    std::ofstream(dir / "kpk.bin", std::ios::binary) << std::string(size, '\xFF');
    testing::internal::CaptureStdout();
    EXPECT_FALSE(init_kpk()) << size;
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("kpk.bin"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    EXPECT_EQ(std::string(KPK_bitbase, KPK_bitbase + KPK_BITBASE_BYTES), real) << size;
  }

  // A whole file in the working directory wins over the one beside the
  // program.
  std::ofstream(dir / "kpk.bin", std::ios::binary) << std::string(KPK_BITBASE_BYTES, '\xFF');
  EXPECT_TRUE(init_kpk());
  EXPECT_EQ(KPK_bitbase[0], 0xFF);

  fs::current_path(before);
  fs::remove_all(dir);
  EXPECT_TRUE(init_kpk());
  EXPECT_EQ(std::string(KPK_bitbase, KPK_bitbase + KPK_BITBASE_BYTES), real);
}

TEST(ClassicEndgame, Scaling) {
  struct Case {
    const char* fen;
    int         evaluator, white_scale, black_scale;
    const char* why;
  };
  const Case cases[] = {
    { "4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", 0, 0, 0, "two knights cannot mate" },
    { "4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1", 6, 128, 0, "bishop and knight mate" },
    { "4k3/8/8/8/8/8/8/1BB1K3 w - - 0 1", 1, 128, 0, "two bishops mate" },
    { "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 1, 128, 0, "a rook mates" },
    { "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 0, "bare kings" },
    { "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 2, 128, 128, "king and pawn" },
    { "r3k3/8/8/8/8/8/8/4KRB1 w - - 0 1", 0, 32, 0, "rook and bishop against rook" },
    { "r3k3/8/8/8/8/8/8/4KRN1 w - - 0 1", 0, 8, 0, "rook and knight against rook" },
    { "4k3/8/8/8/8/8/7r/3QK3 b - - 0 1", 8, 128, 128, "queen against rook" },
    { "4k3/8/8/8/8/8/8/3RK2n w - - 0 1", 4, 128, 0, "rook against knight" },
    { "4k3/8/8/8/8/8/8/3RK2b w - - 0 1", 3, 128, 0, "rook against bishop" },
    { "4k3/8/8/8/8/8/p7/3RK3 w - - 0 1", 5, 128, 128, "rook against pawn" },
    { "4k3/8/8/8/8/r7/P7/3RK3 w - - 0 1", 7, 128, 128, "rook and pawn against rook" },
    // Wrong bishop: the a-pawn queens on a8 (light), the bishop is dark.
    { "k7/8/8/P7/8/8/8/2B1K3 w - - 0 1", 0, 0, 0, "wrong bishop, king on a8" },
    { "8/1k6/8/P7/8/8/8/2B1K3 w - - 0 1", 0, 0, 0, "wrong bishop, king on b7" },
    { "k7/8/8/P7/8/8/8/3BK3 w - - 0 1", 0, 128, 0, "the right bishop" },
    { "k7/8/8/P7/P7/8/8/4K3 w - - 0 1", 0, 0, 0, "rook pawns alone, king in front" },
    { "4k3/8/8/8/8/8/8/2B1K1b1 w - - 0 1", 0, 0, 0, "a bishop each" },
    { "4k3/8/8/8/8/8/8/2R1K1r1 w - - 0 1", 0, 0, 0, "a rook each" },
    { "4k1n1/8/8/8/8/8/8/1NB1K3 w - - 0 1", 0, 64, 0, "a minor piece more, no pawns" },
  };
  for (const Case& c : cases) {
    position_t pos      = eval_position(c.fen);
    int        scale[2] = { 128, 128 };
    EXPECT_EQ(scale_endgame_eval(&pos, scale, analyse_pawn_structure(&pos, 0)), c.evaluator) << c.why;
    EXPECT_EQ(scale[WHITE], c.white_scale) << c.why;
    EXPECT_EQ(scale[BLACK], c.black_scale) << c.why;
  }
  // Drawn by scaling: the whole evaluation is 0.
  EXPECT_EQ(eval_of(eval_position("4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1")), 0);
  EXPECT_EQ(eval_of(eval_position("k7/8/8/P7/8/8/8/2B1K3 b - - 0 1")), 0);
}

// Bishop and pawn against a minor piece: the defending king on the pawn's
// file in front of it holds the draw (scale 0 for the pawn side) when it
// stands on the other square colour than the bishop, and on the bishop's
// colour up to its sixth rank; not on the seventh or eighth, not behind the
// pawn, not beside its file. A lone minor piece never wins (scale 0). The
// bishop on c1 or a3 is dark, on f1, g2 or h3 light; on the d-file the
// squares d2, d4, d6 and d8 are dark. Each case is also played with colours
// swapped; a draw evaluates to 0.
TEST(ClassicEndgame, BishopAndPawnAgainstAMinorPiece) {
  struct Case {
    const char* fen;
    bool        draw;
    const char* why;
  };
  const Case cases[] = {
    { "7n/8/8/8/8/3k4/3P4/2B4K w - - 0 1", true, "d2, king d3: the other colour" },
    { "7n/8/8/8/3k4/3P4/8/2B4K w - - 0 1", true, "d3, king d4: the bishop's colour, fourth rank" },
    { "7n/8/3k4/3P4/8/8/8/2B4K w - - 0 1", true, "d5, king d6: the bishop's colour, sixth rank" },
    { "7n/3k4/3P4/8/8/8/8/2B4K w - - 0 1", true, "d6, king d7: the other colour" },
    { "3k3n/3P4/8/8/8/8/8/2B4K w - - 0 1", false, "d7, king d8: the bishop's colour, eighth rank" },
    { "7n/8/3k4/8/8/8/3P4/2B4K w - - 0 1", true, "d2, king d6 far ahead: the bishop's colour, sixth rank" },
    { "7n/8/8/8/8/3k4/3P2B1/7K w - - 0 1", true, "light bishop, d2, king d3: the bishop's colour, third rank" },
    { "7n/8/8/3k4/3P4/8/8/5B1K w - - 0 1", true, "light bishop, d4, king d5: the bishop's colour, fifth rank" },
    { "7n/8/3k4/3P4/8/8/8/5B1K w - - 0 1", true, "light bishop, d5, king d6: the other colour" },
    { "7n/3k4/3P4/8/8/8/8/5B1K w - - 0 1", false, "light bishop, d6, king d7: the bishop's colour, seventh rank" },
    { "3k3n/3P4/8/8/8/8/8/5B1K w - - 0 1", true, "light bishop, d7, king d8: the other colour" },
    { "7n/3k4/8/8/8/8/3P4/5B1K w - - 0 1", false, "light bishop, d2, king d7 far ahead: seventh rank" },
    { "7n/8/8/3P4/3k4/8/8/2B4K w - - 0 1", false, "d5, king d4 behind the pawn" },
    { "4k2n/8/8/3P4/8/8/8/2B4K w - - 0 1", false, "d5, king e8 beside the file" },
    { "7n/8/k7/P7/8/7B/8/7K w - - 0 1", true, "a5, king a6: the bishop's colour, sixth rank" },
    { "7n/k7/P7/8/8/7B/8/7K w - - 0 1", true, "a6, king a7: the other colour" },
    { "k6n/P7/8/8/8/7B/8/7K w - - 0 1", false, "a7, king a8: the bishop's colour, eighth rank" },
    { "n7/8/7k/7P/8/B7/8/K7 w - - 0 1", true, "h5, king h6: the bishop's colour, sixth rank" },
    { "n7/7k/7P/8/8/B7/8/K7 w - - 0 1", true, "h6, king h7: the other colour" },
    { "n6k/7P/8/8/8/B7/8/K7 w - - 0 1", false, "h7, king h8: the bishop's colour, eighth rank" },
    { "8/b7/3k4/3P4/8/8/8/2B4K w - - 0 1", true, "a bishop of the same colour, king d6" },
    { "3k4/b2P4/8/8/8/8/8/2B4K w - - 0 1", false, "a bishop of the same colour, king d8" },
  };
  for (const Case& c : cases) {
    const position_t white = eval_position(c.fen);
    for (const position_t& pos : { white, eval_position(fen_of(white, true)) }) {
      const int strong   = pos.side;
      int       scale[2] = { 128, 128 };
      EXPECT_EQ(scale_endgame_eval(&pos, scale, analyse_pawn_structure(&pos, 0)), 0) << c.why;
      EXPECT_EQ(scale[strong], c.draw ? 0 : 128) << c.why << ": " << fen_of(pos);
      EXPECT_EQ(scale[strong ^ 1], 0) << c.why << ": " << fen_of(pos);
      if (c.draw) {
        EXPECT_EQ(eval_of(pos), 0) << c.why << ": " << fen_of(pos);
      }
    }
  }
}

bool pawn_endgame_of(const char* fen) {
  position_t pos = eval_position(fen);
  return pawn_endgame(&pos);
}

// An evaluator's score for the position of a FEN.
int score_of(endgame_eval_t evaluator, const char* fen) {
  position_t pos = eval_position(fen);
  return evaluator(&pos);
}

TEST(ClassicEndgame, Evaluators) {
  // Bishop and knight: the lone king belongs in a corner of the bishop's
  // colour.  Dark bishop: a1 (200) beats h1 (130); a light bishop mirrors
  // the board, so h1 is then the good corner.
  EXPECT_EQ(score_of(kbnk_eval, "8/8/8/8/8/2K5/8/k1B1N3 w - - 0 1"), 100 + 5120 + 200);
  EXPECT_EQ(score_of(kbnk_eval, "8/8/8/8/8/5K2/8/2B1N2k w - - 0 1"), 100 + 5120 + 130);
  EXPECT_EQ(score_of(kbnk_eval, "8/8/8/8/8/5K2/8/3BN2k w - - 0 1"), 100 + 5120 + 200);
  EXPECT_EQ(score_of(kbnk_eval, "8/8/8/8/8/5K2/8/3BN2k b - - 0 1"), -(100 + 5120 + 200));

  // A lone king against a rook: distance 2 (100) + a8 corner (100) + 1292
  // + 5120.
  EXPECT_EQ(eval_of(eval_position("k7/8/2K5/8/8/8/8/7R w - - 0 1")), 100 + 100 + 1292 + 5120);
  EXPECT_EQ(eval_of(eval_position("k7/8/2K5/8/8/8/8/7R b - - 0 1")), -(100 + 100 + 1292 + 5120));

  // Queen against rook with the rook side to move: bad for the side to move.
  position_t kqkr = eval_position("4k3/8/8/8/8/8/3r4/Q3K3 b - - 0 1");
  EXPECT_LT(eval_of(kqkr), -1268);
  EXPECT_EQ(eval_of(kqkr), -score_of(kqkr_eval, "4k3/8/8/8/8/8/3r4/Q3K3 w - - 0 1"));

  // Rook against knight: the knight far from its king costs.
  EXPECT_EQ(score_of(krkn_eval, "k6n/8/8/8/8/8/8/3RK3 w - - 0 1"), 70 + 10 + 100);

  // Only kings and pawns.
  EXPECT_TRUE(pawn_endgame_of("4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1"));
  EXPECT_FALSE(pawn_endgame_of("4k3/4p3/8/8/8/8/4P3/3NK3 w - - 0 1"));
}

}  // namespace
