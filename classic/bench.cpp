/*
 * Parses the bench command's arguments and runs the benchmark, which searches each of ten fixed
 * test positions for a fixed time and prints its node count and nodes per second.
 * parse_bench_arguments fills bench_args_t from argv[2] to argv[4] (seconds, threads, hash),
 * leaves a field unchanged when its argument is absent, and reports only the first bad argument.
 * bench then sets the engine options through the option table before the searches, so the thread
 * and hash values reach the engine as option text.
 */
#include "bench.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book.h"
#include "init.h"
#include "io.h"
#include "record.h"
#include "smp.h"
#include "think.h"
#include "uci.h"
#include "ucioption.h"


namespace {

// clang-format off
constexpr const char* BenchPositions[10] = {
  "r3kb1r/3n1pp1/p6p/2pPp2q/Pp2N3/3B2PP/1PQ2P2/R3K2R w KQkq - bm d6",
  "5nk1/Q4bpp/5p2/8/P1n1PN2/q4P2/6PP/1R4K1 w - - bm Qd4",
  "bn6/1q4n1/1p1p1kp1/2pPp1pp/1PP1P1P1/3N1P1P/4B1K1/2Q2N2 w - - bm h4",
  "rq2rbk1/6p1/p2p2Pp/1p1Rn3/4PB2/6Q1/PPP1B3/2K3R1 w - - bm Bxh6",
  "rnbq2k1/p1r2p1p/1p1p1Pp1/1BpPn1N1/P7/2P5/6PP/R1B1QRK1 w - - bm Nxh7",
  "6k1/4pp1p/3p2p1/P1pPb3/R7/1r2P1PP/3B1P2/6K1 w - - bm Bb4",
  "1r5r/3b1pk1/3p1np1/p1qPp3/p1N1PbP1/2P2PN1/1PB1Q1K1/R3R3 b - - bm Nxg4",
  "5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b - - bm h3",
  "3rrk2/1bnqppb1/p2p2p1/1p1P2P1/1p2PP1R/2NQBN2/1PP2K2/7R w - - bm Rh8+",
  "2rq1rk1/pp1bnpbp/4p1p1/3pP1N1/3P2Q1/2PB4/P4PPP/R1B1R1K1 w - - bm Nxh7",
};
// clang-format on

constexpr const char* USAGE = "Usage: tarnwick-classic bench [seconds > 0] [threads] [hash MB]";

// The ranges of the options the benchmark's arguments go into ("Number of
// threads", "Hash"); the arguments are read before the option table exists.
constexpr int MIN_THREADS = 1;
constexpr int MIN_HASH = 4, MAX_HASH = 1024;
// The move time is seconds x 1000 ms in an int.
constexpr int MAX_SECONDS = INT_MAX / 1000;

// A decimal integer, optionally signed, and nothing else; a number beyond
// the range of long reads as its end of the range.
bool parse_number(const char* text, long* value) {
  if (!text || !*text)
    return false;
  char* end = nullptr;
  errno     = 0;
  long v    = std::strtol(text, &end, 10);
  // strtol skips leading whitespace, so " 12" would otherwise read as 12. Checking text[0] rejects
  // it, and checking end rejects trailing text such as "12x".
  if (end == text || *end != '\0' || std::strchr(" \t\n\r\f\v", text[0]))
    return false;
  *value = v;
  return true;
}

// An out-of-range value is clamped rather than refused. For example, a thread count of 0 becomes
// MIN_THREADS (1), and a hash of 5000 MB becomes MAX_HASH (1024).
int clamp_long(long v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : int(v); }

}  // namespace

// ---------------------------------------------------------------------------
// Arguments and the run
// ---------------------------------------------------------------------------

bool parse_bench_arguments(int argc, const char* const argv[], bench_args_t* args) {
  const char* problem = nullptr;
  long        v       = 0;
  // A time of 0 or less is refused, and a larger one is capped at MAX_SECONDS. This keeps the
  // later seconds * 1000 within int.
  if (argc > 2 && (!parse_number(argv[2], &v) || v <= 0))
    problem = "the time per position must be a whole number of seconds above 0";
  else if (argc > 2)
    args->seconds = v > MAX_SECONDS ? MAX_SECONDS : int(v);
  // The !problem tests keep the first error. For "bench 0 x", only the time message is printed.
  if (!problem && argc > 3 && !parse_number(argv[3], &v))
    problem = "the number of threads must be a number";
  else if (!problem && argc > 3)
    args->threads = clamp_long(v, MIN_THREADS, MAX_THREADS);
  if (!problem && argc > 4 && !parse_number(argv[4], &v))
    problem = "the hash size must be a number of MB";
  else if (!problem && argc > 4)
    args->hash = clamp_long(v, MIN_HASH, MAX_HASH);
  if (problem)
    std::fprintf(stderr, "bench: %s\n%s\n", problem, USAGE);
  return !problem;
}

void bench(int seconds, int threads, int hash) {
  RunningBenchmark = true;
  print_line("Running benchmark with time = %d, threads = %d, hash = %d", seconds, threads, hash);

  // Sixteen bytes hold any int in decimal: at most 11 characters ("-2147483648") plus the
  // terminator.
  char number[16];
  std::snprintf(number, sizeof number, "%d", threads);
  set_option_value("Number of threads", number);
  std::snprintf(number, sizeof number, "%d", hash);
  set_option_value("Hash", number);
  set_option_value("Static evaluation cache size", "16");
  set_option_value("UCI_AnalyseMode", "true");

  move_t all_moves[1] = { 0 };
  for (const char* fen : BenchPositions) {
    set_position(&RootPosition, fen);
    print_line("fen = %s", fen);
    think(&RootPosition, false, 0, 0, 0, 0, 0, false, 0, 0, seconds * 1000, all_moves);
    const uint64_t nodes = RSI.nodes;
    // The rate divides by seconds, so seconds must be above 0, as parse_bench_arguments requires.
    print_line("%" PRIu64 " nodes total, %" PRIu64 " nodes/second", nodes, nodes / uint64_t(seconds));
    print_line("%s", "");  // the blank line between positions
  }
  quit(0);
}
