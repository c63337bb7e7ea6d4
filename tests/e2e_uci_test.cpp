// End-to-end tests of the command loop: the real tarnwick program as a child
// process, its standard input kept open, one line at a time.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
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
  std::string text = testing::internal::GetCapturedStdout();
  std::vector<std::string> lines;
  for (size_t pos = 0, eol; (eol = text.find('\n', pos)) != std::string::npos; pos = eol + 1)
    lines.push_back(text.substr(pos, eol - pos));
  return lines;
}

} // namespace

TEST(E2eUci, UciListsIdentityAndEveryOption) {
  EngineProcess engine;
  expect_banner(engine);
  auto lines = reply_to(engine, "uci");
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
  EngineProcess engine;
  expect_banner(engine);
  struct Case { std::string line; std::vector<std::string> reply; };
  const std::vector<Case> cases = {
    {"",                     {"Unknown command: "}},
    {"   ",                  {"Unknown command:    "}},
    {"foo  bar\tbaz",        {"Unknown command: foo  bar\tbaz", "bar", "baz"}},
    {"UCI",                  {"Unknown command: UCI"}},
    {"stop",                 {"Unknown command: stop"}},
    {"ponderhit",            {"Unknown command: ponderhit"}},
    {" \t isready extra",    {"readyok"}},
    {"setoption name Bogus value 1", {"No such option: Bogus"}},
    {"setoption name hash value 64", {"No such option: hash"}},
    {"setoption name Hash value 64", {}},
    {"setoption name value 3", {"No such option: value 3"}},
    {"setoption", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reply_to(engine, c.line), c.reply) << "line '" << c.line << "'";

  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(E2eUci, EndOfInputExitsCleanly) {
  EngineProcess engine;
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
    EngineProcess engine;
    expect_banner(engine);
    const char* eol = crlf ? "\r\n" : "\n";
    for (const char* l : {"uci", "setoption name Bogus Name value 1", "bad command", "isready", "quit"})
      engine.send_raw(std::string(l) + eol);
    replies[crlf] = engine.read_all();
    EXPECT_EQ(engine.wait_exit(), 0);
  }
  EXPECT_EQ(replies[0], replies[1]);
  ASSERT_FALSE(replies[1].empty());
  EXPECT_EQ(replies[1].back(), "readyok");
}

TEST(E2eUci, BenchWithWrongArgumentCountPrintsUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"bench"}, {"bench", "32"},
                                                                 {"bench", "32", "1", "x"}}) {
    EngineProcess engine(args);
    engine.close_stdin();
    EXPECT_EQ(engine.read_all(), std::vector<std::string>{"Usage: tarnwick bench <hash> <threads>"});
    EXPECT_EQ(engine.wait_exit(), 0);
  }
}

TEST(E2eUci, OtherFirstArgumentsStartTheLoop) {
  EngineProcess engine({"BENCH", "1"});
  expect_banner(engine);
  EXPECT_EQ(reply_to(engine, "isready"), std::vector<std::string>{"readyok"});
  engine.close_stdin();
  EXPECT_EQ(engine.wait_exit(), 0);
}

// Garbage never crashes or hangs the loop: random bytes, very long lines,
// empty lines and lines of blanks, and every command word with junk behind it.
TEST(E2eUci, GarbageLinesNeverBreakTheLoop) {
  EngineProcess engine;
  expect_banner(engine);
  // The replies are read while the lines go out, so neither pipe fills up.
  bool sawEnd = false;
  std::thread reader([&] { sawEnd = engine.read_until("Unknown command: end-of-garbage", nullptr, 120000); });
  std::mt19937 rng(12345);
  const std::vector<std::string> words = {
    "uci", "isready", "ucinewgame", "position", "setoption", "d", "flip", "key",
    "perft", "divide", "random", "randmove", "name", "value", "fen", "startpos", "moves",
    "e2e4", "e7e8q", "e1g1", "0000", "-", "8/8/8", "KQkq", "-2147483649", "99999999999"};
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
    case 2:
      line = std::string(rng() % 5, ' ');
      break;
    default:
      line = words[rng() % words.size()] + std::string(rng() % 3, '\t');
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
