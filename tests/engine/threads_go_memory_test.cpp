// "go" when large allocations fail, as under an address-space limit: long
// option values that a search reads (the book file, the search log's name,
// the king safety curve) cost it no copy, so it plays as ever; and a "go"
// line with a long token is dropped with one line before any search starts.

#include <gtest/gtest.h>

#include <string>

#include "engine_setup.h"
#include "thread.h"
#include "uci.h"
#include "ucioption.h"

namespace {

constexpr std::size_t Refused = std::size_t(1) << 20;  // allocations of 1 MB and more fail
const std::string     Long(2 * Refused, 'a');          // a token twice that long

// The engine as the program runs it, in this process.
class GoMemory : public testing::Test {
protected:
  static void SetUpTestSuite() {
    silence_standard_input();
    init_engine_tables();
    init_threads();
  }
  static void TearDownTestSuite() { stop_threads(); }
  void        SetUp() override { RootPosition.from_fen(StartPosition); }
  void        TearDown() override { init_uci_options(1); }
};

bool has_bestmove(const std::string& output) {
  return output.rfind("bestmove ", 0) == 0 || output.find("\nbestmove ") != std::string::npos;
}

}  // namespace

TEST_F(GoMemory, LongOptionValuesCostTheSearchNoCopy) {
  for (const char* name : { "Book File", "Search Log Filename", "King Safety Curve" })
    set_option_value(name, Long);
  set_option_value("Use Search Log", "true");
  set_option_value("OwnBook", "true");  // a timed search asks the book first

  std::size_t       refused = 0;
  const std::string printed = run_with_allocations_refused("go depth 3", Refused, refused);
  EXPECT_EQ(refused, 0u);
  EXPECT_TRUE(has_bestmove(printed)) << printed;
  EXPECT_EQ(printed.find("info string"), std::string::npos) << printed;
}

TEST_F(GoMemory, AGoLineWithALongTokenIsDroppedBeforeTheSearch) {
  for (const std::string& line : { "go depth 1 searchmoves e2e4 " + Long, "go depth " + Long }) {
    std::size_t refused = 0;
    EXPECT_EQ(run_with_allocations_refused(line, Refused, refused),
              "info string Not enough memory for an input line: dropped\n");
    EXPECT_GT(refused, 0u);
  }
  testing::internal::CaptureStdout();
  uci_handle_command("go depth 1");
  EXPECT_TRUE(has_bestmove(testing::internal::GetCapturedStdout()));
}
