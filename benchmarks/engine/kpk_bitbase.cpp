// Time of the KPK bitbase generation that runs at every start-up.
// Usage: kpk_bitbase [runs]   (default 10)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bitbase.h"
#include "bitboard.h"
#include "direction.h"

int main(int argc, char* argv[]) {

  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

  init_direction_table();
  init_bitboards();

  std::vector<std::uint8_t> bitbase(KPKBitbaseBytes);
  double best = 1e9, total = 0;
  for (int i = 0; i < runs; i++)
  {
      auto start = std::chrono::steady_clock::now();
      generate_kpk_bitbase(bitbase.data());
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      best = std::min(best, ms);
      total += ms;
  }

  int wins = 0;
  for (std::uint8_t byte : bitbase)
      for (int j = 0; j < 8; j++)
          wins += (byte >> j) & 1;

  std::printf("KPK bitbase: %d positions won for White, generation %.2f ms best, %.2f ms mean over %d runs\n",
              wins, best, total / runs, runs);
  return 0;
}
