// The protocol's "info" lines that read the search records: the principal
// variations of the root moves and the current line of a search thread.
// They sit above the search record and the threads they read, and below the
// search and the root search that print them.
#pragma once

#include "position.h"
#include "record.h"

// print_pv: one principal-variation line (nothing beyond the last iteration;
// an aborted search repeats the last score printed). print_multipv: the lines
// of the best root moves. print_currline: a search thread's current line,
// which then passes the request on to the next thread.
void print_pv(const move_t* pv, int depth, int score, int multipv);
void print_multipv();
void print_currline(const search_stack_t* ss, int ply, int thread_id);
