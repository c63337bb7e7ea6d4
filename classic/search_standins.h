// STAND-INS, to be deleted: the book, learning and benchmark interfaces the
// search calls, until their units land. Each keeps the real unit's name;
// search_standins.cpp holds bodies that find nothing and print nothing.
#pragma once

#include <cstdint>

#include "position.h"
#include "standins.h"

move_t probe_book               (book_t* book, position_t* pos);
void   clear_learning           ();
void   store_learning_data      (hashkey_t key, move_t move, move_t pondermove, int time, int depth, int score);
int    get_learning_data        (position_t* pos, int depth, int ply, move_t* move, move_t* pondermove, int* score);
int    get_learning_data_at_root(position_t* pos, int time, move_t* move, move_t* pondermove);

extern bool RunningBenchmark;
void   pprint_pv                (const position_t* pos, int time, int depth, uint64_t nodes, int score, const move_t* pv);
