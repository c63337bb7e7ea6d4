// End-to-end tests of the search through the real program: limits of "go",
// the clock, a new table size, stopping, "isready" during a search, pondering,
// MultiPV, searchmoves, mate problems, draws in the search, the search log,
// and a game the engine plays against itself.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "search_test_util.h"
#include "test_data.h"
#include "san.h"

using namespace search_test;

namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const Fen2     = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

}  // namespace

TEST(E2eSearch, GoDepthPrintsEveryIterationAndALegalMove) {
  Engine engine;
  ASSERT_TRUE(engine.ok);
  auto             lines = engine.search({ "position startpos moves e2e4 e7e5", "go depth 5" });
  std::vector<int> depths;
  for (const std::string& l : lines)
    if (words(l).size() == 3 && starts_with(l, "info depth "))
      depths.push_back(std::stoi(field(l, "depth")));
  EXPECT_EQ(depths, (std::vector<int>{ 2, 3, 4, 5 }));
  EXPECT_TRUE(contains(legal_moves(StartFen, { "e2e4", "e7e5" }), bestmove_of(lines))) << lines.back();
  EXPECT_EQ(engine.quit(), 0);
}

TEST(E2eSearch, TimeLimitsAreKept) {
  // The engine's own "time" of its last line, so that the pipes and the test
  // process are not measured. Each case's fault shows far beyond LatencyMs:
  // the clock of the side not to move (4000 s) would allow a minute and more.
  struct Case {
    const char* position;
    const char* go;
    int         minMs;
    int         maxMs;
  };
  const Case cases[] = {
    { "position startpos", "go movetime 500", 500, 500 },            // first poll at or after 500 ms
    { "position startpos", "go wtime 4000 btime 4000000", 0, 500 },  // hard limit 4000 / 8
    { "position startpos moves e2e4", "go wtime 4000000 btime 4000", 0, 500 },
    { "position startpos", "go wtime 3000 btime 3000000 winc 100 binc 100", 0, 750 },  // hard limit 3000 / 4
    { "position startpos", "go wtime 2000 btime 2000000 movestogo 1", 0, 1000 },       // hard limit min(1000, 1500)
  };
  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name Threads value 1");
  for (const Case& c : cases) {
    auto lines = engine.search({ c.position, c.go });
    ASSERT_GE(lines.size(), 2u) << c.go;
    const std::string& summary = lines[lines.size() - 2];
    ASSERT_TRUE(starts_with(summary, "info nodes ")) << c.go << ": " << summary;
    int ms = std::stoi(field(summary, "time"));
    EXPECT_GE(ms, c.minMs) << c.go;
    EXPECT_LE(ms, c.maxMs + LatencyMs) << c.go;
    std::vector<std::string> played;
    if (std::string(c.position).find(" moves ") != std::string::npos)
      played = { "e2e4" };
    EXPECT_TRUE(contains(legal_moves(StartFen, played), bestmove_of(lines))) << c.go << ": " << lines.back();
  }
  // Huge clock values overflow nothing: the depth limit ends the search.
  auto lines = engine.search(
      { "position startpos", "go wtime 2147483647 btime 2147483647 winc 2147483647 binc 2147483647 depth 3" });
  EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines))) << lines.back();
  EXPECT_EQ(engine.quit(), 0);
}

// A clock whose increment is larger than what is left: the move is answered
// within the time left (as the engine measures it, from "go" to its answer).
// The increment rules alone would plan 900 ms and more (pondering is on) and
// stop after the first iteration that ends past five eighths of that (563 ms)
// or at the hard limit (900 ms); with the 5000 ms increment, past 3062 ms or
// at 4900 ms. One thread, as a GUI's short games on a loaded machine would
// have it. The engine plans to stop 50 ms and more before the clock runs out;
// on a loaded machine the poll that sees it may come late, so the bound allows
// SchedulingMarginMs past the clock, which the first row's fault (from 563 ms)
// and, with the larger margin under the sanitizers, the third row's (from
// 3062 ms) still exceed.
TEST(E2eSearch, ShortClockWithALargeIncrementIsNeverOverrun) {
  struct Case {
    int time, inc;
  };
  const Case cases[] = { { 100, 1000 }, { 300, 1000 }, { 300, 5000 }, { 3000, 5000 } };
  Engine     engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name Threads value 1");
  for (const Case& c : cases) {
    std::string go = "go wtime " + std::to_string(c.time) + " btime 60000 winc " + std::to_string(c.inc) + " binc "
                   + std::to_string(c.inc);
    auto lines = engine.search({ "position startpos", go });
    ASSERT_GE(lines.size(), 2u) << go;
    const std::string& summary = lines[lines.size() - 2];
    ASSERT_TRUE(starts_with(summary, "info nodes ")) << go << ": " << summary;
    EXPECT_LT(std::stoi(field(summary, "time")), c.time + SchedulingMarginMs) << go << ": " << summary;
    EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines))) << go << ": " << lines.back();
  }
  EXPECT_EQ(engine.quit(), 0);
}

// A GUI waits for "readyok" after "setoption": the new table is allocated
// then, and the next move's time is the search's alone. With the table made
// inside "go", a gigabyte cost this move seconds (15 s on a loaded machine).
// On a busy machine the move's own time says little (a poll every 30000
// nodes can come a second late), so the processor time the program spends
// is compared: a table made inside "go" costs that move more than a second
// of it (measured on a loaded machine: 1.4 s for the gigabyte), a sound
// search no more than its move time and a poll. ThreadSanitizer's shadow
// memory would multiply a gigabyte, so it gets a smaller table.
TEST(E2eSearch, HashChangeIsPaidBeforeReadyok) {
#if defined(__SANITIZE_THREAD__)
  const std::string hash = "256";
#else
  const std::string hash = "1024";
#endif
  constexpr int MoveTime = 100;
  Engine        engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name Threads value 1");
  ASSERT_TRUE(engine.sync());
  const int before = cpu_time_ms(engine.process.pid());
  engine.send("setoption name Hash value " + hash);
  engine.send("isready");
  ASSERT_TRUE(engine.process.read_until("readyok", nullptr, 120000));
  engine.send("position startpos");
  ASSERT_TRUE(engine.sync());
  const int made  = cpu_time_ms(engine.process.pid());
  auto      lines = engine.search({ "go movetime " + std::to_string(MoveTime) });
  const int moved = cpu_time_ms(engine.process.pid());
  EXPECT_LE(moved - made, MoveTime + SchedulingMarginMs)
      << "processor ms: " << made - before << " for the table, " << moved - made << " for the move";
  EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines))) << lines.back();
  EXPECT_EQ(engine.quit(), 0);
}

// "isready" during a search is answered at once, and the search goes on
// until "stop".
TEST(E2eSearch, InfiniteSearchAnswersIsreadyAndStopsOnStop) {
  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name Threads value 1");
  engine.send("position startpos");
  engine.send("go infinite");
  ASSERT_TRUE(engine.process.read_until("info depth 3"));
  engine.send("isready");
  auto                     start = Clock::now();
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.process.read_until("readyok", &lines, 60000));
  EXPECT_LE(elapsed_ms(start), LatencyMs);
  for (const std::string& l : lines)
    EXPECT_FALSE(starts_with(l, "bestmove")) << l;
  engine.send("stop");
  start = Clock::now();
  // Without the poll an infinite search never ends: the wait runs out.
  ASSERT_TRUE(engine.process.read_until("bestmove", &lines, 60000));
  EXPECT_LE(elapsed_ms(start), LatencyMs);
  EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines)));
  EXPECT_EQ(engine.quit(), 0);
}

// Positions solved at once run out of iterations within milliseconds; an
// infinite search then waits, answering "isready", and its "bestmove" comes
// only after "stop".
TEST(E2eSearch, InfiniteSearchWaitsForStopWhenItsIterationsRunOut) {
  struct Case {
    const char* name;
    const char* fen;
    const char* best;
  };
  const Case cases[] = {
    { "king against king", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", nullptr },
    { "mate in one", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "f1f8" },
    { "checkmate", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "(none)" },
    { "stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "(none)" },
    { "single legal move", "k7/8/8/8/8/8/8/6qK w - - 0 1", "h1g1" },
  };
  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name Threads value 1");
  for (const Case& c : cases) {
    engine.send(std::string("position fen ") + c.fen);
    engine.send("go infinite");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.process.read_until("info depth 100", &lines, 60000)) << c.name;
    EXPECT_FALSE(engine.process.read_until("bestmove", &lines, 500)) << c.name;
    engine.send("isready");
    ASSERT_TRUE(engine.process.read_until("readyok", &lines)) << c.name;
    for (const std::string& l : lines)
      EXPECT_FALSE(starts_with(l, "bestmove")) << c.name << ": " << l;
    engine.send("stop");
    lines.clear();
    ASSERT_TRUE(engine.process.read_until("bestmove", &lines)) << c.name;
    if (c.best)
      EXPECT_EQ(bestmove_of(lines), c.best) << c.name;
    else
      EXPECT_TRUE(contains(legal_moves(c.fen), bestmove_of(lines))) << c.name << ": " << lines.back();
  }
  EXPECT_EQ(engine.quit(), 0);
}

TEST(E2eSearch, PonderWaitsForPonderhitThenRunsTimed) {
  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name Threads value 1");
  engine.send("position startpos moves d2d4");
  engine.send("go ponder wtime 3000 btime 3000");
  // Pondering never stops on its own, however long it runs.
  std::vector<std::string> seen;
  EXPECT_FALSE(engine.process.read_until("bestmove", &seen, 1200));
  engine.send("ponderhit");
  auto                     start = Clock::now();
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.process.read_until("bestmove", &lines, 20000));
  EXPECT_LE(elapsed_ms(start), LatencyMs);  // the hard limit (375 ms) has long passed
  EXPECT_TRUE(contains(legal_moves(StartFen, { "d2d4" }), bestmove_of(lines)));
  EXPECT_EQ(engine.quit(), 0);
}

TEST(E2eSearch, FinishedPonderSearchWaitsForWholeLines) {
  // The depth is reached while pondering: the answer waits for "ponderhit"
  // or "stop" as whole lines, and comes without the final "info nodes" line.
  for (const char* release : { "ponderhit", "stop" }) {
    Engine engine;
    ASSERT_TRUE(engine.ok);
    engine.send("position startpos");
    engine.send("go ponder depth 3");
    std::vector<std::string> lines;
    EXPECT_FALSE(engine.process.read_until("bestmove", &lines, 500)) << release;
    engine.send("stopping");  // not the whole line "stop": dropped
    engine.send("isready");   // answered while waiting
    ASSERT_TRUE(engine.process.read_until("readyok", &lines)) << release;
    for (const std::string& l : lines)
      EXPECT_FALSE(starts_with(l, "bestmove")) << release << ": " << l;
    engine.send(release);
    ASSERT_TRUE(engine.process.read_until("bestmove", &lines)) << release;
    EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines))) << lines.back();
    EXPECT_FALSE(starts_with(lines[lines.size() - 2], "info nodes ")) << lines[lines.size() - 2];
    EXPECT_EQ(engine.quit(), 0);
  }
  // "quit" while waiting ends the process without a "bestmove".
  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.send("position startpos");
  engine.send("go ponder depth 2");
  ASSERT_TRUE(engine.process.read_until("info depth 2 score"));
  engine.send("quit");
  EXPECT_EQ(engine.process.wait_exit(30000), 0);
  for (const std::string& l : engine.process.read_all(1000))
    EXPECT_FALSE(starts_with(l, "bestmove")) << l;
}

TEST(E2eSearch, NodeLimitStopsNearTheLimit) {
  // One thread: the limit is checked at the polls of the main thread, every
  // min(limit, 30000) of its nodes, so the count is that of the search alone.
  struct Case {
    int limit;
    int pollInterval;
  };
  const Case cases[] = { { 50000, 30000 }, { 10000, 10000 } };
  Engine     engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name Threads value 1");
  for (const Case& c : cases) {
    auto lines = engine.search({ "ucinewgame", "position startpos", "go nodes " + std::to_string(c.limit) });
    ASSERT_GE(lines.size(), 2u);
    const std::string& summary = lines[lines.size() - 2];
    ASSERT_TRUE(starts_with(summary, "info nodes ")) << summary;
    long long nodes = std::stoll(field(summary, "nodes"));
    EXPECT_GE(nodes, c.limit) << summary;
    EXPECT_LE(nodes, c.limit + c.pollInterval) << summary;
  }
  // A negative limit is reached at once (from the third iteration on), not
  // read as a huge one that would never end the search.
  auto lines = engine.search({ "position startpos", "go nodes -5" }, 20000);
  EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines))) << (lines.empty() ? "" : lines.back());
  EXPECT_EQ(engine.quit(), 0);
}

TEST(E2eSearch, SearchOptionsOutOfRangeActAsTheNearestEnd) {
  // The registry keeps whatever value a GUI sends; the search takes each of
  // its spin options within the announced range. Far beyond it, the margin
  // and depth arithmetic would overflow (the sanitizer build stops the
  // engine there): the search must be the one at the end of the range.
  struct Option {
    const char* name;
    int         min;
    int         max;
  };
  const Option options[] = {
    { "Full Depth Moves (PV nodes)", 1, 100 },
    { "Full Depth Moves (non-PV nodes)", 1, 100 },
    { "Threat Depth", 0, 100 },
    { "Selective Plies", 0, 10 },
    { "Futility Margin 0", 0, 1000 },
    { "Futility Margin 1", 0, 1000 },
    { "Futility Margin 2", 0, 1000 },
    { "Maximum Razoring Depth", 0, 4 },
    { "Razoring Margin", 150, 600 },
    { "Minimum Split Depth", 4, 7 },
    { "Maximum Number of Threads per Split Point", 4, 8 },
    { "MultiPV", 1, 500 },
  };
  // A fresh engine for every search: the evaluation's caches carry over
  // from one search to the next.
  auto search_with = [&](bool high, bool inRange) {
    Engine engine;
    EXPECT_TRUE(engine.ok);
    engine.send("setoption name Threads value 1");
    for (const Option& o : options) {
      std::string value = inRange ? std::to_string(high ? o.max : o.min) : high ? "2147483647" : "-2147483648";
      engine.send(std::string("setoption name ") + o.name + " value " + value);
    }
    auto lines = engine.search({ "position fen " + std::string(Fen2), "go depth 5" });
    EXPECT_EQ(engine.quit(), 0);
    return lines.size() >= 2 ? lines[lines.size() - 2] + " / " + lines.back() : "";
  };
  for (bool high : { true, false }) {
    std::string expected = search_with(high, true);
    EXPECT_TRUE(starts_with(expected, "info nodes ")) << expected;
    std::string actual = search_with(high, false);
    EXPECT_EQ(field(actual, "nodes"), field(expected, "nodes")) << (high ? "above: " : "below: ") << actual;
    EXPECT_EQ(field(actual, "bestmove"), field(expected, "bestmove")) << actual;
  }
}

TEST(E2eSearch, SearchmovesRestrictTheRoot) {
  Engine engine;
  ASSERT_TRUE(engine.ok);
  auto lines = engine.search({ "position startpos", "go depth 4 searchmoves a2a3 h2h4 e9e9" });
  for (const std::string& l : lines)
    if (starts_with(l, "info depth") && l.find(" pv ") != std::string::npos) {
      std::string first = field(l, "pv");
      EXPECT_TRUE(first == "a2a3" || first == "h2h4") << l;
    }
  std::string best = bestmove_of(lines);
  EXPECT_TRUE(best == "a2a3" || best == "h2h4") << best;

  // Only illegal searchmoves: every legal move is searched instead of none.
  lines = engine.search({ "go depth 3 searchmoves e2e5" });
  EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines))) << lines.back();
  EXPECT_EQ(engine.quit(), 0);
}

// Every update prints one block of "info multipv" lines numbered 1 to
// min(MultiPV, legal moves) in order, each line's first move legal and
// different from the others of its block.
TEST(E2eSearch, MultiPVPrintsThatManyLines) {
  Engine engine;
  ASSERT_TRUE(engine.ok);
  auto blocks = [](const std::vector<std::string>& lines) {
    // A block starts at each "multipv 1" line.
    std::vector<std::vector<std::string>> result;
    for (const std::string& l : lines) {
      if (!starts_with(l, "info multipv "))
        continue;
      if (field(l, "multipv") == "1" || result.empty())
        result.emplace_back();
      result.back().push_back(l);
    }
    return result;
  };
  struct Row {
    const char* fen;
    int         multiPV;
    size_t      perBlock;
  };
  const Row rows[] = {
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 3 },
    // Two legal moves (a1-b1 and h2-h3): two lines per update.
    { "k7/8/8/8/7p/p7/P6P/K7 w - - 0 1", 3, 2 },
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fen);
    auto       lines = engine.search({ "setoption name MultiPV value " + std::to_string(r.multiPV),
                                       std::string("position fen ") + r.fen, "go depth 4" });
    const auto found = blocks(lines);
    ASSERT_GE(found.size(), 3u) << "one update per iteration at least";
    const std::vector<std::string> legal = legal_moves(r.fen);
    for (const auto& block : found) {
      ASSERT_EQ(block.size(), r.perBlock) << block.front();
      std::vector<std::string> firstMoves;
      for (size_t k = 0; k < block.size(); k++) {
        EXPECT_EQ(field(block[k], "multipv"), std::to_string(k + 1)) << block[k];
        const std::string move = field(block[k], "pv");
        EXPECT_TRUE(contains(legal, move)) << block[k];
        EXPECT_FALSE(contains(firstMoves, move)) << block[k];
        firstMoves.push_back(move);
      }
    }
  }
  EXPECT_EQ(engine.quit(), 0);
}

TEST(E2eSearch, QuitDuringASearchExitsCleanly) {
  for (const char* go : { "go infinite", "go ponder wtime 1000 btime 1000" }) {
    Engine engine;
    ASSERT_TRUE(engine.ok);
    engine.send("setoption name Threads value 2");
    engine.send("position startpos");
    engine.send(go);
    ASSERT_TRUE(engine.process.read_until("info depth 2")) << go;
    EXPECT_EQ(engine.quit(), 0) << go;
  }
  // End of input during a search counts as "quit".
  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.send("position startpos");
  engine.send("go infinite");
  ASSERT_TRUE(engine.process.read_until("info depth 2"));
  engine.process.close_stdin();
  EXPECT_EQ(engine.process.wait_exit(30000), 0);
}

TEST(E2eSearch, NoLegalMoveGivesBestmoveNone) {
  struct Case {
    const char* fen;
  };
  const Case cases[] = {
    { "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1" },  // stalemate
    { "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1" },  // checkmate
  };
  Engine engine;
  ASSERT_TRUE(engine.ok);
  for (const Case& c : cases) {
    auto lines = engine.search({ std::string("position fen ") + c.fen, "go depth 3" });
    EXPECT_EQ(lines.back(), "bestmove (none)") << c.fen;
  }
  // A search stopped at once still plays a legal move.
  auto lines = engine.search({ "position startpos", "go movetime 1" });
  EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines))) << lines.back();
  EXPECT_EQ(engine.quit(), 0);
}

TEST(E2eSearch, MateInTwoProblemsAreSolved) {
  init_board_tables();
  Engine engine;
  ASSERT_TRUE(engine.ok);
  int solved = 0, total = 0;
  for (const std::string& line : read_test_rows("mate-in-2.epd")) {
    size_t bm = line.find(" bm ");
    ASSERT_NE(bm, std::string::npos) << line;
    std::string fen      = line.substr(0, bm) + " 0 1";
    std::string expected = words(line.substr(bm + 4, line.find(';', bm) - bm - 4))[0];
    total++;

    auto        lines = engine.search({ "ucinewgame", "position fen " + fen, "go depth 5" });
    std::string pv    = last_pv_line(lines);
    Position    pos(fen);
    std::string san = move_to_san(pos, move_from_string(pos, bestmove_of(lines)));
    bool        ok  = pv.find(" score mate 2 ") != std::string::npos && san == expected;
    EXPECT_TRUE(ok) << fen << " expected " << expected << " got " << san << " / " << pv;
    solved += ok;
  }
  EXPECT_GT(total, 0);
  EXPECT_EQ(solved, total);

  // Deeper iterations meet the mate through table entries stored at other
  // plies: the distance must still read 2 from the root.
  for (const char* fen : { "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 0 1",
                           "1rb4r/pkPp3p/1b1P3n/1Q6/N3Pp2/8/P1P3PP/7K w - - 0 1" }) {
    auto lines = engine.search({ "ucinewgame", std::string("position fen ") + fen, "go depth 9" });
    for (const std::string& l : lines) {
      if (starts_with(l, "info depth ") && l.find(" score ") != std::string::npos && field(l, "depth") != "2") {
        EXPECT_NE(l.find(" score mate 2 "), std::string::npos) << fen << ": " << l;
      }
    }
  }
  EXPECT_EQ(engine.quit(), 0);
}

// Rg5+ mates in four. A null-window node deep in the tree whose searched moves
// all lost by mate once skipped its other moves by move count, returned a
// mate that was not there, and every iteration then reported mate 3.
TEST(E2eSearch, MateDistanceIsNotShortenedByPrunedMoves) {
  Engine engine;
  ASSERT_TRUE(engine.ok);
  auto lines = engine.search({ "position fen 3q1r2/6k1/p2pQb2/4pR1p/4B3/2P3P1/P4PK1/8 w - - 0 1", "go depth 12" });
  EXPECT_EQ(bestmove_of(lines), "f5g5");
  int mateLines = 0;
  for (const std::string& l : lines) {
    if (starts_with(l, "info depth ") && l.find(" score mate ") != std::string::npos) {
      mateLines++;
      EXPECT_NE(l.find(" score mate 4 "), std::string::npos) << l;
    }
  }
  EXPECT_GT(mateLines, 0);
  EXPECT_EQ(engine.quit(), 0);
}

TEST(E2eSearch, DrawsInsideTheSearchScoreZero) {
  Engine engine;
  ASSERT_TRUE(engine.ok);
  // A queen up, but 100 reversible plies have been played: every move draws
  // by the fifty-move rule.
  std::string moves;
  for (int i = 0; i < 25; i++)
    moves += " a1b1 h8g8 b1a1 g8h8";
  auto lines = engine.search({ "position fen 7k/8/8/8/8/8/8/K2Q4 w - - 0 1 moves" + moves, "go depth 4" });
  EXPECT_EQ(field(last_pv_line(lines), "score"), "cp") << last_pv_line(lines);
  EXPECT_EQ(field(last_pv_line(lines), "cp"), "0") << last_pv_line(lines);

  // Mate in one with the mate distance counted from the root.
  lines = engine.search({ "position fen 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "go depth 4" });
  EXPECT_NE(last_pv_line(lines).find(" score mate 1 "), std::string::npos) << last_pv_line(lines);
  EXPECT_EQ(bestmove_of(lines), "f1f8");
  EXPECT_EQ(engine.quit(), 0);
}

TEST(E2eSearch, SearchLogAppendsToRegularFilesOnly) {
  std::string logName  = "e2e_search_log.txt";
  std::string linkName = "e2e_search_log_link.txt";
  std::remove(logName.c_str());
  std::remove(linkName.c_str());
  { std::ofstream(logName) << "old line\n"; }
  ASSERT_EQ(symlink(logName.c_str(), linkName.c_str()), 0);

  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.search({ "setoption name Use Search Log value true", "setoption name Search Log Filename value " + logName,
                  "position startpos", "go depth 3" });
  // Through a symbolic link nothing is written, and the search still runs.
  auto lines = engine.search({ "setoption name Search Log Filename value " + linkName, "go depth 3" });
  EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines)));
  // A directory cannot be opened: the search runs without a log.
  lines = engine.search({ "setoption name Search Log Filename value .", "go depth 2" });
  EXPECT_TRUE(contains(legal_moves(StartFen), bestmove_of(lines)));
  EXPECT_EQ(engine.quit(), 0);

  std::ifstream            in(logName);
  std::vector<std::string> log;
  for (std::string l; std::getline(in, l);)
    log.push_back(l);
  ASSERT_GE(log.size(), 8u);
  EXPECT_EQ(log[0], "old line");
  EXPECT_TRUE(starts_with(log[1], "Searching: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -")) << log[1];
  EXPECT_EQ(log[2], "infinite: 0 ponder: 0 time: 0 increment: 0 moves to go: 0");
  int headers = 0;
  for (const std::string& l : log)
    headers += starts_with(l, "Searching: ");
  EXPECT_EQ(headers, 1);
  EXPECT_TRUE(starts_with(log[log.size() - 5], "Nodes: ")) << log[log.size() - 5];
  EXPECT_TRUE(starts_with(log[log.size() - 3], "Best move: "));
  EXPECT_EQ(log.back(), "");
  std::remove(linkName.c_str());
  std::remove(logName.c_str());
}

TEST(E2eSearch, CurrentLineOnEveryThread) {
  // The first progress line comes at the first poll after a second; thread 0
  // prints its current line at its next node. An infinite search waits for it
  // however slowly the machine runs.
  Engine engine;
  ASSERT_TRUE(engine.ok);
  engine.send("setoption name UCI_ShowCurrLine value true");
  engine.send("setoption name Threads value 2");
  engine.send("position startpos");
  engine.send("go infinite");
  std::vector<std::string> lines;
  EXPECT_TRUE(engine.process.read_until("info currline 1 ", &lines, 60000));
  engine.send("stop");
  ASSERT_TRUE(engine.process.read_until("bestmove", &lines, 60000));
  bool progress = false;
  for (const std::string& l : lines) {
    if (starts_with(l, "info currline 1 "))
      break;
    progress = progress || starts_with(l, "info nodes ");
  }
  EXPECT_TRUE(progress);
  EXPECT_EQ(engine.quit(), 0);
}

TEST(E2eSearch, SelfPlayGameThroughUci) {
  Engine white, black;
  ASSERT_TRUE(white.ok && black.ok);
  for (Engine* e : { &white, &black }) {
    e->send("ucinewgame");
    ASSERT_TRUE(e->sync());
  }
  std::vector<std::string> played;
  int                      clock[2]  = { 2000, 2000 };
  const int                increment = 30;
  for (int ply = 0; ply < 80; ply++) {
    std::vector<std::string> legal = legal_moves(StartFen, played);
    if (legal.empty())
      break;
    std::string position = "position startpos";
    if (!played.empty()) {
      position += " moves";
      for (const std::string& m : played)
        position += " " + m;
    }
    Engine& side  = ply % 2 == 0 ? white : black;
    auto    start = Clock::now();
    auto    lines =
        side.search({ position, "go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]) + " winc "
                                    + std::to_string(increment) + " binc " + std::to_string(increment) });
    clock[ply % 2]   = std::max(200, clock[ply % 2] - elapsed_ms(start) + increment);
    std::string move = bestmove_of(lines);
    ASSERT_TRUE(contains(legal, move)) << "ply " << ply << ": " << (lines.empty() ? "" : lines.back());
    played.push_back(move);
  }
  EXPECT_EQ(white.quit(), 0);
  EXPECT_EQ(black.quit(), 0);
}
