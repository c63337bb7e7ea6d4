#include "think.h"

// The engine settings.  Only the definition lives here until the search's
// own think unit lands; tests and benchmarks set the fields they need.
engine_options_t Options;
