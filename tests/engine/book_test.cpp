#include "book.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_setup.h"
#include "fen_placement.h"
#include "test_data.h"
#include "mersenne.h"
#include "movegen.h"
#include "position.h"

namespace {

const std::string EcoBook  = test_data_path("eco-book.bin");
const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// "e2e4" as the book file writes it: from-square in bits 6-11, to-square in
// bits 0-5; castling as the king onto its rook ("e1h1").
uint16_t book_move(const std::string& text) {
  int from = (text[0] - 'a') + 8 * (text[1] - '1');
  int to   = (text[2] - 'a') + 8 * (text[3] - '1');
  return uint16_t(from << 6 | to);
}

struct Probe {
  std::string                              fen;
  Key                                      key = 0;
  std::vector<std::pair<std::string, int>> entries;  // move text, weight
};

std::vector<Probe> read_probes() {
  std::vector<Probe> probes;
  for (const std::string& line : read_test_rows("eco-book-probes.txt")) {
    std::istringstream ss(line);
    std::string        word;
    ss >> word;
    if (word == "fen") {
      probes.emplace_back();
      std::getline(ss >> std::ws, probes.back().fen);
    } else if (word == "key")
      ss >> std::hex >> probes.back().key;
    else if (word == "entry") {
      std::string move;
      int         weight;
      ss >> move >> weight;
      probes.back().entries.emplace_back(move, weight);
    }
  }
  return probes;
}

std::vector<Key> read_random64() {
  std::vector<Key> numbers;
  for (const std::string& row : read_test_rows("polyglot-random64.txt"))
    numbers.push_back(std::stoull(row, nullptr, 16));
  return numbers;
}

struct Record {
  Key      key;
  uint16_t move;
  uint16_t weight;
};

// Writes a book file of the given records, followed by `extraBytes` bytes of
// a partial record.
void write_book(const std::string& name, const std::vector<Record>& records, int extraBytes = 0) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  auto          put = [&](uint64_t v, int n) {
    for (int i = n - 1; i >= 0; i--)
      out.put(char((v >> (8 * i)) & 0xFF));
  };
  for (const Record& r : records) {
    put(r.key, 8);
    put(r.move, 2);
    put(r.weight, 2);
    put(0, 4);
  }
  for (int i = 0; i < extraBytes; i++)
    out.put('\x5a');
}

std::string move_text(Move m) { return m == MOVE_NONE ? "none" : move_to_string(m); }

}  // namespace

class BookKey : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_engine_tables(); }
};
using BookTest      = BookKey;
using BookDeathTest = BookKey;

TEST_F(BookKey, ProbePositionsHaveThePublishedKeys) {
  std::vector<Probe> probes = read_probes();
  ASSERT_FALSE(probes.empty());
  for (const Probe& p : probes)
    EXPECT_EQ(book_key(position(p.fen)), p.key) << p.fen;
}

// Every piece entry of the pasted table, checked through the key: adding one
// piece to a position changes the key by exactly that piece's number. The
// piece stands with the side to move's opponent so the position stays legal.
TEST_F(BookKey, EveryPieceEntryMatchesThePublishedTable) {
  std::vector<Key> random64 = read_random64();
  ASSERT_EQ(random64.size(), 781u);

  const std::string letters = "pPnNbBrRqQkK";  // PolyGlot kinds 0..11
  auto              fen_of  = [](const char board[64], char side) {
    const std::string placement = fen_placement([&](int file, int rank) {
      const char c = board[8 * rank + file];
      return c == ' ' ? '\0' : c;
    });
    return placement + " " + side + " - - 0 1";
  };

  for (int kind = 0; kind < 12; kind++)
    for (int s = 0; s < 64; s++) {
      char piece = letters[kind];
      bool white = kind & 1;
      bool pawn = kind < 2, king = kind >= 10;
      if (pawn && (s < 8 || s >= 56))
        continue;
      char side = white ? 'b' : 'w';
      int  wk = 0, bk = 63;  // a1, h8
      if (s == wk || s == bk || s == 1 || s == 62)
        wk = 2, bk = 61;  // c1, f8
      if (king) {
        // Move the king itself: the difference is two table entries.
        int& own   = white ? wk : bk;
        int  other = white ? bk : wk;
        if (s == other || (std::abs(s % 8 - other % 8) <= 1 && std::abs(s / 8 - other / 8) <= 1))
          continue;
        char before[64], after[64];
        std::fill(before, before + 64, ' ');
        before[wk] = 'K', before[bk] = 'k';
        std::copy(before, before + 64, after);
        after[own] = ' ', after[s] = piece;
        Key diff = book_key(position(fen_of(before, side))) ^ book_key(position(fen_of(after, side)));
        EXPECT_EQ(diff, random64[64 * kind + own] ^ random64[64 * kind + s]) << "kind " << kind << " square " << s;
        continue;
      }
      char without[64], with[64];
      std::fill(without, without + 64, ' ');
      without[wk] = 'K', without[bk] = 'k';
      std::copy(without, without + 64, with);
      with[s]  = piece;
      Key diff = book_key(position(fen_of(without, side))) ^ book_key(position(fen_of(with, side)));
      EXPECT_EQ(diff, random64[64 * kind + s]) << "kind " << kind << " square " << s;
    }
}

TEST_F(BookKey, CastlingEnPassantAndSideEntries) {
  std::vector<Key> random64 = read_random64();
  ASSERT_EQ(random64.size(), 781u);
  const std::string placement = "r3k2r/8/8/8/8/8/8/R3K2R ";
  Key               none      = book_key(position(placement + "w - - 0 1"));
  struct Row {
    std::string castling;
    int         index;
  };
  for (const Row& row : std::vector<Row>{ { "K", 768 }, { "Q", 769 }, { "k", 770 }, { "q", 771 } })
    EXPECT_EQ(book_key(position(placement + "w " + row.castling + " - 0 1")) ^ none, random64[row.index])
        << row.castling;
  EXPECT_EQ(book_key(position(placement + "b - - 0 1")) ^ none, random64[780]);

  // A pawn that can take en passant puts the file of the square in the key.
  Key withoutEp = book_key(position("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1"));
  Key withEp    = book_key(position("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"));
  EXPECT_EQ(withEp ^ withoutEp, random64[772 + 3]);
}

TEST_F(BookTest, FindsExactlyTheListedEntries) {
  Book book;
  book.open(EcoBook);
  ASSERT_TRUE(book.is_open());
  EXPECT_EQ(book.file_name(), EcoBook);
  for (const Probe& p : read_probes()) {
    std::vector<BookEntry> found = book.entries(p.key);
    ASSERT_EQ(found.size(), p.entries.size()) << p.fen;
    for (size_t i = 0; i < found.size(); i++) {
      EXPECT_EQ(found[i].key, p.key);
      EXPECT_EQ(found[i].move, book_move(p.entries[i].first)) << p.fen << " entry " << i;
      EXPECT_EQ(found[i].weight, p.entries[i].second) << p.fen << " entry " << i;
    }
  }
  book.close();
  EXPECT_FALSE(book.is_open());
  EXPECT_EQ(book.file_name(), "");
}

// Over many seeded probes of the start position every move is chosen about
// as often as its weight says (binomial tolerance of five standard
// deviations), and only listed moves are ever returned.
TEST_F(BookTest, WeightedChoiceFollowsTheWeights) {
  init_mersenne();
  Book book;
  book.open(EcoBook);
  ASSERT_TRUE(book.is_open());
  Probe start = read_probes().front();
  ASSERT_EQ(start.key, book_key(position(StartFen)));

  Position                   pos    = position(StartFen);
  constexpr int              Probes = 20000;
  std::map<std::string, int> counts;
  for (int i = 0; i < Probes; i++)
    counts[move_text(book.get_move(pos))]++;

  double total = 0;
  for (const auto& [move, weight] : start.entries)
    total += weight;
  int listed = 0;
  for (const auto& [move, weight] : start.entries) {
    double p         = weight / total;
    double expected  = Probes * p;
    double tolerance = 5 * std::sqrt(Probes * p * (1 - p)) + 1;
    EXPECT_NEAR(counts[move], expected, tolerance) << move;
    listed += counts[move];
  }
  EXPECT_EQ(listed, Probes) << "a move that is not in the book was returned";
}

// Synthetic books around the start position's key.
struct SyntheticCase {
  const char*         name;
  std::vector<Record> records;
  int                 extraBytes;
  const char*         expected;  // coordinate text, or "none"
};

TEST_F(BookTest, SyntheticBooks) {
  const Key                        start = book_key(position(StartFen));
  const uint16_t                   e2e4 = book_move("e2e4"), d2d4 = book_move("d2d4"), g1f3 = book_move("g1f3");
  const std::vector<SyntheticCase> cases = {
    { "weights 0, 0, 5 choose the third", { { start, e2e4, 0 }, { start, d2d4, 0 }, { start, g1f3, 5 } }, 0, "g1f3" },
    { "a weight of 0 after others is never chosen", { { start, e2e4, 5 }, { start, d2d4, 0 } }, 0, "e2e4" },
    { "only weights of 0 choose nothing", { { start, e2e4, 0 }, { start, d2d4, 0 } }, 0, "none" },
    { "key only in the last record",
      { { start - 2, d2d4, 7 }, { start - 1, g1f3, 7 }, { start, e2e4, 1 } },
      0,
      "e2e4" },
    { "key in the first record", { { start, e2e4, 1 }, { start + 1, d2d4, 7 }, { start + 2, g1f3, 7 } }, 0, "e2e4" },
    { "key greater than every key", { { start - 2, d2d4, 7 }, { start - 1, g1f3, 7 } }, 0, "none" },
    { "key smaller than every key", { { start + 1, d2d4, 7 }, { start + 2, g1f3, 7 } }, 0, "none" },
    { "a promotion code never matches", { { start, uint16_t(e2e4 | 4 << 12), 9 } }, 0, "none" },
    { "a move that is not legal", { { start, book_move("e2e5"), 9 } }, 0, "none" },
    { "a 20-byte file holds one record", { { start, e2e4, 3 } }, 4, "e2e4" },
    { "a partial record at the end is ignored", { { start - 1, d2d4, 1 }, { start, e2e4, 1 } }, 15, "e2e4" },
  };
  Position pos = position(StartFen);
  for (const SyntheticCase& c : cases) {
    const std::string file = "book_test_synthetic.bin";
    write_book(file, c.records, c.extraBytes);
    Book book;
    book.open(file);
    ASSERT_TRUE(book.is_open()) << c.name;
    for (int i = 0; i < 20; i++)
      EXPECT_EQ(move_text(book.get_move(pos)), c.expected) << c.name;
    book.close();
  }
}

TEST_F(BookTest, CastlingEntryIsPlayedAsTheEnginesCastlingMove) {
  const std::string fen = "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 2 5";
  Position          pos = position(fen);
  write_book("book_test_castle.bin", { { book_key(pos), book_move("e1h1"), 1 } });
  Book book;
  book.open("book_test_castle.bin");
  Move m = book.get_move(pos);
  EXPECT_TRUE(move_is_castle(m));
  EXPECT_EQ(move_from(m), SQ_E1);
  EXPECT_EQ(move_to(m), SQ_H1);

  // The real book holds the same castling entry among its moves.
  Book eco;
  eco.open(EcoBook);
  bool castled = false;
  for (int i = 0; i < 200 && !castled; i++)
    castled = eco.get_move(pos) == m;
  EXPECT_TRUE(castled);
}

// Files that are no book: nothing opens, nothing is printed, probes give no
// move, and a FIFO or directory never blocks the engine.
TEST_F(BookTest, NoBookFromMissingShortOrSpecialFiles) {
  write_book("book_test_empty.bin", {});
  write_book("book_test_15.bin", {}, 15);
  ::unlink("book_test_fifo");
  ASSERT_EQ(::mkfifo("book_test_fifo", 0600), 0);
  ::mkdir("book_test_dir", 0700);
  Position pos = position(StartFen);
  for (const char* name : { "book_test_missing.bin", "book_test_empty.bin", "book_test_15.bin", "book_test_fifo",
                            "book_test_dir", "/dev/null", "" }) {
    Book book;
    book.open(name);
    EXPECT_FALSE(book.is_open()) << name;
    EXPECT_EQ(book.file_name(), "") << name;
    EXPECT_EQ(book.get_move(pos), MOVE_NONE) << name;
    book.close();
    book.close();  // closing a closed book does nothing
  }
  ::unlink("book_test_fifo");
}

// The book's length is taken at open; a file that shrinks afterwards makes
// the record reads fail, which ends the program with the read message.
TEST_F(BookDeathTest, ReadPastTheEndOfAShrunkFileEndsTheProgram) {
  const Key start = book_key(position(StartFen));
  struct Row {
    off_t       size;
    const char* message;
  };
  for (const Row& row :
       { Row{ 20, "Failed to read 8 bytes from book file" }, Row{ 26, "Failed to read 2 bytes from book file" } }) {
    EXPECT_EXIT(
        {
          write_book("book_test_shrunk.bin", { { start - 1, 1, 1 }, { start, book_move("e2e4"), 1 } });
          Book book;
          book.open("book_test_shrunk.bin");
          if (::truncate("book_test_shrunk.bin", row.size) != 0)
            std::_Exit(3);
          book.get_move(position(StartFen));
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), row.message);
  }
}

// The keys published with the PolyGlot format for short lines from the start
// position, reached by playing the moves: the en-passant file counts only
// when a pawn of the side to move stands beside the pawn that just made its
// double step (after 1.e4 it does not, after 2...f5 it does).
TEST_F(BookKey, PublishedKeysAlongPlayedLines) {
  struct Row {
    const char* moves;
    Key         key;
  };
  const std::vector<Row> rows = {
    { "", 0x463b96181691fc9cULL },
    { "e2e4", 0x823c9b50fd114196ULL },
    { "e2e4 d7d5", 0x0756b94461c50fb0ULL },
    { "e2e4 d7d5 e4e5", 0x662fafb965db29d4ULL },
    { "e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ULL },
    { "e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ULL },
    { "e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ULL },
    { "a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637ULL },
    { "a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5c3f9b829b279560ULL },
  };
  for (const Row& row : rows) {
    Position              pos = position(StartFen);
    std::istringstream    moves(row.moves);
    std::vector<UndoInfo> undo(8);
    int                   ply = 0;
    for (std::string text; moves >> text; ply++) {
      Move m = move_from_string(pos, text);
      ASSERT_NE(m, MOVE_NONE) << row.moves << ": " << text;
      pos.do_move(m, undo[ply]);
    }
    EXPECT_EQ(book_key(pos), row.key) << row.moves;
  }
}

// The draws of the weighted choice, replayed from a known generator state:
// one draw per record once the sum of weights is above 0 (none before), and
// a record takes over when its draw modulo the sum so far is below its
// weight.
TEST_F(BookTest, WeightedChoiceTakesOneDrawPerWeightedRecord) {
  const Key      start = book_key(position(StartFen));
  const uint16_t e2e4 = book_move("e2e4"), d2d4 = book_move("d2d4"), g1f3 = book_move("g1f3");
  Position       pos = position(StartFen);

  write_book("book_test_draws_1_3.bin", { { start, e2e4, 1 }, { start, d2d4, 3 } });
  Book book;
  book.open("book_test_draws_1_3.bin");
  ASSERT_TRUE(book.is_open());
  int seconds = 0;
  for (uint32_t seed = 1; seed <= 200; seed++) {
    init_genrand(seed);
    genrand_int32();  // the first record: r mod 1 < 1 always
    bool     second = genrand_int32() % 4 < 3;
    uint32_t next   = genrand_int32();
    init_genrand(seed);
    EXPECT_EQ(move_text(book.get_move(pos)), second ? "d2d4" : "e2e4") << "seed " << seed;
    EXPECT_EQ(genrand_int32(), next) << "two draws, seed " << seed;
    seconds += second;
  }
  EXPECT_GT(seconds, 100);
  EXPECT_LT(seconds, 200);
  book.close();

  write_book("book_test_draws_0_0_5.bin", { { start, e2e4, 0 }, { start, d2d4, 0 }, { start, g1f3, 5 } });
  book.open("book_test_draws_0_0_5.bin");
  ASSERT_TRUE(book.is_open());
  for (uint32_t seed = 1; seed <= 20; seed++) {
    init_genrand(seed);
    genrand_int32();
    uint32_t next = genrand_int32();
    init_genrand(seed);
    EXPECT_EQ(move_text(book.get_move(pos)), "g1f3") << "seed " << seed;
    EXPECT_EQ(genrand_int32(), next) << "records of weight 0 draw nothing, seed " << seed;
  }
  book.close();
  init_mersenne();
}
