// tarnwick-classic: a UCI chess engine.  Started without arguments it speaks
// UCI on standard input and output; "bench [seconds] [threads] [hash]" runs
// the benchmark instead.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "init.h"
#include "io.h"
#include "standins.h"
#include "uci.h"

namespace {

// Argument i as a decimal number, or fallback when it is missing; numbers
// beyond int read as the nearest int.  The benchmark checks the ranges.
int int_argument(int argc, char* argv[], int i, int fallback) {
  if (i >= argc)
    return fallback;
  errno = 0;
  long n = std::strtol(argv[i], nullptr, 10);
  if (n > INT_MAX || (errno == ERANGE && n > 0))
    return INT_MAX;
  if (n < INT_MIN || (errno == ERANGE && n < 0))
    return INT_MIN;
  return int(n);
}

}  // namespace

int main(int argc, char* argv[]) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  init();
  if (argc > 1 && win32_strncasecmp(argv[1], "bench", 5) == 0)
    bench(int_argument(argc, argv, 2, 60), int_argument(argc, argv, 3, 2), int_argument(argc, argv, 4, 64));
  uci_main_loop();
}
