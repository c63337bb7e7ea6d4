#pragma once

// Helpers shared by the end-to-end search tests: a started engine with its
// banner read, a search up to its "bestmove" line, the pieces of "info" and
// "bestmove" lines, and an in-process legality check of the engine's moves.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tarnwick_process.h"
#include "time_bounds.h"
#include "engine_setup.h"
#include "move.h"
#include "movegen.h"
#include "position.h"

namespace search_test {

// The former name of init_engine_tables(), still called by the search tests.
inline void init_board_tables() { init_engine_tables(); }

// The legal moves of fen after the coordinate moves of `moves`, as text.
inline std::vector<std::string> legal_moves(const std::string& fen, const std::vector<std::string>& moves = {}) {
  init_engine_tables();
  Position pos(fen);
  for (const std::string& text : moves) {
    UndoInfo u;
    pos.do_move(move_from_string(pos, text), u);
  }
  MoveStack                list[256];
  int                      n = generate_legal_moves(pos, list);
  std::vector<std::string> result;
  for (int i = 0; i < n; i++)
    result.push_back(move_to_string(list[i].move));
  return result;
}

inline bool contains(const std::vector<std::string>& v, const std::string& s) {
  for (const std::string& x : v)
    if (x == s)
      return true;
  return false;
}

inline std::vector<std::string> words(const std::string& line) {
  std::istringstream       in(line);
  std::vector<std::string> result;
  for (std::string w; in >> w;)
    result.push_back(w);
  return result;
}

// The word after `key` in line, "" when there is none.
inline std::string field(const std::string& line, const std::string& key) {
  std::vector<std::string> w = words(line);
  for (size_t i = 0; i + 1 < w.size(); i++)
    if (w[i] == key)
      return w[i + 1];
  return "";
}

inline bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

using Clock = std::chrono::steady_clock;

inline int elapsed_ms(Clock::time_point since) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Processor time (user and system) the process has used so far, in ms. What
// a piece of work costs in processor time is the same on a busy machine.
inline int cpu_time_ms(pid_t pid) {
  std::ifstream            in("/proc/" + std::to_string(pid) + "/stat");
  std::string              stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> w = words(stat.substr(stat.rfind(')') + 1));
  if (w.size() < 13)
    return -1;
  long long ticks = std::stoll(w[11]) + std::stoll(w[12]);  // fields 14 and 15: utime, stime
  return int(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

// A started engine, banner read.
class Engine {
public:
  Engine() {
    std::string banner;
    ok = process.started() && process.read_line(banner);
  }

  bool            ok = false;
  TarnwickProcess process;

  void send(const std::string& line) { process.send(line); }

  // Sends "isready" and waits for "readyok": every command before it is done.
  bool sync() {
    process.send("isready");
    return process.read_until("readyok");
  }

  // Sends the commands and collects the output up to and including "bestmove".
  std::vector<std::string> search(const std::vector<std::string>& commands, int timeoutMs = 60000) {
    for (const std::string& c : commands)
      process.send(c);
    std::vector<std::string> lines;
    EXPECT_TRUE(process.read_until("bestmove", &lines, timeoutMs)) << "no bestmove after " << commands.back();
    return lines;
  }

  // "quit", then the exit code (0 also means no sanitizer report).
  int quit() {
    process.send("quit");
    return process.wait_exit(30000);
  }
};

inline std::string bestmove_of(const std::vector<std::string>& lines) {
  return lines.empty() ? "" : field(lines.back(), "bestmove");
}

// The last line with a score and a principal variation.
inline std::string last_pv_line(const std::vector<std::string>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (starts_with(*it, "info") && it->find(" pv ") != std::string::npos)
      return *it;
  return "";
}

}  // namespace search_test
