#pragma once

// The opening book: a read-only PolyGlot book file, probed by the search
// before every timed search when "OwnBook" is on.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "position.h"

// One 16-byte record of the book file, all fields big-endian on disk.
// The low 12 bits of `move` have the layout of a `Move` (to-square in bits
// 0-5, from-square in bits 6-11); bits 12-14 hold a promotion code, and
// castling is stored as the king moving onto its own rook.
struct BookEntry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
  uint16_t learnHigh;
  uint16_t learnLow;
};

// The book file is never loaded: every probe reads the records it needs
// afresh (a binary search over the sorted keys, then the run of records of
// one key). Only the main thread uses it, between searches.
class Book {
public:
  Book();
  Book(const Book&)            = delete;
  Book& operator=(const Book&) = delete;

  void             open(std::string_view name);
  void             close();
  bool             is_open() const;
  std::string_view file_name() const;
  Move             get_move(const Position& pos) const;

  // All records of `key` in file order; empty when the book is closed or
  // the key is absent.
  std::vector<BookEntry> entries(Key key) const;

private:
  uint64_t find_key(Key key) const;
  void     read_entry(BookEntry& e, uint64_t index) const;

  std::string fileName;
  int         bookFile;  // file descriptor, -1 when none
  uint64_t    bookSize;  // number of whole records in the file
};

extern Book OpeningBook;

// The PolyGlot key of a position (pieces, castling rights, en-passant file,
// side to move), the key under which the book file stores its moves.
Key book_key(const Position& pos);
