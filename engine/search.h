#pragma once

// The search: the entry point of one search (think), the helper threads that
// share it, and the records they share.  Everything else of the search (time
// budget, iterative deepening, the node searches, the input poll and the
// split points) is private to search.cpp.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "depth.h"
#include "move.h"
#include "position.h"
#include "value.h"

class MovePicker;

constexpr int   THREAD_MAX              = 8;    // the main thread and seven helpers
constexpr int   PLY_MAX                 = 100;  // node searches stop at ply PLY_MAX - 1
constexpr int   PLY_MAX_PLUS_2          = PLY_MAX + 2;
constexpr int   MAX_ACTIVE_SPLIT_POINTS = 8;    // open split points per master thread
constexpr Depth OnePly                  = DEPTH_ONE_PLY;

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

struct SplitPoint;

// Per-thread record. Every field is read by other threads without a lock,
// hence atomic. The node counter, written at every node, has a cache line of
// its own, apart from the flags that other threads poll.
struct alignas(64) Thread {
  std::atomic<SplitPoint*> splitPoint{nullptr};   // split point last handed to or opened by the thread
  std::atomic<int>         activeSplitPoints{0};  // split points opened as master, still open
  std::atomic<bool>        failHighPly1{false};   // re-searching a fail high at ply 1 under the first root move
  std::atomic<bool>        stop{false};           // leave the split-point work now
  std::atomic<bool>        running{false};        // inside the idle loop
  std::atomic<bool>        idle{false};           // has no work and may be handed a split point
  std::atomic<bool>        workIsWaiting{false};  // a split point was handed over, not yet taken up
  std::atomic<bool>        printCurrentLine{false};
  alignas(64) std::atomic<uint64_t> nodes{0};     // nodes of the current search (written by the owner only)
};

// A node whose remaining moves are shared between a master and its helpers.
// The master fills the plain fields before it publishes the split point
// (release store of each thread's workIsWaiting); the fields that change
// while the threads search are atomic or guarded by lock.
struct SplitPoint {
  // Set up by the master before it publishes the split point.
  Position                 pos;
  SearchStack              sstack[THREAD_MAX][PLY_MAX_PLUS_2];  // one private stack per thread
  SearchStack*             parentSstack = nullptr;  // the master's stack; receives the best line
  int                      ply = 0;
  Depth                    depth = DEPTH_ZERO;
  bool                     pvNode = false;
  Bitboard                 dcCandidates = 0;
  int                      master = 0;
  MovePicker*              mp = nullptr;

  // Read by every thread below this split point at every node.
  alignas(64) std::atomic<SplitPoint*> parent{nullptr};  // the master's split point when this one was opened
  std::atomic<bool>        stopRequest{false};           // a cut-off here: everything below stops
  std::atomic<Value>       beta{VALUE_DRAW};
  std::atomic<bool>        slaves[THREAD_MAX] = {};      // helpers working here (never the master)

  // Changed while the threads search, under lock.
  alignas(64) std::mutex   lock;
  std::atomic<Value>       alpha{VALUE_DRAW};
  std::atomic<Value>       bestValue{VALUE_DRAW};
  std::atomic<int>         moveCount{0};

  // Threads still working here; the master polls it while it waits.
  alignas(64) std::atomic<int> cpus{0};
};

// Start-up and shutdown of the helper threads.
void init_threads();   // last of the start-up builders; starts threads 1 to 7
void stop_threads();   // wakes, stops and joins the helpers; safe to call more than once

// One search of pos under the limits of a "go" command (0 = no limit), ended
// by MOVE_NONE in searchMoves (MOVE_NONE first: all legal moves). Prints the
// "info" lines and "bestmove", and returns when every search thread is idle
// again. A "quit" read during the search ends the process with exit code 0.
void think(const Position& pos, bool infinite, bool ponder, int time, int increment,
           int movesToGo, int maxDepth, int maxNodes, int maxTime, Move searchMoves[]);

// The numbers a search derives from its limits and options.
struct TimeBudget {
  int64_t maxSearchTime;          // planned time for the move, ms
  int64_t absoluteMaxSearchTime;  // hard limit, ms
};
TimeBudget time_budget        (int time, int increment, int movesToGo, bool ponderingEnabled);
int        strength_for_elo   (int elo);                   // 0 to 128, 128 = full strength
int        slowdown_passes    (int strength);              // throw-away work per node
int        nodes_between_polls(int strength, int maxNodes); // main-thread nodes between input polls

// Nodes searched so far in the current (or last) search over the threads in use.
uint64_t nodes_searched();
