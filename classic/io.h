// The classic engine's platform layer: the clock, the one reader of standard
// input, table memory and the exit when memory runs out, regular files,
// command-word matching and move text, and the output lock every line the
// engine writes to standard output passes. It reads no search record: the
// poll of a running search (polling.h) and the lines that report a search
// (info.h) sit above the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "position.h"

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------

// Milliseconds on a monotonic clock.  Differences of two readings are elapsed
// times; the reading itself differs from run to run (the book stirs its random
// generator with it, the learning file keeps its low 32 bits).
int64_t get_time();

// ---------------------------------------------------------------------------
// Standard input
// ---------------------------------------------------------------------------

// Standard input has one reader, on the main thread: the command loop, the
// poll during a search and the ponder wait all read through it, so nothing
// read ahead is ever lost between them.
//   Bioskey: non-zero, without blocking, when a read_input_line would not
//            block: a line or part of one is buffered, fd 0 is readable, or
//            input has ended (the read then meets the end at once).
//   read_input_line: the next line into line, whole, without its line feed
//            and a carriage return before it.  A line longer than
//            MAX_INPUT_LINE characters, or one there is no memory to hold,
//            is dropped whole, with one message, and the next line is read.  False at end of input (a last line
//            without a line feed is still handed out first).
constexpr size_t MAX_INPUT_LINE = size_t(1) << 20;
int              Bioskey();
bool             read_input_line(std::string& line);

// ---------------------------------------------------------------------------
// Table memory
// ---------------------------------------------------------------------------

// Memory for a table read at a random place on nearly every node (the hash
// table, the evaluation cache). On 4 KB pages each such read also misses the
// TLB, so the memory is aligned to 2 MB and offered to the kernel for huge
// pages; that is a hint, and without huge pages the memory works the same.
// Uninitialised; nullptr when memory runs out. Freed by free_table_memory.
void* allocate_table_memory(size_t bytes);
void  free_table_memory(void* p);

// What allocate_table_memory calls; tests replace it to see how the engine
// lives when the memory cannot be had.
extern void* (*TableMemoryAllocator)(size_t bytes);

// The last net under a lack of memory, set first thing in main: from then on
// a std::bad_alloc that nothing catches, on any thread, ends the program with
// exit code 1 after the one line "Cannot allocate memory" on standard error,
// not with an abort.  Any other exception nothing catches still aborts: it
// is a bug.
void exit_on_uncaught_bad_alloc();

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

// Opens path for binary reading when it names a regular file; nullptr when
// it is missing, unreadable or anything else (a FIFO, a directory, a
// device), so that no start-up waits for a writer or reads a stream.
std::FILE* open_regular_file(const char* path);

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

// Compares at most n bytes ignoring letter case (A-Z and the Latin-1 letters
// 0xC1-0xC4, 0xC6-0xDA fold to lower case); stops after a terminator.  Commands
// are recognised by their first characters only.
int win32_strncasecmp(const char* a, const char* b, size_t n);

// The coordinate text of a move: "0000" for the null move, "(none)" for the
// end marker, else from and to square and a promotion letter; in Chess960
// mode castling is written as the king taking its own rook.
constexpr size_t MOVE_TEXT_SIZE = 8;
char*            move2str(move_t m, char* buf);  // buf holds MOVE_TEXT_SIZE

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

// Every line leaves whole: it is built first, then written and flushed under
// the one output lock, so lines of different threads never interleave.
// print_line takes a printf format for one line without its line feed;
// print_lines a text of any length made of whole lines, each with its line
// feed (a principal variation broken over lines), all written under one
// hold of the lock and each flushed as it ends.
void print_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_lines(std::string_view text);

// A line built piece by piece (moves, a principal variation) before it is
// written with emit_line.  Text that would overflow the buffer is cut.
struct line_buffer_t {
  char   text[2048];
  size_t length;
};

void line_start(line_buffer_t* line);
void line_append(line_buffer_t* line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void print_move(line_buffer_t* line, move_t m);  // the move text and one blank
void emit_line(line_buffer_t* line);             // adds the line feed
