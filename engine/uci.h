#pragma once

// The UCI command loop: the start-up tables it needs, the root position, the
// tokeniser and the handlers of "position" and "go".

#include <string>

#include "move.h"
#include "position.h"

// Builds every table the engine reads, the transposition table at its start
// size first, in dependency order, with the options' defaults for cpuCount
// processors. The program calls it once before anything
// else and then starts the search threads with init_threads(); tests and
// benchmarks that use the engine in their own process call it the same way.
void init_tables(int cpuCount);

// A cursor over one input line, tokens separated by white space. The parser
// refers to the line without copying it, so the line must outlive the parser.
class UCIInputParser {
public:
  explicit UCIInputParser(const std::string& line);

  std::string get_next_token();    // "" on an exhausted line; skips the blanks behind the token
  std::string get_rest_of_line();  // verbatim from the next token on; the cursor stays put
  bool        at_end_of_line() const;

private:
  void skip_whitespace();

  const std::string& line;
  size_t             lineLength;
  size_t             cursor;
};

// The limits of one "go" command, all 0 / false when not given. Clock values
// are indexed by Color. searchMoves is closed by MOVE_NONE; MOVE_NONE first
// means no restriction.
struct GoLimits {
  static constexpr int MaxSearchMoves = 500;

  bool infinite                    = false;
  bool untilStop                   = false;  // the word "infinite": "bestmove" only after "stop"
  bool ponder                      = false;
  int  time[2]                     = { 0, 0 };
  int  inc[2]                      = { 0, 0 };
  int  movesToGo                   = 0;
  int  depth                       = 0;
  int  nodes                       = 0;
  int  moveTime                    = 0;
  Move searchMoves[MaxSearchMoves] = { MOVE_NONE };
};

extern Position RootPosition;

[[noreturn]] void uci_main_loop();

// Handles one command line as the loop does ("quit" ends the process). A
// command that runs out of memory is dropped with one line and changes nothing.
void uci_handle_command(const std::string& line);

// "position": the parser stands behind the command word.
void uci_set_position(UCIInputParser& parser);

// "setoption": the parser stands behind the command word.
void uci_set_option(UCIInputParser& parser);

// "go": reads the limits; "movetime" implies an infinite search, which the
// move time then ends.
void parse_go(UCIInputParser& parser, const Position& pos, GoLimits& limits);

// "go": runs one search on the root position and returns after "bestmove".
void uci_go(UCIInputParser& parser);

// Coordinate move text read against pos, either castling form, without a
// legality test; MOVE_NONE when the text does not start with two square names.
Move move_from_string(const Position& pos, const std::string& text);

// The legal move of pos that the text names (either castling form), or
// MOVE_NONE when the text names no legal move.
Move legal_move_from_string(const Position& pos, const std::string& text);
