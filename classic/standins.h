// STAND-INS, to be deleted: placeholders for units that other branches are
// still building (the book, learning and the benchmark).  Each declaration
// here keeps the real unit's name, so that the program and its front end
// build and run now; when a real unit lands, its header replaces the
// matching part of this file and its definitions leave standins.cpp.
// Nothing here writes a file.
#pragma once

#include <atomic>
#include <cstdint>

#include "position.h"

// The search, its settings, threads and transposition table are real now.
#include "root.h"
#include "search.h"
#include "smp.h"
#include "think.h"
#include "tt.h"

// Book, learning, benchmark.
struct book_t {
  int found;
};
extern book_t Book;
int  init_book    (book_t* book, const char* file_name);
void close_book   (book_t* book);
void init_learning();
void save_learning();
void bench        (int seconds, int threads, int hash);
