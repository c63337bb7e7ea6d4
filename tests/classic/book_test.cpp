// The opening book: small books written with the engine's own keys, probed
// through pick_book_move (the drawn record) and probe_book (the engine's
// legal move for it).

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "book.h"
#include "classic_files.h"
#include "classic_setup.h"

namespace {

class ClassicBookTest : public ::testing::Test {
protected:
  void SetUp() override {
    init_classic_board();
    ASSERT_TRUE(dir.ok());
  }
  void TearDown() override { close_book(&book); }

  // Writes the records (or the raw bytes) as a book and opens it.
  void open_book(const std::vector<BookRecord>& records) { open_bytes(book_bytes(records)); }
  void open_bytes(const std::string& bytes) {
    close_book(&book);
    write_file(dir.file("book.bin"), bytes);
    ASSERT_EQ(init_book(&book, dir.file("book.bin").c_str()), 1);
  }

  // How often each move text comes out of n probes of pos.
  std::map<std::string, int> draws(position_t& pos, int n) {
    std::map<std::string, int> count;
    for (int i = 0; i < n; i++) {
      move_t m = probe_book(&book, &pos);
      count[m ? move_text(m) : "none"]++;
    }
    return count;
  }

  ScratchDir dir;
  book_t     book = { nullptr, 0, 0, 0 };
};

}  // namespace

TEST_F(ClassicBookTest, OneRecordIsPlayedEveryTime) {
  position_t pos = position_from(StartFen);
  open_book({ { pos.key, book_move(E2, E4), 1, 7 } });
  for (int i = 0; i < 50; i++) {
    EXPECT_EQ(pick_book_move(&book, pos.key), move_t(book_move(E2, E4)));
    EXPECT_EQ(probe_book(&book, &pos), text_move(pos, "e2e4")) << "the engine's own word, piece type and all";
  }
}

// The weights, heaviest first, are drawn in proportion; a total that does
// not fit 32 bits draws the same way.
TEST_F(ClassicBookTest, MovesAreDrawnInProportionToTheirWeights) {
  struct Case {
    uint32_t e4score, d4score;
  };
  const Case cases[] = { { 1, 3 }, { 3, 1 }, { 0x40000000, 0xC0000000 }, { 0x80000000, 0x80000000 } };
  position_t pos     = position_from(StartFen);
  for (const Case& c : cases) {
    open_book({ { pos.key, book_move(E2, E4), 1, c.e4score }, { pos.key, book_move(D2, D4), 1, c.d4score } });
    std::map<std::string, int> n        = draws(pos, 4000);
    double                     expected = double(c.e4score) / c.d4score;
    ASSERT_GT(n["d2d4"], 0) << c.e4score << ":" << c.d4score;
    double seen = double(n["e2e4"]) / n["d2d4"];
    EXPECT_NEAR(seen, expected, expected * 0.15) << c.e4score << ":" << c.d4score;
    EXPECT_EQ(n["e2e4"] + n["d2d4"], 4000);
  }
}

TEST_F(ClassicBookTest, WeightIsScoreTimesFactorInThirtyTwoBits) {
  position_t pos = position_from(StartFen);
  // 0x10000 x 0x10000 wraps to 0 in 32 bits: that move weighs nothing.
  open_book({ { pos.key, book_move(E2, E4), 0x10000, 0x10000 }, { pos.key, book_move(D2, D4), 2, 3 } });
  EXPECT_EQ(draws(pos, 200)["d2d4"], 200);
}

TEST_F(ClassicBookTest, PromotionTypesComeBackAsStored) {
  position_t pos = position_from("7k/P7/8/8/8/8/8/K7 w - - 0 1");
  struct Case {
    int         stored, read;
    const char* move;
  };
  const Case cases[] = { { QUEEN, QUEEN, "a7a8q" }, { KNIGHT, KNIGHT, "a7a8n" }, { BISHOP, BISHOP, "a7a8b" } };
  for (const Case& c : cases) {
    open_book({ { pos.key, book_move(A7, A8, c.stored), 1, 1 } });
    move_t raw = pick_book_move(&book, pos.key);
    EXPECT_EQ(move_promotion(raw), c.read) << c.move;
    EXPECT_EQ(raw, move_t(A8 | A7 << 7 | c.read << 14)) << c.move;
    EXPECT_EQ(probe_book(&book, &pos), text_move(pos, c.move)) << c.move;
  }
  // A rook promotion has no code: it reads as a plain pawn move to the last
  // rank, which is no move at all.
  open_book({ { pos.key, book_move(A7, A8, ROOK), 1, 1 } });
  EXPECT_EQ(pick_book_move(&book, pos.key), move_t(book_move(A7, A8)));
  EXPECT_EQ(probe_book(&book, &pos), 0);
}

TEST_F(ClassicBookTest, CastlingBecomesTheEnginesCastlingMove) {
  position_t pos = position_from("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  for (const char* text : { "e1g1", "e1c1" }) {
    move_t castle = text_move(pos, text);
    ASSERT_TRUE(move_is_castle(castle));
    open_book({ { pos.key, book_move(move_from(castle), move_to(castle)), 1, 1 } });
    EXPECT_EQ(probe_book(&book, &pos), castle) << text;
  }
}

TEST_F(ClassicBookTest, KeysOutsideTheBookAnswerNothing) {
  position_t a = position_from(StartFen);
  position_t b = position_from("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  position_t c = position_from("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1");
  open_book(
      { { a.key, book_move(E2, E4), 1, 1 }, { b.key, book_move(E7, E5), 1, 1 }, { c.key, book_move(D7, D5), 1, 1 } });
  EXPECT_EQ(pick_book_move(&book, b.key), move_t(book_move(E7, E5)));

  std::vector<hashkey_t> keys = { a.key >> 16, b.key >> 16, c.key >> 16 };
  std::sort(keys.begin(), keys.end());
  const hashkey_t outside[] = { 0, (keys[0] - 1) << 16, (keys[0] + 1) << 16, (keys[2] + 1) << 16, ~hashkey_t(0) };
  for (hashkey_t key : outside) {
    if (std::find(keys.begin(), keys.end(), key >> 16) != keys.end())
      continue;
    EXPECT_EQ(pick_book_move(&book, key), 0) << std::hex << key;
  }
}

TEST_F(ClassicBookTest, NoBookFileMeansNoBookMoves) {
  EXPECT_EQ(init_book(&book, dir.file("book.bin").c_str()), 0);
  EXPECT_EQ(book.found, 0);
  position_t pos = position_from(StartFen);
  EXPECT_EQ(pick_book_move(&book, pos.key), 0);
  EXPECT_EQ(probe_book(&book, &pos), 0);
}

TEST_F(ClassicBookTest, WeightsThatSumToZeroGiveNoMove) {
  position_t pos = position_from(StartFen);
  open_book({ { pos.key, book_move(E2, E4), 0, 5 }, { pos.key, book_move(D2, D4), 5, 0 } });
  EXPECT_EQ(pick_book_move(&book, pos.key), 0);
}

// Only the first BOOK_BUFFER_SIZE records of a position are read: here all
// of them weigh 0, and the weighty ones behind them are never seen.
TEST_F(ClassicBookTest, ReadsNoMoreRecordsThanTheBufferHolds) {
  position_t              pos  = position_from(StartFen);
  position_t              next = position_from("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  std::vector<BookRecord> records;
  for (int i = 0; i < BOOK_BUFFER_SIZE; i++)
    records.push_back({ pos.key, book_move(A2, A3), 0, 1 });
  for (int i = 0; i < 10; i++)
    records.push_back({ pos.key, book_move(E2, E4), 1, 1 });
  records.push_back({ next.key, book_move(E7, E5), 1, 1 });
  open_book(records);
  EXPECT_EQ(pick_book_move(&book, pos.key), 0);
  EXPECT_EQ(probe_book(&book, &next), text_move(next, "e7e5"));
}

// Whatever the file holds, a probe answers a legal move of the position or
// nothing.
TEST_F(ClassicBookTest, DamagedBooksNeverGiveAnIllegalMove) {
  position_t pos = position_from(StartFen);

  open_book({ { pos.key, book_move(E2, E5), 1, 1 } });  // no such move
  EXPECT_EQ(pick_book_move(&book, pos.key), move_t(book_move(E2, E5)));
  EXPECT_EQ(probe_book(&book, &pos), 0);
  open_book({ { pos.key, book_move(E7, E5), 1, 1 } });  // the other side's move
  EXPECT_EQ(probe_book(&book, &pos), 0);
  open_book({ { pos.key, 0x3FFF, 1, 1 } });  // squares off the board
  EXPECT_EQ(probe_book(&book, &pos), 0);

  // Files that are no book: short, cut inside a record, or noise.
  std::string noise;
  uint32_t    x = 12345;
  for (int i = 0; i < 4099; i++) {
    x = x * 1103515245 + 12345;
    noise += char(x >> 16);
  }
  std::string one = book_bytes({ { pos.key, book_move(E2, E4), 1, 1 } });
  for (const std::string& bytes :
       { std::string(), std::string(7, '\xFF'), one.substr(0, 8), one + one.substr(0, 9), noise }) {
    open_bytes(bytes);
    for (int i = 0; i < 20; i++) {
      move_t m = probe_book(&book, &pos);
      if (m) {
        EXPECT_EQ(m, text_move(pos, move_text(m))) << "size " << bytes.size();
        EXPECT_TRUE(legal_by_trial(&pos, m)) << "size " << bytes.size();
      }
    }
  }
}
