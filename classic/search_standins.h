// STAND-INS, to be deleted: the evaluation interfaces the search calls,
// until their unit lands. Each keeps the real unit's name;
// search_standins.cpp holds simple bodies (a material and piece-square
// evaluation).
#pragma once

#include <cstdint>

#include "eval.h"
#include "position.h"
#include "standins.h"

int    evaluate                 (const position_t* pos, eval_vector_t* ev, int thread_id);
int    approx_eval_delta        (const position_t* pos, move_t m);
bool   draw                     (const position_t* pos);
void   init_eval_cache          ();
