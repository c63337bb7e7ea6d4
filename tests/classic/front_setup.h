#pragma once

// Start-up for the front end's unit tests: the board tables and the option
// table, once per test program; then every option back at its default and
// the start position in RootPosition.

#include <stdexcept>
#include <string>

#include "io.h"
#include "position.h"
#include "uci.h"
#include "ucioption.h"

inline void init_front_tables() {
  static const bool done = [] {
    init_board_tables();
    if (NumberOfUCIOptions == 0)
      define_uci_options();
    return true;
  }();
  (void)done;
  for (int i = 0; i < NumberOfUCIOptions; i++)
    set_option_value(UCIOptions[i].name, UCIOptions[i].default_value);
  set_position(&RootPosition, StartPosition);
}

// The text of a move of RootPosition given in coordinates; fails loudly when
// the position has no such move.
inline move_t root_move(const char* text) {
  const move_t m = parse_move(&RootPosition, text);
  if (!m)
    throw std::runtime_error(std::string("no move ") + text + " in the test position");
  return m;
}
