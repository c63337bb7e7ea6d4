#pragma once

// The engine's small platform layer: name and version text, the clock, the
// one reader of standard input, the processor count, white space, line
// output and the one way out on a fatal error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Version of this build: the date-based development version and a builder's mark.
inline const std::string EngineVersion = "081204 TW";

// "Tarnwick " followed by the version (or by yymmdd of the build date when the
// version text is empty); printed in the start banner and the "id name" line.
std::string engine_name();
std::string engine_name_from_build_date(const std::string& buildDate);

// Milliseconds of a monotonic clock: a step of the wall clock (a time-zone or
// daylight-saving change, a clock set by hand or by the network) never moves
// it, so it cannot stretch or cut a search's time. Only differences of two
// readings carry meaning; the value is 64-bit so that neither a reading nor a
// difference can overflow.
int64_t get_system_time();

// Standard input has exactly one reader, which owns fd 0 and its own buffer;
// the command loop and the search's poll both go through it, on the main
// thread only.
//   Bioskey: true, without blocking, when a read_input_line would not block:
//            the buffer holds data, fd 0 is readable, or input has ended.
//   read_input_line: blocks for the next line, strips the line feed and a
//            trailing carriage return; false at end of input or a read error
//            (a last line without a line feed is still returned first).
bool Bioskey();
bool read_input_line(std::string& line);

// The one line for an input line dropped for want of memory: by the reader,
// when there is no room to hold the line, and by the command loop, when a
// command runs out of memory while it is handled.
void report_line_without_memory();

// open(2) of a file named by a view: the name is copied to end it with a NUL,
// unless it is too long to be a path name (PATH_MAX bytes or more), which
// open refuses anyway (ENAMETOOLONG): a name of megabytes costs no copy.
int open_file(std::string_view name, int flags, unsigned mode = 0);

// How the process uses memory, set first thing in main:
//  - A block of 128 KB or more is mapped on its own and unmapped when it is
//    freed, so the memory of a long input line goes back to the system once
//    the line is handled or dropped. (The C library would otherwise raise
//    that size after freeing such a block and keep later ones on its heap.)
//  - The last net under a lack of memory: a std::bad_alloc that nothing
//    catches, on any thread (a search cannot be unwound), ends the program
//    with exit code 1 after the one line "Failed to allocate memory." on
//    standard error, never with an abort. Any other exception that nothing
//    catches is a bug and still aborts.
void init_memory();

// Number of processors of this machine, at least 1 and at most 8.
int cpu_count();

// Memory for a large table that the search probes at random: aligned to a
// cache line, from 2 MB on to 2 MB and, on Linux, offered to the kernel as
// huge pages, so that a probe seldom misses the address translation as well
// as the data. Not initialised; nullptr when the memory is not there. Freed by
// free_large_table.
void* allocate_large_table(std::size_t bytes);
void  free_large_table(void* table);

// What allocate_large_table calls; tests replace it to see how the engine
// meets a lack of memory.
extern void* (*LargeTableAllocator)(std::size_t bytes);

std::string int_to_string(int n);

// White space of command lines and option values: exactly blank, tab, line
// feed, vertical tab, form feed and carriage return.
bool is_whitespace(char c);

// The first word of text (white space around it skipped); empty when there is none.
std::string_view first_word(std::string_view text);

// Writes one whole line to standard output and flushes it; lines written by
// different threads never interleave.
void print_line(std::string_view line);

// Writes text as it is under the same lock: a block of whole lines (a board
// diagram) that no other line splits, each line flushed as it ends, or the
// start of a line that the self test of the command line shows before its
// result (flushed too, and ended by the next line it prints).
void print_text(std::string_view text);

// A failure the engine cannot go on from (memory, a thread, an open book that
// fails): the message goes to standard error and the process ends with exit
// code 1. The search threads are stopped and joined on the way out, by the
// exit handler that init_threads registers.
[[noreturn]] void fatal(const std::string& message);
