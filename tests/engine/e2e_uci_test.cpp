// End-to-end tests of the command loop: the real tarnwick program as a child
// process, its standard input kept open, one line at a time.

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "tarnwick_process.h"
#include "misc.h"
#include "ucioption.h"

namespace {

// Starts the engine and reads its banner.
void expect_banner(EngineProcess& engine) {
  ASSERT_TRUE(engine.started());
  std::string line;
  ASSERT_TRUE(engine.read_line(line));
  EXPECT_EQ(line, engine_name() + ".  Copyright (C) the Tarnwick developers");
}

// Sends one line and collects the reply up to the echo of an unknown word
// sent behind it as a marker (which is not part of the result).
std::vector<std::string> reply_to(EngineProcess& engine, const std::string& command) {
  engine.send(command);
  engine.send("end-of-reply");
  std::vector<std::string> lines;
  EXPECT_TRUE(engine.read_until("Unknown command: end-of-reply", &lines)) << command;
  if (!lines.empty())
    lines.pop_back();
  return lines;
}

std::vector<std::string> registry_lines() {
  init_uci_options();
  testing::internal::CaptureStdout();
  print_uci_options();
  std::string              text = testing::internal::GetCapturedStdout();
  std::vector<std::string> lines;
  for (size_t pos = 0, eol; (eol = text.find('\n', pos)) != std::string::npos; pos = eol + 1)
    lines.push_back(text.substr(pos, eol - pos));
  return lines;
}

}  // namespace

TEST(E2eUci, UciListsIdentityAndEveryOption) {
  TarnwickProcess engine;
  expect_banner(engine);
  auto lines   = reply_to(engine, "uci");
  auto options = registry_lines();
  ASSERT_EQ(lines.size(), options.size() + 3);
  EXPECT_EQ(lines[0], "id name " + engine_name());
  EXPECT_EQ(lines[1], "id author the Tarnwick developers");
  for (size_t i = 0; i < options.size(); i++)
    EXPECT_EQ(lines[i + 2], options[i]) << "option line " << i;
  EXPECT_EQ(lines.back(), "uciok");

  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(E2eUci, UnknownCommandsAreEchoed) {
  TarnwickProcess engine;
  expect_banner(engine);
  struct Case {
    std::string              line;
    std::vector<std::string> reply;
  };
  const std::vector<Case> cases = {
    { "", { "Unknown command: " } },
    { "   ", { "Unknown command:    " } },
    { "foo  bar\tbaz", { "Unknown command: foo  bar\tbaz", "bar", "baz" } },
    { "UCI", { "Unknown command: UCI" } },
    { "stop", { "Unknown command: stop" } },
    { "ponderhit", { "Unknown command: ponderhit" } },
    { " \t isready extra", { "readyok" } },
    { "setoption name Bogus value 1", { "No such option: Bogus" } },
    { "setoption name hash value 64", { "No such option: hash" } },
    { "setoption name Hash value 64", {} },
    { "setoption name value 3", { "No such option: value 3" } },
    { "setoption", {} },
  };
  for (const Case& c : cases)
    EXPECT_EQ(reply_to(engine, c.line), c.reply) << "line '" << c.line << "'";

  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(), 0);
}

// The FEN line of "d" (the line after the diagram).
std::string shown_fen(EngineProcess& engine) {
  auto lines = reply_to(engine, "d");
  return lines.size() >= 2 ? lines[lines.size() - 2] : "";
}

TEST(E2eUci, PositionDisplayAndKeys) {
  TarnwickProcess engine;
  expect_banner(engine);

  EXPECT_EQ(reply_to(engine, "key"),
            std::vector<std::string>{
                "key: 11118386876534324246 material key: 5307933936963684642 pawn key: 5634936780059185620" });

  const std::string afterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -";
  EXPECT_EQ(reply_to(engine, "position startpos moves e2e4 e7e5"), std::vector<std::string>{});
  auto diagram = reply_to(engine, "d");
  ASSERT_EQ(diagram.size(), 19u);
  EXPECT_EQ(diagram[0], "+---+---+---+---+---+---+---+---+");
  EXPECT_EQ(diagram[17].substr(0, afterE4E5.size()), afterE4E5);
  auto keyAfterMoves = reply_to(engine, "key");

  // The same position set up from its FEN has the same keys.
  reply_to(engine, "position fen " + afterE4E5 + " 0 2");
  EXPECT_EQ(reply_to(engine, "key"), keyAfterMoves);
  ASSERT_EQ(keyAfterMoves.size(), 1u);
  EXPECT_EQ(keyAfterMoves[0].substr(0, 5), "key: ");

  // An invalid FEN: one line, and the position stays.
  auto refused = reply_to(engine, "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1 moves e2e4");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].substr(0, 12), "Error in FEN");
  EXPECT_EQ(shown_fen(engine).substr(0, afterE4E5.size()), afterE4E5);

  // An illegal move: the moves before it are made, it and the rest are not.
  EXPECT_EQ(reply_to(engine, "position startpos moves e2e4 e7e5 g1f3 e8e6 b8c6"),
            std::vector<std::string>{ "Illegal move: e8e6" });
  const std::string afterNf3 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -";
  EXPECT_EQ(shown_fen(engine).substr(0, afterNf3.size()), afterNf3);

  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(), 0);
}

// "Randomness" is read again at "ucinewgame": its effect shows in the
// incremental sums that "eval" prints.
TEST(E2eUci, SetoptionTakesEffect) {
  TarnwickProcess engine;
  expect_banner(engine);
  auto sums = [&] {
    reply_to(engine, "ucinewgame");
    reply_to(engine, "position startpos moves e2e4 g8f6 b1c3 d7d5 g1f3");
    auto lines = reply_to(engine, "eval");
    EXPECT_EQ(lines.size(), 3u);
    if (lines.size() > 2)
      lines.pop_back();  // the full evaluation
    return lines;
  };
  auto plain = sums();
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].substr(0, 16), "Incremental mg: ");
  EXPECT_EQ(sums(), plain);  // no noise: the tables come out the same

  EXPECT_EQ(reply_to(engine, "setoption name Randomness value 10"), std::vector<std::string>{});
  bool changed = false;
  for (int i = 0; i < 5 && !changed; i++)
    changed = sums() != plain;
  EXPECT_TRUE(changed);

  reply_to(engine, "setoption name Randomness value 0");
  EXPECT_EQ(sums(), plain);

  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(E2eUci, PerftAndDivideFormats) {
  TarnwickProcess engine;
  expect_banner(engine);

  auto        perft    = reply_to(engine, "perft 3");
  const char* counts[] = { "20", "400", "8902" };
  ASSERT_EQ(perft.size(), 3u);
  for (int i = 0; i < 3; i++) {
    std::string head = "perft(" + std::to_string(i + 1) + ") = " + counts[i] + ", time = ";
    EXPECT_EQ(perft[i].substr(0, head.size()), head);
    std::string ms = perft[i].substr(head.size());
    EXPECT_FALSE(ms.empty());
    EXPECT_EQ(ms.find_first_not_of("0123456789"), std::string::npos) << perft[i];
  }

  const char*              moves[] = { "a2a3", "a2a4", "b1a3", "b1c3", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4",
                                       "e2e3", "e2e4", "f2f3", "f2f4", "g1f3", "g1h3", "g2g3", "g2g4", "h2h3", "h2h4" };
  std::vector<std::string> expected;
  for (int i = 0; i < 20; i++)
    expected.push_back(std::string(moves[i]) + " 1 " + std::to_string(i + 1));
  EXPECT_EQ(reply_to(engine, "divide 1"), expected);

  auto divide2 = reply_to(engine, "divide 2");
  ASSERT_EQ(divide2.size(), 20u);
  EXPECT_EQ(divide2.back(), "h2h4 20 400");

  for (const char* quiet : { "perft 0", "perft -2", "divide 0", "divide -5", "perft", "divide" })
    EXPECT_EQ(reply_to(engine, quiet), std::vector<std::string>{}) << quiet;

  // Checkmate: divide prints nothing, perft counts 0.
  reply_to(engine, "position startpos moves f2f3 e7e5 g2g4 d8h4");
  EXPECT_EQ(reply_to(engine, "divide 1"), std::vector<std::string>{});
  auto mated = reply_to(engine, "perft 1");
  ASSERT_EQ(mated.size(), 1u);
  EXPECT_EQ(mated[0].substr(0, 13), "perft(1) = 0,");
  EXPECT_EQ(reply_to(engine, "randmove"), std::vector<std::string>{ "(none)" });

  engine.close_stdin();
  EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(E2eUci, EndOfInputExitsCleanly) {
  TarnwickProcess engine;
  expect_banner(engine);
  engine.send_raw("isready");  // a last line without a line feed is still a command
  engine.close_stdin();
  std::string line;
  ASSERT_TRUE(engine.read_line(line));
  EXPECT_EQ(line, "readyok");
  EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(E2eUci, CrlfSessionBehavesLikeLf) {
  std::vector<std::string> replies[2];
  for (int crlf = 0; crlf < 2; crlf++) {
    TarnwickProcess engine;
    expect_banner(engine);
    const char* eol = crlf ? "\r\n" : "\n";
    for (const char* l : { "uci", "setoption name Bogus Name value 1", "bad command", "isready", "quit" })
      engine.send_raw(std::string(l) + eol);
    replies[crlf] = engine.read_all();
    EXPECT_EQ(engine.wait_exit(), 0);
  }
  EXPECT_EQ(replies[0], replies[1]);
  ASSERT_FALSE(replies[1].empty());
  EXPECT_EQ(replies[1].back(), "readyok");
}

TEST(E2eUci, BenchWithWrongArgumentCountPrintsUsage) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{ { "bench" }, { "bench", "32" }, { "bench", "32", "1", "x" } }) {
    TarnwickProcess engine(args);
    engine.close_stdin();
    EXPECT_EQ(engine.read_all(), std::vector<std::string>{ "Usage: tarnwick bench <hash> <threads>" });
    EXPECT_EQ(engine.wait_exit(), 0);
  }
}

TEST(E2eUci, OtherFirstArgumentsStartTheLoop) {
  TarnwickProcess engine({ "BENCH", "1" });
  expect_banner(engine);
  EXPECT_EQ(reply_to(engine, "isready"), std::vector<std::string>{ "readyok" });
  engine.close_stdin();
  EXPECT_EQ(engine.wait_exit(), 0);
}

// Garbage never crashes or hangs the loop: random bytes, very long lines,
// empty lines and lines of blanks, and every command word with junk behind it.
TEST(E2eUci, GarbageLinesNeverBreakTheLoop) {
  TarnwickProcess engine;
  expect_banner(engine);
  // The replies are read while the lines go out, so neither pipe fills up.
  bool         sawEnd = false;
  std::thread  reader([&] { sawEnd = engine.read_until("Unknown command: end-of-garbage", nullptr, 120000); });
  std::mt19937 rng(12345);
  const std::vector<std::string> words = {
    "uci",    "isready", "ucinewgame", "position", "setoption", "d",    "flip",        "key",        "perft",
    "divide", "random",  "randmove",   "name",     "value",     "fen",  "startpos",    "moves",      "e2e4",
    "e7e8q",  "e1g1",    "0000",       "-",        "8/8/8",     "KQkq", "-2147483649", "99999999999"
  };
  for (int i = 0; i < 300; i++) {
    std::string line;
    switch (i % 4) {
    case 0:  // random bytes, line feeds excepted
      for (int n = rng() % 200; n > 0; n--) {
        char c = static_cast<char>(rng() % 256);
        line += c == '\n' ? ' ' : c;
      }
      break;
    case 1:  // a command word followed by random words
      line = words[rng() % 16];
      for (int n = rng() % 8; n > 0; n--)
        line += " " + words[rng() % words.size()];
      break;
    case 2: line = std::string(rng() % 5, ' '); break;
    default: line = words[rng() % words.size()] + std::string(rng() % 3, '\t');
    }
    // Keep the loop's own debug commands cheap: no deep perft.
    if (line.rfind("perft", 0) == 0 || line.rfind("divide", 0) == 0)
      line = line.substr(0, 6);
    engine.send(line);
  }
  engine.send(std::string(1 << 20, 'x'));
  engine.send("setoption name " + std::string(100000, 'y') + " value 1");
  engine.send("end-of-garbage");
  reader.join();
  ASSERT_TRUE(sawEnd);
  engine.send("quit");
  engine.read_all();
  EXPECT_EQ(engine.wait_exit(), 0);
}

// Address-space limits and the sanitizers' shadow memory do not mix: the
// release and debug builds run this.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A line the memory cannot hold (here 160 MB of moves where the limit leaves
// the engine less than that beside its tables) is dropped with one line, and
// the lines after it are read as ever.
TEST(E2eUci, ALineThereIsNoMemoryForIsDroppedWithOneLine) {
  EngineProcess engine("/bin/sh", { "-c", std::string("ulimit -v 256000 && exec ") + TARNWICK_BINARY });
  expect_banner(engine);
  std::string moves;
  for (int i = 0; i < 16000000; i++)
    moves += " e2e4 e7e5";
  ASSERT_TRUE(engine.send("position startpos moves" + moves));
  std::string().swap(moves);
  std::vector<std::string> lines;
  engine.send("isready");
  ASSERT_TRUE(engine.read_until("readyok", &lines, 60000));
  EXPECT_EQ(lines, (std::vector<std::string>{ "info string Not enough memory for an input line: dropped", "readyok" }));
  EXPECT_EQ(reply_to(engine, "position startpos moves e2e4"), std::vector<std::string>{});
  engine.send("go depth 1");
  EXPECT_TRUE(engine.read_until("bestmove", nullptr, 60000));
  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(), 0);
}

// Start-up under an address-space limit, from the lowest limit at which the
// system can load the program (the dynamic loader alone maps it and its
// libraries) up to the first at which it plays, in steps of 2 MB: each run
// ends with exit 1 after one line on standard error naming what could not be
// had, or plays; never with a signal. The transposition table, the first
// large allocation, is made in main: made before main, a failure to have it
// was reported before the output streams existed, and crashed the program.
TEST(E2eUci, StartUpUnderAnAddressSpaceLimitEndsWithOneLineOrPlays) {
  auto under_limit = [](int mb, const std::string& command) {
    return std::vector<std::string>{ "-c", "ulimit -v " + std::to_string(mb * 1024) + " && " + command };
  };
  int lowest = 0;
  for (int mb = 8; mb <= 256 && lowest == 0; mb++) {
    EngineProcess loader("/bin/sh", under_limit(mb, std::string("LD_TRACE_LOADED_OBJECTS=1 exec ") + TARNWICK_BINARY));
    loader.read_all();
    if (loader.wait_exit() == 0)
      lowest = mb;
  }
  ASSERT_NE(lowest, 0) << "the program loads under no limit up to 256 MB";

  bool                     played = false;
  std::vector<std::string> reasons;
  for (int mb = lowest; mb <= lowest + 512 && !played; mb += 2) {
    EngineProcess engine("/bin/sh", under_limit(mb, std::string("exec ") + TARNWICK_BINARY));
    engine.send("isready");
    engine.send("quit");
    const std::vector<std::string> out  = engine.read_all();
    const int                      code = engine.wait_exit();
    std::vector<std::string>       err;
    for (std::string line; engine.read_error_line(line);)
      err.push_back(line);
    if (code == 0) {
      played = true;
      EXPECT_EQ(out.size(), 2u) << mb << " MB";
      EXPECT_EQ(out.empty() ? "" : out.back(), "readyok") << mb << " MB";
      EXPECT_TRUE(err.empty()) << mb << " MB: " << err.front();
      continue;
    }
    EXPECT_EQ(code, 1) << mb << " MB";
    EXPECT_TRUE(out.empty()) << mb << " MB: " << out.front();
    ASSERT_EQ(err.size(), 1u) << mb << " MB";
    if (reasons.empty() || reasons.back() != err.front())
      reasons.push_back(err.front());
  }
  EXPECT_TRUE(played) << "the program never started";
  ASSERT_FALSE(reasons.empty()) << "the program started at the lowest limit it loads at";
  EXPECT_EQ(reasons.front(), "Failed to allocate 32 MB for transposition table.");
}

namespace {

// The address space of a running process in KB (VmSize), 0 when unknown.
long address_space_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0)
      return std::stol(line.substr(7));
  return 0;
}

// The engine's address space once it has answered every line before.
long settled_address_space_kb(EngineProcess& engine, std::vector<std::string>* seen = nullptr) {
  engine.send("isready");
  EXPECT_TRUE(engine.read_until("readyok", seen, 60000));
  return address_space_kb(engine.pid());
}

}  // namespace

// A long line, handled or dropped for want of memory, gives its memory back:
// the line's copies and the input buffer it grew are freed, and the memory
// goes back to the system (the C library would otherwise keep blocks of
// that size on its heap for good). The next search then fits under the same
// limit as before the line.
TEST(E2eUci, ALongLineGivesItsMemoryBack) {
  constexpr long    Margin = 1024;  // KB
  const std::string Long(10 << 20, 'a');
  TarnwickProcess   engine;
  expect_banner(engine);
  const long before = settled_address_space_kb(engine);
  ASSERT_GT(before, 0) << "no VmSize in /proc";

  for (const std::string& line : { Long, "position fen " + Long }) {
    engine.send(line);
    EXPECT_LE(settled_address_space_kb(engine), before + Margin) << line.substr(0, 20);
  }

  // Dropped: the limit leaves less than the line's buffer needs to grow to
  // hold it, and more than the first search's tables.
  const rlimit limit{ rlim_t(before + 6144) * 1024, rlim_t(before + 6144) * 1024 };
  ASSERT_EQ(prlimit(engine.pid(), RLIMIT_AS, &limit, nullptr), 0);
  engine.send(Long);
  std::vector<std::string> seen;
  EXPECT_LE(settled_address_space_kb(engine, &seen), before + Margin);
  EXPECT_EQ(seen, (std::vector<std::string>{ "info string Not enough memory for an input line: dropped", "readyok" }));
  engine.send("go depth 1");
  EXPECT_TRUE(engine.read_until("bestmove", nullptr, 60000));
  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(), 0);
}
#endif
