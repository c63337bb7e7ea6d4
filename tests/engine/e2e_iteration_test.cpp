// When iterative deepening ends a search, seen through the real program on one
// thread: a depth limit ends it after that iteration and, like a node limit,
// switches the other rules off; a timed search stops at iteration 6 when there
// is one legal move or none, or once two iterations in a row have scored a
// mate, and otherwise runs on; an easy move ends a timed search long before
// its planned time, and any other timed search uses five eighths of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "search_test_util.h"

using namespace search_test;

namespace {

// A clock so large that no time rule can end the search (a planned time of
// 50000 s): only the rules on the iterations' results can.
const char* const EndlessClock = "go wtime 2000000000 btime 2000000000";

// The number of every "info depth N" line that opens an iteration.
std::vector<int> iterations(const std::vector<std::string>& lines) {
  std::vector<int> result;
  for (const std::string& l : lines)
    if (starts_with(l, "info depth ") && words(l).size() == 3)
      result.push_back(std::stoi(field(l, "depth")));
  return result;
}

// The score of each iteration: that of its last line with a score, the best
// move's, as "cp 150" or "mate 2".
std::map<int, std::string> iteration_scores(const std::vector<std::string>& lines) {
  std::map<int, std::string> result;
  for (const std::string& l : lines) {
    std::string kind = field(l, "score");
    if (starts_with(l, "info depth ") && !kind.empty())
      result[std::stoi(field(l, "depth"))] = kind + " " + field(l, kind);
  }
  return result;
}

// One thread, so that every search runs the same way; no pondering, which
// would stretch the planned time; no book.
void use_one_thread(Engine& engine) {
  engine.send("setoption name Threads value 1");
  engine.send("setoption name Ponder value false");
  engine.send("setoption name OwnBook value false");
}

}  // namespace

// "go depth N" searches iterations 2 to N (the first iteration is 2, so depth
// 1 and 2 both search iteration 2 only), and with a depth or node limit
// neither a mate nor a single legal move ends the search early.
TEST(E2eIteration, DepthAndNodeLimitsEndTheSearchAndSwitchTheRulesOff) {
  struct Case {
    const char* fen;
    const char* go;
    int         first;
    int         last;
  };
  const Case cases[] = {
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "go depth 1", 2, 2 },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "go depth 2", 2, 2 },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "go depth 4", 2, 4 },
    { "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 0 1", "go depth 9", 2, 9 },  // mate in 2
    { "k7/8/8/8/8/8/8/6qK w - - 0 1", "go depth 8", 2, 8 },                                       // one legal move
    { "k7/8/8/8/8/8/8/6qK w - - 0 1", "go nodes 10000000", 2, 100 },  // every iteration, never the limit
  };
  Engine engine;
  ASSERT_TRUE(engine.ok);
  use_one_thread(engine);
  for (const Case& c : cases) {
    auto             lines = engine.search({ std::string("position fen ") + c.fen, c.go });
    std::vector<int> expected;
    for (int i = c.first; i <= c.last; i++)
      expected.push_back(i);
    EXPECT_EQ(iterations(lines), expected) << c.fen << ", " << c.go;
    EXPECT_TRUE(contains(legal_moves(c.fen), bestmove_of(lines))) << c.fen << ": " << lines.back();
  }
  EXPECT_EQ(engine.quit(), 0);
}

// Without a limit and with all the time in the world, the search ends at
// iteration 6 when the root has one legal move or none (its score is then
// minus infinity, a mate score), and after the second of two iterations in a
// row that scored a mate, for either side, but never before iteration 6. A
// mate that first shows at iteration 6 or later ends the search one iteration
// after it. With no such reason the search runs to the last iteration, 100.
TEST(E2eIteration, TimedSearchStopsOnOneMoveOrTwoMateScoresInARow) {
  constexpr int AfterTheMate = 0;
  // late: the mate first shows from iteration 6 on (the second-iteration clause).
  struct Case {
    const char* name;
    const char* fen;
    int         last;
    bool        late;
    const char* best;
  };
  const Case cases[] = {
    { "one legal move", "k7/8/8/8/8/8/8/6qK w - - 0 1", 6, false, "h1g1" },
    { "checkmated", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 6, false, "(none)" },
    { "stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 6, false, "(none)" },
    { "mates in 2", "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 0 1", AfterTheMate, false, "d5f6" },
    { "mated in 2", "6k1/8/6K1/8/8/8/8/R7 b - - 0 1", AfterTheMate, false, nullptr },
    { "mates in 5", "8/8/8/8/k7/8/8/1K5Q w - - 0 1", AfterTheMate, true, nullptr },
    { "mated in 4", "8/8/8/3Q4/k7/8/8/1K6 b - - 0 1", AfterTheMate, true, nullptr },
    { "king against king", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", 100, false, nullptr },
  };
  Engine engine;
  ASSERT_TRUE(engine.ok);
  use_one_thread(engine);
  for (const Case& c : cases) {
    auto             lines = engine.search({ std::string("position fen ") + c.fen, EndlessClock });
    std::vector<int> its   = iterations(lines);
    ASSERT_FALSE(its.empty()) << c.name;
    int expected = c.last;
    if (c.last == AfterTheMate) {
      // Once found, the mate stays: every later iteration scores it too.
      int firstMate = 0;
      for (const auto& [iteration, score] : iteration_scores(lines)) {
        if (!firstMate && starts_with(score, "mate "))
          firstMate = iteration;
        if (firstMate) {
          EXPECT_TRUE(starts_with(score, "mate ")) << c.name << ", iteration " << iteration << ": " << score;
        }
      }
      ASSERT_GT(firstMate, 0) << c.name;
      if (c.late) {
        EXPECT_GE(firstMate, 6) << c.name;
      }
      expected = std::max(6, firstMate + 1);
    }
    EXPECT_EQ(its.back(), expected) << c.name;
    if (c.best) {
      EXPECT_EQ(bestmove_of(lines), c.best) << c.name;
    } else {
      EXPECT_TRUE(contains(legal_moves(c.fen), bestmove_of(lines))) << c.name << ": " << lines.back();
    }
  }
  EXPECT_EQ(engine.quit(), 0);
}

// The time rules between iterations, on the engine's own clock (its "time"
// fields). White's clock of 640 s plans 16 s for the move: Nxh4 wins a queen
// and every other move loses far more, so from iteration 8 on the easy move,
// holding nearly all of the nodes, ends the search as soon as an iteration
// ends after a thirty-second (500 ms) or a sixteenth (1 s) of the planned
// time, well before the five eighths (10 s) at which any search stops: an
// engine without the easy-move rule reaches the bound of 10 s, a sound one
// takes about a second, ten times less, on a busy machine too.
// The pawn ending has no easy move and keeps its best move, so no extra time
// is granted: its clock of 320 s plans 8 s, and the search stops after the
// first iteration that ends past five eighths of that (5 s). How long that
// iteration runs on depends on how busy the machine is, so rather than a
// bound on the end the rule itself is checked on the engine's own times: no
// iteration begins after a line stamped past 5 s (an engine without the rule
// goes on until its poll stops it at the planned 8 s or later, beginning new
// iterations meanwhile), and the search ends past 5 s, not before (exact).
TEST(E2eIteration, EasyMoveStopsEarlyAndOtherMovesUseFiveEighthsOfThePlannedTime) {
  struct Case {
    const char* name;
    const char* fen;
    const char* go;
    int         minMs;
    int         maxMs;               // 0: none; the rule is checked instead
    int         noIterationAfterMs;  // 0: no such check
    int         minIteration;
    const char* best;
  };
  const Case cases[] = {
    { "easy move", "rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "go wtime 640000 btime 640000",
      500 + 1, 10000, 0, 8, "f3h4" },
    { "no easy move", "8/8/4k3/8/2p5/8/3PK3/8 w - - 0 1", "go wtime 320000 btime 320000", 5000 + 1, 0, 5000, 2,
      nullptr },
  };
  Engine engine;
  ASSERT_TRUE(engine.ok);
  use_one_thread(engine);
  for (const Case& c : cases) {
    auto lines = engine.search({ "ucinewgame", std::string("position fen ") + c.fen, c.go });
    ASSERT_GE(lines.size(), 2u) << c.name;
    const std::string& summary = lines[lines.size() - 2];
    ASSERT_TRUE(starts_with(summary, "info nodes ")) << c.name << ": " << summary;
    int ms = std::stoi(field(summary, "time"));
    EXPECT_GE(ms, c.minMs) << c.name << ": " << summary;
    if (c.maxMs) {
      EXPECT_LT(ms, c.maxMs) << c.name << ": " << summary;
    }
    if (c.noIterationAfterMs) {
      std::string past;  // the first line stamped past the time
      for (const std::string& l : lines) {
        if (!past.empty() && starts_with(l, "info depth ") && words(l).size() == 3) {
          ADD_FAILURE() << c.name << ": " << l << " begins after " << past;
          break;
        }
        std::string t = field(l, "time");
        if (past.empty() && !t.empty() && std::stoi(t) > c.noIterationAfterMs)
          past = l;
      }
    }
    EXPECT_GE(iterations(lines).back(), c.minIteration) << c.name;
    if (c.best) {
      EXPECT_EQ(bestmove_of(lines), c.best) << c.name;
    } else {
      EXPECT_TRUE(contains(legal_moves(c.fen), bestmove_of(lines))) << c.name << ": " << lines.back();
    }
  }
  EXPECT_EQ(engine.quit(), 0);
}
