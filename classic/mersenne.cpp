/*
 * Keeps one shared state, the 624 words of mt, with mti as the next word to read. init_genrand or
 * init_by_array fills the state. Once mti reaches N, genrand_int32 recomputes every word, then
 * scrambles and returns one word per call. A draw before any seeding first seeds with 5489.
 * init_mersenne seeds from a fixed four-word key, so every run draws the same sequence.
 */
#include "mersenne.h"

namespace {

constexpr int      N          = 624;
constexpr int      M          = 397;
constexpr uint32_t MATRIX_A   = 0x9908b0dfU;
constexpr uint32_t UPPER_MASK = 0x80000000U;
constexpr uint32_t LOWER_MASK = 0x7fffffffU;

uint32_t mt[N];
// N + 1 means never seeded, while N means seeded but used up.
int      mti = N + 1;  // the generator is not seeded yet

}  // namespace

void init_genrand(uint32_t s) {
  mt[0] = s;
  for (mti = 1; mti < N; mti++)
    mt[mti] = 1812433253U * (mt[mti - 1] ^ (mt[mti - 1] >> 30)) + uint32_t(mti);
}

void init_by_array(const uint32_t init_key[], int key_length) {
  init_genrand(19650218U);
  int i = 1, j = 0;
  // Runs max(N, key_length) steps, so a four-word key is reused 156 times.
  for (int k = (N > key_length ? N : key_length); k; k--) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525U)) + init_key[j] + uint32_t(j);
    i++;
    j++;
    if (i >= N) {
      // The loop never writes index 0, so index 0 takes the last word as i wraps to 1.
      mt[0] = mt[N - 1];
      i     = 1;
    }
    if (j >= key_length)
      j = 0;
  }
  for (int k = N - 1; k; k--) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941U)) - uint32_t(i);
    i++;
    if (i >= N) {
      mt[0] = mt[N - 1];
      i     = 1;
    }
  }
  mt[0] = 0x80000000U;  // the most significant bit is non-zero: a non-zero initial state
}

uint32_t genrand_int32() {
  constexpr uint32_t mag01[2] = { 0, MATRIX_A };
  uint32_t           y;

  if (mti >= N) {
    if (mti == N + 1)
      init_genrand(5489U);
    int kk;
    for (kk = 0; kk < N - M; kk++) {
      y      = (mt[kk] & UPPER_MASK) | (mt[kk + 1] & LOWER_MASK);
      mt[kk] = mt[kk + M] ^ (y >> 1) ^ mag01[y & 1];
    }
    for (; kk < N - 1; kk++) {
      y      = (mt[kk] & UPPER_MASK) | (mt[kk + 1] & LOWER_MASK);
      // kk + M would run past the end here; for example, kk = 227 gives index 0.
      mt[kk] = mt[kk + (M - N)] ^ (y >> 1) ^ mag01[y & 1];
    }
    y         = (mt[N - 1] & UPPER_MASK) | (mt[0] & LOWER_MASK);
    mt[N - 1] = mt[M - 1] ^ (y >> 1) ^ mag01[y & 1];
    mti       = 0;
  }

  y = mt[mti++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680U;
  y ^= (y << 15) & 0xefc60000U;
  y ^= y >> 18;
  return y;
}

uint64_t genrand_int64() {
  uint64_t high = genrand_int32();  // two statements: the high half is drawn first
  uint64_t low  = genrand_int32();
  return high << 32 | low;
}

void init_mersenne() {
  constexpr uint32_t key[4] = { 0x123, 0x234, 0x345, 0x456 };
  init_by_array(key, 4);
}
