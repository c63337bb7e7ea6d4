// Search speed: fixed-depth searches of a set of positions, per thread count.
//
//   search_bench [threads] [depth] ["option name=value" ...]
//   search_bench signature
//
// threads: 1 to 8; without it (or as "all") the set runs with 1, 2, 4 and 8
// threads. depth: the "go depth" of each search (default 10). Each further
// argument sets an engine option, such as "Minimum Split Depth=4". For each
// thread count it prints the best move, nodes and time per position, then the
// total nodes, the time to reach the depth over the whole set, the nodes per
// second and the processor time the process used meanwhile. On one thread on
// a busy machine the processor time is the steadier figure: the wall time
// also counts the turns other programs had. With more than one thread, a line
// per thread follows: its share of the nodes, the part of the time it spent
// waiting for work, the part of that it waited as a master at its own split
// point for its helpers to finish, the split points it opened, the splits it
// tried that found no helper or no free split point, the helpers its split
// points got, and the time it waited for split-point locks.
//
// "signature" searches the set on one thread to SignatureDepth, each position
// from a cleared table, and ends with the line "signature <total nodes>". The
// count is the search's fingerprint: any change to move ordering, pruning or
// evaluation moves it, and a test pins it, so such a change is always made on
// purpose.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "evaluate.h"
#include "misc.h"
#include "position.h"
#include "thread.h"
#include "think.h"
#include "tt.h"
#include "uci.h"
#include "ucioption.h"

namespace {

constexpr std::array<std::string_view, 8> BenchFens = {
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
  "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
  "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
  "2r3k1/pp3ppp/2n1b3/3p4/3P4/2PB1N2/P4PPP/R5K1 w - - 0 20",
  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  "6k1/5pp1/4p2p/3pP3/1r1P4/5N1P/5PP1/2R3K1 b - - 0 30",
};

constexpr int SignatureDepth = 10;

struct Result {
  std::string bestmove;
  uint64_t    nodes;
  int64_t     ms;
  int64_t     cpuUs;
};

// Processor time used by the whole process, in microseconds.
int64_t process_cpu_us() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Runs one search with the engine's output sent to a scratch file, from which
// the "bestmove" line is read back.
Result run_search(const Position& pos, int depth) {
  std::error_code error;
  std::string     dir = std::filesystem::temp_directory_path(error).string();
  if (error)
    dir = "/tmp";
  std::string       pattern = dir + "/search_bench_XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int scratch = mkstemp(name.data());
  if (scratch < 0) {
    std::cerr << "Cannot create a scratch file" << std::endl;
    std::exit(1);
  }
  std::cout.flush();
  int savedOut = dup(1);
  dup2(scratch, 1);

  int64_t      start    = get_system_time();
  int64_t      cpuStart = process_cpu_us();
  SearchLimits limits;
  limits.infinite   = true;
  limits.maxDepth   = depth;
  limits.readsInput = false;  // runs to its end whatever standard input is
  think(pos, limits);
  int64_t ms    = get_system_time() - start;
  int64_t cpuUs = process_cpu_us() - cpuStart;

  std::cout.flush();
  dup2(savedOut, 1);
  close(savedOut);
  close(scratch);

  Result        r{ "", nodes_searched(), ms, cpuUs };
  std::ifstream in(name.data());
  for (std::string line; std::getline(in, line);)
    if (line.rfind("bestmove ", 0) == 0)
      r.bestmove = line.substr(9, line.find(' ', 9) - 9);
  unlink(name.data());
  return r;
}

}  // namespace

int main(int argc, char* argv[]) {

  std::vector<int> threadCounts = { 1, 2, 4, 8 };
  int              depth        = 10;
  bool             signature    = argc > 1 && std::strcmp(argv[1], "signature") == 0;
  if (signature) {
    threadCounts = { 1 };
    depth        = SignatureDepth;
  } else if (argc > 1 && std::strcmp(argv[1], "all") != 0) {
    int t = std::atoi(argv[1]);
    if (t < 1 || t > THREAD_MAX) {
      std::cerr << "Usage: search_bench [threads 1-8 | all] [depth] [\"option name=value\" ...]" << std::endl;
      return 1;
    }
    threadCounts = { t };
  }
  if (argc > 2 && !signature)
    depth = std::max(1, std::atoi(argv[2]));
  std::vector<std::pair<std::string, std::string>> options;
  for (int i = 3; i < argc && !signature; i++) {
    std::string arg = argv[i];
    size_t      eq  = arg.find('=');
    if (eq == std::string::npos) {
      std::cerr << "Not an option setting (name=value): " << arg << std::endl;
      return 1;
    }
    options.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
  }

  // The search polls standard input: give it a pipe that never has data.
  int quiet[2];
  if (pipe(quiet) == 0)
    dup2(quiet[0], 0);

  init_tables(cpu_count());
  init_threads();

  set_option_value("Hash", "64");
  set_option_value("OwnBook", "false");
  for (const auto& [name, value] : options)
    set_option_value(name, value);
  // The table is allocated (and its pages touched) here, outside the timed
  // searches: the first search would otherwise pay for it.
  TT.set_size(64);

  std::printf("%-8s %-60s %8s %12s %8s\n", "threads", "position", "best", "nodes", "ms");
  for (int threads : threadCounts) {
    set_option_value("Threads", std::to_string(threads));
    uint64_t                   totalNodes = 0;
    int64_t                    totalMs    = 0;
    int64_t                    totalCpuUs = 0;
    std::vector<ThreadFigures> figures(threads);
    for (std::string_view fen : BenchFens) {
      Position pos{ std::string(fen) };
      TT.clear();
      Result r = run_search(pos, depth);
      totalNodes += r.nodes;
      totalMs += r.ms;
      totalCpuUs += r.cpuUs;
      for (int t = 0; t < threads; t++) {
        ThreadFigures f = thread_figures(t);
        figures[t].nodes += f.nodes;
        figures[t].idleUs += f.idleUs;
        figures[t].ownSplitWaitUs += f.ownSplitWaitUs;
        figures[t].splitPoints += f.splitPoints;
        figures[t].refusedSplits += f.refusedSplits;
        figures[t].helpersJoined += f.helpersJoined;
        figures[t].lockWaitUs += f.lockWaitUs;
      }
      std::printf("%-8d %-60.60s %8s %12llu %8lld\n", threads, std::string(fen).c_str(), r.bestmove.c_str(),
                  (unsigned long long)r.nodes, (long long)r.ms);
    }
    std::printf("threads %d depth %d: nodes %llu, time to depth %lld ms, %llu nodes/s, processor time %lld ms\n\n",
                threads, depth, (unsigned long long)totalNodes, (long long)totalMs,
                (unsigned long long)(totalMs > 0 ? totalNodes * 1000 / uint64_t(totalMs) : 0),
                (long long)(totalCpuUs / 1000));
    if (threads > 1) {
      std::printf("  %-6s %8s %8s %10s %12s %10s %10s %14s\n", "thread", "nodes %", "idle %", "at own %",
                  "split points", "refused", "helpers", "lock wait ms");
      for (int t = 0; t < threads; t++) {
        const ThreadFigures& f = figures[t];
        std::printf("  %-6d %8.1f %8.1f %10.1f %12llu %10llu %10llu %14.1f\n", t,
                    totalNodes ? 100.0 * double(f.nodes) / double(totalNodes) : 0.0,
                    totalMs ? double(f.idleUs) / 10.0 / double(totalMs) : 0.0,
                    totalMs ? double(f.ownSplitWaitUs) / 10.0 / double(totalMs) : 0.0,
                    (unsigned long long)f.splitPoints, (unsigned long long)f.refusedSplits,
                    (unsigned long long)f.helpersJoined, double(f.lockWaitUs) / 1000.0);
      }
      std::printf("\n");
    }
    if (signature)
      std::printf("signature %llu\n", (unsigned long long)totalNodes);
    std::fflush(stdout);
  }
  stop_threads();
  quit_eval();
  return 0;
}
