#include "eval_setup.h"

#include <thread>

namespace {

struct Reference {
  int           score;
  eval_vector_t ev;
};

bool same(const eval_vector_t& a, const eval_vector_t& b) {
  return a.king_safety[0] == b.king_safety[0] && a.king_safety[1] == b.king_safety[1]
      && a.passed_pawns[0] == b.passed_pawns[0] && a.passed_pawns[1] == b.passed_pawns[1];
}

// Four threads evaluate the same positions at once through one small shared
// cache, each with its own pawn table: every answer, score and terms alike,
// must be the one a lone thread computes without the cache.
TEST(ClassicEvalCacheThreads, SharedCacheAnswersLikeNoCache) {
  init_classic_eval();
  const std::vector<position_t> positions = random_walk_positions(12, 250, 7);
  ASSERT_GT(positions.size(), 1000u);

  std::vector<Reference> reference(positions.size());
  for (size_t i = 0; i < positions.size(); i++) {
    reference[i].ev    = {};
    reference[i].score = evaluate(&positions[i], &reference[i].ev, 0);
  }

  Options.use_eval_cache  = 1;
  Options.eval_cache_size = 1;
  ASSERT_TRUE(init_eval_cache());

  constexpr int            Threads = 4, Rounds = 3;
  int                      wrong[Threads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; t++)
    threads.emplace_back([&, t] {
      const size_t n = positions.size();
      for (int round = 0; round < Rounds; round++)
        for (size_t k = 0; k < n; k++) {
          size_t        i = (k + t * n / 7) % n;  // each thread starts elsewhere and meets the others
          eval_vector_t ev{};
          int           score = evaluate(&positions[i], &ev, t);
          if (score != reference[i].score || !same(ev, reference[i].ev))
            wrong[t]++;
        }
    });
  for (std::thread& th : threads)
    th.join();

  for (int t = 0; t < Threads; t++)
    EXPECT_EQ(wrong[t], 0) << "thread " << t;
  free_eval_cache();
  set_neutral_weights();
}

}  // namespace
