// The command-line benchmark: ten fixed positions searched for a fixed time
// each, every new best line printed in standard algebraic notation with its
// clock time and node count (pprint_pv, san.h), then the node total of each
// position.
#pragma once

// The benchmark's arguments: seconds per position, threads and hash (MB).
struct bench_args_t {
  int seconds = 60;
  int threads = 2;
  int hash    = 64;
};

// args from the words after "bench" (argv[2] on; a missing one keeps its
// default).  The time must be a whole number of seconds above 0 and the
// other two numbers, which are brought into their options' ranges; anything
// else prints the problem and the usage to standard error and answers false.
bool              parse_bench_arguments(int argc, const char* const argv[], bench_args_t* args);
[[noreturn]] void bench(int seconds, int threads, int hash);
