// STAND-INS, to be deleted with standins.h once the real units land.
#include "standins.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "init.h"
#include "io.h"
#include "move.h"
#include "movegen.h"
#include "pstruct.h"

book_t             Book;

int init_book(book_t* book, const char*) {
  book->found = 0;
  return 0;
}
void close_book(book_t*) {}
void init_learning() {}
void save_learning() {}

void bench(int, int, int) {
  std::fprintf(stderr, "the benchmark is not built yet\n");
  quit(1);
}
