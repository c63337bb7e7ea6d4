// The self tests that have no command: the move-picker test and the
// exchange test, run over fewer positions than their defaults.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine_setup.h"
#include "movegen.h"
#include "movepick.h"
#include "test.h"

namespace {

class SelfTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    init_engine_tables();
    MovePicker::init_phase_table();
  }
  // Each test writes its files in a directory of its own, since the tests
  // of the suite may run at the same time in the same working directory.
  void enter(const std::string& dir) {
    ASSERT_TRUE(getcwd(home, sizeof home));
    ::mkdir(dir.c_str(), 0700);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    if (home[0]) {
      EXPECT_EQ(::chdir(home), 0);
    }
  }
  char home[4096] = {};
};

}  // namespace

TEST_F(SelfTest, MovePickerHandsOutEveryLegalMoveOnce) {
  testing::internal::CaptureStdout();
  bool        passed = ::Test::test_move_picker(100000);
  std::string output = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(passed) << output;
  EXPECT_EQ(output, "");
}

// Every line of "see.txt" names a legal move of its position and the
// exchange value the position gives it.
TEST_F(SelfTest, ExchangeTestWritesOneCheckedLinePerSample) {
  enter("selftest_see");
  constexpr int Samples = 2000;
  ::Test::test_see(Samples);

  std::ifstream in("see.txt");
  ASSERT_TRUE(in);
  int lines = 0;
  for (std::string line; std::getline(in, line); lines++) {
    size_t a = line.find("; "), b = line.find("; ", a + 2);
    ASSERT_NE(b, std::string::npos) << line;
    std::string fen   = line.substr(0, a);
    std::string move  = line.substr(a + 2, b - a - 2);
    int         value = std::stoi(line.substr(b + 2));

    Position pos;
    ASSERT_TRUE(pos.from_fen(fen)) << line;
    MoveStack moves[256];
    int       n = generate_legal_moves(pos, moves);
    int       i = 0;
    while (i < n && move_to_string(moves[i].move) != move)
      i++;
    ASSERT_LT(i, n) << "not a legal move: " << line;
    EXPECT_EQ(pos.see(moves[i].move), value) << line;
  }
  EXPECT_GT(lines, Samples / 2);
  EXPECT_LE(lines, Samples);
}

TEST_F(SelfTest, ExchangeTestReportsAFileItCannotWrite) {
  enter("selftest_see_blocked");
  ::mkdir("see.txt", 0700);  // a directory where the file should be
  testing::internal::CaptureStdout();
  ::Test::test_see(10);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to write see.txt\n");
}
