#pragma once

#include <atomic>
#include <cstdint>

#include "depth.h"
#include "move.h"
#include "types.h"
#include "value.h"

class Position;

// Kind of bound a stored value is. The exact value has both bound bits set.
enum ValueType {
  VALUE_TYPE_NONE  = 0,  // no bound; written only by insert_pv
  VALUE_TYPE_UPPER = 1,  // the node failed low: the true score is at most the value
  VALUE_TYPE_LOWER = 2,  // the node failed high: the true score is at least the value
  VALUE_TYPE_EXACT = 3
};

// The range of table sizes in megabytes; set_size clamps into it. The search
// clamps the signed "Hash" option value into the same range before the call.
constexpr unsigned TTMinSizeMB = 1;
constexpr unsigned TTMaxSizeMB = 4096;

// One slot of the transposition table: 16 bytes.
//
//   key      the full Zobrist key of the position, 0 in an unused slot
//   payload  bits  0-18  the move (a Move masked with 0x7FFFF)
//            bits 20-21  the ValueType
//            bits 23-30  the generation of the search that wrote it
//            bits 32-47  the value, bits 48-63 the depth (both signed 16-bit)
//
// The low 32 bits of the payload are the packed word `data`. All search
// threads read and write slots without a lock, so both words are relaxed
// atomics: a reader may see one writer's key with another writer's payload,
// but never a half-written word. Move, value, depth and bound always belong
// together; a move that came with a foreign key is caught by the legality
// check every consumer applies to table moves.
class TTEntry {
public:
  Key       key() const { return keyWord.load(std::memory_order_relaxed); }
  uint32_t  data() const { return uint32_t(payload()); }
  Move      move() const { return move_of(payload()); }
  ValueType type() const { return type_of(payload()); }
  int       generation() const { return generation_of(payload()); }
  Value     value() const { return value_of(payload()); }
  Depth     depth() const { return depth_of(payload()); }

  uint64_t payload() const { return payloadWord.load(std::memory_order_relaxed); }
  void     write(Key k, Value v, ValueType t, Depth d, Move m, int generation);
  void     clear();

  static constexpr uint32_t MoveMask        = 0x7FFFF;
  static constexpr int      TypeShift       = 20;
  static constexpr int      GenerationShift = 23;
  static constexpr int      ValueShift      = 32;
  static constexpr int      DepthShift      = 48;

  static uint64_t  pack(Value v, ValueType t, Depth d, Move m, int generation);
  static Move      move_of(uint64_t p) { return Move(p & MoveMask); }
  static ValueType type_of(uint64_t p) { return ValueType((p >> TypeShift) & 3); }
  static int       generation_of(uint64_t p) { return int((p >> GenerationShift) & 0xFF); }
  static Value     value_of(uint64_t p) { return Value(int16_t(uint16_t(p >> ValueShift))); }
  static Depth     depth_of(uint64_t p) { return Depth(int16_t(uint16_t(p >> DepthShift))); }

private:
  std::atomic<uint64_t> keyWord{ 0 };
  std::atomic<uint64_t> payloadWord{ 0 };
};

// Four consecutive entries; one probe touches one cluster (one cache line).
struct alignas(64) TTCluster {
  TTEntry entry[4];
};

static_assert(sizeof(TTEntry) == 16, "entry layout changed");
static_assert(sizeof(TTCluster) == 64, "cluster layout changed");

// The transposition table: a power-of-two number of clusters, indexed by the
// low 32 bits of the key, whole keys compared.
//
// Replacement: a store for a position already in the cluster overwrites that
// slot (keeping the old move when the new result has none). Otherwise it takes
// the slot of an earlier search (generation differs) before one of the current
// search, and among slots of the same kind the shallowest, the earlier slot on
// equal depth. Generations are compared for equality only; they wrap at 256.
//
// `writes` counts stores that took a slot of another position since the last
// new_search; full() turns it into a fill estimate without scanning the table.
// The count is kept in one counter per writing thread (threads beyond
// WriteCounters share), each on a cache line of its own: one counter written
// by every search thread at nearly every node would travel between their
// caches at every store.
//
// A table that nothing was stored into since it was made or cleared is known
// to be clear, and clear() skips it: "ucinewgame" right after start-up or
// after a new size costs nothing.
//
// The clusters live in a large table (allocate_large_table): on huge pages
// where the system has them.
//
// set_size, clear and new_search run on the main thread while no other thread
// searches. A table made without a size has no clusters until set_size.
class TranspositionTable {
public:
  TranspositionTable() = default;
  explicit TranspositionTable(unsigned mbSize);
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&)            = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  void set_size(unsigned mbSize);
  void clear();
  void store(const Position& pos, Value v, Depth d, Move m, ValueType t);
  bool retrieve(const Position& pos, Value* value, Depth* depth, Move* move, ValueType* type) const;
  void new_search();
  void insert_pv(const Position& pos, Move pv[]);
  int  full() const;

  // The same store and probe by key, for callers that hold a key but no position.
  void store(Key k, Value v, Depth d, Move m, ValueType t);
  bool retrieve(Key k, Value* value, Depth* depth, Move* move, ValueType* type) const;

  // Starts loading the cluster of key k into the cache, for a probe soon after.
  void prefetch(Key k) const { __builtin_prefetch(first_entry(k)); }

  static uint32_t clusters_for(unsigned mbSize);

  uint32_t cluster_count() const { return size; }
  int      generation() const { return currentGeneration.load(std::memory_order_relaxed); }
  uint64_t write_count() const;

  static constexpr int WriteCounters = 8;

private:
  TTEntry* first_entry(Key k) const { return entries[uint32_t(k) & (size - 1)].entry; }
  void     count_write();

  struct alignas(64) WriteCounter {
    std::atomic<uint64_t> n{ 0 };
  };

  uint32_t             size    = 0;
  TTCluster*           entries = nullptr;
  std::atomic<uint8_t> currentGeneration{ 0 };
  std::atomic<bool>    isClear{ false };       // no store since the table was made or cleared
  WriteCounter         writes[WriteCounters];  // each on its own line, apart from what every probe reads
};

// The one table shared by all search threads. It holds no memory before main:
// the start-up (init_tables) makes it TTStartSizeMB, where a failure can be
// reported, and "setoption" or a search resizes it from "Hash". Defined in tt.cpp.
constexpr unsigned        TTStartSizeMB = 32;
extern TranspositionTable TT;
