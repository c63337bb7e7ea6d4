// The poll of a running search: the input read and handled while the search
// runs, the wait of a ponder search for its "ponderhit", the rules that
// "ponderhit" applies, and the clock and node limits. It sits above the
// search record and the threads it reads and writes, and below the search
// and the root search that call it.
#pragma once

#include <cstdint>

// True once "quit" (or the end of input) has arrived during a search: the
// search's entry ends the program after the search instead of answering.
extern bool EngineShouldQuit;

// The poll of a running search (main thread): reads and handles one waiting
// line. "quit" and "stop" abort the search, "ponderhit" turns a ponder search
// into a timed one, "isready" is answered at once, anything else is dropped.
void check_for_input();

// The wait of a ponder search that has run out of iterations: blocks until
// "ponderhit", "stop" or "quit" (or the end of input) arrives, answering
// "isready" meanwhile and dropping any other line. "quit" and the end of
// input set EngineShouldQuit and abort the search.
void wait_for_stop_or_ponderhit();

// The clock, the move time and the node limit, and the once-a-second
// progress line: main thread only, every nodes_between_polls nodes.
void check_for_timeout();

// The main thread's poll of input and clock: every nodes_between_polls
// nodes, and now and then while it waits at a split point for its helpers.
void poll_input_and_time();

// Iterations that end with a mate score, this many of them, end a timed
// search.
constexpr int MATES_TO_STOP = 2;

// An easy move (found at iteration 2) that has had its share of the nodes
// and of the time t (ms since the start): the search may end.
bool easy_move_done(int64_t t);

// "ponderhit" arrived during a search: the ponder search becomes a timed
// one, or ends at once when the rules of a timed search would have ended it.
void ponderhit();
