#pragma once

// Files for the classic engine's book, learning and benchmark tests: a
// scratch directory of the test's own, whole-file reads and writes, and a
// writer of small opening books keyed with the engine's own Zobrist keys.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

#include "position.h"

#ifndef TARNWICK_TEST_WORKDIR
#error "TARNWICK_TEST_WORKDIR must name the tests' working directory"
#endif

// A new empty directory under the tests' working directory, removed with
// everything in it when the object goes.  Tests that run in parallel each
// have their own, so none rewrites another's files.
class ScratchDir {
public:
  ScratchDir() {
    std::string pattern = std::string(TARNWICK_TEST_WORKDIR) + "/classic_XXXXXX";
    if (mkdtemp(pattern.data()))
      dir = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!dir.empty())
      std::filesystem::remove_all(dir, ignored);
  }
  ScratchDir(const ScratchDir&)            = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool                     ok() const { return !dir.empty(); }
  const std::string&       path() const { return dir; }
  std::string              file(const std::string& name) const { return dir + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }

private:
  std::string dir;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One book record: the position's key, the move's squares and promotion
// bits as the file keeps them, and the two weight factors.
struct BookRecord {
  hashkey_t key;
  uint32_t  move16;  // to-square bits 0-6, from-square 7-13, promotion bits 14-15
  uint32_t  factor;
  uint32_t  score;
};

// The 16-bit move field of a record: promotion 5 (queen) is kept as 1, 4
// (rook) cannot be kept and is lost.
constexpr uint32_t book_move(int from, int to, int promotion = 0) {
  return uint32_t(to | from << 7 | (promotion & 3) << 14);
}

// The bytes of a book holding records, sorted by key as a book must be
// (records of one key keep their given order).
inline std::string book_bytes(std::vector<BookRecord> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const BookRecord& a, const BookRecord& b) { return (a.key >> 16) < (b.key >> 16); });
  std::string bytes;
  auto        put = [&bytes](uint64_t v, int n) {
    for (int i = n - 1; i >= 0; i--)
      bytes += char(v >> (8 * i) & 0xFF);
  };
  for (const BookRecord& r : records) {
    put((r.key & ~uint64_t(0xFFFF)) | (r.move16 & 0xFFFF), 8);
    put(r.factor, 4);
    put(r.score, 4);
  }
  return bytes;
}
