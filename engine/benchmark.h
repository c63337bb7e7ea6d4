#pragma once

// The command-line benchmark: "tarnwick bench <hash> <threads>" searches
// fifteen fixed middle-game positions for a minute each, appending the
// search log of every search to "bench.txt". It reads no standard input, so
// it runs to its end under a script as at a terminal.

#include <string>

void benchmark(const std::string& ttSize, const std::string& numThreads);

// The same run with another move time per position and only the first
// `positions` positions; tests use it to keep a run short.
void benchmark(const std::string& ttSize, const std::string& numThreads, int moveTime, int positions);
