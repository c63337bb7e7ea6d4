// The MT19937 Mersenne Twister, seeded by a fixed key array so that the
// Zobrist keys (and with them the book and learning files) are the same in
// every run.
#pragma once

#include <cstdint>

void     init_genrand(uint32_t s);
void     init_by_array(const uint32_t init_key[], int key_length);
uint32_t genrand_int32();
uint64_t genrand_int64();  // the first draw is the high half
void     init_mersenne();  // init_by_array with 0x123, 0x234, 0x345, 0x456
