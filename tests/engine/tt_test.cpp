/*
 * Tests the transposition table through its store and retrieve calls. A hit returns value, depth,
 * move and type exactly as stored, and a miss writes only the move. cluster_key makes several keys
 * meet in one cluster, which, once four entries are in it, gives up an entry of an earlier search
 * first, else the shallowest. Generation counting, write_count and full() are checked as
 * new_search drives them, along with sizing, resizing, clear, Position-keyed calls and insert_pv.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine_setup.h"
#include "movepick.h"
#include "position.h"
#include "tt.h"

namespace {

const Move E2E4 = make_move(SQ_E2, SQ_E4);
const Move D2D4 = make_move(SQ_D2, SQ_D4);
const Move G1F3 = make_move(SQ_G1, SQ_F3);

// Keys that share their low 32 bits fall into one cluster.
Key cluster_key(uint32_t index, uint32_t tag) { return (Key(tag) << 32) | index; }

// found is set by every probe; the other fields start at sentinel values so that a test can see
// which outputs retrieve actually wrote.
struct Probe {
  bool      found;
  Value     value = Value(-1);
  Depth     depth = Depth(-1);
  Move      move  = make_move(SQ_H7, SQ_H8);
  ValueType type  = VALUE_TYPE_UPPER;
};

// Gathers the hit flag and all four outputs in one value; retrieve is callable on a const table.
Probe probe(const TranspositionTable& tt, Key k) {
  Probe p;
  p.found = tt.retrieve(k, &p.value, &p.depth, &p.move, &p.type);
  return p;
}

}  // namespace

TEST(TranspositionTable, StoreThenRetrieve) {
  TranspositionTable tt(1);
  tt.new_search();
  Key k = 0x123456789ABCDEF1ULL;
  tt.store(k, Value(57), Depth(12), E2E4, VALUE_TYPE_LOWER);
  Probe p = probe(tt, k);
  ASSERT_TRUE(p.found);
  EXPECT_EQ(p.value, 57);
  EXPECT_EQ(p.depth, 12);
  EXPECT_EQ(p.move, E2E4);
  EXPECT_EQ(p.type, VALUE_TYPE_LOWER);
}

// Both keys share cluster index 5 but differ in the high half, so the probe reaches a cluster with
// no matching key: the move comes back as MOVE_NONE and value, depth and type keep Probe's
// sentinels.
TEST(TranspositionTable, MissSetsOnlyTheMove) {
  TranspositionTable tt(1);
  tt.new_search();
  tt.store(cluster_key(5, 1), Value(1), Depth(1), E2E4, VALUE_TYPE_EXACT);
  Probe p = probe(tt, cluster_key(5, 2));
  EXPECT_FALSE(p.found);
  EXPECT_EQ(p.move, MOVE_NONE);
  EXPECT_EQ(p.value, -1);
  EXPECT_EQ(p.depth, -1);
  EXPECT_EQ(p.type, VALUE_TYPE_UPPER);
}

// Rows cover mate scores, negative and extreme values and depths, and every special move kind, so
// a stored entry must keep each sign and all move bits.
TEST(TranspositionTable, ValuesAndDepthsKeepTheirSign) {
  struct Case {
    Value     v;
    Depth     d;
    ValueType t;
    Move      m;
  };
  const Case cases[] = {
    { value_mate_in(3), Depth(20), VALUE_TYPE_EXACT, E2E4 },
    { value_mated_in(12), Depth(7), VALUE_TYPE_UPPER, D2D4 },
    { -VALUE_INFINITE, Depth(-4), VALUE_TYPE_LOWER, G1F3 },
    { VALUE_NONE, DEPTH_ZERO, VALUE_TYPE_NONE, make_castle_move(SQ_E8, SQ_A8) },
    { Value(-1), DEPTH_MAX, VALUE_TYPE_EXACT, make_promotion_move(SQ_B7, SQ_A8, QUEEN) },
    { Value(0), Depth(1), VALUE_TYPE_UPPER, make_ep_move(SQ_E5, SQ_D6) },
  };
  TranspositionTable tt(1);
  tt.new_search();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Row offsets of 977 give each row a different low half and so its own cluster.
    Key         k = 0xABCDEF0000000000ULL + i * 977;
    tt.store(k, c.v, c.d, c.m, c.t);
    Probe p = probe(tt, k);
    ASSERT_TRUE(p.found) << "row " << i;
    EXPECT_EQ(p.value, c.v) << "row " << i;
    EXPECT_EQ(p.depth, c.d) << "row " << i;
    EXPECT_EQ(p.move, c.m) << "row " << i;
    EXPECT_EQ(p.type, c.t) << "row " << i;
  }
}

// The second store on a present key replaces value, depth and type but keeps G1F3 because its move
// is MOVE_NONE; write_count counts only stores that take a new slot.
TEST(TranspositionTable, StoreWithoutMoveKeepsTheKnownMove) {
  TranspositionTable tt(1);
  tt.new_search();
  Key k = cluster_key(77, 9);
  tt.store(k, Value(10), Depth(4), G1F3, VALUE_TYPE_LOWER);
  tt.store(k, Value(-30), Depth(6), MOVE_NONE, VALUE_TYPE_UPPER);
  Probe p = probe(tt, k);
  EXPECT_EQ(p.move, G1F3);
  EXPECT_EQ(p.value, -30);
  EXPECT_EQ(p.depth, 6);
  EXPECT_EQ(p.type, VALUE_TYPE_UPPER);
  EXPECT_EQ(tt.write_count(), 1u);  // the update took no new slot
}

// Four current entries fill cluster 300 and the depth-1 fifth key must still get in. In {4, 6, 4,
// 4} slots 0, 2 and 3 tie at depth 4 and slot 0 is replaced.
TEST(TranspositionTable, FullClusterOfCurrentEntriesLosesItsShallowest) {
  struct Case {
    int depths[4];
    int victim;
  };
  const Case cases[] = {
    { { 8, 3, 5, 9 }, 1 },
    { { 4, 6, 4, 4 }, 0 },  // equal depths: the first of them
    { { 9, 8, 7, 6 }, 3 },
    { { 5, 5, 2, 2 }, 2 },
  };
  for (const Case& c : cases) {
    TranspositionTable tt(1);
    tt.new_search();
    for (int i = 0; i < 4; ++i)
      tt.store(cluster_key(300, i + 1), Value(i), Depth(c.depths[i]), E2E4, VALUE_TYPE_EXACT);
    tt.store(cluster_key(300, 99), Value(0), Depth(1), D2D4, VALUE_TYPE_EXACT);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(probe(tt, cluster_key(300, i + 1)).found, i != c.victim)
          << "depths " << c.depths[0] << c.depths[1] << c.depths[2] << c.depths[3] << " slot " << i;
    EXPECT_TRUE(probe(tt, cluster_key(300, 99)).found);
  }
}

TEST(TranspositionTable, EntriesOfEarlierSearchesAreReplacedFirst) {
  TranspositionTable tt(1);
  tt.new_search();
  tt.store(cluster_key(42, 1), Value(0), Depth(10), E2E4, VALUE_TYPE_EXACT);
  tt.store(cluster_key(42, 2), Value(0), Depth(6), E2E4, VALUE_TYPE_EXACT);
  tt.store(cluster_key(42, 3), Value(0), Depth(12), E2E4, VALUE_TYPE_EXACT);
  tt.new_search();
  // The cluster had one free slot left, which this key takes.
  tt.store(cluster_key(42, 4), Value(0), Depth(1), E2E4, VALUE_TYPE_EXACT);  // shallow, current
  // Now the cluster is full: key 4 at depth 1 is the shallowest, but it belongs to the current
  // search, so the old depth-6 key 2 is replaced instead.
  tt.store(cluster_key(42, 5), Value(0), Depth(3), E2E4, VALUE_TYPE_EXACT);
  EXPECT_TRUE(probe(tt, cluster_key(42, 1)).found);
  EXPECT_FALSE(probe(tt, cluster_key(42, 2)).found);  // the shallowest of the old three
  EXPECT_TRUE(probe(tt, cluster_key(42, 3)).found);
  EXPECT_TRUE(probe(tt, cluster_key(42, 4)).found);
  EXPECT_TRUE(probe(tt, cluster_key(42, 5)).found);
  // Earlier entries are still found by a probe.
  EXPECT_EQ(probe(tt, cluster_key(42, 3)).depth, 12);
}

// All four entries are from the earlier search, and key 4 sits in the last slot; storing it again
// must update that entry rather than evict another, so all four keys stay found.
TEST(TranspositionTable, KeyMatchBehindTheCandidateIsUpdatedInPlace) {
  TranspositionTable tt(1);
  tt.new_search();
  for (int i = 0; i < 4; ++i)
    tt.store(cluster_key(9, i + 1), Value(0), Depth(10 - i), E2E4, VALUE_TYPE_EXACT);
  tt.new_search();
  tt.store(cluster_key(9, 4), Value(5), Depth(20), D2D4, VALUE_TYPE_LOWER);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(probe(tt, cluster_key(9, i + 1)).found) << "slot " << i;
  EXPECT_EQ(probe(tt, cluster_key(9, 4)).move, D2D4);
}

TEST(TranspositionTable, GenerationWrapsAfter256Searches) {
  TranspositionTable tt(1);
  tt.new_search();
  tt.new_search();
  tt.store(cluster_key(11, 1), Value(0), Depth(1), E2E4, VALUE_TYPE_EXACT);
  // Key 1 was stored in generation 2; these 255 searches bring the counter to 257, which is 1
  // modulo 256, where keys 2 to 4 are stored.
  for (int i = 0; i < 255; ++i)
    tt.new_search();
  for (int i = 1; i < 4; ++i)
    tt.store(cluster_key(11, i + 1), Value(0), Depth(9), E2E4, VALUE_TYPE_EXACT);
  // The counter reaches 258, which is 2 modulo 256, equal to key 1's generation; keys 2 to 4 tie
  // at depth 9, so the first of them, key 2, goes.
  tt.new_search();
  // 256 searches after it was written the shallow first entry counts as
  // current again, so the deeper entries of the search before go first.
  tt.store(cluster_key(11, 9), Value(0), Depth(5), E2E4, VALUE_TYPE_EXACT);
  EXPECT_TRUE(probe(tt, cluster_key(11, 1)).found);
  EXPECT_FALSE(probe(tt, cluster_key(11, 2)).found);
  EXPECT_TRUE(probe(tt, cluster_key(11, 3)).found);
  EXPECT_TRUE(probe(tt, cluster_key(11, 4)).found);
}

// Each expected count is the largest power of two whose clusters, at 64 bytes each, fit in the
// size: 1500 MB gives 2^24 clusters, since 2^25 would need 2048 MB.
TEST(TranspositionTable, ClusterCountsForSizes) {
  struct Case {
    unsigned mb;
    uint32_t clusters;
  };
  const Case cases[] = {
    { 4, 65536 },       { 32, 524288 },
    { 33, 524288 },     { 1500, 16777216 },
    { 4096, 67108864 }, { 0, 16384 },
    { 1, 16384 },                                   // clamped up to 1 MB
    { 5000, 67108864 }, { 4294967295u, 67108864 },  // clamped down to the option's maximum
  };
  for (const Case& c : cases)
    EXPECT_EQ(TranspositionTable::clusters_for(c.mb), c.clusters) << c.mb << " MB";
  TranspositionTable tt(4);
  EXPECT_EQ(tt.cluster_count(), 65536u);
  init_engine_tables();
  EXPECT_EQ(TT.cluster_count(), 524288u);  // the start-up makes the global table 32 MB
}

// 32 MB and 33 MB give the same 524288 clusters, so set_size(33) keeps the entry; 64 MB doubles
// the count and starts empty.
TEST(TranspositionTable, ResizeKeepsContentsOnlyWhenTheCountIsUnchanged) {
  TranspositionTable tt(32);
  tt.new_search();
  Key k = 0x0F0F0F0F12345678ULL;
  tt.store(k, Value(3), Depth(3), E2E4, VALUE_TYPE_EXACT);
  tt.set_size(33);
  EXPECT_TRUE(probe(tt, k).found);
  tt.set_size(64);
  EXPECT_EQ(tt.cluster_count(), 1048576u);
  EXPECT_FALSE(probe(tt, k).found);
}

// Two new_search calls leave generation 2; clear removes entries without resetting the generation
// or the write count.
TEST(TranspositionTable, ClearEmptiesButKeepsGenerationAndWrites) {
  TranspositionTable tt(1);
  tt.new_search();
  tt.new_search();
  Key k = 0x5555AAAA5555AAAAULL;
  tt.store(k, Value(3), Depth(3), E2E4, VALUE_TYPE_EXACT);
  tt.clear();
  EXPECT_FALSE(probe(tt, k).found);
  EXPECT_EQ(tt.generation(), 2);
  EXPECT_EQ(tt.write_count(), 1u);
}

// A 1 MB table has 16384 clusters, so 65536 slots. After one store per slot full() reads 632 per
// mille, not 1000, as some clusters get more than four keys while others keep empty slots. After
// five times as many stores it is within 3 of 1000, and after a new_search it is 0, so it counts
// only current-search entries.
TEST(TranspositionTable, FillEstimate) {
  TranspositionTable tt(1);
  const uint32_t     entries = 4 * tt.cluster_count();
  tt.new_search();
  EXPECT_EQ(tt.full(), 0);
  for (uint32_t i = 0; i < entries; ++i)
    tt.store(0x9E3779B97F4A7C15ULL * (i + 1), Value(0), Depth(1), E2E4, VALUE_TYPE_EXACT);
  EXPECT_EQ(tt.write_count(), entries);
  EXPECT_EQ(tt.full(), 632);
  for (uint32_t i = 0; i < 5 * entries; ++i)
    tt.store(0xC2B2AE3D27D4EB4FULL * (i + 1), Value(0), Depth(1), E2E4, VALUE_TYPE_EXACT);
  EXPECT_GE(tt.full(), 997);
  EXPECT_LE(tt.full(), 1000);
  tt.new_search();
  EXPECT_EQ(tt.full(), 0);
}

TEST(TranspositionTable, PositionsAreStoredUnderTheirKey) {
  init_engine_tables();
  TranspositionTable tt(1);
  tt.new_search();
  Position pos(StartPosition);
  // The Position overloads use pos.get_key(), so a plain key probe finds the same entry.
  tt.store(pos, Value(12), Depth(8), E2E4, VALUE_TYPE_EXACT);
  Value     v;
  Depth     d;
  Move      m;
  ValueType t;
  ASSERT_TRUE(tt.retrieve(pos, &v, &d, &m, &t));
  EXPECT_EQ(m, E2E4);
  EXPECT_TRUE(probe(tt, pos.get_key()).found);
}

TEST(TranspositionTable, InsertPvWritesTheLineMoveByMove) {
  init_engine_tables();
  TranspositionTable tt(1);
  tt.new_search();
  Position    root(StartPosition);
  std::string rootFen = root.to_fen();

  // A line holding only MOVE_NONE writes nothing.
  Move empty[] = { MOVE_NONE };
  tt.insert_pv(root, empty);
  EXPECT_EQ(tt.write_count(), 0u);

  Position         p(root);
  const char*      text[] = { "e2e4", "e7e5", "g1f3" };
  Move             pv[4];
  std::vector<Key> keys;
  UndoInfo         u[3];
  for (int i = 0; i < 3; ++i) {
    keys.push_back(p.get_key());
    pv[i] = move_from_string(p, text[i]);
    p.do_move(pv[i], u[i]);
  }
  pv[3] = MOVE_NONE;
  // The position after e2e4 already has an entry without a move, so insert_pv must meet and update
  // it.
  tt.store(keys[1], Value(40), Depth(6), MOVE_NONE, VALUE_TYPE_LOWER);
  tt.insert_pv(root, pv);

  // insert_pv plays the line on root and takes it back, leaving the root unchanged.
  EXPECT_EQ(root.to_fen(), rootFen);
  for (int i = 0; i < 3; ++i) {
    Probe pr = probe(tt, keys[i]);
    ASSERT_TRUE(pr.found) << text[i];
    EXPECT_EQ(pr.move, pv[i]) << text[i];
    // Each written entry carries only its move; value, depth and type are reset, even the 40 and 6
    // stored earlier.
    EXPECT_EQ(pr.value, VALUE_NONE) << text[i];
    EXPECT_EQ(pr.depth, DEPTH_ZERO) << text[i];
    EXPECT_EQ(pr.type, VALUE_TYPE_NONE) << text[i];
  }
  EXPECT_EQ(tt.write_count(), 3u);  // the existing entry was updated in place
}

TEST(TranspositionTable, InsertPvStopsAtAMoveThatIsNotLegal) {
  init_engine_tables();
  TranspositionTable tt(1);
  tt.new_search();
  Position root(StartPosition);
  Move     pv[] = { E2E4, E2E4, G1F3, MOVE_NONE };  // the second e2e4 has no pawn to move
  // The walk ends at the first illegal move, so G1F3 after it is never reached and only the root
  // entry is written.
  tt.insert_pv(root, pv);
  EXPECT_EQ(tt.write_count(), 1u);
  EXPECT_EQ(probe(tt, root.get_key()).move, E2E4);
}
