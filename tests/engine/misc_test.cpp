#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "misc.h"

TEST(Misc, IntToString) {
  struct Case {
    int         n;
    const char* text;
  };
  const Case cases[] = {
    { 0, "0" }, { 40, "40" }, { -5, "-5" }, { 2147483647, "2147483647" }, { -2147483647 - 1, "-2147483648" }
  };
  for (const Case& c : cases)
    EXPECT_EQ(int_to_string(c.n), c.text) << c.n;
}

TEST(Misc, EngineName) {
  EXPECT_EQ(engine_name(), "Tarnwick " + EngineVersion);
  EXPECT_EQ(EngineVersion.substr(0, 7), "081204 ");
  struct Case {
    const char* date;
    const char* name;
  };
  const Case cases[] = { { "Dec  7 2008", "Tarnwick 081207" },
                         { "Jan 31 2026", "Tarnwick 260131" },
                         { "Xyz 12 2010", "Tarnwick 100012" } };
  for (const Case& c : cases)
    EXPECT_EQ(engine_name_from_build_date(c.date), c.name) << c.date;
}

// A large table is aligned to a cache line, from 2 MB on to 2 MB, and every
// byte asked for can be written, also for sizes that are no multiple of the
// alignment.
TEST(Misc, LargeTablesAreAligned) {
  struct Case {
    size_t    bytes;
    uintptr_t alignment;
  };
  const Case cases[] = {
    { 64, 64 }, { 1000, 64 }, { size_t(2) << 20, size_t(2) << 20 }, { (size_t(3) << 20) + 8, size_t(2) << 20 }
  };
  for (const Case& c : cases) {
    void* table = allocate_large_table(c.bytes);
    ASSERT_NE(table, nullptr) << c.bytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % c.alignment, 0u) << c.bytes;
    std::memset(table, 0xA5, c.bytes);
    free_large_table(table);
  }
}

TEST(Misc, CpuCountIsCapped) {
  unsigned hw       = std::thread::hardware_concurrency();
  int      expected = hw == 0 ? 1 : (hw > 8 ? 8 : static_cast<int>(hw));
  EXPECT_EQ(cpu_count(), expected);
}

// Search times are differences of this clock; it must be the monotonic one,
// which a step of the wall clock cannot move. Readings of the two agree.
TEST(Misc, ClockIsTheMonotonicClock) {
  using namespace std::chrono;
  int64_t steady = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(double(get_system_time()), double(steady), 1000.0);
}

TEST(Misc, ClockMeasuresMilliseconds) {
  int64_t t0 = get_system_time();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  int64_t elapsed = get_system_time() - t0;
  EXPECT_GE(elapsed, 140);
  EXPECT_LT(elapsed, 2000);
}

// The one reader of standard input, with fd 0 replaced by a pipe. It runs
// the reader to end of input, so nothing else in this process reads stdin.
TEST(Misc, InputReaderOverAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int savedStdin = dup(0);
  ASSERT_EQ(dup2(fds[0], 0), 0);
  close(fds[0]);

  EXPECT_FALSE(Bioskey());  // empty pipe

  const std::string data = "uci\r\nisready\n\n  \r\nsplit ";
  ASSERT_EQ(write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
  EXPECT_TRUE(Bioskey());

  std::string line;
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, "uci");
  EXPECT_TRUE(Bioskey());  // the rest is in the reader's buffer now
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, "isready");
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, "  ");

  // A line far longer than a pipe's buffer comes out whole.
  const std::string longLine(300000, 'x');
  std::thread       writer([&] {
    std::string more = longLine + "\n";
    for (size_t done = 0; done < more.size();) {
      ssize_t n = write(fds[1], more.data() + done, more.size() - done);
      if (n <= 0)
        break;
      done += static_cast<size_t>(n);
    }
  });
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, "split " + longLine);
  writer.join();

  // A last line without a line feed still comes out; then the end of input.
  ASSERT_EQ(write(fds[1], "tail", 4), 4);
  close(fds[1]);  // the writing end is closed: input is waiting (its end)
  EXPECT_TRUE(Bioskey());
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, "tail");
  EXPECT_TRUE(Bioskey());
  EXPECT_FALSE(read_input_line(line));
  EXPECT_TRUE(Bioskey());
  EXPECT_FALSE(read_input_line(line));

  dup2(savedStdin, 0);
  close(savedStdin);
}
