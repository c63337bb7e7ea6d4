// The tables an option sizes are made when "setoption" sets it, before the
// next "isready" is answered, so that no search starts by allocating (and
// clearing) them on its clock; a size set any other way is still applied by
// the next search.

#include "eval.h"
#include "io.h"
#include "search_setup.h"
#include "uci.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

uint64_t cache_entries(int megabytes) { return uint64_t(megabytes) * EVAL_CACHE_MIN_ENTRIES; }

// The tables as the option defaults make them, at the start and at the end.
void default_tables() {
  dispatch_command("setoption name Hash value 32");
  dispatch_command("setoption name Static evaluation cache value true");
  dispatch_command("setoption name Static evaluation cache size value 4");
}

TEST(ClassicOptionTables, SetOptionMakesTheTablesAtOnce) {
  init_classic_engine();
  OptionGuard restore{ { "Hash", "32" },
                       { "Static evaluation cache", "true" },
                       { "Static evaluation cache size", "4" } };
  default_tables();
  ASSERT_EQ(TT_size, tt_bucket_count(32));
  ASSERT_EQ(EvalCacheSize, cache_entries(4));

  struct Row {
    const char* command;
    int         hash_mb;
    uint64_t    entries;
  };
  const Row rows[] = {
    { "setoption name Hash value 64", 64, cache_entries(4) },
    { "setoption name Static evaluation cache size value 8", 64, cache_entries(8) },
    { "setoption name Static evaluation cache value false", 64, 0 },
    { "setoption name Static evaluation cache value true", 64, cache_entries(8) },
    { "setoption name Hash value 2", 4, cache_entries(8) },   // held within the option's range
    { "setoption name hash value 64", 4, cache_entries(8) },  // no such option: nothing
  };
  for (const Row& row : rows) {
    CaptureStdout();
    dispatch_command(row.command);
    EXPECT_EQ(GetCapturedStdout(), "") << row.command;
    EXPECT_EQ(TT_size, tt_bucket_count(row.hash_mb)) << row.command;
    EXPECT_EQ(EvalCacheSize, row.entries) << row.command;
  }

  // Sizes set without "setoption" (as the benchmark sets them) are made by
  // the next search.
  set_option_value("Hash", "8");
  set_option_value("Static evaluation cache size", "2");
  EXPECT_EQ(TT_size, tt_bucket_count(4));
  go_depth(StartFen, 1);
  EXPECT_EQ(TT_size, tt_bucket_count(8));
  EXPECT_EQ(EvalCacheSize, cache_entries(2));

  default_tables();
}

void* no_memory(size_t) { return nullptr; }

// A table that cannot be had leaves the old one in place and says so in one
// line a GUI reads mid-game: an "info string", once per size asked for.
TEST(ClassicOptionTables, ATableThatCannotBeHadIsReportedAsAnInfoString) {
  init_classic_engine();
  OptionGuard restore{ { "Hash", "32" },
                       { "Static evaluation cache", "true" },
                       { "Static evaluation cache size", "4" } };
  default_tables();
  void* (*const saved)(size_t) = TableMemoryAllocator;
  TableMemoryAllocator         = no_memory;

  struct Row {
    const char* command;
    const char* said;
  };
  const Row rows[] = {
    { "setoption name Hash value 64", "info string Cannot allocate a hash table of 64 MB, keeping 32 MB\n" },
    { "setoption name Static evaluation cache size value 8",
      "info string Not enough memory for a static evaluation cache of 524288 entries\n" },
    { "setoption name Static evaluation cache size value 8", "" },  // the same size: not asked for again
  };
  for (const Row& row : rows) {
    CaptureStdout();
    dispatch_command(row.command);
    EXPECT_EQ(GetCapturedStdout(), row.said) << row.command;
    EXPECT_EQ(TT_size, tt_bucket_count(32)) << row.command;
    EXPECT_EQ(EvalCacheSize, cache_entries(4)) << row.command;
  }

  // Memory again: sizes that can be had clear the memory of the failures,
  // so that a later test asking for these sizes gets them.
  TableMemoryAllocator = saved;
  dispatch_command("setoption name Hash value 16");
  dispatch_command("setoption name Static evaluation cache size value 2");
  default_tables();
  EXPECT_EQ(TT_size, tt_bucket_count(32));
  EXPECT_EQ(EvalCacheSize, cache_entries(4));
}

}  // namespace
