// Moves and search lines as a reader follows them: standard algebraic
// notation, and the benchmark's one line per new best line with its score,
// clock time and node count. Below the root search, which prints the lines
// of a benchmark run (RunningBenchmark) with pprint_pv.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "position.h"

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
