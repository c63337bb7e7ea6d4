// STAND-INS, to be deleted with search_standins.h once the real units land.
#include "search_standins.h"

#include "move.h"

bool RunningBenchmark = false;

move_t probe_book(book_t*, position_t*) { return MOVE_NULL; }
void   clear_learning() {}
void   store_learning_data(hashkey_t, move_t, move_t, int, int, int) {}
int    get_learning_data(position_t*, int, int, move_t*, move_t*, int*) { return 0; }
int    get_learning_data_at_root(position_t*, int, move_t*, move_t*) { return 0; }
void   pprint_pv(const position_t*, int, int, uint64_t, int, const move_t*) {}
