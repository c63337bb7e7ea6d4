// Perft of the classic engine: counts the legal move tree of a position with
// the engine's own generators (pseudo-legal moves filtered by move_is_legal,
// or the legal evasions in check).  Not a test: run it after changing move
// generation or make/unmake.
//
//   classic_perft                  start position to depth 6 and the second
//                                  perft position to depth 5: nodes, time, nps
//   classic_perft "<FEN>" <depth>  that position's count on the last line

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "move.h"
#include "movegen.h"
#include "position.h"
#include "uci.h"

namespace {

struct PerftCase {
  std::string_view name;
  const char*      fen;
  int              depth;
  uint64_t         nodes;
};

constexpr std::array<PerftCase, 2> Cases = { {
    { "startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324 },
    { "kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690 },
} };

constexpr int MAX_DEPTH = 30;

// The last ply is counted without making its moves.
uint64_t perft(position_t* pos, int depth) {
  move_stack_t moves[MAX_MOVES];
  uint64_t     nodes = 0;
  if (pos->check) {
    move_stack_t* end = generate_check_evasions(pos, moves);
    if (depth == 1)
      return uint64_t(end - moves);
    for (move_stack_t* ms = moves; ms < end; ms++) {
      undo_info_t u;
      make_move(pos, ms->move, &u);
      nodes += perft(pos, depth - 1);
      unmake_move(pos, ms->move, &u);
    }
    return nodes;
  }
  move_stack_t* end = generate_moves(pos, moves);
  for (move_stack_t* ms = moves; ms < end; ms++) {
    if (!move_is_legal(pos, ms->move))
      continue;
    if (depth == 1) {
      nodes++;
      continue;
    }
    undo_info_t u;
    make_move(pos, ms->move, &u);
    nodes += perft(pos, depth - 1);
    unmake_move(pos, ms->move, &u);
  }
  return nodes;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int run_cases() {
  bool     all_correct   = true;
  uint64_t total_nodes   = 0;
  double   total_seconds = 0;
  for (const PerftCase& c : Cases) {
    position_t pos;
    if (!set_position(&pos, c.fen))
      return 1;
    const auto     start   = std::chrono::steady_clock::now();
    const uint64_t nodes   = perft(&pos, c.depth);
    const double   seconds = seconds_since(start);
    total_nodes += nodes;
    total_seconds += seconds;
    all_correct &= nodes == c.nodes;
    std::printf("%.*s depth %d: nodes %llu%s, time %d ms, nps %llu\n", int(c.name.size()), c.name.data(), c.depth,
                static_cast<unsigned long long>(nodes), nodes == c.nodes ? "" : " (WRONG)", int(seconds * 1000),
                static_cast<unsigned long long>(nodes / seconds));
  }
  std::printf("total: nodes %llu, time %d ms, nps %llu\n", static_cast<unsigned long long>(total_nodes),
              int(total_seconds * 1000), static_cast<unsigned long long>(total_nodes / total_seconds));
  return all_correct ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  init_board_tables();
  if (argc == 1)
    return run_cases();
  if (argc != 3) {
    std::fprintf(stderr, "usage: classic_perft [\"<FEN>\" <depth>]\n");
    return 1;
  }
  char*      end   = nullptr;
  const long depth = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end || depth < 1 || depth > MAX_DEPTH) {
    std::fprintf(stderr, "depth must be a number from 1 to %d\n", MAX_DEPTH);
    return 1;
  }
  position_t pos;
  if (!set_position(&pos, argv[1]))
    return 1;  // set_position has printed its one line
  const auto     start   = std::chrono::steady_clock::now();
  const uint64_t nodes   = perft(&pos, int(depth));
  const double   seconds = seconds_since(start);
  std::printf("time %d ms, nps %llu\n", int(seconds * 1000),
              static_cast<unsigned long long>(seconds > 0 ? nodes / seconds : 0));
  std::printf("%llu\n", static_cast<unsigned long long>(nodes));
  return 0;
}
