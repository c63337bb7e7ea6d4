// "go nodes" with helper threads: the main thread's poll counts the nodes of
// every thread, so the search stops near the limit however many threads
// share it.

#include "search_setup.h"

namespace {

// The margin over the limit. On one thread the count ends at most one node
// past it (the root's node of the iteration that notices the stop).
// With helpers, the main thread looks at the count every min(limit, 20000)
// nodes of all threads. A helper adds its nodes to the count 1024 at a time,
// so each of the m polls up to the limit (m = limit / 20000, rounded up) may
// come up to a batch late, and each of three helpers may finish one more
// batch in the few nodes it searches before it sees the stop. Beyond that,
// on a loaded machine the helpers go on searching while the main thread
// waits for a processor, and nothing polls meanwhile: one more poll interval
// of their nodes is allowed for that, about three times the most seen with
// two busy processes per core and other builds beside the tests (7124 nodes
// at a limit of 60000). The fault guarded is a limit that does not hold with
// helpers, which run on for many times the limit (or never stop); an engine
// that counts only the main thread's nodes towards its polls overshoots by
// about as much as a loaded machine does, which no count can tell apart.
// The sanitizers slow every thread alike and so add no nodes to the margin.
uint64_t margin(int threads, uint64_t limit) {
  if (threads == 1)
    return 1;
  const uint64_t interval = std::min<uint64_t>(limit, 20000);
  const uint64_t polls    = (limit + interval - 1) / interval;
  return (polls + 3) * 1024 + interval;
}

TEST(ClassicSmpNodeLimit, GoNodesStopsNearTheLimitOnOneAndFourThreads) {
  struct Row {
    int         threads;
    uint64_t    nodes;
    const char* fen;
  };
  const char* const queens  = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";
  const char* const open    = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
  const char* const endgame = "2r3k1/pp3ppp/2n1b3/3p4/3P4/2PB1N2/P4PPP/R5K1 w - - 0 20";
  const Row         rows[]  = {
             { 1, 20000, queens }, { 1, 60000, queens },  { 4, 20000, queens },
             { 4, 20000, open },   { 4, 20000, endgame }, { 4, 60000, queens },
  };
  for (const Row& row : rows) {
    OptionGuard threads{ { "Number of threads", std::to_string(row.threads).c_str() } };
    GoLimits    limits;
    limits.nodes = row.nodes;
    go(position_from(row.fen), limits);
    const uint64_t    nodes = RSI.nodes.load();
    const std::string what =
        std::to_string(row.threads) + " threads, go nodes " + std::to_string(row.nodes) + ": " + row.fen;
    EXPECT_GE(nodes, row.nodes) << what;
    EXPECT_LE(nodes, row.nodes + margin(row.threads, row.nodes)) << what;
  }
}

}  // namespace
