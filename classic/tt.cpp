#include "tt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "io.h"

namespace {

// The bucket count for a table of less than 64 KB.
constexpr uint64_t MIN_BUCKETS = 512;

// Four entries on one 64-byte line; the table is an array of these, seen
// through TT as entries.
struct alignas(64) tt_bucket_t {
  hashentry_t entries[4];
};
static_assert(sizeof(hashentry_t) == 16, "entry layout changed");
static_assert(sizeof(tt_bucket_t) == 64, "bucket layout changed");
static_assert(std::is_trivially_destructible_v<tt_bucket_t>, "free_tt frees without destroying");

tt_bucket_t* Buckets = nullptr;

// The bucket count that could not be allocated last: asked for again (by the
// next search after a "setoption"), it is not tried or reported a second
// time; another size is.
uint64_t FailedBuckets = 0;

struct alignas(64) write_count_line_t {
  std::atomic<uint32_t> count{ 0 };
};
write_count_line_t WriteCountLine;

}  // namespace

hashentry_t*           TT         = nullptr;
uint64_t               TT_size    = 0;
uint8_t                Generation = 0;
std::atomic<uint32_t>& HashWrites = WriteCountLine.count;

uint64_t tt_bucket_count(int size_mb) {
  const uint64_t bytes = uint64_t(std::clamp(size_mb, TT_MIN_MB, TT_MAX_MB)) << 20;
  uint64_t       n     = MIN_BUCKETS;
  while (n * 2 * sizeof(tt_bucket_t) <= bytes)
    n *= 2;
  return n;
}

bool init_tt(int size_mb) {
  const uint64_t n = tt_bucket_count(size_mb);
  if (n == TT_size || (n == FailedBuckets && Buckets))
    return true;
  auto* table = static_cast<tt_bucket_t*>(allocate_table_memory(n * sizeof(tt_bucket_t)));
  if (!table) {
    FailedBuckets = n;
    if (!Buckets) {
      std::fprintf(stderr, "Cannot allocate a hash table of %llu MB\n", (unsigned long long)(n >> 14));
      return false;
    }
    print_line("info string Cannot allocate a hash table of %llu MB, keeping %llu MB", (unsigned long long)(n >> 14),
               (unsigned long long)(TT_size >> 14));
    return true;
  }
  std::uninitialized_value_construct_n(table, n);
  FailedBuckets = 0;
  free_table_memory(Buckets);
  Buckets = table;
  TT      = Buckets[0].entries;
  TT_size = n;
  return true;
}

void free_tt() {
  free_table_memory(Buckets);
  Buckets = nullptr;
  TT      = nullptr;
  TT_size = 0;
}

void clear_tt() {
  for (uint64_t i = 0; i < TT_size * 4; i++)
    TT[i].write(0, 0, 0, 0);
}

void tt_new_search() {
  Generation++;
  HashWrites.store(0, std::memory_order_relaxed);
}

int hashfull() {
  const double writes = HashWrites.load(std::memory_order_relaxed);
  return int((1.0 - std::exp(writes * std::log(1.0 - 1.0 / double(4 * TT_size)))) * 1000.0);
}

void store_tt(const position_t* pos, int value, int depth, move_t mv, int type, int mthreat) {
  if (mv == MOVE_END)
    mv = 0;
  hashentry_t* bucket = TT + (pos->key & (TT_size - 1)) * 4;

  for (int i = 0; i < 4; i++) {
    if (bucket[i].key() == pos->key) {
      if (!mv)
        mv = tt_move(bucket[i].value());
      bucket[i].write(pos->key, tt_pack_data(mv, type, mthreat, Generation), value, depth);
      return;
    }
  }

  // The victim: the shallowest entry of an earlier search, else the
  // shallowest of this one; the first of equal depths.
  int      victim = 0;
  uint64_t v      = bucket[0].value();
  for (int i = 1; i < 4; i++) {
    const uint64_t e         = bucket[i].value();
    const bool     cand_old  = tt_generation(v) != Generation;
    const bool     entry_old = tt_generation(e) != Generation;
    const bool     shallower = tt_depth(e) < tt_depth(v);
    if ((!cand_old && (entry_old || shallower)) || (cand_old && entry_old && shallower)) {
      victim = i;
      v      = e;
    }
  }
  bucket[victim].write(pos->key, tt_pack_data(mv, type, mthreat, Generation), value, depth);
  HashWrites.store(HashWrites.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
