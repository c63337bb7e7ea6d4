// Start-up and shutdown of the classic engine.
#pragma once

// Fills every table and opens the bitbase, book and learning files, in one
// fixed order; a missing or damaged "kpk.bin" ends the program here, as does
// a table that cannot be had.  The program then sets RootPosition to the
// start position (the command loop's unit, above this one).
void init();

// The orderly exit: closes the book, writes the learning file (only once it
// has been loaded: a start-up that ends early must not wipe it), stops the
// helper threads and frees the tables.  exit_code is 0 for "quit" and end of
// input, non-zero for a start-up that could not complete.
[[noreturn]] void quit(int exit_code = 0);
