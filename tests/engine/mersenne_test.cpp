#include <gtest/gtest.h>

#include <cstdlib>

#include "mersenne.h"

TEST(Mersenne, EngineKeyVectors) {
  init_mersenne();
  const uint32_t want[5] = { 1067595299U, 955945823U, 477289528U, 4107218783U, 4228976476U };
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(genrand_int32(), want[i]) << "draw " << i;

  init_mersenne();
  EXPECT_EQ(genrand_int64(), 0x3FA2362338FA935FULL);
}

// The published reference output for init_by_array({0x123, 0x234, 0x345, 0x456}):
// draws 1000 and 1001 (counting from 1) cross several state regenerations.
TEST(Mersenne, ReferenceStream) {
  init_mersenne();
  uint32_t last = 0;
  for (int i = 0; i < 1000; ++i)
    last = genrand_int32();
  EXPECT_EQ(last, 3460025646U);
}

TEST(Mersenne, SeedFromOneWord) {
  init_genrand(5489U);
  EXPECT_EQ(genrand_int32(), 3499211612U);
}

// A generator that was never seeded seeds itself with 5489.  The check runs
// in a fresh process (threadsafe death-test style re-runs only this test), so
// no earlier draw has touched the state.
TEST(MersenneDeathTest, UnseededGeneratorSeedsItself) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(genrand_int32() == 3499211612U ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
