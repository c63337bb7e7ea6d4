#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "benchmark.h"
#include "evaluate.h"
#include "mersenne.h"
#include "misc.h"
#include "test.h"
#include "thread.h"
#include "uci.h"

namespace {

constexpr const char* Copyright    = "Copyright (C) the Tarnwick developers";
constexpr int         WarmUpPeriod = 10000;  // the random warm-up takes 0..9999 draws

}  // namespace

int main(int argc, char* argv[]) {
  // Every output line leaves the process as soon as it is written.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::cout.setf(std::ios::unitbuf);
  init_memory();

  // The tables (in the order init_tables gives), then the search threads,
  // which start once every table exists.
  init_tables(cpu_count());
  init_threads();

  // Draws after this point (piece-square noise at "ucinewgame", the book's
  // choice) differ from run to run: the warm-up length comes from the wall
  // clock, the one place where the time of day rather than a duration counts.
  int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  for (int64_t n = now % WarmUpPeriod; n > 0; n--)
    genrand_int32();

  std::string mode = argc >= 2 ? argv[1] : "";
  if (mode == "bench") {
    if (argc != 4) {
      print_line("Usage: tarnwick bench <hash> <threads>");
      stop_threads();
      return 0;
    }
    benchmark(argv[2], argv[3]);
    stop_threads();
    quit_eval();
    return 0;
  }
  if (mode == "test" || mode == "order") {
    bool passed = mode == "test" ? Test::run_all_tests() : Test::move_ordering_test();
    stop_threads();
    quit_eval();
    return passed ? 0 : 1;
  }

  print_line(engine_name() + ".  " + Copyright);
  uci_main_loop();
}
