/*
 * Holds the storage of the shared search record RSI and of the benchmark flag, which starts off.
 */
#include "record.h"

root_search_info_t RSI;
bool               RunningBenchmark = false;
