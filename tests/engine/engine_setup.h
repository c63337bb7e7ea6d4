#pragma once

// The start-up tables for tests that use the engine in their own process,
// and the small helpers every such test needs.
//
// init_engine_tables() builds every table the program builds at start-up, in
// the program's order (init_tables), and stops before the search threads: a
// test that wants them starts them itself.  The first call builds, later
// calls do nothing, so any test or helper may call it first; the tables stay
// for the whole process.  The options are the registry's defaults for one
// processor, so no test depends on the host; a test that changes an option
// puts it back itself.

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "position.h"
#include "uci.h"

inline void init_engine_tables() {
  static std::once_flag once;
  std::call_once(once, [] { init_tables(1); });
}

// A position from its FEN, the tables built first.
inline Position from_fen(const std::string& fen) {
  init_engine_tables();
  Position pos;
  pos.from_fen(fen);
  return pos;
}

// A position from a FEN the test holds to be valid: a rejected FEN fails the test.
inline Position position(const std::string& fen) {
  Position pos;
  EXPECT_TRUE(pos.from_fen(fen)) << fen;
  return pos;
}
