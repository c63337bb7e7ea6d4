#pragma once

// The fixture of the evaluation tests: every test starts from the default
// options and the weights a search would read from them, and puts them back
// afterwards with the rounding grain and the Chess960 flag.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_setup.h"
#include "evaluate.h"
#include "position.h"
#include "ucioption.h"

class DefaultEvaluationWeights : public ::testing::Test {
protected:
  void SetUp() override {
    init_engine_tables();
    init_uci_options(1);
    read_weights(WHITE);
  }
  void TearDown() override {
    init_uci_options(1);
    read_weights(WHITE);
    GrainSize = 4;
    Chess960  = false;
  }
};

// One man of a board set up square by square: its FEN letter ('N' a white
// knight, 'p' a black pawn) and its square.
struct Man {
  char   letter;
  Square s;
};

// The FEN of the given men with the given side to move, no castling rights
// and no en-passant square, for tables of cases that place a piece on every
// square.
inline std::string fen_of(const std::vector<Man>& men, Color sideToMove) {
  char board[64];
  for (char& c : board)
    c = '.';
  for (const Man& m : men)
    board[m.s] = m.letter;
  std::string fen;
  for (int r = 7; r >= 0; r--) {
    int empty = 0;
    for (int f = 0; f < 8; f++) {
      const char c = board[8 * r + f];
      if (c == '.') {
        empty++;
        continue;
      }
      if (empty)
        fen += char('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty)
      fen += char('0' + empty);
    if (r)
      fen += '/';
  }
  return fen + (sideToMove == WHITE ? " w - -" : " b - -");
}

// The square on the other wing: a file for h, b for g and so on.
inline Square mirror_file(Square s) { return make_square(File(FILE_H - square_file(s)), square_rank(s)); }
