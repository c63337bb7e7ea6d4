#include "io.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cinttypes>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <poll.h>
#include <unistd.h>

#include "root.h"
#include "search.h"
#include "smp.h"
#include "think.h"
#include "ucioption.h"

bool EngineShouldQuit = false;

namespace {

// ---------------------------------------------------------------------------
// The input reader's state.  Only the main thread reads input: no lock.
// ---------------------------------------------------------------------------

// Room for read-ahead; every line handed out is shorter than this, so a full
// buffer always holds a line or a piece of one.
constexpr size_t INPUT_BUFFER_SIZE = 16384;

char   InputBuffer[INPUT_BUFFER_SIZE];
size_t InputLength = 0;     // bytes read from fd 0 and not yet handed out
bool   InputEnded  = false; // end of input or a read error has been seen

// Reads what fd 0 has into the free room of InputBuffer; blocks until data
// arrives.  False (and InputEnded) at end of input or on a read error.
bool fill_input_buffer() {
  for (;;) {
    ssize_t n = read(0, InputBuffer + InputLength, INPUT_BUFFER_SIZE - InputLength);
    if (n > 0) {
      InputLength += size_t(n);
      return true;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {  // input handed over non-blocking
      pollfd fd{0, POLLIN, 0};
      poll(&fd, 1, -1);
      continue;
    }
    InputEnded = true;
    return false;
  }
}

// Hands out the first count bytes of the buffer as a line; skip more bytes
// (the line feed) are dropped with them.
void take_input(char* buffer, size_t count, size_t skip) {
  std::memcpy(buffer, InputBuffer, count);
  buffer[count] = '\0';
  InputLength -= count + skip;
  std::memmove(InputBuffer, InputBuffer + count + skip, InputLength);
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

std::mutex OutputLock;

// The score of the last principal-variation line printed: an aborted
// iteration's score is not trusted and the last one is repeated instead.
int LastScore = 0;

constexpr int MAX_PRINTED_DEPTH = 60;
constexpr int MATE_PRINT_BOUND  = 29700;

// Case folding of command words: ASCII capitals and the Latin-1 capitals but
// 0xC5 map to their small letters.
unsigned char fold_case(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC1 && c <= 0xC4) || (c >= 0xC6 && c <= 0xDA))
    return c + 0x20;
  return c;
}

// The handling shared by the poll and the ponder wait.  True when the line
// ends the wait ("quit", "stop", "ponderhit"); in the wait, which ends the
// search anyway, "ponderhit" changes nothing else.
bool handle_search_input(const char* line, bool ended, bool waiting) {
  if (ended || win32_strncasecmp(line, "quit", 4) == 0) {
    RSI.thinking_status = THINKING_ABORTED;
    EngineShouldQuit    = true;
    return true;
  }
  if (win32_strncasecmp(line, "stop", 4) == 0) {
    RSI.thinking_status = THINKING_ABORTED;
    return true;
  }
  if (win32_strncasecmp(line, "ponderhit", 9) == 0) {
    if (!waiting)
      ponderhit();
    return true;
  }
  // The protocol wants "readyok" whatever the engine is doing; the search goes on.
  if (win32_strncasecmp(line, "isready", 7) == 0)
    print_line("readyok");
  return false;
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
  if (InputLength > 0 || InputEnded)
    return 1;
  pollfd fd{0, POLLIN, 0};
  return poll(&fd, 1, 0) > 0;  // readable, hung up or in error: a read won't block
}

bool read_input_line(char* buffer, size_t size) {
  assert(size >= 2 && size <= INPUT_BUFFER_SIZE);
  const size_t longest = size - 1;
  size_t scanned = 0;  // bytes known to hold no line feed
  for (;;) {
    // A line feed right behind a piece of full length still ends that line.
    const size_t limit = InputLength < size ? InputLength : size;
    const void* eol = std::memchr(InputBuffer + scanned, '\n', limit > scanned ? limit - scanned : 0);
    if (eol) {
      size_t count = size_t(static_cast<const char*>(eol) - InputBuffer);
      take_input(buffer, count, 1);
      if (count > 0 && buffer[count - 1] == '\r')
        buffer[count - 1] = '\0';
      return true;
    }
    if (InputLength >= longest) {  // a long line: this piece now, the rest later
      take_input(buffer, longest, 0);
      return true;
    }
    scanned = InputLength;
    if (InputEnded || !fill_input_buffer()) {
      if (InputLength == 0)
        return false;
      size_t count = InputLength;  // a last line without a line feed
      take_input(buffer, count, 0);
      if (buffer[count - 1] == '\r')
        buffer[count - 1] = '\0';
      return true;
    }
  }
}

void check_for_input() {
  if (RSI.thinking_status == THINKING_ABORTED || !Bioskey())
    return;
  char line[255];
  const bool ended = !read_input_line(line, sizeof line);
  handle_search_input(line, ended, false);
}

void wait_for_stop_or_ponderhit() {
  char line[4096];
  for (;;) {
    const bool ended = !read_input_line(line, sizeof line);
    if (handle_search_input(line, ended, true))
      return;
  }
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
  const int from = move_from(m);
  int to_file = file_of(move_to(m));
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
  va_list args;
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

void print_line(const char* format, ...) {
  line_buffer_t line;
  line_start(&line);
  const size_t room = sizeof line.text - 1;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line.text, room, format, args);
  va_end(args);
  if (n > 0)
    line.length = size_t(n) < room ? size_t(n) : room - 1;
  emit_line(&line);
}

void print_pv(const move_t* pv, int depth, int score, int multipv) {
  if (depth > MAX_PRINTED_DEPTH)
    return;
  if (RSI.thinking_status == THINKING_ABORTED)
    score = LastScore;
  else
    LastScore = score;

  const int64_t  t     = get_time() - RSI.start_time;
  const uint64_t nodes = RSI.nodes;
  line_buffer_t line;
  line_start(&line);
  if (score > -MATE_PRINT_BOUND && score < MATE_PRINT_BOUND)
    line_append(&line, "info multipv %d depth %d score cp %d ", multipv, depth, score * 100 / 256);
  else
    line_append(&line, "info multipv %d depth %d score mate %d ", multipv, depth,
                score > 0 ? (VALUE_MATE + 1 - score) / 2 : -((score + VALUE_MATE) / 2));
  line_append(&line, "time %" PRId64 " nodes %" PRIu64 " ", t, nodes);
  if (t > 0)
    line_append(&line, "nps %" PRIu64 " ", nodes * 1000 / uint64_t(t));
  line_append(&line, "pv ");
  for (int i = 0; i < MAX_PV && pv[i] != MOVE_NULL && pv[i] != MOVE_END; i++)
    print_move(&line, pv[i]);
  emit_line(&line);
}

void print_multipv() {
  const int n = RSI.root_moves.num < Options.multipv ? RSI.root_moves.num : Options.multipv;
  for (int i = 0; i < n; i++) {
    const root_move_t& rm = RSI.root_moves.moves[i];
    print_pv(rm.pv, rm.depth, rm.score, i + 1);
  }
}

void print_currline(const search_stack_t* ss, int ply, int thread_id) {
  if (!Threads[thread_id].idle) {
    line_buffer_t line;
    line_start(&line);
    line_append(&line, "info currline %d ", thread_id + 1);
    for (int i = 0; i < ply; i++)
      print_move(&line, ss[i].move);
    emit_line(&line);
  }
  // The flag passes to the next thread of the search; a thread count set out
  // of range never sends it past the thread records.
  Threads[thread_id].print_currline = false;
  if (thread_id < std::clamp(Options.threads.load(std::memory_order_relaxed), 1, MAX_THREADS) - 1)
    Threads[thread_id + 1].print_currline = true;
}
