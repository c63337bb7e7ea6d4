#pragma once

// Set-up shared by the tests of the classic evaluation: the board's tables,
// the king-safety tables, the bitbase, pawn tables for all threads and
// neutral weights (every weight 100 %, both king-safety weights equal, the
// cache off); positions flipped to the other colour; random walks.

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "classic_setup.h"
#include "endgame.h"
#include "eval.h"
#include "pstruct.h"
#include "safety.h"
#include "think.h"

inline void set_neutral_weights() {
  Options.ks_weight[WHITE] = Options.ks_weight[BLACK] = 128;
  Options.pp_weight = Options.e_pp_weight = 128;
  Options.ps_weight = Options.e_ps_weight = 128;
  Options.mob_weight = Options.e_mob_weight = 128;
  Options.space_weight = Options.development_weight = 128;
  Options.use_eval_cache                            = 0;
  Options.eval_cache_size                           = 4;
  Options.frc                                       = 0;
}

inline void init_classic_eval() {
  static const bool done = [] {
    init_classic_board();
    init_safety();
    EXPECT_TRUE(init_kpk()) << "kpk.bin must lie beside the test program";
    return true;
  }();
  (void)done;
  // A pawn table for every thread: a search run by an earlier test keeps only
  // as many as its thread count.
  if (PawnHashTables < PAWN_HASH_THREADS) {
    EXPECT_EQ(init_pawn_hash_table(PAWN_HASH_THREADS), PAWN_HASH_THREADS);
  }
  set_neutral_weights();
}

// A position for the evaluation tests (the tables ready, neutral weights).
inline position_t eval_position(const std::string& fen) {
  init_classic_eval();
  return position_from(fen);
}

inline int eval_of(const position_t& pos, int thread_id = 0) {
  eval_vector_t ev{};
  return evaluate(&pos, &ev, thread_id);
}

// FEN text of a position given by its men, each a letter and a square
// ("Kh1 Qh2 ka8 pd7": upper case White, lower case Black), no castling.
inline std::string fen_with(const std::string& men, char side = 'w') {
  char               board[8][8] = {};
  std::istringstream in(men);
  for (std::string man; in >> man;)
    board[man[2] - '1'][man[1] - 'a'] = man[0];
  std::string fen;
  for (int r = 7; r >= 0; r--) {
    int empty = 0;
    for (int f = 0; f < 8; f++) {
      if (!board[r][f]) {
        empty++;
        continue;
      }
      if (empty)
        fen += char('0' + empty), empty = 0;
      fen += board[r][f];
    }
    if (empty)
      fen += char('0' + empty);
    if (r)
      fen += '/';
  }
  return fen + ' ' + side + " - - 0 1";
}

// The man token ("Pd4") of a piece letter on a square.
inline std::string man_on(char piece, int sq) { return std::string(1, piece) + square_text(sq) + ' '; }

// The FEN text of pos; with flip, of its colour-mirrored copy (ranks
// reversed, colours and side to move swapped).
inline std::string fen_of(const position_t& pos, bool flip = false) {
  std::string fen;
  for (int r = 7; r >= 0; r--) {
    int empty = 0;
    for (int f = 0; f < 8; f++) {
      int code = pos.board(make_square(f, flip ? 7 - r : r));
      if (code == EMPTY) {
        empty++;
        continue;
      }
      if (empty)
        fen += char('0' + empty), empty = 0;
      char letter = " pnbrqk"[type_of(code)];
      bool white  = (colour_of(code) == WHITE) != flip;
      fen += white ? char(std::toupper(letter)) : letter;
    }
    if (empty)
      fen += char('0' + empty);
    if (r)
      fen += '/';
  }
  fen += (pos.side == WHITE) != flip ? " w " : " b ";
  int         gone = flip ? (pos.castle_flags & 3) << 2 | (pos.castle_flags >> 2 & 3) : pos.castle_flags;
  std::string rights;
  for (int bit = 0; bit < 4; bit++)
    if (!(gone & (1 << bit)))
      rights += "KQkq"[bit];
  fen += rights.empty() ? "-" : rights;
  fen += ' ';
  fen += pos.ep_square ? square_text(flip ? pos.ep_square ^ 0x70 : pos.ep_square) : "-";
  fen += ' ';
  fen += std::to_string(pos.rule50);
  fen += " 1";
  return fen;
}

// The positions of random games from the start position: each game plays
// random legal moves until it ends or reaches max_plies.
inline std::vector<position_t> random_walk_positions(int games, int max_plies, unsigned seed) {
  std::mt19937            rng(seed);
  std::vector<position_t> positions;
  for (int g = 0; g < games; g++) {
    position_t pos = position_from(StartFen);
    for (int ply = 0; ply < max_plies; ply++) {
      std::vector<move_t> moves = legal_moves(&pos);
      if (moves.empty() || pos.rule50 >= 100)
        break;
      undo_info_t u;
      make_move(&pos, moves[rng() % moves.size()], &u);
      positions.push_back(pos);
    }
  }
  return positions;
}
