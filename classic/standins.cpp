// STAND-INS, to be deleted with standins.h once the real units land.
#include "standins.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

#include "init.h"
#include "io.h"
#include "move.h"
#include "movegen.h"

book_t             Book;

void init_safety() {}
void free_pawn_hash_table() {}

// The bitbase is looked for in the working directory, then beside the
// program; only its presence and size are checked.
void init_kpk() {
  constexpr long KPK_SIZE = 24576;
  std::string beside;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    beside = self;
    beside = beside.substr(0, beside.rfind('/') + 1) + "kpk.bin";
  }
  for (const std::string& path : {std::string("kpk.bin"), beside}) {
    if (path.empty())
      continue;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
      continue;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    if (size == KPK_SIZE)
      return;
  }
  print_line("kpk.bin not found!");
  quit(1);
}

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
