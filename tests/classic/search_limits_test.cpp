// What the limits of "go" do to a search: the budget of any clock the line
// can carry, the answers of "go infinite" and "go ponder" that wait for
// "stop" or "ponderhit" however the search ends, the node limit at any time
// of the search, and what a new search keeps of the last one.

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <utility>

#include "search_setup.h"

namespace {

constexpr const char* MidgameFen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

GoLimits limits_of(const std::string& line) {
  go_command_t go;
  parse_go_command(line.c_str(), &go);
  GoLimits limits;
  limits.inf       = go.infinite;
  limits.ponder    = go.ponder;
  limits.wtime     = go.wtime;
  limits.btime     = go.btime;
  limits.winc      = go.winc;
  limits.binc      = go.binc;
  limits.movestogo = go.movestogo;
  limits.depth     = go.depth;
  limits.nodes     = go.nodes;
  limits.movetime  = go.movetime;
  return limits;
}

bool is_legal(position_t pos, move_t m) {
  const std::vector<std::string> legal = texts_of(legal_moves(&pos));
  return std::find(legal.begin(), legal.end(), move_text(m)) != legal.end();
}

// Lines the engine reads while a search runs, each after its delay (ms);
// sent() counts those written so far (counted before the write, so a search
// that returned on a line sees it counted).
class InputScript {
public:
  explicit InputScript(std::vector<std::pair<int, std::string>> steps)
      : thread([this, steps] {
          for (const auto& [ms, line] : steps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            count.fetch_add(1);
            send_to_engine(line);
          }
        }) {}
  ~InputScript() {
    thread.join();
    // What a search that answered too early left unread is not read by the next.
    std::string line;
    while (Bioskey())
      read_input_line(line);
  }
  int sent() const { return count.load(); }

private:
  std::atomic<int> count{ 0 };
  std::thread      thread;
};

// Any number "go" can carry gives a sound budget: a huge clock plans a long
// search, a negative one the shortest, and nothing overflows (the sanitizer
// build would halt on it).
TEST(ClassicClock, EveryClockGivesASoundBudget) {
  constexpr int64_t Day = 86400000, Bound = int64_t(1) << 42;
  for (int64_t time : { INT64_MAX, INT64_MAX / 2, int64_t(1) << 41, int64_t(-1), INT64_MIN })
    for (int64_t inc : { int64_t(0), int64_t(1000), INT64_MAX, INT64_MIN })
      for (int mtg : { 0, 1, 2, 40, INT_MAX, -5, INT_MIN })
        for (bool ponder : { false, true }) {
          const time_budget_t b   = time_budget(time, inc, mtg, ponder);
          const std::string   row = std::to_string(time) + " inc " + std::to_string(inc) + " movestogo "
                                + std::to_string(mtg) + (ponder ? " ponder" : "");
          EXPECT_LE(std::abs(b.max_time), Bound) << row;
          EXPECT_LE(std::abs(b.absolute_max_time), Bound) << row;
          if (time > 0) {
            // A clock shared among two billion moves to go is ms a move.
            const int64_t least = mtg == INT_MAX ? 1 : Day;
            EXPECT_GE(b.max_time, least) << row;
            EXPECT_GE(b.absolute_max_time, least) << row;
          } else {
            EXPECT_LT(b.max_time, 0) << row;
            EXPECT_LT(b.absolute_max_time, 0) << row;
          }
        }
}

// The same through the search: a huge clock leaves a depth limit to end the
// search, a negative clock ends it at the first iteration searched.
TEST(ClassicClock, HugeClocksSearchOnNegativeOnesStopAtOnce) {
  struct Row {
    const char* go;
    bool        ponder_option;
    int         iterations;
  };
  const Row rows[] = {
    { "go wtime 9223372036854775807 depth 4", false, 4 },
    { "go wtime 9223372036854775807 depth 4", true, 4 },
    { "go wtime 1000 winc 99999999999999999999 depth 4", false, 4 },
    { "go wtime 9223372036854775807 movestogo 1 depth 4", true, 4 },
    { "go wtime 99999999999999999999 winc 99999999999999999999 movestogo 2 depth 4", true, 4 },
    { "go wtime -9223372036854775808 depth 4", false, 2 },
    { "go wtime -99999999999999999999 winc 99999999999999999999 depth 4", true, 2 },
  };
  const position_t pos = position_from(MidgameFen);
  for (const Row& row : rows) {
    OptionGuard    ponder{ { "Ponder", row.ponder_option ? "true" : "false" } };
    const GoResult r = go(pos, limits_of(row.go));
    EXPECT_EQ(r.iterations, row.iterations) << row.go << (row.ponder_option ? " (Ponder on)" : "");
    EXPECT_TRUE(is_legal(pos, r.bestmove)) << row.go;
  }
}

// "go infinite" answers after "stop" and "go ponder" after "ponderhit" or
// "stop", also when a depth, node or time limit or a position without
// choices ends the search first. Each script's delays are far beyond what
// the limits allow; the search returns only on the script's last line.
TEST(ClassicHeldAnswer, InfiniteWaitsForStopAndPonderForPonderhitOrStop) {
  struct Row {
    const char*                              fen;
    const char*                              go;
    std::vector<std::pair<int, std::string>> script;
  };
  const char* const mate_in_one = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
  const Row         rows[]      = {
                 { MidgameFen, "go infinite depth 2", { { 300, "ponderhit" }, { 100, "stop" } } },
                 { MidgameFen, "go infinite nodes 3000", { { 300, "stop" } } },
                 { MidgameFen, "go infinite movetime 50", { { 300, "isready" }, { 100, "stop" } } },
                 { MidgameFen, "go infinite wtime 60000 btime 60000 depth 3", { { 300, "stop" } } },
                 { MidgameFen, "go ponder depth 2", { { 300, "ponderhit" } } },
                 { MidgameFen, "go ponder wtime 60000 btime 60000 depth 3", { { 300, "ponderhit" } } },
                 { MidgameFen, "go ponder wtime 60000 btime 60000 nodes 3000", { { 300, "stop" } } },
                 { MidgameFen, "go ponder movetime 50", { { 300, "ponderhit" } } },
                 { mate_in_one, "go ponder wtime 60000 btime 60000", { { 300, "ponderhit" } } },
  };
  for (const Row& row : rows) {
    const position_t pos = position_from(row.fen);
    GoResult         r;
    int              sent_before_answer = 0;
    {
      InputScript script(row.script);
      r                  = go(pos, limits_of(row.go));
      sent_before_answer = script.sent();
    }
    EXPECT_EQ(sent_before_answer, int(row.script.size())) << row.go << ": answered before its last command";
    EXPECT_TRUE(is_legal(pos, r.bestmove)) << row.go;
    EXPECT_EQ(lines_with(r.output, "readyok").size(), row.script.front().second == "isready" ? 1u : 0u) << row.go;
  }
}

// The node limit holds from the first node on, pondering included. On one
// thread the main thread polls every min(limit, 20000) nodes, so a limit up
// to 20000, or a multiple of it, is met at the poll that reaches it; the root
// counts one more node when the iteration that notices the stop starts, so
// the count may end one above the limit.
TEST(ClassicNodeLimit, MetOnOneThreadFromTheFirstNodeOnAndWhilePondering) {
  OptionGuard      one_thread{ { "Number of threads", "1" } };
  const position_t pos = position_from(MidgameFen);
  for (uint64_t nodes : { 1ull, 2ull, 500ull, 20000ull, 60000ull }) {
    GoLimits limits;
    limits.nodes = nodes;
    go(pos, limits);
    EXPECT_GE(RSI.nodes.load(), nodes) << "go nodes " << nodes;
    EXPECT_LE(RSI.nodes.load(), nodes + 1) << "go nodes " << nodes;
  }
  // Pondering: stopped at the limit, the answer held until "ponderhit".
  GoResult r;
  {
    InputScript script({ { 300, "ponderhit" } });
    r = go(pos, limits_of("go ponder wtime 60000 btime 60000 nodes 5000"));
  }
  EXPECT_GE(RSI.nodes.load(), 5000u);
  EXPECT_LE(RSI.nodes.load(), 5001u);
  EXPECT_TRUE(is_legal(pos, r.bestmove));
}

// A new search clears the history table; the killers, mate killers, threat
// moves and lines of the stack stay as the last search left them (init_node
// renews the killers two plies below each node it enters).
TEST(ClassicNewSearch, ClearsTheHistoryAndKeepsTheStack) {
  init_classic_engine();
  clear_main_stack();
  const position_t pos  = position_from(MidgameFen);
  const move_t     mark = text_move(pos, "a2a3");
  constexpr int    Far  = 50;  // far below the plies a depth-3 search reaches
  search_stack_t&  ss   = MainStack[Far];
  ss.killer = ss.killer2 = ss.mate_killer = ss.threat_move = ss.pv[Far] = mark;
  History[WHITE][0].store(12345);  // a1 to a1: no move ever counts here
  History[BLACK][0].store(12345);

  position_t   copy    = pos;
  const move_t none[1] = { MOVE_NULL };
  testing::internal::CaptureStdout();
  think(&copy, false, 0, 0, 0, 0, 0, false, 3, 0, 0, none);
  testing::internal::GetCapturedStdout();
  RSI.thinking_status = THINKING_IDLE;

  EXPECT_EQ(ss.killer, mark);
  EXPECT_EQ(ss.killer2, mark);
  EXPECT_EQ(ss.mate_killer, mark);
  EXPECT_EQ(ss.threat_move, mark);
  EXPECT_EQ(ss.pv[Far], mark);
  EXPECT_EQ(History[WHITE][0].load(), 0u);
  EXPECT_EQ(History[BLACK][0].load(), 0u);
  clear_main_stack();

  // From the stack start-up leaves, a search on one thread repeats node for
  // node.
  OptionGuard one_thread{ { "Number of threads", "1" } };
  GoLimits    limits;
  limits.depth = 6;
  go(pos, limits);
  const uint64_t first = RSI.nodes.load();
  go(pos, limits);
  EXPECT_EQ(RSI.nodes.load(), first);
}

}  // namespace
