// Random Chess960 games played through the classic engine's "position"
// command as a GUI sends them (castles as the king taking its rook, the
// start's rights as "KQkq" or as rook files), with the classic engine's legal
// moves compared in every position with those of tarnwick's move generator,
// asked through its "divide 1" in a process of its own.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "classic_setup.h"
#include "front_setup.h"
#include "io.h"
#include "options.h"
#include "uci_player.h"
#include "ucioption.h"

#ifndef TARNWICK_BINARY
#error "TARNWICK_BINARY must name the tarnwick program"
#endif

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr int Games    = 64;
constexpr int MaxPlies = 80;

// A random Chess960 first rank for White: bishops on squares of both colours,
// the king between the rooks.
std::string random_first_rank(std::mt19937& rng) {
  std::string rank(8, ' ');
  rank[2 * (rng() % 4)]     = 'B';
  rank[2 * (rng() % 4) + 1] = 'B';
  auto put_on_free          = [&](char piece) {
    std::vector<int> free;
    for (int f = 0; f < 8; f++)
      if (rank[f] == ' ')
        free.push_back(f);
    rank[free[rng() % free.size()]] = piece;
  };
  put_on_free('Q');
  put_on_free('N');
  put_on_free('N');
  for (char piece : { 'R', 'K', 'R' })
    rank[rank.find(' ')] = piece;
  return rank;
}

// The start position, its rights written as "KQkq" or as the rooks' files.
std::string start_fen(const std::string& rank, bool kqkq) {
  std::string black = rank, rights;
  std::transform(black.begin(), black.end(), black.begin(), [](char c) { return char(c - 'A' + 'a'); });
  if (kqkq)
    rights = "KQkq";
  else {
    const char king_side = char('A' + rank.rfind('R')), queen_side = char('A' + rank.find('R'));
    rights = { king_side, queen_side, char(king_side - 'A' + 'a'), char(queen_side - 'A' + 'a') };
  }
  return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + rank + " w " + rights + " - 0 1";
}

// The classic engine's legal moves of RootPosition in Chess960 notation.
std::vector<std::string> classic_moves(std::vector<move_t>* moves) {
  move_stack_t list[MAX_MOVES];
  *moves = moves_of(list, generate_legal_moves(&RootPosition, list));
  std::vector<std::string> texts;
  for (move_t m : *moves) {
    char buf[MOVE_TEXT_SIZE];
    texts.push_back(move2str(m, buf));
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// tarnwick's legal moves of the same position: the first word of each line of
// "divide 1", which writes nothing for a position without moves.
std::vector<std::string> tarnwick_moves(UciPlayer& tarnwick, const std::string& position) {
  std::vector<std::string> lines, texts;
  tarnwick.send(position);
  tarnwick.send("divide 1");
  tarnwick.send("isready");
  EXPECT_TRUE(tarnwick.io().read_until("readyok", &lines)) << position;
  for (const std::string& line : lines)
    if (line != "readyok")
      texts.push_back(line.substr(0, line.find(' ')));
  std::sort(texts.begin(), texts.end());
  return texts;
}

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words)
    s += w + " ";
  return s;
}

// Chess960 mode for the life of the test: the option that the "position"
// command reads, and the one that writes castles as the king taking its rook.
class Chess960Mode {
public:
  Chess960Mode() : frc(Options.frc) {
    init_front_tables();
    set_option_value("UCI_Chess960", "true");
    Options.frc = true;
  }
  ~Chess960Mode() {
    Options.frc = frc;
    set_option_value("UCI_Chess960", "false");
    set_position(&RootPosition, StartPosition);
  }

private:
  int frc;
};

TEST(ClassicChess960Games, LegalMovesAgreeWithTarnwickInEveryPosition) {
  Chess960Mode mode;

  UciPlayer tarnwick(TARNWICK_BINARY);
  ASSERT_TRUE(tarnwick.started());
  ASSERT_TRUE(tarnwick.handshake());
  tarnwick.send("setoption name UCI_Chess960 value true");
  tarnwick.send("position startpos");
  ASSERT_FALSE(tarnwick.go("go depth 1").bestmove.empty());  // the search takes the mode on

  std::mt19937 rng(960);
  int          castles[2] = {};  // king side, queen side
  for (int game = 0; game < Games && !HasFailure(); game++) {
    const std::string fen = start_fen(random_first_rank(rng), game % 2 == 0);
    std::string       played;
    for (int ply = 0; ply < MaxPlies; ply++) {
      const std::string position = "position fen " + fen + (played.empty() ? "" : " moves" + played);
      CaptureStdout();
      dispatch_command(position.c_str());
      ASSERT_EQ(GetCapturedStdout(), "") << position;

      std::vector<move_t>            moves;
      const std::vector<std::string> classic = classic_moves(&moves);
      ASSERT_EQ(joined(classic), joined(tarnwick_moves(tarnwick, position))) << position;
      if (moves.empty())
        break;

      // Castles are chosen often: they are what the games are for.
      std::vector<move_t> castling;
      std::copy_if(moves.begin(), moves.end(), std::back_inserter(castling), move_is_castle);
      const move_t m =
          !castling.empty() && rng() % 4 != 0 ? castling[rng() % castling.size()] : moves[rng() % moves.size()];
      if (move_is_castle(m))
        castles[file_of(move_to(m)) == 6 ? 0 : 1]++;
      char buf[MOVE_TEXT_SIZE];
      played += std::string(" ") + move2str(m, buf);
    }
  }
  // The games castled on both wings often enough to have been worth playing.
  EXPECT_GE(castles[0], Games / 2);
  EXPECT_GE(castles[1], Games / 4);
}

}  // namespace
