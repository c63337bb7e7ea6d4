#include "learn.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "io.h"
#include "move.h"
#include "movegen.h"
#include "options.h"
#include "record.h"

learn_entry_t LearnTable[LEARN_TABLE_SIZE];

namespace {

static_assert((LEARN_TABLE_SIZE & (LEARN_TABLE_SIZE - 1)) == 0, "the slot is a mask of the key");
constexpr hashkey_t SLOT_MASK = LEARN_TABLE_SIZE - 1;

// Little-endian fields of one record.
uint64_t get_le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; i--)
    v = v << 8 | p[i];
  return v;
}

void put_le(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; i++, v >>= 8)
    p[i] = uint8_t(v);
}

void decode_entry(const uint8_t* p, learn_entry_t* e) {
  e->key        = get_le(p, 8);
  e->move       = move_t(uint32_t(get_le(p + 8, 4)));
  e->pondermove = move_t(uint32_t(get_le(p + 12, 4)));
  e->timestamp  = int32_t(uint32_t(get_le(p + 16, 4)));
  e->time       = int32_t(uint32_t(get_le(p + 20, 4)));
  e->depth      = int16_t(uint16_t(get_le(p + 24, 2)));
  e->score      = int16_t(uint16_t(get_le(p + 26, 2)));
  std::memcpy(e->pad, p + 28, 4);
}

void encode_entry(const learn_entry_t* e, uint8_t* p) {
  put_le(p, e->key, 8);
  put_le(p + 8, uint32_t(e->move), 4);
  put_le(p + 12, uint32_t(e->pondermove), 4);
  put_le(p + 16, uint32_t(e->timestamp), 4);
  put_le(p + 20, uint32_t(e->time), 4);
  put_le(p + 24, uint16_t(e->depth), 2);
  put_le(p + 26, uint16_t(e->score), 2);
  std::memcpy(p + 28, e->pad, 4);
}

// The file passes through a buffer of this many records, on the stack: the
// table is read and written without a heap allocation, so a save at "quit"
// under a tight memory limit cannot be refused for the want of a buffer.
constexpr int CHUNK_RECORDS = 128;
static_assert(LEARN_TABLE_SIZE % CHUNK_RECORDS == 0, "whole chunks");

bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool write_table(int fd) {
  uint8_t chunk[CHUNK_RECORDS * LEARN_RECORD_SIZE];
  for (int first = 0; first < LEARN_TABLE_SIZE; first += CHUNK_RECORDS) {
    for (int i = 0; i < CHUNK_RECORDS; i++)
      encode_entry(&LearnTable[first + i], &chunk[size_t(i) * LEARN_RECORD_SIZE]);
    if (!write_all(fd, chunk, sizeof chunk))
      return false;
  }
  return true;
}

// Writes the table to a new file beside file_name, flushes it to the disk
// and renames it over file_name: readers see the old file or the new one,
// never a part of either.  The new file is created as fopen would create it
// (mode 0666 less the umask).
bool replace_file(const char* file_name) {
  char      temp[4096];
  const int length = std::snprintf(temp, sizeof temp, "%s.%ld.tmp", file_name, long(getpid()));
  if (length < 0 || size_t(length) >= sizeof temp)
    return false;
  unlink(temp);
  int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  bool ok = write_table(fd) && fsync(fd) == 0;
  ok      = close(fd) == 0 && ok;
  if (ok)
    ok = std::rename(temp, file_name) == 0;
  if (!ok)
    unlink(temp);
  return ok;
}

// The reply after move, when it is a legal move there; else 1.
move_t legal_reply(position_t* pos, move_t move, move_t pondermove) {
  if (pondermove == MOVE_NULL || pondermove == MOVE_END)
    return MOVE_END;
  undo_info_t u;
  make_move(pos, move, &u);
  move_t reply = legal_move_matching(pos, pondermove, MOVE_ID_AND_CASTLE);
  unmake_move(pos, move, &u);
  return reply ? reply : MOVE_END;
}

}  // namespace

void init_learning(const char* file_name) {
  std::memset(LearnTable, 0, sizeof(LearnTable));
  FILE* f = open_regular_file(file_name);
  if (!f)
    return;
  uint8_t chunk[CHUNK_RECORDS * LEARN_RECORD_SIZE];
  for (int first = 0; first < LEARN_TABLE_SIZE; first += CHUNK_RECORDS) {
    std::memset(chunk, 0xFF, sizeof chunk);  // a short file leaves the 0xFF bytes
    (void)std::fread(chunk, 1, sizeof chunk, f);
    for (int i = 0; i < CHUNK_RECORDS; i++)
      decode_entry(&chunk[size_t(i) * LEARN_RECORD_SIZE], &LearnTable[first + i]);
  }
  std::fclose(f);
}

bool save_learning(const char* file_name) { return replace_file(file_name); }

void clear_learning() { std::memset(LearnTable, 0, sizeof(LearnTable)); }

void store_learning_data(hashkey_t key, move_t move, move_t pondermove, int time, int depth, int score) {
  learn_entry_t& e = LearnTable[key & SLOT_MASK];
  e.key            = key;
  e.move           = move;
  e.pondermove     = pondermove;
  e.timestamp      = int32_t(get_time());  // its low 32 bits
  e.time           = time;
  e.depth          = int16_t(depth);
  e.score          = int16_t(score);
}

int get_learning_data(position_t* pos, int depth, int ply, move_t* move, move_t* pondermove, int* score) {
  const learn_entry_t& e = LearnTable[pos->key & SLOT_MASK];
  if (e.key != pos->key)
    return 0;
  // A score is for the side to move at the root; at an odd ply it stands for
  // the other side only when both are evaluated alike.
  if ((ply & 1) && !eval_is_symmetric())
    return 0;
  // The stored search must be at least one ply deeper than this one.
  if (depth > int(uint16_t(e.depth)) * ONE_PLY - ONE_PLY)
    return 0;
  move_t m = legal_move_matching(pos, e.move, MOVE_ID_AND_CASTLE);
  if (!m)
    return 0;
  *move       = m;
  *pondermove = legal_reply(pos, m, e.pondermove);
  *score      = e.score;
  return 1;
}

int get_learning_data_at_root(position_t* pos, int time, move_t* move, move_t* pondermove) {
  const learn_entry_t& e = LearnTable[pos->key & SLOT_MASK];
  if (e.key != pos->key || time > e.time)
    return 0;
  move_t m = legal_move_matching(pos, e.move, MOVE_ID_AND_CASTLE);
  if (!m)
    return 0;
  *move       = m;
  *pondermove = legal_reply(pos, m, e.pondermove);
  return 1;
}

bool eval_is_symmetric() { return Options.ks_weight[0] == Options.ks_weight[1]; }
