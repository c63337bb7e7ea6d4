// Search speed of the classic engine: fixed-depth searches of a set of
// positions, each from a cleared table, on one thread or several.
//
//   classic_search_bench [depth [threads]]
//   classic_search_bench signature
//
// For each position it prints the best move, the nodes and the time; then the
// total nodes, the time and the nodes per second. "signature" searches the
// set to SignatureDepth and ends with the line "signature <total nodes>": the
// search's fingerprint. Any change to move ordering, pruning or evaluation
// moves it, and a test pins it, so such a change is always made on purpose.
// The signature is always taken on one thread: with more, the search's tree
// depends on the threads' timing. Run on several threads the program
// measures the parallel search: nodes per second and time to the depth.

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "init.h"
#include "position.h"
#include "root.h"
#include "smp.h"
#include "think.h"
#include "tt.h"
#include "uci.h"
#include "ucioption.h"

namespace {

// Openings, middle games with and without queens, endgames with passed pawns.
constexpr std::array<std::string_view, 10> BenchFens = {
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
  "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
  "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
  "2r3k1/pp3ppp/2n1b3/3p4/3P4/2PB1N2/P4PPP/R5K1 w - - 0 20",
  "6k1/5pp1/4p2p/3pP3/1r1P4/5N1P/5PP1/2R3K1 b - - 0 30",
  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  "8/8/4k3/3p4/3P1K2/8/5P2/8 w - - 0 1",
  "5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b - - 0 1",
};

constexpr int SignatureDepth = 8;
constexpr int DefaultDepth   = 10;
constexpr int DefaultThreads = 1;

struct result_t {
  move_t   bestmove;
  uint64_t nodes;
  int64_t  ms;
};

// One search of fen to depth, its output thrown away.
result_t run_search(const char* fen, int depth) {
  position_t pos{};
  if (!set_position(&pos, fen)) {
    std::fprintf(stderr, "Bad benchmark position %s\n", fen);
    std::exit(1);
  }
  clear_tt();
  std::fflush(stdout);
  const int saved = dup(1);
  const int sink  = open("/dev/null", O_WRONLY);
  dup2(sink, 1);

  const move_t no_moves[1] = { MOVE_NULL };
  const auto   start       = std::chrono::steady_clock::now();
  think(&pos, false, 0, 0, 0, 0, 0, false, depth, 0, 0, no_moves);
  const auto end = std::chrono::steady_clock::now();

  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(sink);
  RSI.thinking_status = THINKING_IDLE;
  return { RSI.bestmove, RSI.nodes, std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count() };
}

std::string move_text(move_t m) {
  std::string s;
  for (int sq : { move_from(m), move_to(m) })
    s += std::string{ char('a' + file_of(sq)), char('1' + rank_of(sq)) };
  if (move_promotion(m))
    s += " pnbrqk"[move_promotion(m)];
  return m ? s : "0000";
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool signature = argc > 1 && std::strcmp(argv[1], "signature") == 0;
  int        depth     = signature ? SignatureDepth : DefaultDepth;
  int        threads   = DefaultThreads;
  if (argc > 1 && !signature) {
    depth   = std::atoi(argv[1]);
    threads = argc > 2 ? std::atoi(argv[2]) : DefaultThreads;
    if (depth < 1 || depth > 60 || threads < 1 || threads > MAX_THREADS) {
      std::fprintf(stderr, "Usage: classic_search_bench [depth 1-60 [threads 1-%d]] | signature\n", MAX_THREADS);
      return 1;
    }
  }

  // The search polls standard input: give it a pipe that never has data.
  int quiet[2];
  if (pipe(quiet) == 0)
    dup2(quiet[0], 0);

  init();
  set_option_value("Number of threads", std::to_string(threads).c_str());
  set_option_value("Hash", "32");
  set_option_value("OwnBook", "false");
  set_option_value("Position learning", "false");

  std::printf("%-70s %6s %12s %8s\n", "position", "best", "nodes", "ms");
  uint64_t total_nodes = 0;
  int64_t  total_ms    = 0;
  for (std::string_view fen : BenchFens) {
    const result_t r = run_search(std::string(fen).c_str(), depth);
    total_nodes += r.nodes;
    total_ms += r.ms;
    std::printf("%-70.70s %6s %12llu %8lld\n", std::string(fen).c_str(), move_text(r.bestmove).c_str(),
                (unsigned long long)r.nodes, (long long)r.ms);
  }
  std::printf("threads %d, depth %d: nodes %llu, time %lld ms, %llu nodes/s\n", threads, depth,
              (unsigned long long)total_nodes, (long long)total_ms,
              (unsigned long long)(total_ms > 0 ? total_nodes * 1000 / uint64_t(total_ms) : 0));
  if (signature)
    std::printf("signature %llu\n", (unsigned long long)total_nodes);
  std::fflush(stdout);
  stop_threads();
  return 0;
}
