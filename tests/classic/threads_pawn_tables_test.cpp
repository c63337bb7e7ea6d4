// Pawn hash tables that cannot all be had: no thread searches without its
// own table (one line says how many do), and a start-up without a single
// table ends the program.

#include <unistd.h>

#include <new>

#include "classic_files.h"
#include "pstruct.h"
#include "search_setup.h"
#include "smp.h"

namespace {

constexpr const char* MidgameFen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

// How many more tables the allocator below hands out.
int TablesLeft = 0;

p_hashentry_t* limited_table() { return TablesLeft-- > 0 ? new (std::nothrow) p_hashentry_t[PAWN_HASH_SIZE] : nullptr; }

p_hashentry_t* no_table() { return nullptr; }

class ClassicPawnTables : public testing::Test {
protected:
  void SetUp() override {
    init_classic_engine();
    saved = PawnTableAllocator;
  }
  void TearDown() override {
    PawnTableAllocator = saved;
    init_pawn_hash_table(PAWN_HASH_THREADS);  // as at start-up
  }

private:
  p_hashentry_t* (*saved)() = nullptr;
};

TEST_F(ClassicPawnTables, NoMoreThreadsSearchThanThereAreTables) {
  OptionGuard options{ { "Number of threads", "1" }, { "Minimum tree split depth", "4" }, { "OwnBook", "false" } };
  go_depth(MidgameFen, 1);  // tables for one thread
  ASSERT_EQ(PawnHashTables, 1);
  PawnTableAllocator = limited_table;

  struct Row {
    const char* threads;
    int         more_tables;
    const char* said;
    int         searching;
  };
  const Row rows[] = {
    { "4", 0, "info string Not enough memory for 4 pawn hash tables: searching with 1 thread", 1 },
    { "4", 3, "", 1 },  // the same count again: not tried a second time
    { "3", 1, "info string Not enough memory for 3 pawn hash tables: searching with 2 threads", 2 },
    { "2", 0, "", 2 },
    { "4", 2, "", 4 },
  };
  for (const Row& row : rows) {
    options.set("Number of threads", row.threads);
    TablesLeft       = row.more_tables;
    const GoResult r = go_depth(MidgameFen, 7);
    std::string    said;
    for (const std::string& line : lines_with(r.output, "info string"))
      said += line;
    EXPECT_EQ(said, row.said) << row.threads << " threads asked";
    EXPECT_EQ(Options.threads.load(), row.searching) << row.threads << " threads asked";
    EXPECT_EQ(PawnHashTables, row.searching) << row.threads << " threads asked";
    EXPECT_NE(r.bestmove, MOVE_NULL) << row.threads << " threads asked";
  }
}

// The program's start-up (init_threads) without a single table: one line on
// standard error and exit code 1, as without a transposition table.  The
// child runs in a directory of its own, in case quit writes files there.
TEST(ClassicPawnTablesAtStartUp, NoTableAtAllEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  EXPECT_EXIT(
      {
        if (chdir(dir.path().c_str()) != 0)
          std::exit(99);
        free_pawn_hash_table();
        PawnTableAllocator = no_table;
        std::exit(init_threads(PAWN_HASH_THREADS) ? 0 : 1);
      },
      testing::ExitedWithCode(1), "Cannot allocate a pawn hash table");
}

}  // namespace
