#pragma once

// The start-up tables for tests that use the engine in their own process.
//
// init_engine_tables() builds every table the program builds at start-up, in
// the program's order, and stops before the search threads: a test that
// wants them starts them itself.  The first call builds, later calls do
// nothing, so any test or helper may call it first.  The options are the
// registry's defaults for one processor, so no test depends on the host; a
// test that changes an option puts it back itself.

#include <mutex>

#include "bitboard.h"
#include "direction.h"
#include "endgame.h"
#include "evaluate.h"
#include "material.h"
#include "mersenne.h"
#include "movepick.h"
#include "position.h"
#include "ucioption.h"

inline void init_engine_tables() {
  static std::once_flag once;
  std::call_once(once, [] {
    init_mersenne();
    init_direction_table();
    init_bitboards();
    init_uci_options(1);           // before the piece-square tables, which read "Randomness"
    Position::init_zobrist();
    Position::init_piece_square_tables();
    MaterialInfo::init();          // reads the Zobrist material keys
    MovePicker::init_phase_table();
    init_eval(1);
    init_bitbases();
  });
}
