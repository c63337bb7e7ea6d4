// The opening book "book.bin": positions and weighted moves, sorted by key,
// read straight from the open file at every probe.
//
// A record is 16 bytes, every field most significant byte first:
//   bytes 0-7   bits 63-16 the position's key (bits 63-16), bits 15-0 the
//               move's to-square (bits 0-6), from-square (7-13) and the low
//               two bits of its promotion type (14-15; a queen is kept as 1)
//   bytes 8-11  factor
//   bytes 12-15 score
// A move's weight is score x factor in unsigned 32-bit arithmetic.  The
// records of one position are consecutive, ordered by the key part of the
// first word; the file has no header.
#pragma once

#include <cstdint>
#include <cstdio>

#include "position.h"

struct bookentry_t {
  move_t   move;  // to-square, from-square and promotion type only
  uint32_t score;
  uint32_t factor;
};

struct book_t {
  FILE*   file;
  int     found;      // the file was opened
  int     is_active;  // the book may be used; set together with found
  int64_t size;       // bytes
};

extern book_t Book;

// The moves of one position that a probe looks at; further records of the
// same position are not read.
constexpr int BOOK_BUFFER_SIZE = 64;

int  init_book(book_t* book, const char* file_name);  // 1 when the file opened
void close_book(book_t* book);
// The drawn book move of the position with that key, squares and promotion
// type only, or 0.  After init_book has stirred the random generator.
move_t pick_book_move(book_t* book, hashkey_t key);
// pick_book_move for pos, as the engine's own move word (castling and
// promotion included), or 0 when the book has no move or the drawn one is
// not a legal move of pos.
move_t probe_book(book_t* book, position_t* pos);
