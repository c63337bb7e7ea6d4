#pragma once

// One search: its entry point (think) and its limits record, the time budget
// and the other figures a search derives from its limits and options, the
// transposition table's size, and the engine's shutdown.

#include <cstdint>

#include "move.h"
#include "position.h"

// The engine's one shutdown, for "quit" and the end of input, during a search
// or between searches: closes the book, stops the helper threads, frees the
// evaluation tables and exits with code 0.
[[noreturn]] void quit_engine();

// The limits of one search, as "go" gives them for the side to move; 0 means
// no limit. A depth or node limit makes the search infinite as well (no time
// rule applies), and maxTime ("movetime") applies whatever infinite says.
struct SearchLimits {
  bool        infinite    = false;    // no time rule ends the search
  bool        ponder      = false;    // searching on the opponent's time
  int         time        = 0;        // the side to move's clock, ms
  int         increment   = 0;        // its increment per move, ms
  int         movesToGo   = 0;        // moves to the next time control
  int         maxDepth    = 0;        // last iteration
  int         maxNodes    = 0;        // nodes of all threads
  int         maxTime     = 0;        // exact time for the move, ms
  const Move* searchMoves = nullptr;  // closed by MOVE_NONE; nullptr or MOVE_NONE first: all legal moves
  bool        readsInput  = true;     // the poll reads standard input; false in the command-line modes
  bool        untilStop   = false;    // "go infinite": "bestmove" only after "stop", whatever limit ends the search
};

// One search of pos under limits. Prints the "info" lines and "bestmove",
// and returns when every search thread is idle again. A "quit" read during
// the search ends the process with exit code 0. A search with untilStop (a
// GUI's "go infinite", with or without other limits) answers only after
// "stop", a ponder search only after "ponderhit" or "stop".
void think(const Position& pos, const SearchLimits& limits) noexcept;

// Copies the search parameters from the options (what every search does
// first). The rules of search.h that read a parameter see the last copy.
void read_search_parameters();

// Sizes the transposition table to the "Hash" option; an unchanged size keeps
// the table and its contents. "setoption" calls it, so that a GUI waiting
// for "readyok" waits for the new table; each search calls it as well.
void apply_hash_option();

// The numbers a search derives from its limits and options.
struct TimeBudget {
  int64_t maxSearchTime;          // planned time for the move, ms
  int64_t absoluteMaxSearchTime;  // hard limit, ms
};
TimeBudget time_budget(int time, int increment, int movesToGo, bool ponderingEnabled);
int        strength_for_elo(int elo);                                    // 0 to 128, 128 = full strength
int        nodes_between_polls(int strength, int maxNodes, bool timed);  // main-thread nodes between polls
