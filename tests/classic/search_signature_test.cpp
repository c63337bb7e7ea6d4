// The classic search's signature: the total node count of
// classic_search_bench's fixed-depth, one-thread searches. Work on speed or
// structure must leave it exactly as it is; a change to ordering, pruning or
// evaluation moves it, and then this number is updated in the same commit, on
// purpose.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

#ifndef TARNWICK_CLASSIC_SEARCH_BENCH
#error "TARNWICK_CLASSIC_SEARCH_BENCH must name the classic_search_bench program"
#endif

namespace {

constexpr unsigned long long ClassicSearchSignature = 903537;

}  // namespace

TEST(ClassicSearchSignature, FixedDepthNodeCountIsPinned) {
  EngineProcess bench(TARNWICK_CLASSIC_SEARCH_BENCH, { "signature" });
  ASSERT_TRUE(bench.started());
  std::vector<std::string> lines = bench.read_all(300000);
  ASSERT_EQ(bench.wait_exit(), 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "signature " + std::to_string(ClassicSearchSignature));
}
