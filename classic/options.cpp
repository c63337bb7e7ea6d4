/*
 * Defines the one engine_options_t object that all readers of the engine settings share.
 */
#include "options.h"

engine_options_t Options;
