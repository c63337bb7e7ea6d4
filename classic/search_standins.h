// STAND-INS, to be deleted: the evaluation, book, learning and
// benchmark interfaces the search calls, until their units land. Each keeps
// the real unit's name; search_standins.cpp holds simple bodies (a material
// and piece-square evaluation, a book and a learning table that find nothing).
#pragma once

#include <cstdint>

#include "eval.h"
#include "position.h"
#include "standins.h"

int    evaluate                 (const position_t* pos, eval_vector_t* ev, int thread_id);
int    approx_eval_delta        (const position_t* pos, move_t m);
bool   draw                     (const position_t* pos);
void   init_eval_cache          ();

move_t probe_book               (book_t* book, position_t* pos);
void   clear_learning           ();
void   store_learning_data      (hashkey_t key, move_t move, move_t pondermove, int time, int depth, int score);
int    get_learning_data        (position_t* pos, int depth, int ply, move_t* move, move_t* pondermove, int* score);
int    get_learning_data_at_root(position_t* pos, int time, move_t* move, move_t* pondermove);

extern bool RunningBenchmark;
void   pprint_pv                (const position_t* pos, int time, int depth, uint64_t nodes, int score, const move_t* pv);
