// The classic engine's parallel search, in the test's own process: searches
// on two to four threads, the rules that decide who may help whom, and the
// stop flags around a split point. Run under ThreadSanitizer too.

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "order.h"
#include "search_setup.h"
#include "smp.h"

namespace {

// Openings and middle games: wide trees that split often.
constexpr const char* SmpFens[] = {
  "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

// Deep enough that nodes reach the default split depth (5 plies) below the root.
constexpr int SmpDepth = 7;

uint64_t nodes_of(int thread) { return Threads[thread].nodes.load(); }

// The nodes each thread searches in the searches of SmpFens to SmpDepth.
std::array<uint64_t, MAX_THREADS> nodes_searched_by_each_thread() {
  std::array<uint64_t, MAX_THREADS> nodes;
  for (int i = 0; i < MAX_THREADS; i++)
    nodes[i] = nodes_of(i);
  for (const char* fen : SmpFens)
    go_depth(fen, SmpDepth);
  for (int i = 0; i < MAX_THREADS; i++)
    nodes[i] = nodes_of(i) - nodes[i];
  return nodes;
}

// Between searches no split point is open and no work is pending; the
// helpers are idle.
void expect_threads_at_rest(const std::string& where) {
  for (int i = 0; i < MAX_THREADS; i++) {
    EXPECT_EQ(ActiveSplitPoints[i].load(), 0) << where << ", thread " << i;
    EXPECT_FALSE(Threads[i].work_is_waiting.load()) << where << ", thread " << i;
    if (i > 0) {
      EXPECT_TRUE(Threads[i].idle.load()) << where << ", thread " << i;
    }
  }
}

// Each move of pv, up to its end marker, is legal in turn from fen.
void expect_legal_line(const std::string& fen, const move_t* pv) {
  position_t pos = position_from(fen);
  for (int i = 0; i < MAX_PV && pv[i] != MOVE_END && pv[i] != MOVE_NULL; i++) {
    const std::vector<move_t> legal = legal_moves(&pos);
    ASSERT_NE(std::find(legal.begin(), legal.end(), pv[i]), legal.end())
        << fen << ": move " << i + 1 << " of the line, " << move_text(pv[i]) << ", is not legal";
    undo_info_t u;
    make_move(&pos, pv[i], &u);
  }
}

TEST(ClassicSmp, SearchesOnTwoThreeAndFourThreadsShareTheWorkAndPlayLegalMoves) {
  init_classic_engine();
  for (int threads : { 2, 3, 4 }) {
    OptionGuard options{ { "Number of threads", std::to_string(threads).c_str() } };
    bool        worked[MAX_THREADS] = {};
    for (int round = 0; round < 2; round++)
      for (const char* fen : SmpFens) {
        const std::string where = std::to_string(threads) + " threads, " + fen;
        uint64_t          before[MAX_THREADS];
        for (int i = 0; i < MAX_THREADS; i++)
          before[i] = nodes_of(i);

        const GoResult r     = go_depth(fen, SmpDepth);
        position_t     pos   = position_from(fen);
        const auto     legal = legal_moves(&pos);
        EXPECT_NE(std::find(legal.begin(), legal.end(), r.bestmove), legal.end())
            << where << ": played " << move_text(r.bestmove);
        EXPECT_EQ(RSI.pv[0], r.bestmove) << where;
        expect_legal_line(fen, RSI.pv);
        expect_threads_at_rest(where);

        for (int i = 1; i < MAX_THREADS; i++) {
          worked[i] |= nodes_of(i) > before[i];
          if (i >= threads) {
            EXPECT_EQ(nodes_of(i), before[i]) << where << ": thread " << i << " is beyond the thread count";
          }
        }
      }
    for (int i = 1; i < threads; i++)
      EXPECT_TRUE(worked[i]) << "thread " << i << " never searched at " << threads << " threads";
  }
}

TEST(ClassicSmp, OneThreadNeverSplits) {
  init_classic_engine();
  OptionGuard options{ { "Number of threads", "1" } };
  const auto  searched = nodes_searched_by_each_thread();
  EXPECT_GT(searched[0], 0u);
  for (int i = 1; i < MAX_THREADS; i++)
    EXPECT_EQ(searched[i], 0u) << "helper " << i << " searched with one thread";
}

TEST(ClassicSmp, FourThreadsSolveTheMateInTwoProblems) {
  init_classic_engine();
  OptionGuard options{ { "Number of threads", "4" } };
  for (const MateProblem& p : mate_in_two_problems()) {
    const GoResult r = go_depth(p.fen, MateDepth);
    EXPECT_TRUE(move_is_san(r.bestmove, p.bm))
        << p.id << " " << p.fen << ": played " << move_text(r.bestmove) << ", the solution is " << p.bm;
    EXPECT_EQ(last_score(r.output), "mate 2") << p.id << " " << p.fen << "\n" << r.output;
  }
  expect_threads_at_rest("after the mate problems");
}

// Who may help whom: thread 2 as the possible helper of thread 1.
TEST(ClassicSmp, AvailabilityFollowsIdlenessAndTheHelpersOfTheLastSplitPoint) {
  init_classic_engine();
  struct Row {
    const char* what;
    int         threads;
    bool        idle;
    int         active;          // split points thread 2 has open
    bool        helps_thread_2;  // thread 1 is a helper at thread 2's last split point
    bool        available;
  };
  const Row rows[] = {
    { "busy", 4, false, 0, false, false },
    { "idle without split points", 4, true, 0, false, true },
    { "waiting at a split point where thread 1 is no helper", 4, true, 1, false, false },
    { "waiting at a split point where thread 1 helps", 4, true, 1, true, true },
    { "thread 1 helps only at an earlier split point", 4, true, 2, false, false },
    { "waiting, with two threads anyone may be helped", 2, true, 1, false, true },
  };
  const int saved_threads = Options.threads;
  for (const Row& row : rows) {
    Options.threads      = row.threads;
    Threads[2].idle      = row.idle;
    ActiveSplitPoints[2] = row.active;
    for (int k = 0; k < MAX_SPLIT_POINTS; k++)
      SplitPointStack[2][k].slaves[1] = 0;
    if (row.active == 2)
      SplitPointStack[2][0].slaves[1] = 1;
    if (row.active > 0 && row.helps_thread_2)
      SplitPointStack[2][row.active - 1].slaves[1] = 1;
    EXPECT_EQ(thread_is_available(2, 1), row.available) << row.what;
  }
  for (int k = 0; k < MAX_SPLIT_POINTS; k++)
    SplitPointStack[2][k].slaves[1] = 0;
  ActiveSplitPoints[2] = 0;
  Threads[2].idle      = true;
  Options.threads      = saved_threads;
}

// The split rule: a node may split from the minimum split depth on (a node
// whose remaining depth equals it may, one a sixtieth of a ply below may
// not), with more than one thread, an open window, no mate threat, within
// the last iteration and with another thread available.
TEST(ClassicSmp, ANodeMaySplitFromTheMinimumSplitDepthOn) {
  init_classic_engine();
  expect_threads_at_rest("before the split rule");
  struct Row {
    const char* what;
    int         split_depth;  // plies
    int         threads;
    int         depth;  // 1/60 ply
    int         alpha, beta;
    int         mate_threat;
    int         iteration;
    bool        helpers_idle;
    bool        may_split;
  };
  constexpr int Last   = LAST_ITERATION;
  const Row     rows[] = {
        { "at the default minimum, 5 plies", 5, 4, 300, 0, 100, 0, 7, true, true },
        { "a sixtieth of a ply below it", 5, 4, 299, 0, 100, 0, 7, true, false },
        { "a ply below it", 5, 4, 240, 0, 100, 0, 7, true, false },
        { "above it", 5, 4, 301, 0, 100, 0, 7, true, true },
        { "at the smallest minimum, 4 plies", 4, 4, 240, 0, 100, 0, 7, true, true },
        { "below the smallest minimum", 4, 4, 239, 0, 100, 0, 7, true, false },
        { "at the largest minimum, 7 plies", 7, 4, 420, 0, 100, 0, 7, true, true },
        { "below the largest minimum", 7, 4, 419, 0, 100, 0, 7, true, false },
        { "one thread", 5, 1, 300, 0, 100, 0, 7, true, false },
        { "two threads", 5, 2, 300, 0, 100, 0, 7, true, true },
        { "the window closed", 5, 4, 300, 100, 100, 0, 7, true, false },
        { "a null window", 5, 4, 300, 99, 100, 0, 7, true, true },
        { "a mate threat", 5, 4, 300, 0, 100, 1, 7, true, false },
        { "the last iteration", 5, 4, 300, 0, 100, 0, Last, true, true },
        { "past the last iteration", 5, 4, 300, 0, 100, 0, Last + 1, true, false },
        { "no helper idle", 5, 4, 300, 0, 100, 0, 7, false, false },
  };
  const int saved_threads = Options.threads, saved_split_depth = Options.split_depth;
  const int saved_iteration = RSI.iteration;
  for (const Row& row : rows) {
    Options.threads     = row.threads;
    Options.split_depth = row.split_depth;
    RSI.iteration       = row.iteration;
    for (int i = 1; i < MAX_THREADS; i++)
      Threads[i].idle = row.helpers_idle;
    EXPECT_EQ(node_may_split(row.depth, row.alpha, row.beta, row.mate_threat, 0), row.may_split) << row.what;
  }
  for (int i = 1; i < MAX_THREADS; i++)
    Threads[i].idle = true;
  Options.threads     = saved_threads;
  Options.split_depth = saved_split_depth;
  RSI.iteration       = saved_iteration;
}

// The search asks the rule: in searches at every minimum split depth no
// split point is opened below it, and some are opened.
TEST(ClassicSmp, TheSearchSplitsNoNodeBelowTheMinimumSplitDepth) {
  init_classic_engine();
  int saved[MAX_THREADS][MAX_SPLIT_POINTS];
  for (int t = 0; t < MAX_THREADS; t++)
    for (int k = 0; k < MAX_SPLIT_POINTS; k++)
      saved[t][k] = SplitPointStack[t][k].depth;
  for (const char* plies : { "4", "5", "6", "7" }) {
    OptionGuard options{ { "Number of threads", "4" }, { "Minimum tree split depth", plies } };
    const int   minimum = std::stoi(plies) * ONE_PLY;
    for (auto& stack : SplitPointStack)
      for (split_point_t& sp : stack)
        sp.depth = -1;
    for (const char* fen : SmpFens)
      go_depth(fen, std::stoi(plies) + 1);
    int opened = 0;
    for (int t = 0; t < MAX_THREADS; t++)
      for (int k = 0; k < MAX_SPLIT_POINTS; k++) {
        const int depth = SplitPointStack[t][k].depth;
        if (depth == -1)
          continue;
        opened++;
        EXPECT_GE(depth, minimum) << "minimum " << plies << " plies: split point " << k << " of thread " << t;
      }
    EXPECT_GT(opened, 0) << "minimum " << plies << " plies: no split point opened";
  }
  for (int t = 0; t < MAX_THREADS; t++)
    for (int k = 0; k < MAX_SPLIT_POINTS; k++)
      SplitPointStack[t][k].depth = saved[t][k];
}

// The lock of the split points spins instead of sleeping: it must still let
// one thread in at a time, and make each holder's writes visible to the next
// (a plain counter, added to under the lock by four threads at once, loses
// no addition; ThreadSanitizer sees any race on it).
TEST(ClassicSmp, TheSplitPointLockLetsOneThreadInAtATime) {
  constexpr int            Workers = 4, Additions = 20000;
  spin_lock_t              lock;
  int                      counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < Workers; t++)
    threads.emplace_back([&] {
      for (int i = 0; i < Additions; i++) {
        std::lock_guard<spin_lock_t> guard(lock);
        counter++;
      }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(counter, Workers * Additions);
  EXPECT_FALSE(lock.locked.load());
}

// "Number of threads" is clamped where the thread code reads it: a value out
// of range set behind the option's back never reaches past the thread records
// (the sanitizers would see it) and counts as the nearest legal one.
TEST(ClassicSmp, AThreadCountOutOfRangeActsAsTheNearestLegalOne) {
  init_classic_engine();
  struct Row {
    int  threads;
    bool helper_exists;  // for thread 0, with every helper idle
  };
  const Row rows[] = {
    { -3, false }, { 0, false }, { 1, false }, { 2, true }, { 4, true }, { 9, true }, { 1000, true }
  };
  const int saved_threads = Options.threads;
  expect_threads_at_rest("before the thread counts");
  for (const Row& row : rows) {
    Options.threads = row.threads;
    EXPECT_EQ(idle_thread_exists(0), row.helper_exists) << "thread count " << row.threads;
    EXPECT_EQ(idle_thread_exists(MAX_THREADS - 1), row.helper_exists) << "thread count " << row.threads;
  }
  Options.threads = saved_threads;
}

// The helpers end and are joined by stop_threads, which may run a second time
// (quit, then the exit handler); started again they search as before.
TEST(ClassicSmp, StopThreadsJoinsTheHelpersMayRunTwiceAndTheHelpersStartAgain) {
  init_classic_engine();
  stop_threads();
  EXPECT_FALSE(running_thread_exists()) << "a helper is still in its loop after stop_threads";
  stop_threads();
  EXPECT_FALSE(running_thread_exists());

  init_threads(MAX_THREADS);
  for (int i = 1; i < MAX_THREADS; i++) {
    EXPECT_TRUE(Threads[i].running.load()) << "helper " << i << " did not start again";
  }
  OptionGuard options{ { "Number of threads", "4" } };
  const auto  searched = nodes_searched_by_each_thread();
  bool        helped   = false;
  for (int i = 1; i < MAX_THREADS; i++)
    helped |= searched[i] > 0;
  EXPECT_TRUE(helped) << "no helper searched after the restart";
  expect_threads_at_rest("after the restart");
}

// A node of a running search, split by hand on the test's thread (thread 0)
// with the helpers of the option defaults' settings.
struct ClassicSplitNode : testing::Test {
  static constexpr int Ply   = 1;
  static constexpr int Depth = 6 * ONE_PLY;

  position_t                  pos{};
  search_stack_t              sstack[STACK_PLIES] = {};
  move_stack_t*               first               = nullptr;
  move_stack_t*               last                = nullptr;
  static inline move_stack_t  moves[MOVE_STACK_SIZE];
  static inline split_point_t above;  // a split point the node's search works for

  void SetUp() override {
    init_classic_engine();
    options.set("Number of threads", "4");
    start_test_search(sstack);
    RSI.iteration = 7;
    for (thread_t& t : Threads)
      t.stop = false;
    signal_helper_threads();

    // Ply 0 stands for the root; the node at ply 1 has its moves generated
    // and ordered, and its first move searched.
    pos              = position_from(SmpFens[0]);
    sstack[0].ms_ptr = moves;
    sstack[1].ms_ptr = moves;
    init_node(&pos, sstack, Ply, 0);
    first                  = sstack[Ply].ms_ptr;
    last                   = generate_moves(&pos, first);
    sstack[Ply + 1].ms_ptr = last;
    order_moves(&pos, sstack, Ply, MOVE_END);
  }
  void TearDown() override {
    Threads[0].split_point = nullptr;
    Threads[0].stop        = false;
    RSI.thinking_status    = THINKING_IDLE;
  }

  struct Result {
    bool split;
    int  alpha, beta, bestvalue;
  };
  Result split_here(int alpha, int beta) {
    int    bestvalue = -VALUE_INFINITE;
    int    counted   = 1;
    Result r{};
    r.split = split(&pos, sstack, Ply, &alpha, &beta, beta - alpha > 1, &bestvalue, Depth, &counted, first, last, 0);
    r.alpha = alpha;
    r.beta  = beta;
    r.bestvalue = bestvalue;
    return r;
  }

  OptionGuard options;
};

TEST_F(ClassicSplitNode, AFailHighIsMergedAndTheStopItSentTheMasterEndsWithTheSplit) {
  // Every move reaches a beta this low: the node fails high at once.
  const Result r = split_here(-VALUE_INFINITE, -20000);
  ASSERT_TRUE(r.split);
  EXPECT_GE(r.alpha, r.beta);
  EXPECT_GE(r.bestvalue, r.beta);
  EXPECT_FALSE(Threads[0].stop) << "the master goes on with the merged result";
  EXPECT_EQ(Threads[0].split_point, nullptr);
  const std::vector<move_t> legal = legal_moves(&pos);
  EXPECT_NE(std::find(legal.begin(), legal.end(), sstack[Ply].pv[Ply]), legal.end())
      << "the cut-off move heads the node's line";
  expect_threads_at_rest("after a fail high");
}

TEST_F(ClassicSplitNode, AStopFromASplitPointAboveOutlastsTheSplit) {
  // The split point whose work the node belongs to has failed high meanwhile.
  above.parent           = nullptr;
  above.alpha            = 100;
  above.beta             = 100;
  Threads[0].split_point = &above;
  const Result r         = split_here(-VALUE_INFINITE, VALUE_INFINITE);
  ASSERT_TRUE(r.split);
  EXPECT_TRUE(Threads[0].stop) << "a search above was cut off: the node's result must not be used";
  EXPECT_EQ(Threads[0].split_point, &above);
  expect_threads_at_rest("after a stop from above");

  // Without the fail high above, the same split leaves the master free to go on.
  Threads[0].stop = false;
  above.beta      = 101;
  clear_tt();
  const Result again = split_here(-VALUE_INFINITE, VALUE_INFINITE);
  ASSERT_TRUE(again.split);
  EXPECT_FALSE(Threads[0].stop);
  EXPECT_GT(again.bestvalue, -VALUE_INFINITE);
  EXPECT_EQ(Threads[0].split_point, &above);
}

TEST_F(ClassicSplitNode, NoSplitWithoutHelpersWithEightSplitPointsOpenOrWhenStopped) {
  struct Row {
    const char* what;
    const char* threads;
    int         active;
    bool        stopped;
  };
  const Row rows[] = {
    { "one thread", "1", 0, false },
    { "eight split points open", "4", MAX_SPLIT_POINTS, false },
    { "the master is stopped", "4", 0, true },
  };
  for (const Row& row : rows) {
    options.set("Number of threads", row.threads);
    init_engine_options(WHITE);
    ActiveSplitPoints[0] = row.active;
    Threads[0].stop      = row.stopped;
    EXPECT_FALSE(split_here(-VALUE_INFINITE, VALUE_INFINITE).split) << row.what;
    EXPECT_EQ(ActiveSplitPoints[0].load(), row.active) << row.what;
  }
  ActiveSplitPoints[0] = 0;
}

}  // namespace
