/*
 * Checks the transposition table through its public calls: how a size in megabytes becomes a
 * power-of-two bucket count, which fields a repeated store overwrites, which of a bucket's four
 * entries a newcomer replaces, how hashfull reports use and that clearing zeroes every entry. The
 * entry tests share a 4 MB table of 65536 buckets, emptied before each test, and store through
 * positions that carry only a key.
 */
#include <cmath>

#include "search_setup.h"

namespace {

// A position that only carries a key: all store_tt reads.
position_t keyed(hashkey_t key) {
  position_t pos{};
  pos.key = key;
  return pos;
}

// The i-th key of the bucket that holds key 0x1234 (same low bits).
hashkey_t bucket_key(int i) { return 0x1234 + hashkey_t(i + 1) * TT_size; }

struct ClassicTTEntries : testing::Test {
  void SetUp() override {
    init_classic_engine();
    init_tt(4);
    clear_tt();
    // A fresh generation, so each store counts as this search's until a test starts another one.
    tt_new_search();
  }
  void TearDown() override { init_tt(32); }
};

// The rows work out to 64 bytes a bucket: 48 MB holds 786432 buckets, rounded down to 524288, and
// 100 MB holds 1638400, rounded down to 1048576; sizes outside 4..1024 MB are clamped first.
TEST(ClassicTT, BucketCountsAreTheLargestPowerOfTwoThatFits) {
  struct Row {
    int      mb;
    uint64_t buckets;
  };
  const Row rows[] = {
    { 4, 65536 },      { 32, 524288 },     { 48, 524288 },     { 100, 1048576 },
    { 1023, 8388608 }, { 1024, 16777216 },  // 1024 x 1048576 no longer wraps to 0
    { 0, 65536 },      { -7, 65536 },      { 5000, 16777216 }, { 2147483647, 16777216 },  // clamped to 4..1024
  };
  for (const Row& row : rows)
    EXPECT_EQ(tt_bucket_count(row.mb), row.buckets) << row.mb << " MB";
}

// 5 MB holds 81920 buckets, which rounds down to the same 65536, so the entry survives; 8 MB gives
// 131072 buckets and a new table.
TEST_F(ClassicTTEntries, ResizingToTheSameBucketCountKeepsTheEntries) {
  const position_t pos = keyed(0xABCDEF);
  store_tt(&pos, 77, 120, 0x1234, TT_EXACT, 0);
  init_tt(5);  // still 4 MB of buckets
  ASSERT_NE(tt_probe(pos.key), nullptr);
  init_tt(8);
  EXPECT_EQ(TT_size, 131072u);
  EXPECT_EQ(tt_probe(pos.key), nullptr) << "a new table starts empty";
}

TEST_F(ClassicTTEntries, AStoreForAStoredKeyKeepsItsMoveUnlessItBringsOne) {
  const position_t pos = keyed(0x5555AAAA);
  store_tt(&pos, 10, 120, 0x2345, TT_LOWER, 0);
  const uint32_t writes = HashWrites;
  struct Row {
    move_t stored;
    move_t kept;
  };
  // The rows run in order on one entry: a null move or MOVE_END keeps the stored move, a real move
  // replaces it, and the last null keeps the third row's move, while the other fields are
  // overwritten each time.
  for (Row row : { Row{ 0, 0x2345 }, Row{ MOVE_END, 0x2345 }, Row{ 0x3456, 0x3456 }, Row{ 0, 0x3456 } }) {
    store_tt(&pos, 20, 180, row.stored, TT_UPPER, 1);
    const hashentry_t* e = tt_probe(pos.key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(tt_move(e->value()), row.kept) << "stored move " << row.stored;
    EXPECT_EQ(tt_score(e->value()), 20);
    EXPECT_EQ(tt_depth(e->value()), 180);
    EXPECT_EQ(tt_type(e->value()), TT_UPPER);
    EXPECT_EQ(tt_mate_threat(e->value()), 1);
  }
  EXPECT_EQ(HashWrites, writes) << "rewriting an entry is no new write";
}

TEST_F(ClassicTTEntries, EntriesKeepNegativeScoresAndOnlyTheMovesLowBits) {
  const position_t pos = keyed(0x77);
  const move_t     m   = encode_move(E2, E4, PAWN, 0);
  store_tt(&pos, -30001, 0, m, TT_UPPER, 0);
  const hashentry_t* e = tt_probe(pos.key);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(tt_score(e->value()), -30001);
  EXPECT_EQ(tt_depth(e->value()), 0);
  // The piece and any other bits of encode_move outside MOVE_ID are dropped.
  EXPECT_EQ(tt_move(e->value()), m & MOVE_ID);
  EXPECT_EQ(tt_generation(e->value()), Generation);
}

TEST_F(ClassicTTEntries, AFullBucketOfThisSearchLosesItsShallowestFirstEntry) {
  const int depths[4] = { 240, 120, 60, 60 };
  for (int i = 0; i < 4; i++) {
    const position_t pos = keyed(bucket_key(i));
    store_tt(&pos, i, depths[i], 0, TT_EXACT, 0);
  }
  const position_t newcomer = keyed(bucket_key(4));
  store_tt(&newcomer, 99, 300, 0, TT_EXACT, 0);
  EXPECT_NE(tt_probe(bucket_key(0)), nullptr);
  EXPECT_NE(tt_probe(bucket_key(1)), nullptr);
  EXPECT_EQ(tt_probe(bucket_key(2)), nullptr) << "the first of the two shallowest goes";
  EXPECT_NE(tt_probe(bucket_key(3)), nullptr);
  EXPECT_NE(tt_probe(bucket_key(4)), nullptr);
  // The newcomer takes the freed slot: bucket from the key's low bits, four entries a bucket, slot
  // 2.
  EXPECT_EQ(TT + (bucket_key(4) & (TT_size - 1)) * 4 + 2, tt_probe(bucket_key(4)));
}

TEST_F(ClassicTTEntries, EntriesOfEarlierSearchesGoBeforeDeeperOnesOfThisSearch) {
  const int depths[4] = { 600, 60, 600, 300 };
  for (int i = 0; i < 4; i++) {
    const position_t pos = keyed(bucket_key(i));
    store_tt(&pos, i, depths[i], 0, TT_EXACT, 0);
  }
  tt_new_search();
  // Entries 1 and 3 are refreshed in this search; 0 and 2 are old, 0 first.
  for (int i : { 1, 3 }) {
    const position_t pos = keyed(bucket_key(i));
    store_tt(&pos, i, depths[i], 0, TT_EXACT, 0);
  }
  const position_t newcomer = keyed(bucket_key(4));
  // Depth 60 is below every entry's, yet the newcomer still replaces an entry of the earlier
  // search.
  store_tt(&newcomer, 99, 60, 0, TT_EXACT, 0);
  EXPECT_EQ(tt_probe(bucket_key(0)), nullptr) << "the old entry of least depth goes (first of equals)";
  for (int i : { 1, 2, 3, 4 })
    EXPECT_NE(tt_probe(bucket_key(i)), nullptr) << "entry " << i;
}

TEST_F(ClassicTTEntries, HashFullCountsOnlyThisSearchsWrites) {
  for (int i = 0; i < 1000; i++) {
    const position_t pos = keyed(0x9E3779B97F4A7C15ull * (i + 1));
    store_tt(&pos, 0, 60, 0, TT_EXACT, 0);
  }
  const double entries  = 4.0 * double(TT_size);
  // With 1000 writes spread at random over 4 × 65536 = 262144 entries, 1 − (1 − 1/262144)^1000 ≈
  // 0.0038 of them are in use, which truncates to 3 per mille.
  const int    expected = int((1 - std::exp(1000 * std::log(1 - 1 / entries))) * 1000);
  EXPECT_EQ(hashfull(), expected);
  EXPECT_GT(hashfull(), 0);
  tt_new_search();
  EXPECT_EQ(hashfull(), 0) << "a new search starts at 0 whatever the table holds";
}

TEST_F(ClassicTTEntries, ClearingEmptiesEveryEntry) {
  const position_t pos = keyed(0xFEED);
  store_tt(&pos, 5, 60, 0x111, TT_LOWER, 1);
  clear_tt();
  EXPECT_EQ(tt_probe(pos.key), nullptr);
  for (uint64_t i = 0; i < TT_size * 4; i++)
    ASSERT_EQ(TT[i].value(), 0u) << "entry " << i;
}

}  // namespace
