// Time of the KPK bitbase generation that runs at every start-up.
// Usage: kpk_bitbase [runs]   (default 10)
//        kpk_bitbase --write-classic <file>
// The second form writes the table to <file> and ends: its index layout and
// bit order are those of the classic engine's "kpk.bin", so the two
// bitbases can be compared file to file.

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
    std::FILE* f  = std::fopen(argv[2], "wb");
    bool       ok = f && std::fwrite(bitbase.data(), 1, bitbase.size(), f) == bitbase.size();
    ok            = f && std::fclose(f) == 0 && ok;
    if (!ok)
      std::fprintf(stderr, "kpk_bitbase: cannot write %s\n", argv[2]);
    return ok ? 0 : 1;
  }

  int    runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  double best = 1e9, total = 0;
  for (int i = 0; i < runs; i++) {
    auto start = std::chrono::steady_clock::now();
    generate_kpk_bitbase(bitbase.data());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    best      = std::min(best, ms);
    total += ms;
  }

  int wins = 0;
  for (std::uint8_t byte : bitbase)
    for (int j = 0; j < 8; j++)
      wins += (byte >> j) & 1;

  std::printf("KPK bitbase: %d positions won for White, generation %.2f ms best, %.2f ms mean over %d runs\n", wins,
              best, total / runs, runs);
  return 0;
}
