// Speed of the classic evaluation: evaluations per second over the
// positions of random games from the start position (fixed seed), with the
// pawn hash table of one thread, all weights at 100 % and the evaluation
// cache off, then on.  Not a test.
//
//   classic_eval_bench [rounds]   (default 20 passes over the positions)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "endgame.h"
#include "eval.h"
#include "move.h"
#include "movegen.h"
#include "position.h"
#include "pstruct.h"
#include "safety.h"
#include "think.h"
#include "uci.h"

namespace {

constexpr int      Games    = 200;
constexpr int      MaxPlies = 200;
constexpr unsigned Seed     = 20261214;

std::vector<position_t> random_game_positions() {
  std::mt19937            rng(Seed);
  std::vector<position_t> positions;
  for (int g = 0; g < Games; g++) {
    position_t pos{};
    set_position(&pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (int ply = 0; ply < MaxPlies; ply++) {
      move_stack_t        moves[MAX_MOVES];
      move_stack_t*       end = pos.check ? generate_check_evasions(&pos, moves) : generate_moves(&pos, moves);
      std::vector<move_t> legal;
      for (move_stack_t* ms = moves; ms < end; ms++)
        if (pos.check || move_is_legal(&pos, ms->move))
          legal.push_back(ms->move);
      if (legal.empty() || pos.rule50 >= 100)
        break;
      undo_info_t u;
      make_move(&pos, legal[rng() % legal.size()], &u);
      positions.push_back(pos);
    }
  }
  return positions;
}

// Evaluations per second over rounds passes; sum keeps the work from being
// optimised away.
double evaluations_per_second(const std::vector<position_t>& positions, int rounds, int64_t* sum) {
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; r++)
    for (const position_t& pos : positions) {
      eval_vector_t ev{};
      *sum += evaluate(&pos, &ev, 0);
    }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return double(positions.size()) * rounds / std::max(seconds, 1e-9);
}

}  // namespace

int main(int argc, char* argv[]) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

  init_board_tables();
  init_safety();
  if (init_pawn_hash_table(1) != 1 || !init_kpk())
    return 1;
  Options.ks_weight[WHITE] = Options.ks_weight[BLACK] = 128;
  Options.pp_weight = Options.e_pp_weight = Options.ps_weight = Options.e_ps_weight = 128;
  Options.mob_weight = Options.e_mob_weight = Options.space_weight = Options.development_weight = 128;

  std::vector<position_t> positions = random_game_positions();
  int64_t                 sum       = 0;

  Options.use_eval_cache = 0;
  double uncached        = evaluations_per_second(positions, rounds, &sum);

  Options.use_eval_cache  = 1;
  Options.eval_cache_size = 16;
  if (!init_eval_cache())
    return 1;
  double cached = evaluations_per_second(positions, rounds, &sum);
  free_eval_cache();
  free_pawn_hash_table();

  std::printf("Classic evaluation: %zu positions x %d rounds: %.0f evaluations/s without the cache, "
              "%.0f with it (checksum %lld)\n",
              positions.size(), rounds, uncached, cached, static_cast<long long>(sum));
  return 0;
}
