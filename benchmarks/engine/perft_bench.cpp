// Perft speed: counts the legal move tree of two standard positions and
// prints nodes, time and nodes per second.  Not a test: run it by hand after
// changing move generation or make/unmake.

#include <array>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string_view>

#include "misc.h"
#include "position.h"
#include "test.h"
#include "uci.h"

namespace {

struct PerftCase {
  std::string_view name;
  std::string_view fen;
  int              depth;
  uint64_t         nodes;
};

constexpr std::array<PerftCase, 2> Cases = { {
    { "startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324 },
    { "kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690 },
} };

}  // namespace

int main() {
  init_tables(cpu_count());

  bool     allCorrect   = true;
  uint64_t totalNodes   = 0;
  double   totalSeconds = 0;

  for (const PerftCase& c : Cases) {
    Position pos;
    pos.from_fen(std::string(c.fen));

    auto     start   = std::chrono::steady_clock::now();
    uint64_t nodes   = Test::perft(pos, c.depth);
    double   seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    totalNodes += nodes;
    totalSeconds += seconds;
    allCorrect &= (nodes == c.nodes);
    std::cout << c.name << " depth " << c.depth << ": nodes " << nodes << (nodes == c.nodes ? "" : " (WRONG)")
              << ", time " << int(seconds * 1000) << " ms"
              << ", nps " << uint64_t(nodes / seconds) << std::endl;
  }
  std::cout << "total: nodes " << totalNodes << ", time " << int(totalSeconds * 1000) << " ms, nps "
            << uint64_t(totalNodes / totalSeconds) << std::endl;
  return allCorrect ? 0 : 1;
}
