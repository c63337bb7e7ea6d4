// The learning table and its file: the byte layout, the conditions under
// which a record may stand for a search, and saves that never leave a
// damaged file behind.

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "classic_files.h"
#include "classic_setup.h"
#include "learn.h"
#include "search_setup.h"
#include "think.h"

namespace {

class ClassicLearnTest : public ::testing::Test {
protected:
  void SetUp() override {
    init_classic_board();
    ASSERT_TRUE(dir.ok());
    clear_learning();
    Options.ks_weight[0] = Options.ks_weight[1] = 128;
  }
  std::string file(const char* name = "learn.bin") const { return dir.file(name); }

  ScratchDir dir;
};

// Little-endian bytes of v.
std::string le(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; i++, v >>= 8)
    s += char(v & 0xFF);
  return s;
}

}  // namespace

TEST_F(ClassicLearnTest, AFreshTableSavesAsZeroBytes) {
  init_learning(file().c_str());  // no file: an empty table
  ASSERT_TRUE(save_learning(file().c_str()));
  EXPECT_EQ(read_file(file()), std::string(LEARN_FILE_SIZE, '\0'));
  EXPECT_EQ(dir.names(), std::vector<std::string>{ "learn.bin" }) << "no temporary file left behind";
}

// Every field little-endian in its place, bytes 0x0A (a line feed to a text
// stream) included, and a reload gives the same bytes back.
TEST_F(ClassicLearnTest, RecordsRoundTripByteForByte) {
  const hashkey_t key = 0x0A1B2C3D4E5F0A0AULL;  // slot 0x0A0A
  store_learning_data(key, 0x0A0B0C0D, 0x0000000A, -2, 0x0A0A, -0x0A0A);
  learn_entry_t& e = LearnTable[key & (LEARN_TABLE_SIZE - 1)];
  e.timestamp      = 0x0A0A0A0A;
  std::memcpy(e.pad, "\x0A\x01\x0A\x02", 4);
  ASSERT_TRUE(save_learning(file().c_str()));

  std::string bytes = read_file(file());
  ASSERT_EQ(bytes.size(), size_t(LEARN_FILE_SIZE));
  const std::string expected = le(key, 8) + le(0x0A0B0C0D, 4) + le(0x0A, 4) + le(0x0A0A0A0A, 4) + le(uint32_t(-2), 4)
                             + le(0x0A0A, 2) + le(uint16_t(-0x0A0A), 2) + "\x0A\x01\x0A\x02";
  EXPECT_EQ(bytes.substr(size_t(0x0A0A) * LEARN_RECORD_SIZE, LEARN_RECORD_SIZE), expected);
  bytes.replace(size_t(0x0A0A) * LEARN_RECORD_SIZE, LEARN_RECORD_SIZE, std::string(LEARN_RECORD_SIZE, '\0'));
  EXPECT_EQ(bytes, std::string(LEARN_FILE_SIZE, '\0')) << "every other record empty";

  clear_learning();
  init_learning(file().c_str());
  EXPECT_EQ(e.key, key);
  EXPECT_EQ(e.move, 0x0A0B0C0D);
  EXPECT_EQ(e.time, -2);
  EXPECT_EQ(e.score, -0x0A0A);
  ASSERT_TRUE(save_learning(file("again.bin").c_str()));
  EXPECT_EQ(read_file(file("again.bin")), read_file(file()));
}

// Bytes beyond the end of a short file read as 0xFF: such records match no
// position.
TEST_F(ClassicLearnTest, AShortFileFillsTheRestWithOnes) {
  position_t pos = position_from(StartFen);
  store_learning_data(pos.key, text_move(pos, "e2e4"), 1, 100, 10, 0);
  write_file(file(), std::string(36, '\0'));
  init_learning(file().c_str());
  EXPECT_EQ(LearnTable[0].key, 0u);
  EXPECT_EQ(LearnTable[1].key, 0xFFFFFFFF00000000ULL);
  EXPECT_EQ(LearnTable[LEARN_TABLE_SIZE - 1].key, ~0ULL);
  EXPECT_EQ(LearnTable[LEARN_TABLE_SIZE - 1].depth, -1);
  move_t m, pm;
  EXPECT_EQ(get_learning_data_at_root(&pos, 0, &m, &pm), 0);
}

TEST_F(ClassicLearnTest, ARecordServesSearchesAtLeastOnePlyShallower) {
  position_t   pos = position_from(StartFen);
  const move_t e4  = text_move(pos, "e2e4");
  store_learning_data(pos.key, e4, 1, 1000, 8, 77);
  struct Case {
    int depth, ply, ks0, ks1, found;
  };
  const Case cases[] = {
    { 420, 0, 128, 128, 1 },
    { 421, 0, 128, 128, 0 },
    { 420, 2, 128, 128, 1 },
    // An odd ply takes the record only when both sides are weighed alike.
    { 60, 1, 128, 166, 0 },
    { 60, 1, 166, 128, 0 },
    { 60, 1, 147, 147, 1 },
  };
  for (const Case& c : cases) {
    Options.ks_weight[0] = c.ks0;
    Options.ks_weight[1] = c.ks1;
    move_t m = 0, pm = 0;
    int    score = 0;
    EXPECT_EQ(get_learning_data(&pos, c.depth, c.ply, &m, &pm, &score), c.found)
        << "depth " << c.depth << " ply " << c.ply << " weights " << c.ks0 << "/" << c.ks1;
    if (c.found) {
      EXPECT_EQ(m, e4);
      EXPECT_EQ(pm, MOVE_END);
      EXPECT_EQ(score, 77);
    }
  }
}

// Through the options as a search reads them: unequal "Aggressiveness" and
// "Cowardice" weigh the two kings differently, analyse mode alike.
TEST_F(ClassicLearnTest, OddPliesTakeRecordsInAnalyseModeOnly) {
  init_classic_engine();
  clear_learning();
  position_t pos = position_from(StartFen);
  store_learning_data(pos.key, text_move(pos, "e2e4"), 1, 1000, 8, 0);
  move_t      m, pm;
  int         score;
  OptionGuard weights{ { "Aggressiveness", "130" }, { "Cowardice", "100" } };
  init_engine_options(WHITE);
  EXPECT_FALSE(eval_is_symmetric());
  EXPECT_EQ(get_learning_data(&pos, 60, 1, &m, &pm, &score), 0);
  EXPECT_EQ(get_learning_data(&pos, 60, 2, &m, &pm, &score), 1);
  OptionGuard analyse{ { "UCI_AnalyseMode", "true" } };
  init_engine_options(WHITE);
  EXPECT_TRUE(eval_is_symmetric());
  EXPECT_EQ(get_learning_data(&pos, 60, 1, &m, &pm, &score), 1);
}

TEST_F(ClassicLearnTest, ARecordAnswersAGoOfNoMoreTimeThanItHad) {
  position_t   pos   = position_from(StartFen);
  const move_t d4    = text_move(pos, "d2d4");
  position_t   after = pos;
  undo_info_t  u;
  make_move(&after, d4, &u);
  const move_t d5 = text_move(after, "d7d5");
  store_learning_data(pos.key, d4, d5, 5000, 9, 0);
  for (int time : { 0, 4999, 5000, 5001 }) {
    move_t m = 0, pm = 0;
    EXPECT_EQ(get_learning_data_at_root(&pos, time, &m, &pm), time <= 5000) << time;
    if (time <= 5000) {
      EXPECT_EQ(m, d4);
      EXPECT_EQ(pm, d5);
    }
  }
}

TEST_F(ClassicLearnTest, TwoKeysOfOneSlotTheLaterStoreWins) {
  position_t      pos   = position_from(StartFen);
  const move_t    e4    = text_move(pos, "e2e4");
  const hashkey_t other = pos.key ^ (hashkey_t(1) << 40);  // same low 14 bits
  move_t          m, pm;
  store_learning_data(pos.key, e4, 1, 5000, 9, 0);
  store_learning_data(other, e4, 1, 5000, 9, 0);
  EXPECT_EQ(get_learning_data_at_root(&pos, 100, &m, &pm), 0);
  EXPECT_EQ(LearnTable[pos.key & (LEARN_TABLE_SIZE - 1)].key, other);
  store_learning_data(pos.key, e4, 1, 5000, 9, 0);
  EXPECT_EQ(get_learning_data_at_root(&pos, 100, &m, &pm), 1);
}

// A damaged file can hold any number where a move should be.
TEST_F(ClassicLearnTest, OnlyLegalMovesAreTakenFromTheTable) {
  position_t   pos = position_from(StartFen);
  const move_t e4  = text_move(pos, "e2e4");
  move_t       m = 0, pm = 0;
  int          score = 0;
  for (move_t bad : { move_t(0x12345678), move_t(0), move_t(1), move_t(E2 << 7 | E5), move_t(E7 << 7 | E5) }) {
    store_learning_data(pos.key, bad, 1, 5000, 9, 0);
    EXPECT_EQ(get_learning_data_at_root(&pos, 100, &m, &pm), 0) << std::hex << bad;
    EXPECT_EQ(get_learning_data(&pos, 60, 0, &m, &pm, &score), 0) << std::hex << bad;
  }
  // The stored word is matched by its squares, promotion and castling flag;
  // what comes out is the engine's own word.  A bad reply becomes "no reply".
  store_learning_data(pos.key, e4 & MOVE_ID, E2 << 7 | E4, 5000, 9, 0);
  ASSERT_EQ(get_learning_data_at_root(&pos, 100, &m, &pm), 1);
  EXPECT_EQ(m, e4);
  EXPECT_EQ(pm, MOVE_END);
}

// With the king next to its castling square (Chess960) a king step and a
// castle share squares and promotion: each learned move and reply comes back
// as itself.
TEST_F(ClassicLearnTest, ACastleComesBackAsACastle) {
  position_t   pos  = position_from("r4k1r/pppppppp/8/8/8/8/PPPPPPPP/R4K1R w HAha - 0 1");
  const move_t step = text_move(pos, "f1g1"), castle = text_move(pos, "f1h1");
  ASSERT_EQ(step & MOVE_ID, castle & MOVE_ID);
  ASSERT_TRUE(move_is_castle(castle));
  for (move_t move : { step, castle }) {
    position_t  after = pos;
    undo_info_t u;
    make_move(&after, move, &u);
    for (const char* reply_text : { "f8g8", "f8h8" }) {
      const move_t reply = text_move(after, reply_text);
      store_learning_data(pos.key, move, reply, 5000, 9, 0);
      move_t m = 0, pm = 0;
      int    score = 0;
      ASSERT_EQ(get_learning_data_at_root(&pos, 100, &m, &pm), 1);
      EXPECT_EQ(m, move);
      EXPECT_EQ(pm, reply);
      ASSERT_EQ(get_learning_data(&pos, 60, 0, &m, &pm, &score), 1);
      EXPECT_EQ(m, move);
      EXPECT_EQ(pm, reply);
    }
  }
}

// The file is replaced whole or not at all: a save that cannot be finished
// (here the file-size limit stops the write half-way, as a full disk would)
// leaves the previous file and no temporary one.
TEST_F(ClassicLearnTest, AFailedSaveKeepsThePreviousFile) {
  const std::string previous(LEARN_FILE_SIZE, '\x5A');
  write_file(file(), previous);
  store_learning_data(0x1234, 0x5678, 1, 1, 1, 1);

  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small   = old;
  small.rlim_cur = LEARN_FILE_SIZE / 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = save_learning(file().c_str());
  setrlimit(RLIMIT_FSIZE, &old);

  EXPECT_FALSE(saved);
  EXPECT_EQ(read_file(file()), previous);
  EXPECT_EQ(dir.names(), std::vector<std::string>{ "learn.bin" });

  EXPECT_FALSE(save_learning(file("missing/learn.bin").c_str()));
  ASSERT_TRUE(save_learning(file().c_str()));
  EXPECT_NE(read_file(file()), previous);
}
