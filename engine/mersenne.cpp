/*
 * Produces pseudo-random numbers with the MT19937 generator, keeping its 624-word state and read
 * index in file-level variables. init_genrand or init_by_array seeds the state. genrand_int32
 * regenerates all 624 words whenever the index reaches N, then tempers and returns one word; a
 * draw made before any seeding first seeds with 5489. genrand_int64 joins two consecutive 32-bit
 * draws.
 */
#include "mersenne.h"

namespace {

// Parameters of MT19937.
constexpr int      N         = 624;
constexpr int      M         = 397;
constexpr uint32_t MatrixA   = 0x9908B0DFU;
constexpr uint32_t UpperMask = 0x80000000U;
constexpr uint32_t LowerMask = 0x7FFFFFFFU;

uint32_t mt[N];
// Index of the next word to temper; reaching N makes the next draw regenerate the whole array.
int      mti = N + 1;  // N + 1: never seeded

}  // namespace

void init_genrand(uint32_t s) {
  mt[0] = s;
  for (mti = 1; mti < N; ++mti)
    mt[mti] = 1812433253U * (mt[mti - 1] ^ (mt[mti - 1] >> 30)) + uint32_t(mti);
}

void init_by_array(const uint32_t key[], int length) {
  init_genrand(19650218U);
  int i = 1, j = 0;
  // Runs max(N, length) times, so every key word and every state word is mixed at least once.
  for (int k = (N > length ? N : length); k; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525U)) + key[j] + uint32_t(j);
    ++i;
    ++j;
    if (i >= N) {
      mt[0] = mt[N - 1];
      i     = 1;
    }
    if (j >= length)
      j = 0;
  }
  for (int k = N - 1; k; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941U)) - uint32_t(i);
    ++i;
    if (i >= N) {
      mt[0] = mt[N - 1];
      i     = 1;
    }
  }
  mt[0] = 0x80000000U;  // the top bit set guarantees a non-zero state
}

void init_mersenne() {
  const uint32_t key[4] = { 0x123, 0x234, 0x345, 0x456 };
  init_by_array(key, 4);
}

uint32_t genrand_int32() {
  static constexpr uint32_t mag01[2] = { 0, MatrixA };
  uint32_t                  y;

  if (mti >= N) {
    if (mti == N + 1)
      init_genrand(5489U);

    int kk = 0;
    for (; kk < N - M; ++kk) {
      y      = (mt[kk] & UpperMask) | (mt[kk + 1] & LowerMask);
      mt[kk] = mt[kk + M] ^ (y >> 1) ^ mag01[y & 1];
    }
    // Here kk + M would pass the end, so kk + (M - N) wraps to the array's start.
    for (; kk < N - 1; ++kk) {
      y      = (mt[kk] & UpperMask) | (mt[kk + 1] & LowerMask);
      mt[kk] = mt[kk + (M - N)] ^ (y >> 1) ^ mag01[y & 1];
    }
    y         = (mt[N - 1] & UpperMask) | (mt[0] & LowerMask);
    mt[N - 1] = mt[M - 1] ^ (y >> 1) ^ mag01[y & 1];
    mti       = 0;
  }

  // Tempering.
  y = mt[mti++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680U;
  y ^= (y << 15) & 0xEFC60000U;
  y ^= y >> 18;
  return y;
}

uint64_t genrand_int64() {
  uint64_t high = genrand_int32();
  uint64_t low  = genrand_int32();
  // The first draw becomes the high half.
  return (high << 32) | low;
}
