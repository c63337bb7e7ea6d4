#include "book.h"

#include <algorithm>
#include <cstdlib>

#include "io.h"
#include "mersenne.h"
#include "move.h"
#include "movegen.h"

book_t Book = { nullptr, 0, 0, 0 };

namespace {

constexpr int      RECORD_SIZE = 16;
constexpr uint64_t KEY_MASK    = ~uint64_t(0xFFFF);
constexpr int      STIR_MAX    = 10000;

// The squares and promotion type of a move word: what a record keeps.
constexpr move_t SQUARES_AND_PROMOTION = 0x1FFFF;

// 8 bytes, the first most significant; a byte past the end of the file
// reads as 0xFF.
uint64_t read_uint64(FILE* f) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) {
    int c = std::fgetc(f);
    v     = v << 8 | uint64_t(c == EOF ? 0xFF : c);
  }
  return v;
}

uint64_t record_word(const book_t* book, int64_t record, int word) {
  if (std::fseek(book->file, long(record * RECORD_SIZE + word * 8), SEEK_SET) != 0)
    return ~uint64_t(0);
  return read_uint64(book->file);
}

// Index of the first record of key (low 16 bits clear), or -1.
int64_t find_book_key(const book_t* book, uint64_t key) {
  int64_t records = book->size / RECORD_SIZE;
  if (records == 0)
    return -1;
  int64_t lo = 0, hi = records - 1;
  while (lo < hi) {
    int64_t mid = (lo + hi) / 2;
    if (key > (record_word(book, mid, 0) & KEY_MASK))
      lo = mid + 1;
    else
      hi = mid;
  }
  return (record_word(book, lo, 0) & KEY_MASK) == key ? lo : -1;
}

// The records of key, at most BOOK_BUFFER_SIZE of them.
int read_book_entries(const book_t* book, uint64_t key, bookentry_t* entries) {
  if (!book->found || !book->is_active)
    return 0;
  key &= KEY_MASK;
  int64_t first = find_book_key(book, key);
  if (first < 0)
    return 0;
  int64_t records = book->size / RECORD_SIZE;
  int     n       = 0;
  for (int64_t i = first; i < records && n < BOOK_BUFFER_SIZE; i++) {
    uint64_t w = record_word(book, i, 0);
    if ((w & KEY_MASK) != key)
      break;
    uint64_t weights  = read_uint64(book->file);
    entries[n].move   = move_t(w & 0xFFFF);
    entries[n].factor = uint32_t(weights >> 32);
    entries[n].score  = uint32_t(weights);
    n++;
  }
  return n;
}

uint32_t weight(const bookentry_t& e) { return e.score * e.factor; }

// Heaviest first; entries of equal weight keep their file order.
void sort_book_entries(bookentry_t* entries, int count) {
  std::stable_sort(entries, entries + count,
                   [](const bookentry_t& a, const bookentry_t& b) { return weight(a) > weight(b); });
}

}  // namespace

int init_book(book_t* book, const char* file_name) {
  book->file = open_regular_file(file_name);
  if (!book->file) {
    book->found = book->is_active = 0;
    book->size                    = 0;
    return 0;
  }
  book->found = book->is_active = 1;
  std::fseek(book->file, 0, SEEK_END);
  long size  = std::ftell(book->file);
  book->size = size < 0 ? 0 : size;

  // Book choices differ from run to run: the generator (whose first draws
  // made the Zobrist keys) moves on by a number taken from the clock.
  int stir = int(std::abs(get_time() % STIR_MAX));
  for (int i = 0; i < stir; i++)
    genrand_int32();
  return 1;
}

void close_book(book_t* book) {
  if (book->file)
    std::fclose(book->file);
  book->file  = nullptr;
  book->found = book->is_active = 0;
}

move_t pick_book_move(book_t* book, hashkey_t key) {
  bookentry_t entries[BOOK_BUFFER_SIZE];
  int         n = read_book_entries(book, key, entries);
  if (n == 0)
    return 0;
  sort_book_entries(entries, n);

  // The weights are 32-bit as the file holds them; their sum is kept wider
  // so that it cannot wrap, and a position whose weights are all 0 has no
  // book move.
  uint64_t total = 0;
  for (int i = 0; i < n; i++)
    total += weight(entries[i]);
  if (total == 0)
    return 0;
  uint64_t r    = genrand_int32() % total;
  uint64_t sum  = 0;
  move_t   move = 0;
  for (int i = 0; i < n; i++) {
    sum += weight(entries[i]);
    if (sum > r) {
      move = entries[i].move;
      break;
    }
  }
  if (move_promotion(move) == 1)
    move = (move & ~(7 << 14)) | QUEEN << 14;
  return move;
}

move_t probe_book(book_t* book, position_t* pos) {
  move_t m = pick_book_move(book, pos->key);
  return m ? legal_move_matching(pos, m, SQUARES_AND_PROMOTION) : 0;
}
