// A lack of memory that nothing handles, as under an address-space limit: an
// allocation that fails while a search runs (its info lines, on any of its
// threads) cannot unwind the search, and ends the program with exit code 1
// after one line on standard error, never with an abort. Any other exception
// that nothing catches is a bug, and still aborts.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine_setup.h"
#include "misc.h"
#include "thread.h"
#include "uci.h"
#include "ucioption.h"

namespace {

const char* const OutOfMemoryLine = "^Failed to allocate memory.\n$";

// Each child runs the program afresh: a forked copy of a process whose search
// threads earlier tests started would inherit threads it does not have.
class OutOfMemory : public testing::Test {
protected:
  void SetUp() override {
    style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  void TearDown() override { GTEST_FLAG_SET(death_test_style, style); }

private:
  std::string style;
};

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(OutOfMemory, AnAllocationThatFailsInARunningSearchEndsTheProgramWithOneLine) {
  // The child's standard output goes to a file, to show that the search ran.
  const std::string output = std::string(TARNWICK_TEST_WORKDIR) + "/out_of_memory_search.txt";
  for (const char* threads : { "1", "4" }) {
    std::remove(output.c_str());
    EXPECT_EXIT(
        {
          init_memory();
          silence_standard_input();
          init_engine_tables();
          init_threads();
          set_option_value("Threads", threads);
          RootPosition.from_fen(StartPosition);
          if (!std::freopen(output.c_str(), "w", stdout))
            std::exit(2);
          // Option names and short lines still fit; an info line with a
          // principal variation of three moves or more does not.
          RefuseLargeAllocations refuse(64);
          uci_handle_command("go depth 8");
          std::exit(0);
        },
        testing::ExitedWithCode(1), OutOfMemoryLine)
        << threads << " threads";
    const std::string printed = file_text(output);
    EXPECT_NE(printed.find("info depth 2"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("bestmove"), std::string::npos) << printed;
  }
  std::remove(output.c_str());
}

TEST_F(OutOfMemory, OnlyAnUncaughtBadAllocEndsTheProgramWithOneLine) {
  EXPECT_EXIT(
      {
        init_memory();
        std::thread([] { throw std::bad_alloc(); }).join();
      },
      testing::ExitedWithCode(1), OutOfMemoryLine);
  EXPECT_EXIT(
      {
        init_memory();
        std::thread([] { throw std::runtime_error("a bug"); }).join();
      },
      testing::KilledBySignal(SIGABRT), "a bug");
}
