#pragma once

// The search: the entry point of one search (think) and its limits record,
// the start and end of the helper threads that share it, and the figures a
// search derives from its limits. Everything else of the search (its state,
// the thread and split-point records, iterative deepening, the node searches,
// the input poll) is private to search.cpp.

#include <cstdint>

#include "move.h"
#include "position.h"

constexpr int THREAD_MAX = 8;  // the main thread and seven helpers

// Start-up and shutdown of the helper threads.
void init_threads();   // last of the start-up builders; starts threads 1 to 7
void stop_threads();   // wakes, stops and joins the helpers; safe to call more than once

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
void think(const Position& pos, const SearchLimits& limits);

// Sizes the transposition table to the "Hash" option; an unchanged size keeps
// the table and its contents. "setoption" calls it, so that a GUI waiting
// for "readyok" waits for the new table; each search calls it as well.
void apply_hash_option();

// The numbers a search derives from its limits and options.
struct TimeBudget {
  int64_t maxSearchTime;          // planned time for the move, ms
  int64_t absoluteMaxSearchTime;  // hard limit, ms
};
TimeBudget time_budget        (int time, int increment, int movesToGo, bool ponderingEnabled);
int        strength_for_elo   (int elo);                   // 0 to 128, 128 = full strength
int        slowdown_passes    (int strength);              // throw-away work per node
int        nodes_between_polls(int strength, int maxNodes, bool timed);  // main-thread nodes between polls

// Nodes searched so far in the current (or last) search over the threads in use.
uint64_t nodes_searched();

// Where a search thread's time went in the current (or last) search: the
// figures the search benchmark reports per thread.
struct ThreadFigures {
  uint64_t nodes          = 0;
  int64_t  idleUs         = 0;  // in its wait loop with no work while the search ran
  int64_t  ownSplitWaitUs = 0;  // the part of idleUs spent as a master waiting at its own split point
  uint64_t splitPoints    = 0;  // split points it opened
  uint64_t refusedSplits  = 0;  // splits it tried that found no helper after all, or no free split point
  uint64_t helpersJoined  = 0;  // helpers its split points were handed to
  int64_t  lockWaitUs     = 0;  // waiting for the split-point locks
};
ThreadFigures thread_figures(int threadID);
