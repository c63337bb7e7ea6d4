// Evaluation speed: evaluates a fixed set of positions (the perft suite and
// positions from seeded random games) and prints evaluations per second with
// cold caches (fresh per-thread tables before every pass) and warm caches
// (the same set evaluated again and again).
//
// Usage: eval_bench [passes]   (default 2000 warm passes)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "evaluate.h"
#include "mersenne.h"
#include "misc.h"
#include "movegen.h"
#include "position.h"
#include "uci.h"

namespace {

constexpr int RandomGames       = 12;
constexpr int PliesPerGame      = 120;
constexpr int SampleEveryPly    = 4;
constexpr int ColdPasses        = 50;
constexpr int DefaultWarmPasses = 2000;

// The positions of the perft suite in the test data (the FEN before the
// first ";" of each line that is neither blank nor a "#" comment). A missing
// or empty suite ends the program: a measurement without it would not
// compare with earlier ones.
std::vector<Position> perft_positions() {
  const std::string     path = std::string(TARNWICK_TEST_DATA_DIR) + "/perft.epd";
  std::ifstream         in(path);
  std::vector<Position> result;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    Position pos;
    pos.from_fen(line.substr(0, line.find(';')));
    result.push_back(pos);
  }
  if (result.empty()) {
    std::fprintf(stderr, "eval_bench: no positions in %s\n", path.c_str());
    std::exit(1);
  }
  return result;
}

// Positions sampled every few plies of random games from the start position.
std::vector<Position> random_game_positions() {
  std::vector<Position> result;
  init_genrand(20261214);
  for (int g = 0; g < RandomGames; g++) {
    Position pos;
    pos.from_fen(StartPosition);
    for (int ply = 0; ply < PliesPerGame; ply++) {
      MoveStack moves[256];
      const int n = generate_legal_moves(pos, moves);
      if (n == 0)
        break;
      UndoInfo u;
      pos.do_move(moves[genrand_int32() % n].move, u);
      if (ply % SampleEveryPly == 0)
        result.push_back(pos);
    }
  }
  return result;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  const int warmPasses = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultWarmPasses;

  init_tables(cpu_count());
  read_weights(WHITE);

  std::vector<Position> positions  = perft_positions();
  const size_t          perftCount = positions.size();
  for (const Position& p : random_game_positions())
    positions.push_back(p);
  std::printf("positions: %zu (%zu perft, %zu from random games)\n", positions.size(), perftCount,
              positions.size() - perftCount);

  long long checksum = 0;
  EvalInfo  ei;

  // Cold: every pass starts from freshly created tables, so each position
  // fills its material and pawn entries.
  double coldTime = 0;
  for (int pass = 0; pass < ColdPasses; pass++) {
    quit_eval();
    init_eval(1);
    const auto start = std::chrono::steady_clock::now();
    for (const Position& p : positions)
      checksum += evaluate(p, ei, 0);
    coldTime += seconds_since(start);
  }
  const double coldEvals = double(ColdPasses) * positions.size();

  const auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < warmPasses; pass++)
    for (const Position& p : positions)
      checksum += evaluate(p, ei, 0);
  const double warmTime  = seconds_since(start);
  const double warmEvals = double(warmPasses) * positions.size();

  std::printf("cold caches: %.0f evaluations in %.3f s, %.0f evaluations per second\n", coldEvals, coldTime,
              coldEvals / coldTime);
  std::printf("warm caches: %.0f evaluations in %.3f s, %.0f evaluations per second\n", warmEvals, warmTime,
              warmEvals / warmTime);
  std::printf("checksum: %lld\n", checksum);
  quit_eval();
  return 0;
}
