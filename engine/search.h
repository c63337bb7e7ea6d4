#pragma once

// The search, as the rest of the engine uses it: think.h (one search, its
// limits and time budget, the engine's shutdown) and the first part of
// thread.h (the helper threads and their figures). The search is made of
// three units: think.cpp (the search entry, the time budget, iterative
// deepening, the root and the input poll), search.cpp (the node searches)
// and thread.cpp (the threads, their locks and the split points), with
// searchstate.h for what they share.

#include "think.h"
#include "thread.h"
