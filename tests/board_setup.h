#pragma once

// The former name of init_engine_tables(), kept for the tests that still
// include this header; new tests include "engine_setup.h".

#include "engine_setup.h"

inline void init_board_tables() { init_engine_tables(); }
