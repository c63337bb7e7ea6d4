#pragma once

// The tarnwick-classic program driven end to end, as the program tests share
// it: a working directory of its own (which holds no "kpk.bin": the program
// finds the one beside itself), the answers up to "readyok" or "bestmove",
// and a clean quit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classic_files.h"
#include "engine_process.h"

#ifndef TARNWICK_CLASSIC_BINARY
#error "TARNWICK_CLASSIC_BINARY must name the program under test"
#endif

// The lines, each closed by a line feed.
inline std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

class ClassicProgramSession : public testing::Test {
protected:
  ScratchDir                     dir;
  std::unique_ptr<EngineProcess> engine;

  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    engine = std::make_unique<EngineProcess>(TARNWICK_CLASSIC_BINARY, std::vector<std::string>{}, dir.path());
    ASSERT_TRUE(engine->started());
  }

  // Sends "isready" and returns every line up to its "readyok" (not included).
  // A table made at "setoption" comes before "readyok": a 1024 MB one takes
  // half a minute under the thread sanitizer.
  std::vector<std::string> lines_before_ready(int timeoutMs = EngineProcess::DefaultTimeoutMs) {
    std::vector<std::string> seen;
    EXPECT_TRUE(engine->send("isready"));
    EXPECT_TRUE(engine->read_until("readyok", &seen, timeoutMs));
    if (!seen.empty())
      seen.pop_back();
    return seen;
  }

  // The move of "bestmove <move> ..."; "" when no such line came.
  std::string best_move(std::vector<std::string>* seen = nullptr, int timeoutMs = EngineProcess::DefaultTimeoutMs) {
    std::vector<std::string> lines;
    if (!engine->read_until("bestmove ", &lines, timeoutMs))
      return "";
    if (seen)
      *seen = lines;
    const std::string& line = lines.back();
    return line.substr(9, line.find(' ', 9) - 9);
  }

  void quit_cleanly() {
    EXPECT_TRUE(engine->send("quit"));
    EXPECT_EQ(engine->wait_exit(), 0);
  }
};
