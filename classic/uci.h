// The UCI command loop and its readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "position.h"

// The position "position" sets and "go" searches; the start position from
// start-up on.
extern position_t RootPosition;
extern const char StartPosition[];

// The current input line of the command loop, read whole (up to
// MAX_INPUT_LINE characters); it keeps its room from one line to the next.
extern std::string Command;

// The command loop: reads one line at a time and dispatches it by its first
// word (any letter case; a line that begins with a command word counts as
// that command).  The end of input acts as "quit".
[[noreturn]] void uci_main_loop();
void              wait_for_command();
void              dispatch_command(const char* line);
void              handle_uci_command();
void              handle_position_command(const char* args);
void              handle_go_command(const char* args);
void              handle_setoption_command(const char* args);

// Sets pos from a FEN text.  A FEN that fails its checks prints "Error!",
// leaves pos as it was and returns false.
bool   set_position(position_t* pos, const char* fen);
int    parse_square(const char* s);                       // 0x88 square, or -1
move_t parse_move(const position_t* pos, const char* s);  // the move s names in pos, or 0

// The "searchmoves" of "go": moves of RootPosition into list, ended by 0.  A
// well-formed token that names no move stores 0, which ends the list for its
// reader; a malformed token ends the list.
constexpr int MAX_SEARCH_MOVES = 511;
void          parse_move_list(const char* s, move_t* list);  // list holds MAX_SEARCH_MOVES + 1

// The arguments of "go": each keyword is looked for anywhere in the text and
// the number after it and one separator is read (0 without one; a number
// beyond its field's type reads as the type's largest or smallest value).
struct go_command_t {
  bool     infinite;
  bool     ponder;
  int64_t  wtime, btime, winc, binc;
  int      movestogo;
  int      depth;
  uint64_t nodes;
  int      mate;  // read, not used
  int64_t  movetime;
  move_t   search_moves[MAX_SEARCH_MOVES + 1];
};
void parse_go_command(const char* args, go_command_t* go);
