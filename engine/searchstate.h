#pragma once

// What the units of the search share, and no other part of the engine uses:
// the fixed sizes, the per-ply stack record, the limits, parameters and run
// state of the current search, and the calls into a unit from one it uses
// (the split-point searches of search.cpp, entered by the helper threads of
// thread.cpp; the input poll and the current line of think.cpp, called by
// the node searches). Each unit's other functions are declared in its own
// header.

#include <atomic>
#include <string>

#include "depth.h"
#include "move.h"
#include "position.h"
#include "types.h"
#include "value.h"

// Tunables and fixed margins of the search, grouped by feature.
constexpr int   PLY_MAX        = 100;  // node searches stop at ply PLY_MAX - 1
constexpr int   PLY_MAX_PLUS_2 = PLY_MAX + 2;
constexpr Depth OnePly         = DEPTH_ONE_PLY;

constexpr Value ProblemMargin      = Value(40);
constexpr int   MateScoreThreshold = 29900;  // VALUE_MATE - PLY_MAX: scores beyond are mates

constexpr int DefaultNodesBetweenPolls = 30000;
constexpr int FullStrength             = 128;

// One record per ply of a thread's search. A node at ply p reads record p - 1
// and writes records p, p + 1 and p + 2, so every stack holds PLY_MAX_PLUS_2
// records; pv has the same length so that clearing pv[ply + 1] at the
// deepest ply stays inside the array.
struct SearchStack {
  Move  pv[PLY_MAX_PLUS_2];  // best line below this ply, from index ply on, ended by MOVE_NONE
  Move  currentMove;         // move being searched here; MOVE_NULL for the null move
  Move  mateKiller;          // last move here that mated at once
  Move  killer1;             // newest quiet move that cut off here
  Move  killer2;             // the previous killer1
  Move  threatMove;          // the opponent's refutation of our null move
  Depth reduction;           // OnePly while the current move is searched reduced
};

// The limits of the current "go" and the time budget derived from them. The
// main thread sets them in think() before the helpers wake and is the only
// thread that reads them; iterative deepening keeps extraSearchTime up to date.
// Whole cache lines of its own, like every search global that one thread
// writes or all threads read at every node: no other global's writes share them.
struct alignas(64) GoLimitState {
  bool    infiniteSearch        = false;  // no time rule applies (exactMaxTime still does)
  int64_t searchStartTime       = 0;      // ms; current_search_time() counts from it
  int64_t maxSearchTime         = 0;      // planned time for the move, ms
  int64_t absoluteMaxSearchTime = 0;      // hard limit, ms
  int64_t extraSearchTime       = 0;      // granted after changes of the best move, ms
  int64_t exactMaxTime          = 0;      // "movetime", ms; 0 for none
  int     maxDepth              = 0;      // last iteration; 0 for none
  int64_t maxNodes              = 0;      // 0 for none
  int     nodesBetweenPolls     = DefaultNodesBetweenPolls;
  bool    readsInput            = true;   // the poll reads standard input
  bool    waitsForStop          = false;  // "go infinite": "bestmove" only after "stop"
};

// Search parameters copied from the options at every "go", before the
// helpers wake; read-only during the search, and read at every node by
// every thread: whole cache lines that nothing written shares.
struct alignas(64) SearchParameters {
  bool  ponderingEnabled          = false;
  bool  limitStrength             = false;
  bool  showCurrentLine           = false;
  bool  useLogFile                = false;
  int   strength                  = FullStrength;
  int   multiPV                   = 1;
  int   pvFullDepthMoves          = 15;
  int   nonPVFullDepthMoves       = 4;
  Depth threatDepth               = 5 * OnePly;
  Depth selectiveDepth            = 7 * OnePly;
  bool  useQSearchFutilityPruning = true;
  bool  useFutilityPruning        = true;
  Value futilityMargin0           = Value(128);
  Value futilityMargin1           = Value(256);
  Value futilityMargin2           = Value(768);
  Depth razorDepth                = 4 * OnePly;
  Value razorMargin               = Value(768);
  bool  useLMR                    = true;
  bool  useNullMove               = true;
  bool  useSuperQsearch           = true;
  Depth minimumSplitDepth         = 4 * OnePly;
  int   maxThreadsPerSplitPoint   = 5;
};

// The run state of a search: reset by think(), changed while the search runs
// by the poll, iterative deepening and the root search of the main thread,
// and read (a few written) by the helpers at their nodes. What another thread
// may change during a search is atomic.
struct RunState {
  // Read at every node by every thread: one cache line, rarely written.
  alignas(64) std::atomic<bool> abortSearch{ false };
  std::atomic<bool> idle{ true };
  std::atomic<bool> allThreadsShouldExit{ false };
  std::atomic<int>  activeThreads{ 1 };
  std::atomic<int>  iteration{ 1 };
  std::atomic<int>  rootMoveNumber{ 1 };

  // Drawn by think() for each search before the helpers wake: mixed into the
  // keys of the static-value memo, so that no entry of an earlier search
  // (other weights, another side to move at the root) matches. Read at every
  // evaluation by every thread.
  Key staticValueSalt = 0;

  // Written by the poll and the root search of the main thread; problem also
  // by whichever thread searches a ply-1 node.
  alignas(64) std::atomic<bool> ponderSearch{ false };
  std::atomic<bool> stopOnPonderhit{ false };
  std::atomic<bool> quit{ false };
  std::atomic<bool> failHigh{ false };
  std::atomic<bool> problem{ false };

  // Written by the main thread at every node: a line of its own, since
  // anything the helpers read beside it would travel to thread 0's cache and
  // back at every node.
  alignas(64) int nodesSincePoll = 0;

  // Iterative deepening's record of the search, indexed by iteration;
  // written between iterations while no helper works.
  alignas(64) Move easyMove = MOVE_NONE;
  int valueByIteration[PLY_MAX_PLUS_2];
  int bestMoveChangesByIteration[PLY_MAX_PLUS_2];
};

extern GoLimitState     Limits;
extern SearchParameters Params;
extern RunState         Run;

// The search of a split point's remaining moves (search.cpp), for the helper
// threads and the master that opened it.
struct SplitPoint;
void sp_search(SplitPoint* sp, int threadID);
void sp_search_pv(SplitPoint* sp, int threadID);

// The score of a root move in this iteration fell well below the last
// iteration's: the time management then allows more time.
inline bool root_score_dropped(Value rootValue) {
  int iteration = Run.iteration;
  return iteration >= 2 && rootValue <= Run.valueByIteration[iteration - 1] - ProblemMargin;
}

// The input poll and the current line (think.cpp), for the node searches.
// A thread's current line is read from its own stack, at a node of its own
// search: the moves of plies 0 to ply - 1, up to the first ply without one
// (ply 0 has none while the root's move list is scored). current_line is ""
// when ply 0 has none, and print_current_line then prints nothing; either
// way the turn passes to the next thread.
void        poll();
std::string current_line(const SearchStack ss[], int ply, int threadID);
void        print_current_line(SearchStack ss[], int ply, int threadID);
