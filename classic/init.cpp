#include "init.h"

#include <cstdio>
#include <cstdlib>

#include "book.h"
#include "endgame.h"
#include "learn.h"
#include "options.h"
#include "position.h"
#include "pstruct.h"
#include "safety.h"
#include "search.h"
#include "smp.h"
#include "tt.h"
#include "ucioption.h"

namespace {

constexpr int INITIAL_HASH_MB = 32;

// What quit may undo or save: each is set once its step of init has run.
bool ThreadsStarted = false;
bool LearningLoaded = false;

}  // namespace

void init() {
  // Each step that fails has said why in one line; a missing table ends the
  // program with exit code 1, a full option table (a programming slip, not
  // a lack of resources) with 0.
  init_search();
  init_split_point_stack();
  if (!init_threads(MAX_THREADS))
    quit(1);
  ThreadsStarted = true;
  init_board_tables();
  if (!init_tt(INITIAL_HASH_MB))
    quit(1);
  init_safety();
  if (!define_uci_options())
    quit();
  if (!init_kpk())
    quit(1);
  init_book(&Book, "book.bin");
  init_learning();
  LearningLoaded = true;
}

void quit(int exit_code) {
  close_book(&Book);
  if (LearningLoaded && !save_learning())
    std::fprintf(stderr, "Cannot save the position learning: %s is left as it was\n", LEARN_FILE_NAME);
  if (ThreadsStarted)
    stop_threads();
  destroy_split_point_stack();
  free_tt();
  free_pawn_hash_table();
  std::fflush(stdout);
  std::exit(exit_code);
}
