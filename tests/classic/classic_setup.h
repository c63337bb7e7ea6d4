#pragma once

// Set-up shared by the classic engine's unit tests: the board's tables,
// positions from FEN text, moves from coordinate text, the perft suite, and
// a legality oracle that asks the board itself (make the move, look at the
// own king) instead of the legality tests under test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "move.h"
#include "movegen.h"
#include "position.h"
#include "see.h"
#include "test_data.h"
#include "uci.h"

inline void init_classic_board() {
  static const bool done = [] {
    init_board_tables();
    return true;
  }();
  (void)done;
}

inline constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

inline position_t position_from(const std::string& fen) {
  init_classic_board();
  position_t pos{};
  EXPECT_TRUE(set_position(&pos, fen.c_str())) << fen;
  return pos;
}

inline move_t text_move(const position_t& pos, const std::string& text) {
  move_t m = parse_move(&pos, text.c_str());
  EXPECT_NE(m, 0) << "no move " << text;
  return m;
}

inline std::string square_text(int sq) { return { char('a' + file_of(sq)), char('1' + rank_of(sq)) }; }

inline std::string move_text(move_t m) {
  std::string s = square_text(move_from(m)) + square_text(move_to(m));
  if (move_promotion(m))
    s += " nbrq"[move_promotion(m) - 1];
  return s;
}

inline std::vector<move_t> moves_of(const move_stack_t* begin, const move_stack_t* end) {
  std::vector<move_t> v;
  for (const move_stack_t* ms = begin; ms < end; ms++)
    v.push_back(ms->move);
  return v;
}

inline std::vector<std::string> texts_of(const std::vector<move_t>& moves) {
  std::vector<std::string> v;
  for (move_t m : moves)
    v.push_back(move_text(m));
  return v;
}

inline std::vector<move_t> sorted(std::vector<move_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Legal by the rules: after the move the mover's king is not attacked.
inline bool legal_by_trial(position_t* pos, move_t m) {
  undo_info_t u;
  make_move(pos, m, &u);
  bool legal = !is_attacked(pos, king_square(pos, pos->xside), pos->side);
  unmake_move(pos, m, &u);
  return legal;
}

// The legal moves: the pseudo-legal ones that pass the trial.
inline std::vector<move_t> legal_moves(position_t* pos) {
  move_stack_t        list[MAX_MOVES];
  std::vector<move_t> legal;
  for (move_t m : moves_of(list, generate_moves(pos, list)))
    if (legal_by_trial(pos, m))
      legal.push_back(m);
  return legal;
}

// Calls visit(pos) at every node of the legal tree down to depth plies.
template <typename Visit>
void walk_tree(position_t* pos, int depth, Visit&& visit) {
  visit(pos);
  if (depth == 0)
    return;
  for (move_t m : legal_moves(pos)) {
    undo_info_t u;
    make_move(pos, m, &u);
    walk_tree(pos, depth - 1, visit);
    unmake_move(pos, m, &u);
  }
}

struct PerftRow {
  std::string                           fen, id;
  std::vector<std::pair<int, uint64_t>> counts;  // (depth, nodes), ascending
};

// The perft suite of tests/data/perft.epd; throws when it is missing.
inline std::vector<PerftRow> perft_suite() {
  std::vector<PerftRow> rows;
  for (const std::string& line : read_test_rows("perft.epd")) {
    std::istringstream fields(line);
    PerftRow           row;
    std::getline(fields, row.fen, ';');
    while (!row.fen.empty() && row.fen.back() == ' ')
      row.fen.pop_back();
    for (std::string field; std::getline(fields, field, ';');) {
      std::istringstream f(field);
      std::string        tag;
      f >> tag;
      if (tag == "id")
        f >> row.id;
      else if (tag.size() > 1 && tag[0] == 'D') {
        uint64_t nodes = 0;
        f >> nodes;
        row.counts.emplace_back(std::stoi(tag.substr(1)), nodes);
      }
    }
    rows.push_back(row);
  }
  return rows;
}
