#include "misc.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <limits.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr std::string_view ProductWord = "Tarnwick ";
constexpr int              MaxCpus     = 8;

// The size of a huge page on x86-64 Linux, and of a cache line.
constexpr std::size_t HugePageSize  = std::size_t(2) << 20;
constexpr std::size_t CacheLineSize = 64;

// The input reader's state. Only the main thread reads input, so it needs no lock.
std::string InputBuffer;           // bytes read from fd 0 but not yet handed out
bool        InputEnded   = false;  // end of input or a read error has been seen
bool        DroppingLine = false;  // the rest of a line there was no memory for is read and dropped
unsigned    DroppedLines = 0;      // counts the drops, which move the bytes of InputBuffer

// Room InputBuffer keeps between lines. It fills in chunks of 4 KB and only
// while it holds no whole line, so only a long line grows it beyond this.
constexpr std::size_t KeptInputCapacity = 64 * 1024;

// Appends bytes read from fd 0 to InputBuffer, which holds no line feed
// while it is filled. A line there is no memory for is dropped up to its
// line feed, with one line of text, and the bytes after it are kept.
void take_input(const char* bytes, std::size_t n) {
  if (DroppingLine) {
    const char* eol = static_cast<const char*>(std::memchr(bytes, '\n', n));
    if (!eol)
      return;
    DroppingLine = false;
    n -= std::size_t(eol + 1 - bytes);
    bytes = eol + 1;
  }
  try {
    InputBuffer.append(bytes, n);
  } catch (const std::bad_alloc&) {
    report_line_without_memory();
    std::string().swap(InputBuffer);
    DroppingLine = true;
    DroppedLines++;
    take_input(bytes, n);
  }
}

// Takes the line that ends at eol, with its line feed, out of InputBuffer.
// A buffer grown for a long line gives that memory back; when there is no
// memory for the smaller copy, it stays as it is.
void take_line_out(size_t eol) {
  InputBuffer.erase(0, std::min(eol + 1, InputBuffer.size()));
  if (InputBuffer.capacity() > KeptInputCapacity)
    InputBuffer.shrink_to_fit();
}

// Reads one chunk from fd 0 into InputBuffer; blocks until data arrives.
// Returns false (and sets InputEnded) at end of input or on a read error.
bool fill_input_buffer() {
  char chunk[4096];
  for (;;) {
    ssize_t n = read(0, chunk, sizeof chunk);
    if (n > 0) {
      take_input(chunk, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {  // stdin handed over non-blocking
      pollfd fd{ 0, POLLIN, 0 };
      poll(&fd, 1, -1);
      continue;
    }
    InputEnded = true;
    return false;
  }
}

std::mutex OutputLock;

}  // namespace


std::string engine_name() {
  return EngineVersion.empty() ? engine_name_from_build_date(__DATE__) : std::string(ProductWord) + EngineVersion;
}

// The build date has the compiler's form "Mmm dd yyyy" (a blank before a
// one-digit day), e.g. "Dec  7 2008" gives "Tarnwick 081207".
std::string engine_name_from_build_date(const std::string& buildDate) {
  static constexpr std::string_view Months[12] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
  std::string                       date       = buildDate;
  date.resize(11, ' ');  // guard against a short text

  int month = 0;
  for (int i = 0; i < 12; i++)
    if (date.compare(0, 3, Months[i]) == 0)
      month = i + 1;

  int day = 0;
  for (size_t i = (date[4] == ' ' ? 5 : 4); i < 6 && date[i] >= '0' && date[i] <= '9'; i++)
    day = day * 10 + (date[i] - '0');

  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d%02d", month % 100, day % 100);
  return std::string(ProductWord) + date.substr(9, 2) + digits;
}

int64_t get_system_time() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool Bioskey() {
  if (!InputBuffer.empty() || InputEnded)
    return true;
  pollfd fd{ 0, POLLIN, 0 };
  return poll(&fd, 1, 0) > 0;  // readable, hung up or in error: a read won't block
}

bool read_input_line(std::string& line) {
  for (;;) {
    size_t scanned = 0;  // bytes known to hold no line feed: long lines stay linear
    size_t eol;
    while ((eol = InputBuffer.find('\n', scanned)) == std::string::npos) {
      const unsigned drops = DroppedLines;
      scanned              = InputBuffer.size();
      if (InputEnded || !fill_input_buffer()) {
        DroppingLine = false;
        if (InputBuffer.empty())
          return false;
        eol = InputBuffer.size();  // a last line without a line feed
        break;
      }
      if (DroppedLines != drops)
        scanned = 0;  // what is left is new
    }
    try {
      line.assign(InputBuffer, 0, eol);
    } catch (const std::bad_alloc&) {
      report_line_without_memory();
      take_line_out(eol);
      continue;
    }
    take_line_out(eol);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    return true;
  }
}

int open_file(std::string_view name, int flags, unsigned mode) {
  if (name.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return ::open(std::string(name).c_str(), flags, mode);
}

namespace {

std::terminate_handler UncaughtException = nullptr;  // what std::terminate did before
std::atomic_flag       OutOfMemoryExit   = ATOMIC_FLAG_INIT;

bool handling_bad_alloc() {
  std::exception_ptr e = std::current_exception();
  if (!e)
    return false;
  try {
    std::rethrow_exception(e);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Called by std::terminate. The line is written without allocating, and the
// process ends without the exit handlers, which would join the search
// threads this one may be among. Of several threads out of memory at once,
// the first ends the process and the others wait for it.
[[noreturn]] void terminate_handler() {
  if (!handling_bad_alloc()) {
    if (UncaughtException)
      UncaughtException();
    std::abort();
  }
  if (!OutOfMemoryExit.test_and_set()) {
    static constexpr char    Line[] = "Failed to allocate memory.\n";
    [[maybe_unused]] ssize_t n      = write(2, Line, sizeof Line - 1);
    _exit(1);
  }
  for (;;)
    pause();
}

}  // namespace

void init_memory() {
#if defined(__GLIBC__)
  // The library's default size; setting it at all turns its raising off.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  UncaughtException = std::set_terminate(terminate_handler);
}

int cpu_count() {
  unsigned n = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(std::min(n, 1024u)), 1, MaxCpus);
}

std::string int_to_string(int n) {
  std::ostringstream ss;
  ss << n;
  return ss.str();
}

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view first_word(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && is_whitespace(text[begin]))
    begin++;
  size_t end = begin;
  while (end < text.size() && !is_whitespace(text[end]))
    end++;
  return text.substr(begin, end - begin);
}

void report_line_without_memory() { print_line("info string Not enough memory for an input line: dropped"); }

void fatal(const std::string& message) {
  std::cerr << message << std::endl;
  std::exit(1);
}

void print_line(std::string_view line) {
  std::lock_guard<std::mutex> lock(OutputLock);
  std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
  std::cout.put('\n');
  std::cout.flush();
}

void print_text(std::string_view text) {
  std::lock_guard<std::mutex> lock(OutputLock);
  while (!text.empty()) {
    const std::size_t end    = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    std::cout.write(text.data(), static_cast<std::streamsize>(length));
    std::cout.flush();
    text.remove_prefix(length);
  }
}

namespace {

void* allocate_aligned_table(std::size_t bytes) {
  // aligned_alloc wants a multiple of the alignment.
  std::size_t alignment = bytes >= HugePageSize ? HugePageSize : CacheLineSize;
  std::size_t rounded   = (bytes + alignment - 1) / alignment * alignment;
  void*       table     = std::aligned_alloc(alignment, rounded);
#if defined(MADV_HUGEPAGE)
  // Only advice: without huge pages the table works the same.
  if (table && alignment == HugePageSize)
    madvise(table, rounded, MADV_HUGEPAGE);
#endif
  return table;
}

}  // namespace

void* (*LargeTableAllocator)(std::size_t bytes) = allocate_aligned_table;

void* allocate_large_table(std::size_t bytes) { return LargeTableAllocator(bytes); }

void free_large_table(void* table) { std::free(table); }
