// The large tables under a lack of memory: every one the engine allocates
// (the transposition table at "setoption name Hash", the per-thread pawn and
// material tables when the thread count changes, the static-value memo at
// start-up) is taken through LargeTableAllocator, and one that cannot be had
// ends the program with one line on standard error and exit code 1, never
// with an uncaught exception.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "engine_setup.h"
#include "evaluate.h"
#include "material.h"
#include "misc.h"
#include "pawns.h"
#include "thread.h"
#include "uci.h"

namespace {

// The one size the allocator refuses; every other is allocated as usual.
std::size_t RefusedBytes            = 0;
void* (*RealAllocator)(std::size_t) = nullptr;

void* refuse_one_size(std::size_t bytes) { return bytes == RefusedBytes ? nullptr : RealAllocator(bytes); }

void refuse(std::size_t bytes) {
  RefusedBytes        = bytes;
  RealAllocator       = LargeTableAllocator;
  LargeTableAllocator = refuse_one_size;
}

}  // namespace

TEST(EngineTableMemory, ATableThatCannotBeAllocatedEndsTheProgramWithOneLine) {
  struct Row {
    const char* table;
    std::size_t bytes;
    void (*allocate)();
    std::string line;
  };
  const Row rows[] = {
    { "transposition table", std::size_t(64) << 20, [] { uci_handle_command("setoption name Hash value 64"); },
      "Failed to allocate 64 MB for transposition table." },
    { "pawn table", 16384 * sizeof(PawnInfo),
      [] {
        quit_eval();
        init_eval(2);
      },
      "Failed to allocate 524288 bytes for pawn hash table." },
    { "material table", 1024 * sizeof(MaterialInfo),
      [] {
        quit_eval();
        init_eval(2);
      },
      "Failed to allocate " + std::to_string(1024 * sizeof(MaterialInfo)) + " bytes for material hash table." },
    { "static-value memo", std::size_t(THREAD_MAX) * StaticValueEntries * sizeof(StaticValueEntry),
      [] {
        StaticValues.reset();
        init_threads();
      },
      "Failed to allocate the static-value memo" },
  };
  init_engine_tables();
  // The child runs the program afresh: a forked copy of a process whose
  // search threads earlier tests started would inherit threads it does not have.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Row& row : rows)
    EXPECT_EXIT(
        {
          refuse(row.bytes);
          row.allocate();
          std::exit(0);
        },
        testing::ExitedWithCode(1), "^" + row.line + "\n$")
        << row.table;
  GTEST_FLAG_SET(death_test_style, style);
}
