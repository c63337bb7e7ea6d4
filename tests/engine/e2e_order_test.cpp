// The "order" command line: the move-ordering test over "fen-list.txt" in
// the working directory, run with standard input closed.

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarnwick_process.h"

namespace {

bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Runs "order" in dir over the given list (no file when list is null) and
// returns the exit code; out and err receive the output lines. Standard
// input is closed at once: the test reads none, and must run to its end.
int run_order(const std::string& dir, const std::vector<std::string>* list, std::vector<std::string>& out,
              std::vector<std::string>& err) {
  ::mkdir(dir.c_str(), 0700);
  std::string file = dir + "/fen-list.txt";
  ::unlink(file.c_str());
  if (list) {
    std::ofstream f(file);
    for (const std::string& line : *list)
      f << line << "\n";
  }
  TarnwickProcess engine({ "order" }, dir);
  EXPECT_TRUE(engine.started());
  engine.close_stdin();
  out = engine.read_all(60000);  // up to the end of output, when the program exits
  for (std::string line; engine.read_error_line(line, 1000);)
    err.push_back(line);
  return engine.wait_exit();
}

std::string product_text(double product) {
  std::ostringstream s;
  s << product;
  return s.str();
}

}  // namespace

TEST(MoveOrderingTest, MissingListEndsWithExitCodeOne) {
  std::vector<std::string> out, err;
  EXPECT_EQ(run_order("order_missing", nullptr, out, err), 1);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(err, std::vector<std::string>{ "fen-list.txt not found." });
}

TEST(MoveOrderingTest, EmptyListPrintsOnlyTheTotals) {
  std::vector<std::string> list, out, err;
  EXPECT_EQ(run_order("order_empty", &list, out, err), 0);
  EXPECT_EQ(out, std::vector<std::string>{ "sum: 0 product: 1" });
}

// Two quick endgames around a blank line, a line that is no FEN and a
// position without kings: each bad line costs one line of text, and the
// two searches give the progress lines and the totals.
TEST(MoveOrderingTest, SearchesEveryValidLineAndPrintsTheTotals) {
  const std::vector<std::string> list = {
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "",
    "not a position",
    "8/8/8/8/8/8/8/8 w - - 0 1",
    "8/5k2/8/8/8/8/5PPP/6K1 b - - 0 1" + std::string(200, ' '),  // longer than a 128-byte buffer
  };
  std::vector<std::string> out, err;
  ASSERT_EQ(run_order("order_two", &list, out, err), 0);

  int      bestmoves = 0, finished = 0, errors = 0;
  uint64_t lastSum = 0;
  double   product = 1.0;
  for (const std::string& line : out) {
    bestmoves += starts_with(line, "bestmove ");
    errors += starts_with(line, "Error in FEN");
    if (line == std::to_string(finished + 1) + "positions finished.")
      finished++;
    if (starts_with(line, "nodeSum = ")) {
      uint64_t sum = std::stoull(line.substr(10));
      ASSERT_GT(sum, lastSum);
      product *= (sum - lastSum) / 1000000.0;
      lastSum = sum;
      EXPECT_EQ(line, "nodeSum = " + std::to_string(sum) + ", nodeProduct = " + product_text(product));
    }
  }
  EXPECT_EQ(bestmoves, 2);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(errors, 3);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "sum: " + std::to_string(lastSum) + " product: " + product_text(product));

  // The search ran to depth 12 on each position.
  int depth12 = 0;
  for (const std::string& line : out)
    depth12 += starts_with(line, "info depth 12 ");
  EXPECT_GE(depth12, 2);
}
