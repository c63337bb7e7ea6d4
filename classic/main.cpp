// tarnwick-classic: a UCI chess engine.  Started without arguments it speaks
// UCI on standard input and output; "bench [seconds] [threads] [hash]" runs
// the benchmark instead.
#include <cstdio>

#include "bench.h"
#include "init.h"
#include "io.h"
#include "uci.h"

int main(int argc, char* argv[]) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  exit_on_uncaught_bad_alloc();
  // The benchmark's arguments are checked before anything starts, so that a
  // bad one ends the program with nothing to undo.
  const bool   benchmark = argc > 1 && win32_strncasecmp(argv[1], "bench", 5) == 0;
  bench_args_t args;
  if (benchmark && !parse_bench_arguments(argc, argv, &args))
    return 1;
  init();
  set_position(&RootPosition, StartPosition);
  if (benchmark)
    bench(args.seconds, args.threads, args.hash);
  uci_main_loop();
}
