// Commands that run out of memory while they are handled, as under an
// address-space limit: each is dropped with one line, the next command is
// answered, and what the command was about to change (the root position, the
// options, the transposition table) is as it was. The long line is made
// before allocations of its size are refused, so what fails is the command's
// own copy of it: its echo, its FEN, a token of its move list, an option's
// name or value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book.h"
#include "engine_setup.h"
#include "tt.h"
#include "uci.h"
#include "ucioption.h"

namespace {

constexpr std::size_t Refused = std::size_t(1) << 20;  // allocations of 1 MB and more fail
const std::string     Long(2 * Refused, 'a');          // a token twice that long

const char* const DroppedLine = "info string Not enough memory for an input line: dropped\n";

// Runs one command line and returns what it printed.
std::string run(const std::string& line) {
  testing::internal::CaptureStdout();
  uci_handle_command(line);
  return testing::internal::GetCapturedStdout();
}

// What a command may change.
struct EngineState {
  std::string              fen;
  std::vector<std::string> options;
  uint32_t                 ttClusters;
  std::string              book;
};

EngineState engine_state() {
  EngineState s{ RootPosition.to_fen(), {}, TT.cluster_count(), std::string(OpeningBook.file_name()) };
  for (const UCIOption& o : UCIOptions)
    s.options.push_back(o.currentValue);
  return s;
}

// Compares two states without printing the values: an option may hold megabytes.
void expect_same_state(const EngineState& after, const EngineState& before, const std::string& why) {
  EXPECT_EQ(after.fen, before.fen) << why;
  EXPECT_EQ(after.ttClusters, before.ttClusters) << why;
  EXPECT_EQ(after.book, before.book) << why;
  ASSERT_EQ(after.options.size(), before.options.size()) << why;
  for (size_t i = 0; i < after.options.size(); i++)
    EXPECT_TRUE(after.options[i] == before.options[i]) << why << ": option " << UCIOptions[i].name << " changed";
}

class UciMemory : public testing::Test {
protected:
  static void SetUpTestSuite() { init_engine_tables(); }
  // A root position other than the start, which a command half done would change.
  void SetUp() override { ASSERT_EQ(run("position startpos moves d2d4 d7d5"), ""); }
  void TearDown() override {
    RootPosition.from_fen(StartPosition);
    init_uci_options(1);
  }
};

}  // namespace

TEST_F(UciMemory, ACommandThatRunsOutOfMemoryIsDroppedWithOneLine) {
  struct Row {
    std::string line;
    const char* why;
  };
  const Row rows[] = {
    { Long, "an unknown command, echoed whole" },
    { "position fen " + Long, "a FEN of one long token" },
    { "position startpos moves e2e4 e7e5 " + Long, "a long text after two moves" },
    { "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4 " + Long, "a long text after a FEN and a move" },
    { "setoption name " + Long + " value 1", "an option's long name" },
    { "setoption name Book File value " + Long, "a long book file name" },
    { "setoption name Hash value 8 " + Long, "a new hash size with a long tail" },
    { "perft " + Long, "a long depth" },
  };
  for (const Row& row : rows) {
    const EngineState before = engine_state();
    std::size_t       refused;
    const std::string printed = run_with_allocations_refused(row.line, Refused, refused);
    EXPECT_GT(refused, 0u) << row.why;
    EXPECT_EQ(printed, DroppedLine) << row.why;
    expect_same_state(engine_state(), before, row.why);
    EXPECT_EQ(run("isready"), "readyok\n") << row.why;
  }
}

// Without the refusal the same long lines are handled as any other: the
// drop above is the memory's doing, not the length's.
TEST_F(UciMemory, ALongLineThatFitsIsHandledInFull) {
  EXPECT_TRUE(run(Long) == "Unknown command: " + Long + "\n");
  EXPECT_EQ(run("setoption name Book File value " + Long), "");
  EXPECT_EQ(get_option_value_string("Book File").size(), Long.size());
  EXPECT_TRUE(run("position startpos moves e2e4 e7e5 " + Long) == "Illegal move: " + Long + "\n");
  EXPECT_EQ(RootPosition.to_fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");
}
