// STAND-INS, to be deleted: every unit it stood in for is real now; this
// header only gathers their headers for the files that still include it.
#pragma once

#include "bench.h"
#include "book.h"
#include "learn.h"
#include "root.h"
#include "search.h"
#include "smp.h"
#include "think.h"
#include "tt.h"
