// KPK bitbase speed: times the generation of the king-and-pawn bitbase that
// the engine builds at every start-up, and prints the positions won for
// White with the best and the mean generation time.  Not a test: run it by
// hand after changing the generation.
//
//   kpk_bitbase [runs]                   generations timed (default 10)
//   kpk_bitbase --write-classic <file>   writes the table to <file> and ends
//
// The second form writes the table in the index layout and bit order of the
// classic engine's "kpk.bin", so that the two bitbases can be compared file
// to file (the classic engine's tests do so).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bitbase.h"
#include "bitboard.h"
#include "direction.h"

namespace {

constexpr int DefaultRuns = 10;

// Writes bitbase to path; false, after one line, when it cannot.
bool write_bitbase(const std::vector<std::uint8_t>& bitbase, const char* path) {
  std::FILE* f  = std::fopen(path, "wb");
  bool       ok = f && std::fwrite(bitbase.data(), 1, bitbase.size(), f) == bitbase.size();
  ok            = f && std::fclose(f) == 0 && ok;
  if (!ok)
    std::fprintf(stderr, "kpk_bitbase: cannot write %s\n", path);
  return ok;
}

// The positions won for White: the bits set.
int count_wins(const std::vector<std::uint8_t>& bitbase) {
  int wins = 0;
  for (std::uint8_t byte : bitbase)
    for (int j = 0; j < 8; j++)
      wins += (byte >> j) & 1;
  return wins;
}

}  // namespace

int main(int argc, char* argv[]) {
  init_direction_table();
  init_bitboards();

  std::vector<std::uint8_t> bitbase(KPKBitbaseBytes);
  if (argc > 1 && std::strcmp(argv[1], "--write-classic") == 0) {
    if (argc != 3) {
      std::fprintf(stderr, "Usage: kpk_bitbase --write-classic <file>\n");
      return 2;
    }
    generate_kpk_bitbase(bitbase.data());
    return write_bitbase(bitbase, argv[2]) ? 0 : 1;
  }

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;
  double    best = 1e9, total = 0;
  for (int i = 0; i < runs; i++) {
    const auto start = std::chrono::steady_clock::now();
    generate_kpk_bitbase(bitbase.data());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    best            = std::min(best, ms);
    total += ms;
  }

  std::printf("KPK bitbase: %d positions won for White, generation %.2f ms best, %.2f ms mean over %d runs\n",
              count_wins(bitbase), best, total / runs, runs);
  return 0;
}
