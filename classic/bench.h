// The command-line benchmark: ten fixed positions searched for a fixed time
// each, every new best line printed in standard algebraic notation with its
// clock time and node count, then the node total of each position.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "position.h"
#include "record.h"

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

// One new best line: depth, score, time, nodes and the line in SAN,
// continued under itself at column 28.  pprint_pv first wipes the console
// line.
void pprint_pv(const position_t* pos, int time, int depth, uint64_t nodes, int score, const move_t* pv);
void fpprint_pv(FILE* f, const position_t* pos, int time, int depth, uint64_t nodes, int score, const move_t* pv);

// The parts of that line.
std::string format_time(int ms);           // "0:59", "1:02:03"
std::string format_nodes(uint64_t nodes);  // "1234", "1234k", "3000M"
std::string format_score(int score);       // "0.50", "#3", "-#1"
std::string san_string(const position_t* pos, move_t move);
int         san_disambiguation(const position_t* pos, move_t move);  // 0, 1 file, 2 rank, 3 both
// The moves up to the end marker 1 (0 a null move), each followed by a
// blank; with break_lines, lines are kept to 80 columns from start_column
// and continue indented to it.  A move that is not legal where it stands
// ends the text.
std::string san_line(const position_t* pos, const move_t* moves, int start_column, bool break_lines);
