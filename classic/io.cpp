#include "io.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "options.h"

namespace {

// ---------------------------------------------------------------------------
// The input reader's state.  Only the main thread reads input: no lock.
// ---------------------------------------------------------------------------

// Bytes asked of fd 0 at a time.  The buffer grows to hold a long line whole
// (up to MAX_INPUT_LINE and one read more) and keeps its size afterwards, so
// reading a line allocates nothing once the longest line so far has fit.
constexpr size_t READ_CHUNK = 16384;

std::vector<char> InputBuffer(READ_CHUNK);
size_t            InputStart   = 0;  // the bytes from InputStart to InputEnd are read and not yet handed out
size_t            InputEnd     = 0;
bool              InputEnded   = false;  // end of input or a read error has been seen
bool              DroppingLine = false;  // the rest of an overlong line is read and dropped

// Room for one read behind InputEnd: the bytes are moved to the front, and
// the buffer grows when that is not enough.  False when it cannot grow for
// want of memory; the buffer is then as it was.
bool make_room() {
  if (InputBuffer.size() - InputEnd < READ_CHUNK && InputStart > 0) {
    std::memmove(InputBuffer.data(), InputBuffer.data() + InputStart, InputEnd - InputStart);
    InputEnd -= InputStart;
    InputStart = 0;
  }
  if (InputBuffer.size() - InputEnd < READ_CHUNK) {
    try {
      InputBuffer.resize(std::max(InputBuffer.size() * 2, InputEnd + READ_CHUNK));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  return true;
}

// Reads what fd 0 has into the room make_room has made; blocks until data
// arrives.  False (and InputEnded) at end of input or on a read error.
bool fill_input_buffer() {
  for (;;) {
    ssize_t n = read(0, InputBuffer.data() + InputEnd, InputBuffer.size() - InputEnd);
    if (n > 0) {
      InputEnd += size_t(n);
      return true;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {  // input handed over non-blocking
      pollfd fd{ 0, POLLIN, 0 };
      poll(&fd, 1, -1);
      continue;
    }
    InputEnded = true;
    return false;
  }
}

// Drops everything buffered: the bytes of a line being dropped.
void drop_input() { InputStart = InputEnd = 0; }

void report_overlong_line() { print_line("info string Input line longer than %zu characters dropped", MAX_INPUT_LINE); }
void report_line_without_memory() { print_line("info string Not enough memory for an input line: dropped"); }

// Hands out the bytes from InputStart up to end as a line (without a carriage
// return at its end) and drops skip more bytes (the line feed) with them.
// False, after one message, for a line over the bound.
bool take_input(std::string& line, size_t end, size_t skip) {
  const char* text   = InputBuffer.data() + InputStart;
  size_t      length = end - InputStart;
  if (length > 0 && text[length - 1] == '\r')
    length--;
  bool fits = length <= MAX_INPUT_LINE;
  if (!fits)
    report_overlong_line();
  else
    try {
      line.assign(text, length);
    } catch (const std::bad_alloc&) {
      report_line_without_memory();
      fits = false;
    }
  InputStart = end + skip;
  if (InputStart == InputEnd)
    drop_input();
  return fits;
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

std::mutex OutputLock;

// Case folding of command words: ASCII capitals and the Latin-1 capitals but
// 0xC5 map to their small letters.
unsigned char fold_case(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC1 && c <= 0xC4) || (c >= 0xC6 && c <= 0xDA))
    return c + 0x20;
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------

int64_t get_time() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// Standard input
// ---------------------------------------------------------------------------

int Bioskey() {
  if (InputStart < InputEnd || InputEnded)
    return 1;
  pollfd fd{ 0, POLLIN, 0 };
  return poll(&fd, 1, 0) > 0;  // readable, hung up or in error: a read won't block
}

bool read_input_line(std::string& line) {
  // The bytes behind InputStart known to hold no line feed: a long line is
  // scanned once, however many reads it takes (a read may move the bytes to
  // the front of the buffer, so the count is kept from InputStart).
  size_t scanned = 0;
  for (;;) {
    const char* from = InputBuffer.data() + InputStart + scanned;
    const void* eol  = std::memchr(from, '\n', InputEnd - InputStart - scanned);
    if (eol) {
      const size_t end = size_t(static_cast<const char*>(eol) - InputBuffer.data());
      scanned          = 0;
      if (DroppingLine) {  // the end of a line already reported
        DroppingLine = false;
        InputStart   = end + 1;
        if (InputStart == InputEnd)
          drop_input();
        continue;
      }
      if (take_input(line, end, 1))
        return true;
      continue;
    }
    // Past the bound (a carriage return may still come before the line
    // feed): one message, and the line is dropped as it comes.
    if (!DroppingLine && InputEnd - InputStart > MAX_INPUT_LINE + 1) {
      report_overlong_line();
      DroppingLine = true;
    }
    if (!DroppingLine && !InputEnded && !make_room()) {
      report_line_without_memory();
      DroppingLine = true;
    }
    if (DroppingLine)
      drop_input();  // the buffer never shrinks: an empty one has room for a read
    scanned = InputEnd - InputStart;
    if (InputEnded || !fill_input_buffer()) {
      DroppingLine = false;
      if (InputStart == InputEnd)
        return false;
      if (take_input(line, InputEnd, 0))  // a last line without a line feed
        return true;
      return false;
    }
  }
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type is
// then checked on the open file itself, so nothing can change in between.
std::FILE* open_regular_file(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* f = fdopen(fd, "rb");
  if (!f)
    close(fd);
  return f;
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

int win32_strncasecmp(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    const unsigned char x = fold_case(static_cast<unsigned char>(a[i]));
    const unsigned char y = fold_case(static_cast<unsigned char>(b[i]));
    if (x != y)
      return int(x) - int(y);
    if (x == '\0')
      return 0;
  }
  return 0;
}

char* move2str(move_t m, char* buf) {
  if (m == MOVE_NULL) {
    std::snprintf(buf, MOVE_TEXT_SIZE, "0000");
    return buf;
  }
  if (m == MOVE_END) {
    std::snprintf(buf, MOVE_TEXT_SIZE, "(none)");
    return buf;
  }
  const int from    = move_from(m);
  int       to_file = file_of(move_to(m));
  if (Options.frc && move_is_castle(m))
    to_file = to_file == 6 ? InitialKRSQ : to_file == 2 ? InitialQRSQ : to_file;
  const char promotion = " pnbrqk "[move_promotion(m)];
  std::snprintf(buf, MOVE_TEXT_SIZE, "%c%c%c%c", 'a' + file_of(from), '1' + rank_of(from), 'a' + to_file,
                '1' + rank_of(move_to(m)));
  if (move_promotion(m))
    buf[4] = promotion, buf[5] = '\0';
  return buf;
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

void line_start(line_buffer_t* line) {
  line->length  = 0;
  line->text[0] = '\0';
}

void line_append(line_buffer_t* line, const char* format, ...) {
  // One byte stays free for the line feed.
  const size_t room = sizeof line->text - 1 - line->length;
  va_list      args;
  va_start(args, format);
  const int n = std::vsnprintf(line->text + line->length, room, format, args);
  va_end(args);
  if (n > 0)
    line->length += size_t(n) < room ? size_t(n) : room - 1;
}

void print_move(line_buffer_t* line, move_t m) {
  char text[MOVE_TEXT_SIZE];
  line_append(line, "%s ", move2str(m, text));
}

void emit_line(line_buffer_t* line) {
  line->text[line->length] = '\n';
  std::lock_guard<std::mutex> lock(OutputLock);
  std::fwrite(line->text, 1, line->length + 1, stdout);
  std::fflush(stdout);
}

void print_lines(std::string_view text) {
  std::lock_guard<std::mutex> lock(OutputLock);
  while (!text.empty()) {
    const size_t end    = text.find('\n');
    const size_t length = end == std::string_view::npos ? text.size() : end + 1;
    std::fwrite(text.data(), 1, length, stdout);
    std::fflush(stdout);
    text.remove_prefix(length);
  }
}

void print_line(const char* format, ...) {
  line_buffer_t line;
  line_start(&line);
  const size_t room = sizeof line.text - 1;
  va_list      args;
  va_start(args, format);
  const int n = std::vsnprintf(line.text, room, format, args);
  va_end(args);
  if (n > 0)
    line.length = size_t(n) < room ? size_t(n) : room - 1;
  emit_line(&line);
}

// ---------------------------------------------------------------------------
// Table memory
// ---------------------------------------------------------------------------

namespace {

constexpr size_t HUGE_PAGE_BYTES = size_t(2) << 20;

void* allocate_huge_pages(size_t bytes) {
  const size_t size = (bytes + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
  void*        p    = std::aligned_alloc(HUGE_PAGE_BYTES, size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (p)
    madvise(p, size, MADV_HUGEPAGE);
#endif
  return p;
}

}  // namespace

void* (*TableMemoryAllocator)(size_t bytes) = allocate_huge_pages;

void* allocate_table_memory(size_t bytes) { return TableMemoryAllocator(bytes); }

void free_table_memory(void* p) { std::free(p); }

// ---------------------------------------------------------------------------
// The exit when memory runs out
// ---------------------------------------------------------------------------

namespace {

std::terminate_handler DefaultTerminate = nullptr;
std::atomic_flag       MemoryExitTaken  = ATOMIC_FLAG_INIT;

// std::terminate's handler.  The line is written and the process ended
// without allocating and without the exit handlers (the thread that runs out
// may be a search helper those would wait for); a second thread out of
// memory waits for the first one's exit.
[[noreturn]] void terminate_on_bad_alloc() {
  bool out_of_memory = false;
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    } catch (...) {
    }
  }
  if (!out_of_memory) {
    if (DefaultTerminate)
      DefaultTerminate();
    std::abort();
  }
  if (!MemoryExitTaken.test_and_set()) {
    static const char              message[] = "Cannot allocate memory\n";
    [[maybe_unused]] const ssize_t written   = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(1);
  }
  for (;;)
    pause();
}

}  // namespace

void exit_on_uncaught_bad_alloc() { DefaultTerminate = std::set_terminate(terminate_on_bad_alloc); }
