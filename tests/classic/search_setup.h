#pragma once

// Set-up shared by the classic search's tests: the engine initialised once as
// the program does it, option changes undone at the end of a test, searches
// whose output is captured, and the mate-in-two problems with their first
// moves read from standard algebraic notation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "classic_setup.h"
#include "extend.h"
#include "init.h"
#include "io.h"
#include "order.h"
#include "root.h"
#include "search.h"
#include "think.h"
#include "tt.h"
#include "ucioption.h"

#include <unistd.h>

// Start-up as the program's (tables, options, threads, bitbase); the
// transposition table is cleared so that each test program starts the same.
// The write end of the pipe the engine reads as its standard input.
inline int& engine_input() {
  static int fd = -1;
  return fd;
}

// Standard input becomes a pipe that stays open: the search polls it, and an
// ended input would read as "quit". Tests write commands into it with
// send_to_engine.
inline void init_classic_engine() {
  static const bool done = [] {
    int fds[2];
    if (pipe(fds) != 0 || dup2(fds[0], 0) < 0)
      throw std::runtime_error("cannot give the search an open standard input");
    engine_input()     = fds[1];
    NumberOfUCIOptions = 0;  // the option table may have been filled by other tests' set-up
    init();
    return true;
  }();
  (void)done;
}

// Sets options for the life of the guard, then puts their defaults back.
class OptionGuard {
public:
  OptionGuard() = default;
  OptionGuard(std::initializer_list<std::pair<const char*, const char*>> values) {
    init_classic_engine();  // the option table exists from start-up on
    for (const auto& [name, value] : values)
      set(name, value);
  }
  OptionGuard(const OptionGuard&)            = delete;
  OptionGuard& operator=(const OptionGuard&) = delete;
  ~OptionGuard() {
    for (const std::string& name : names)
      if (uci_option_t* o = option_by_name(name.c_str()))
        set_option_value(o->name, o->default_value);
  }
  void set(const char* name, const char* value) {
    ASSERT_NE(option_by_name(name), nullptr) << name;
    set_option_value(name, value);
    names.push_back(name);
  }

private:
  std::vector<std::string> names;
};

inline void send_to_engine(const std::string& line) {
  const std::string text = line + "\n";
  ASSERT_EQ(write(engine_input(), text.data(), text.size()), ssize_t(text.size()));
}

// The limits of one "go".
struct GoLimits {
  bool                inf         = false;
  int64_t             wtime       = 0;
  int64_t             btime       = 0;
  int64_t             winc        = 0;
  int64_t             binc        = 0;
  int                 movestogo   = 0;
  bool                ponder      = false;
  int                 depth       = 0;
  uint64_t            nodes       = 0;
  int64_t             movetime    = 0;
  std::vector<move_t> searchmoves = {};
};

struct GoResult {
  move_t      bestmove;
  move_t      pondermove;
  int         iterations;  // the last iteration started
  std::string output;      // what the search printed
};

// The main thread's search stack as start-up leaves it (all zero). A search
// leaves its killers and lines there for the next one, so a test that wants
// a search to repeat, whatever ran before it, starts from here.
inline void clear_main_stack() { std::fill(std::begin(MainStack), std::end(MainStack), search_stack_t{}); }

// One search of pos as "go" runs it, its output captured, from a cleared
// table and the stack as start-up leaves it, so that it does not depend on
// the searches of the tests before it.
inline GoResult go(position_t pos, const GoLimits& limits) {
  init_classic_engine();
  clear_tt();
  clear_main_stack();
  std::vector<move_t> moves = limits.searchmoves;
  moves.push_back(MOVE_NULL);
  testing::internal::CaptureStdout();
  think(&pos, limits.inf, limits.wtime, limits.btime, limits.winc, limits.binc, limits.movestogo, limits.ponder,
        limits.depth, limits.nodes, limits.movetime, moves.data());
  GoResult r{ RSI.bestmove, RSI.pondermove, RSI.iteration, testing::internal::GetCapturedStdout() };
  RSI.thinking_status = THINKING_IDLE;
  return r;
}

inline GoResult go_depth(const std::string& fen, int depth) {
  GoLimits limits;
  limits.depth = depth;
  return go(position_from(fen), limits);
}

// The lines of text that begin with prefix.
inline std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream       in(text);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, prefix.size(), prefix) == 0)
      lines.push_back(line);
  return lines;
}

// Whether the legal move m of pos is written san (checks, captures and
// annotations are not compared; a disambiguation must fit).
inline bool move_is_san(move_t m, std::string san) {
  while (!san.empty() && std::string("+#!?").find(san.back()) != std::string::npos)
    san.pop_back();
  if (san == "O-O" || san == "O-O-O")
    return move_is_castle(m) && file_of(move_to(m)) == (san == "O-O" ? 6 : 2);
  if (move_is_castle(m))
    return false;
  int promotion = 0;
  if (san.size() > 2 && san[san.size() - 2] == '=') {
    promotion = int(std::string(" PNBRQK").find(san.back()));
    san.resize(san.size() - 2);
  }
  int piece = PAWN;
  if (!san.empty() && std::string("NBRQK").find(san[0]) != std::string::npos) {
    piece = int(std::string(" PNBRQK").find(san[0]));
    san.erase(0, 1);
  }
  if (san.size() < 2)
    return false;
  const std::string to   = san.substr(san.size() - 2);
  std::string       hint = san.substr(0, san.size() - 2);
  if (!hint.empty() && hint.back() == 'x')
    hint.pop_back();
  if (move_piece(m) != piece || square_text(move_to(m)) != to || move_promotion(m) != promotion)
    return false;
  const std::string from = square_text(move_from(m));
  for (char c : hint)
    if (c != from[0] && c != from[1])
      return false;
  return true;
}

struct MateProblem {
  std::string fen, bm, id;
};

// The problems of tests/data/mate-in-2.epd; throws when the file is missing.
inline std::vector<MateProblem> mate_in_two_problems() {
  std::vector<MateProblem> problems;
  for (const std::string& row : read_test_rows("mate-in-2.epd")) {
    std::istringstream fields(row);
    std::string        board, side, castling, ep, word;
    fields >> board >> side >> castling >> ep;
    MateProblem p{ board + " " + side + " " + castling + " " + ep, "", "" };
    while (fields >> word) {
      if (word == "bm") {
        fields >> p.bm;
        if (!p.bm.empty() && p.bm.back() == ';')
          p.bm.pop_back();
      } else if (word == "id") {
        fields >> p.id;
      }
    }
    problems.push_back(p);
  }
  return problems;
}

// The mate problems are searched to this depth (iterations). The table keeps
// mate scores as they were found, without correcting them for the ply of
// the node that stores or reads them, so the distance a search reports can
// be off at shallow depths while table hits from other plies still feed it;
// from this depth on every problem reports its mate in two.
constexpr int MateDepth = 6;

// The score text of the last principal-variation line of a search.
inline std::string last_score(const std::string& output) {
  const std::vector<std::string> lines = lines_with(output, "info multipv 1 ");
  if (lines.empty())
    return "";
  const std::string& line = lines.back();
  const size_t       from = line.find("score ") + 6;
  return line.substr(from, line.find(" time") - from);
}

// A running search that the test drives node by node: the settings of the
// options as they stand, an infinite search with a cleared table and
// history, and a stack with no moves, killers or lines in it.
inline void start_test_search(search_stack_t (&sstack)[STACK_PLIES]) {
  init_engine_options(WHITE);
  init_root_search_info();
  RSI.thinking_status     = THINKING;
  RSI.infinite            = 1;
  RSI.nodes_between_polls = 20000;
  clear_tt();
  tt_new_search();
  clear_history();
  for (search_stack_t& ss : sstack) {
    ss.move = ss.killer = ss.killer2 = ss.mate_killer = ss.threat_move = MOVE_END;
    std::fill(std::begin(ss.pv), std::end(ss.pv), MOVE_END);
  }
}

// Nodes searched below a root that is not searching itself: a clean stack
// whose ply-0 entry stands for the root, the settings of the option
// defaults, a running infinite search with a cleared table.
struct ClassicSearchBelowRoot : testing::Test {
  position_t                 pos{};
  search_stack_t             sstack[STACK_PLIES] = {};
  static inline move_stack_t moves[MOVE_STACK_SIZE];

  void SetUp() override {
    init_classic_engine();
    start_test_search(sstack);
    RSI.node_limit = 0;
    RSI.exact_time = 0;
    clear_move_stats();
    QNodes[0] = 0;
    for (search_stack_t& ss : sstack)
      ss.ms_ptr = moves;
  }
  void TearDown() override { RSI.thinking_status = THINKING_IDLE; }
};
