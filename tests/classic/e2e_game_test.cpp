// Whole games through UCI on short clocks: the classic program against itself
// and against tarnwick, each program a process of its own. A harness keeps
// the board (the classic engine's own, as a referee), sends "position startpos
// moves ..." with the whole game before every "go", charges each side the
// time from its "go" to its "bestmove", and ends the game by the rules.

#include <algorithm>
#include <map>
#include <sstream>

#include "classic_setup.h"
#include "time_bounds.h"
#include "uci_player.h"

#ifndef TARNWICK_BINARY
#error "TARNWICK_BINARY must name the tarnwick program"
#endif

namespace {

// The increment is large against the engine's reaction time: the time checks
// come every 20000 nodes, which under AddressSanitizer on a busy machine can
// be a tenth of a second, and a clock whose increment does not cover that
// drains move by move.
constexpr int64_t BaseTime  = 6000;
constexpr int64_t Increment = 500;
// What the harness may charge beyond an engine's own thinking is LatencyMs
// (time_bounds.h): the pipes, the process switches, and on a loaded test
// machine (eight test programs at once, sanitizers) the wait for a processor.
// A side whose clock runs below zero by more than this has lost on time; an
// engine that ignores its clock does so within a few moves.
// A game still going after this many plies is adjudicated a draw; the rules
// normally end it long before.
constexpr int MaxPlies = 400;

bool insufficient_material(const position_t& pos) {
  for (int c : { WHITE, BLACK }) {
    if (pos.piece_count[c][PAWN] || pos.piece_count[c][ROOK] || pos.piece_count[c][QUEEN])
      return false;
    if (pos.piece_count[c][KNIGHT] + pos.piece_count[c][BISHOP] > 1)
      return false;
  }
  return true;
}

struct Game {
  std::string result;  // how it ended
  int         plies = 0;
  std::string moves;
};

// Plays one game; every failure (an illegal or missing move, a flag fall) is
// reported with the game so far.
Game play(UciPlayer& white, UciPlayer& black) {
  Game                     game;
  position_t               pos      = position_from(StartFen);
  int64_t                  clock[2] = { BaseTime, BaseTime };
  std::map<hashkey_t, int> seen{ { pos.key, 1 } };
  UciPlayer*               players[2] = { &white, &black };
  for (UciPlayer* p : players) {
    EXPECT_TRUE(p->handshake());
    p->send("ucinewgame");
  }

  for (;; game.plies++) {
    if (legal_moves(&pos).empty()) {
      game.result = pos.check ? (pos.side == WHITE ? "0-1 mate" : "1-0 mate") : "draw by stalemate";
      return game;
    }
    if (pos.rule50 >= 100) {
      game.result = "draw by the fifty-move rule";
      return game;
    }
    if (seen[pos.key] >= 3) {
      game.result = "draw by repetition";
      return game;
    }
    if (insufficient_material(pos)) {
      game.result = "draw by material";
      return game;
    }
    if (game.plies >= MaxPlies) {
      game.result = "adjudicated a draw";
      return game;
    }

    const int  side = pos.side;
    UciPlayer& p    = *players[side];
    p.send("position startpos" + (game.moves.empty() ? "" : " moves" + game.moves));
    std::ostringstream go;
    go << "go wtime " << clock[WHITE] << " btime " << clock[BLACK] << " winc " << Increment << " binc " << Increment;
    const Answer  a      = p.go(go.str(), int(clock[side]) + 10000);
    const int64_t before = clock[side];
    clock[side] -= a.ms;
    if (a.bestmove.empty() || clock[side] < -LatencyMs) {
      ADD_FAILURE() << (side == WHITE ? "White" : "Black") << (a.bestmove.empty() ? " gave no move" : " lost on time")
                    << " at ply " << game.plies << " (" << a.ms << " ms of " << before << ")\nmoves:" << game.moves;
      game.result = "failed";
      return game;
    }
    clock[side] = std::max<int64_t>(clock[side], 0) + Increment;

    const move_t m = parse_move(&pos, a.bestmove.c_str());
    if (!m || !legal_by_trial(&pos, m)) {
      ADD_FAILURE() << "illegal move " << a.bestmove << " at ply " << game.plies << "\nmoves:" << game.moves;
      game.result = "failed";
      return game;
    }
    undo_info_t u;
    make_move(&pos, m, &u);
    seen[pos.key]++;
    game.moves += " " + a.bestmove;
  }
}

void expect_a_finished_game(UciPlayer& white, UciPlayer& black) {
  ASSERT_TRUE(white.started());
  ASSERT_TRUE(black.started());
  const Game game = play(white, black);
  EXPECT_NE(game.result, "failed");
  std::printf("%s after %d plies:%s\n", game.result.c_str(), game.plies, game.moves.c_str());
  EXPECT_EQ(white.quit(), 0);
  EXPECT_EQ(black.quit(), 0);
}

// ThreadSanitizer runs the search some twenty times slower: its time checks,
// every 20000 nodes, then come half a second apart, too coarse for a short
// clock. The sanitizer preset (address and undefined behaviour) plays them.
#if defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "too slow for short clocks under ThreadSanitizer"
#else
#define SKIP_UNDER_THREAD_SANITIZER() (void)0
#endif

TEST(ClassicGames, AgainstItself) {
  SKIP_UNDER_THREAD_SANITIZER();
  UciPlayer white, black;
  expect_a_finished_game(white, black);
}

TEST(ClassicGames, AgainstTarnwick) {
  SKIP_UNDER_THREAD_SANITIZER();
  UciPlayer classic, tarnwick(TARNWICK_BINARY);
  expect_a_finished_game(classic, tarnwick);
}

}  // namespace
