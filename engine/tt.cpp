#include "tt.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "misc.h"
#include "movegen.h"
#include "position.h"

TranspositionTable TT;

namespace {

constexpr uint64_t MB = uint64_t(1) << 20;

// The index of the calling thread's write counter: threads take the counters
// in turn as they first store.
int write_counter_index() {
  static std::atomic<int> next{ 0 };
  thread_local int        index = next.fetch_add(1, std::memory_order_relaxed) % TranspositionTable::WriteCounters;
  return index;
}

}  // namespace


uint64_t TTEntry::pack(Value v, ValueType t, Depth d, Move m, int generation) {
  uint32_t data =
      (uint32_t(m) & MoveMask) | (uint32_t(t) << TypeShift) | (uint32_t(generation & 0xFF) << GenerationShift);
  return uint64_t(data) | (uint64_t(uint16_t(int16_t(v))) << ValueShift)
       | (uint64_t(uint16_t(int16_t(d))) << DepthShift);
}

void TTEntry::write(Key k, Value v, ValueType t, Depth d, Move m, int generation) {
  payloadWord.store(pack(v, t, d, m, generation), std::memory_order_relaxed);
  keyWord.store(k, std::memory_order_relaxed);
}

void TTEntry::clear() {
  keyWord.store(0, std::memory_order_relaxed);
  payloadWord.store(0, std::memory_order_relaxed);
}


TranspositionTable::TranspositionTable(unsigned mbSize) { set_size(mbSize); }

TranspositionTable::~TranspositionTable() { free_large_table(entries); }

// The largest power-of-two number of 64-byte clusters that fits in mbSize
// megabytes, mbSize clamped to the option's range. Computed in 64 bits: 4096 MB
// is 2^32 bytes.
uint32_t TranspositionTable::clusters_for(unsigned mbSize) {
  mbSize            = std::clamp(mbSize, TTMinSizeMB, TTMaxSizeMB);
  uint64_t clusters = mbSize * MB / sizeof(TTCluster);
  uint64_t n        = 1;
  while (n * 2 <= clusters)
    n *= 2;
  return uint32_t(n);
}

// An unchanged cluster count keeps the contents; a new table starts empty.
// A failed allocation ends the program: the search cannot run without a table.
void TranspositionTable::set_size(unsigned mbSize) {
  mbSize           = std::clamp(mbSize, TTMinSizeMB, TTMaxSizeMB);
  uint32_t newSize = clusters_for(mbSize);
  if (newSize == size)
    return;

  free_large_table(entries);
  entries      = nullptr;
  size         = newSize;
  void* memory = allocate_large_table(size_t(newSize) * sizeof(TTCluster));
  if (!memory)
    fatal("Failed to allocate " + std::to_string(mbSize) + " MB for transposition table.");
  entries = static_cast<TTCluster*>(memory);
  std::uninitialized_value_construct_n(entries, newSize);  // every slot zero
  isClear.store(true, std::memory_order_relaxed);
}

void TranspositionTable::clear() {
  if (isClear.load(std::memory_order_relaxed))
    return;
  for (uint64_t i = 0; i < size; i++)
    for (TTEntry& e : entries[i].entry)
      e.clear();
  isClear.store(true, std::memory_order_relaxed);
}

void TranspositionTable::store(const Position& pos, Value v, Depth d, Move m, ValueType t) {
  store(pos.get_key(), v, d, m, t);
}

// Every slot is examined before anything is written, so a key match behind the
// chosen replacement candidate is still found.
void TranspositionTable::store(Key k, Value v, Depth d, Move m, ValueType t) {
  if (isClear.load(std::memory_order_relaxed))  // after the first store the flag is only read
    isClear.store(false, std::memory_order_relaxed);
  TTEntry* tte     = first_entry(k);
  int      g       = currentGeneration.load(std::memory_order_relaxed);
  TTEntry* replace = tte;
  uint64_t rp      = replace->payload();

  for (int i = 0; i < 4; i++) {
    TTEntry* e  = tte + i;
    uint64_t ep = e->payload();
    if (e->key() == k) {
      if (m == MOVE_NONE)
        m = TTEntry::move_of(ep);
      e->write(k, v, t, d, m, g);
      return;
    }
    bool replaceIsCurrent = TTEntry::generation_of(rp) == g;
    bool entryIsCurrent   = TTEntry::generation_of(ep) == g;
    bool shallower        = TTEntry::depth_of(ep) < TTEntry::depth_of(rp);
    if (replaceIsCurrent ? (!entryIsCurrent || shallower) : (!entryIsCurrent && shallower)) {
      replace = e;
      rp      = ep;
    }
  }
  replace->write(k, v, t, d, m, g);
  count_write();
}

// Threads sharing a counter may lose racing increments; the count only feeds
// the fill estimate.
void TranspositionTable::count_write() {
  std::atomic<uint64_t>& n = writes[write_counter_index()].n;
  n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

uint64_t TranspositionTable::write_count() const {
  uint64_t sum = 0;
  for (const WriteCounter& w : writes)
    sum += w.n.load(std::memory_order_relaxed);
  return sum;
}

bool TranspositionTable::retrieve(const Position& pos, Value* value, Depth* depth, Move* move, ValueType* type) const {
  return retrieve(pos.get_key(), value, depth, move, type);
}

bool TranspositionTable::retrieve(Key k, Value* value, Depth* depth, Move* move, ValueType* type) const {
  const TTEntry* tte = first_entry(k);
  for (int i = 0; i < 4; i++)
    if (tte[i].key() == k) {
      uint64_t p = tte[i].payload();
      *value     = TTEntry::value_of(p);
      *depth     = TTEntry::depth_of(p);
      *move      = TTEntry::move_of(p);
      *type      = TTEntry::type_of(p);
      return true;
    }
  *move = MOVE_NONE;
  return false;
}

void TranspositionTable::new_search() {
  currentGeneration.store(uint8_t(currentGeneration.load(std::memory_order_relaxed) + 1), std::memory_order_relaxed);
  for (WriteCounter& w : writes)
    w.n.store(0, std::memory_order_relaxed);
}

// Writes the line's moves with no value and no bound, making each move on a
// copy of the position. The line ends at MOVE_NONE or at the first move that
// is not legal where it stands: a move is only ever made on a position in
// which it is legal.
void TranspositionTable::insert_pv(const Position& pos, Move pv[]) {
  Position p(pos);
  UndoInfo u;
  for (int i = 0; pv[i] != MOVE_NONE && is_legal_move(p, pv[i]); i++) {
    store(p, VALUE_NONE, DEPTH_ZERO, pv[i], VALUE_TYPE_NONE);
    p.do_move(pv[i], u);
  }
}

// Estimated permille of slots written in this search: after W stores into
// random slots of N, a slot is untouched with probability (1 - 1/N)^W.
int TranspositionTable::full() const {
  double n = 4.0 * double(size);
  double w = double(write_count());
  return int(1000.0 * (1.0 - std::exp(w * std::log1p(-1.0 / n))));
}
