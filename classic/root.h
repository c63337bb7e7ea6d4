// The root search: iterative deepening over the root move list, the best line
// so far and the stopping rules. It keeps its results in the search record
// RSI (record.h), which the front end reads for its "info" and "bestmove"
// lines.
#pragma once

#include "position.h"
#include "record.h"

// The main thread's search stack. What a search leaves in it (killers, mate
// killers, threat moves, lines) is there for the next search, as it was left;
// start-up leaves it all zero.
extern search_stack_t MainStack[STACK_PLIES];

void   init_root_search_info();
void   add_root_move(position_t* pos, search_stack_t* sstack, move_t move, root_move_list_t* list);
void   sort_root_moves(root_move_list_t* list, int iteration);
bool   key1(const root_move_t& a, const root_move_t& b);  // iterations 1 and 2
bool   key2(const root_move_t& a, const root_move_t& b);  // later, one line
bool   key3(const root_move_t& a, const root_move_t& b);  // later, several lines
move_t find_easy_move(const root_move_list_t* list);
void   update_root_pv(const move_t* pv);

// Searches pos (the root position) to the limits in RSI; searchmoves ends by
// 0 (empty: every legal move). The answer is in RSI.bestmove and pondermove;
// bestmove is 0 only when the position has no legal move.
void root_search(const position_t* pos, const move_t* searchmoves);

void wait_for_input();  // blocks until "stop", "ponderhit" or "quit" has been read

// After the root search: the answer of "go infinite" waits for "stop", that
// of "go ponder" for "ponderhit" or "stop" (or "quit"), when the search ended
// before them on a limit of its own or at its last iteration.
void hold_answer();
