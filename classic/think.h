// One "go": the engine settings read from the options, the opening book and
// learning answers, the time budget, and the root search.
#pragma once

#include <cstdint>

#include "options.h"
#include "position.h"

// Reads every option into Options for a search by side (the side to move at
// the root), resizes the transposition table and the evaluation cache, acts
// on the "Clear Hash" and "Clear position learning" buttons, and re-creates
// the pawn hash tables when the thread count changed. No more threads search
// than started and have a pawn table; when the count asked for changed and
// fewer can search, one "info string" line says so.
void init_engine_options(int side);

// Makes the transposition table and the evaluation cache the options ask for
// now ("setoption" calls it when their size changes); init_engine_options
// still applies a size set any other way.
void init_option_tables();

// One "go" on pos (the root position). Times and increments in ms, movestogo
// 0 when not given, the limits 0 when not given; moves is the "searchmoves"
// list ended by 0 (empty: every move). The answer is left in RSI.bestmove and
// RSI.pondermove. A "quit" read during the search ends the program.
void think(position_t* pos, bool inf, int64_t wtime, int64_t btime, int64_t winc, int64_t binc, int movestogo,
           bool ponder, int depth_limit, uint64_t node_limit, int64_t exact_time, const move_t* moves);

// The time budget of a search: what think derives from the clock of the side
// to move. The budget never exceeds the time left minus a reserve. Clocks and
// increments are read within about 35 years either way, so that both values
// stay within 2^42 ms and the stopping rules' multiples of them fit in 64
// bits.
struct time_budget_t {
  int64_t max_time;
  int64_t absolute_max_time;
};
time_budget_t time_budget(int64_t time, int64_t inc, int movestogo, bool ponder_option);
