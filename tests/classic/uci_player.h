#pragma once

// A UCI engine program driven through its standard input and output for the
// search's end-to-end tests: started in a working directory of its own
// (without "book.bin", so that every "go" is searched), asked to search,
// timed to its "bestmove".

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "classic_files.h"
#include "engine_process.h"

#ifndef TARNWICK_CLASSIC_BINARY
#error "TARNWICK_CLASSIC_BINARY must name the program under test"
#endif

using Clock = std::chrono::steady_clock;

inline int64_t ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The answer to one "go".
struct Answer {
  std::string              bestmove;  // "" when none came in time
  std::string              ponder;
  std::vector<std::string> lines;   // every line up to and including "bestmove"
  int64_t                  ms = 0;  // from sending "go" to reading "bestmove"
};

class UciPlayer {
public:
  explicit UciPlayer(const std::string& program = TARNWICK_CLASSIC_BINARY, const std::vector<std::string>& args = {})
      : process(std::make_unique<EngineProcess>(program, args, dir.path())) {}

  bool           started() const { return dir.ok() && process->started(); }
  EngineProcess& io() { return *process; }

  bool send(const std::string& line) { return process->send(line); }

  // "uci" and "isready" answered.
  bool handshake() {
    return send("uci") && process->read_until("uciok") && send("isready") && process->read_until("readyok");
  }

  // Sends a "go" line and waits for its "bestmove".
  Answer go(const std::string& go_line, int timeout_ms = 60000) {
    Answer                  a;
    const Clock::time_point start = Clock::now();
    if (!send(go_line))
      return a;
    return await_bestmove(start, timeout_ms);
  }

  // Reads up to the "bestmove" of a search that is already running.
  Answer await_bestmove(Clock::time_point start = Clock::now(), int timeout_ms = 60000) {
    Answer a;
    if (!process->read_until("bestmove ", &a.lines, timeout_ms))
      return a;
    a.ms                    = ms_since(start);
    const std::string& last = a.lines.back();
    const size_t       from = last.find(' ') + 1;
    a.bestmove              = last.substr(from, last.find(' ', from) - from);
    const size_t p          = last.find(" ponder ");
    if (p != std::string::npos)
      a.ponder = last.substr(p + 8, last.find(' ', p + 8) - p - 8);
    return a;
  }

  // Lines that arrive within ms, without waiting for anything in particular.
  std::vector<std::string> lines_within(int ms) {
    std::vector<std::string> lines;
    std::string              line;
    const Clock::time_point  start = Clock::now();
    for (int64_t left = ms; left > 0; left = ms - ms_since(start)) {
      if (!process->read_line(line, int(left)))
        break;
      lines.push_back(line);
    }
    return lines;
  }

  // "quit" and the exit code.
  int quit() {
    send("quit");
    return process->wait_exit(30000);
  }

private:
  ScratchDir                     dir;
  std::unique_ptr<EngineProcess> process;
};

inline std::vector<std::string> starting_with(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (line.compare(0, prefix.size(), prefix) == 0)
      found.push_back(line);
  return found;
}
