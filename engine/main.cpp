#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "benchmark.h"
#include "bitboard.h"
#include "direction.h"
#include "endgame.h"
#include "evaluate.h"
#include "material.h"
#include "mersenne.h"
#include "misc.h"
#include "movepick.h"
#include "position.h"
#include "search.h"
#include "test.h"
#include "uci.h"
#include "ucioption.h"

namespace {

constexpr const char* Copyright = "Copyright (C) the Tarnwick developers";
constexpr int WarmUpPeriod = 10000;  // the random warm-up takes 0..9999 draws

} // namespace

int main(int argc, char* argv[]) {
  // Every output line leaves the process as soon as it is written.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::cout.setf(std::ios::unitbuf);

  // The tables, in dependency order; nothing reads a table before its init.
  // No step between init_mersenne and init_zobrist draws a number, so the
  // Zobrist keys are the same in every run. The unit tests build the same
  // tables in the same order (tests/engine_setup.h): a new step goes in both.
  init_mersenne();
  init_direction_table();
  init_bitboards();
  init_uci_options();            // before the piece-square tables, which read "Randomness"
  Position::init_zobrist();
  Position::init_piece_square_tables();
  MaterialInfo::init();          // reads the Zobrist material keys
  MovePicker::init_phase_table();
  init_eval(1);
  init_bitbases();
  init_threads();                // last: the helpers start once every table exists

  // Draws after this point (piece-square noise at "ucinewgame", the book's
  // choice) differ from run to run.
  for (int64_t n = get_system_time() % WarmUpPeriod; n > 0; n--)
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
