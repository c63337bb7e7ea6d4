// Helpers the system refuses to start (no memory for a stack, no more
// threads): the engine searches with the threads that started, one line says
// so when more are asked for, and the program still ends cleanly.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "classic_files.h"
#include "pstruct.h"
#include "search_setup.h"
#include "smp.h"

namespace {

constexpr const char* MidgameFen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

// Deep enough to reach the minimum split depth (4 plies) below the root.
constexpr int SearchDepth = 7;

// The starter of the program, the helper the test's starter refuses and how
// often each helper was asked for.
bool (*RealStarter)(std::thread&, int) = nullptr;
int RefusedHelper                      = 0;
int Attempts[MAX_THREADS]              = {};

bool refusing_starter(std::thread& helper, int thread_id) {
  Attempts[thread_id]++;
  return thread_id != RefusedHelper && RealStarter(helper, thread_id);
}

std::string info_strings(const std::string& output) {
  std::string said;
  for (const std::string& line : lines_with(output, "info string"))
    said += line;
  return said;
}

// Each test starts the helpers again with a starter that refuses one; the
// program's starter and its four threads are back at the end.
class ClassicThreadStart : public testing::Test {
protected:
  void SetUp() override {
    init_classic_engine();
    RealStarter = HelperStarter;
  }
  void TearDown() override {
    HelperStarter = RealStarter;
    init_threads(MAX_THREADS);  // as at start-up
    EXPECT_EQ(StartedThreads.load(), MAX_THREADS);
  }

  // Start-up again, the system refusing helper refused.
  void restart_refusing(int refused) {
    stop_threads();
    RefusedHelper = refused;
    std::fill(std::begin(Attempts), std::end(Attempts), 0);
    HelperStarter = refusing_starter;
    ASSERT_TRUE(init_threads(MAX_THREADS)) << "helper " << refused << " refused";
  }

  // A search to SearchDepth on the threads asked for, from a search on one
  // thread (a new thread count is reported once, when it changes).
  struct Searched {
    GoResult result;
    uint64_t nodes[MAX_THREADS];
  };
  Searched search_on(const char* threads) {
    options.set("Number of threads", "1");
    go_depth(MidgameFen, 1);
    options.set("Number of threads", threads);
    Searched s;
    for (int i = 0; i < MAX_THREADS; i++)
      s.nodes[i] = Threads[i].nodes.load();
    s.result = go_depth(MidgameFen, SearchDepth);
    for (int i = 0; i < MAX_THREADS; i++)
      s.nodes[i] = Threads[i].nodes.load() - s.nodes[i];
    return s;
  }

  OptionGuard options{ { "Minimum tree split depth", "4" }, { "OwnBook", "false" } };
};

TEST_F(ClassicThreadStart, TheFirstHelperRefusedEndsTheStartUpAndTheThreadsBeforeItSearch) {
  for (int refused = 1; refused < MAX_THREADS; refused++) {
    restart_refusing(refused);
    const std::string row = "helper " + std::to_string(refused) + " refused";
    EXPECT_EQ(StartedThreads.load(), refused) << row;
    for (int i = 1; i < MAX_THREADS; i++) {
      EXPECT_EQ(Attempts[i], i <= refused ? 1 : 0) << row << ": helper " << i << " asked for";
      EXPECT_EQ(Threads[i].running.load(), i < refused) << row << ": helper " << i << " in its loop";
    }

    const Searched s = search_on("4");
    EXPECT_EQ(info_strings(s.result.output), "info string Cannot start 4 search threads: searching with "
                                                 + std::to_string(refused) + (refused == 1 ? " thread" : " threads"))
        << row;
    EXPECT_EQ(Options.threads.load(), refused) << row;
    position_t                pos   = position_from(MidgameFen);
    const std::vector<move_t> legal = legal_moves(&pos);
    EXPECT_NE(std::find(legal.begin(), legal.end(), s.result.bestmove), legal.end()) << row;
    EXPECT_GT(s.nodes[0], 0u) << row;
    for (int i = refused; i < MAX_THREADS; i++)
      EXPECT_EQ(s.nodes[i], 0u) << row << ": helper " << i << " never started but searched";
  }
}

TEST_F(ClassicThreadStart, EveryThreadCountAskedForIsServedByTheThreadsThatStarted) {
  restart_refusing(2);
  ASSERT_EQ(StartedThreads.load(), 2);

  // Searches one after the other: a count asked for is reported when it
  // changes, and only threads that search get a pawn table.
  struct Row {
    const char* threads;
    const char* said;
    int         searching;
  };
  const Row rows[] = {
    { "4", "info string Cannot start 4 search threads: searching with 2 threads", 2 },
    { "4", "", 2 },
    { "3", "info string Cannot start 3 search threads: searching with 2 threads", 2 },
    { "2", "", 2 },
    { "1", "", 1 },
  };
  options.set("Number of threads", "1");
  go_depth(MidgameFen, 1);
  uint64_t helper_nodes = 0;
  for (const Row& row : rows) {
    options.set("Number of threads", row.threads);
    uint64_t before[MAX_THREADS];
    for (int i = 0; i < MAX_THREADS; i++)
      before[i] = Threads[i].nodes.load();
    const GoResult r = go_depth(MidgameFen, SearchDepth);
    EXPECT_EQ(info_strings(r.output), row.said) << row.threads << " threads asked";
    EXPECT_EQ(Options.threads.load(), row.searching) << row.threads << " threads asked";
    EXPECT_EQ(PawnHashTables, row.searching) << row.threads << " threads asked";
    EXPECT_NE(r.bestmove, MOVE_NULL) << row.threads << " threads asked";
    helper_nodes += Threads[1].nodes.load() - before[1];
    for (int i = 2; i < MAX_THREADS; i++)
      EXPECT_EQ(Threads[i].nodes.load(), before[i]) << row.threads << " threads asked: helper " << i;
  }
  EXPECT_GT(helper_nodes, 0u) << "the helper that started never searched";

  // The two threads still search soundly.
  options.set("Number of threads", "4");
  for (const MateProblem& p : mate_in_two_problems()) {
    const GoResult r = go_depth(p.fen, MateDepth);
    EXPECT_TRUE(move_is_san(r.bestmove, p.bm))
        << p.id << " " << p.fen << ": played " << move_text(r.bestmove) << ", the solution is " << p.bm;
    EXPECT_EQ(last_score(r.output), "mate 2") << p.id << " " << p.fen << "\n" << r.output;
  }

  // A thread count set past the option's cap still never reaches the helpers
  // that did not start: with helper 1 busy no thread is available.
  const int saved_threads = Options.threads;
  Options.threads         = MAX_THREADS;
  EXPECT_TRUE(idle_thread_exists(0));
  Threads[1].idle = false;
  EXPECT_FALSE(idle_thread_exists(0)) << "a helper that never started counts as available";
  Threads[1].idle = true;
  Options.threads = saved_threads;
}

// Every way out of the process joins the helpers that started: a helper left
// running at exit hangs the program (or aborts it), so the child is given two
// minutes for what takes well under a second. It runs in a directory of its
// own, in case anything is written there.
TEST_F(ClassicThreadStart, TheHelpersThatStartedAreJoinedAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  EXPECT_EXIT(
      {
        if (chdir(dir.path().c_str()) != 0)
          std::exit(99);
        alarm(120);
        restart_refusing(2);
        search_on("4");
        std::exit(StartedThreads.load() == 2 && Threads[1].running.load() ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
