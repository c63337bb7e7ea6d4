#pragma once

#include <cstdint>

// The process-wide MT19937 generator (32-bit output).  It is seeded with a
// fixed key before the Zobrist keys are drawn, so those keys are the same on
// every run and platform.  Unguarded global state: every draw is made on the
// main thread.

void     init_genrand(uint32_t s);
void     init_by_array(const uint32_t key[], int length);
void     init_mersenne();  // init_by_array with the engine's fixed key
uint32_t genrand_int32();  // seeds itself with 5489 if never seeded
uint64_t genrand_int64();  // first draw is the high half
