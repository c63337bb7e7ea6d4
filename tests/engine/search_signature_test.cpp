// The search signature: the total node count of search_bench's fixed-depth,
// one-thread searches. Work on speed or structure must leave it exactly as
// it is; a change to ordering, pruning or evaluation moves it, and then this
// number is updated in the same commit, on purpose.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

#ifndef TARNWICK_SEARCH_BENCH
#error "TARNWICK_SEARCH_BENCH must name the search_bench program"
#endif

namespace {

constexpr unsigned long long SearchSignature = 2893820;

}  // namespace

TEST(SearchSignature, FixedDepthNodeCountIsPinned) {
  EngineProcess bench(TARNWICK_SEARCH_BENCH, { "signature" });
  ASSERT_TRUE(bench.started());
  std::vector<std::string> lines = bench.read_all(300000);
  ASSERT_EQ(bench.wait_exit(), 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "signature " + std::to_string(SearchSignature));
}
