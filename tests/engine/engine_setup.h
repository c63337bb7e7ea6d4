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

#include <cstddef>
#include <exception>
#include <mutex>
#include <string>

#include <unistd.h>

#include "position.h"
#include "refusing_allocator.h"
#include "uci.h"

inline void init_engine_tables() {
  static std::once_flag once;
  std::call_once(once, [] { init_tables(1); });
}

// Standard input becomes a pipe that stays open and silent, once per
// process: a search run in the test's own process polls standard input, and
// the end of whatever the test was started with would read as "quit".
inline void silence_standard_input() {
  static std::once_flag once;
  std::call_once(once, [] {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(dup2(fds[0], 0), 0);
  });
}

// Runs one command line as the command loop does while every allocation of
// refuseFrom bytes or more fails (refusing_allocator.h); returns what it
// printed, and in refused how many allocations failed. An exception that
// escapes the command fails the test instead of ending the test program.
inline std::string run_with_allocations_refused(const std::string& line, std::size_t refuseFrom, std::size_t& refused) {
  testing::internal::CaptureStdout();
  {
    RefuseLargeAllocations refuse(refuseFrom);
    try {
      uci_handle_command(line);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "an exception escaped the command: " << e.what();
    }
    refused = refuse.refused();
  }
  return testing::internal::GetCapturedStdout();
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
