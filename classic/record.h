// The records of a search, shared by its parts from the move ordering and the
// threads up to the front end: the units and bounds of scores and depths,
// the search stack entry, and the search record RSI with its root moves.
// They have a unit of their own so that every part that reads them can sit
// below the search and the root search that write them.
//
// Units: depth in 1/60 ply, scores in 1/256 pawn, mate at ply n scores
// 30000 - n.
#pragma once

#include <atomic>
#include <cstdint>

#include "eval.h"
#include "movegen.h"
#include "position.h"

// ---------------------------------------------------------------------------
// Units, bounds and the search stack
// ---------------------------------------------------------------------------

constexpr int ONE_PLY        = 60;
constexpr int MAX_SEARCH_PLY = 60;  // a node this deep returns the static evaluation
// No iteration beyond this reaches deeper: the search's own output, its time
// rules and its split points stop here; past it only an infinite or ponder
// search goes on.
constexpr int LAST_ITERATION = MAX_SEARCH_PLY;
constexpr int VALUE_MATE     = 30000;
constexpr int VALUE_INFINITE = 30001;

// A score of mate_within(n) or more mates in at most n plies (one of
// -mate_within(n) or less is mated as soon): each rule that tells mates from
// other scores looks as far as it needs.
constexpr int mate_within(int plies) { return VALUE_MATE - plies; }

// Entries of one thread's search stack, and of its move stack: every ply
// that generates moves (0 to MAX_SEARCH_PLY - 1) has room for a full list.
constexpr int STACK_PLIES     = 64;
constexpr int MOVE_STACK_SIZE = STACK_PLIES * MAX_MOVES;

struct search_stack_t {
  move_stack_t* ms_ptr;           // first move of this ply; the ply's moves end at sstack[ply + 1].ms_ptr
  move_t        pv[STACK_PLIES];  // the line found below this ply, from index ply on, ended by 1
  move_t        move;             // being searched here (0 null move, 1 none)
  move_t        killer;
  move_t        killer2;
  move_t        mate_killer;  // the last move here that mated at once
  move_t        threat_move;  // the reply that refuted the null move here (1 none)
  int           eval;         // static evaluation, side to move
  bool          evaluated;    // eval and eval_vector are valid
  eval_vector_t eval_vector;
  int           check;  // checkers at the node
  int           num_of_evasions;
  int           extension;  // given to the move being searched
  bool          reduction;  // the move being searched here is reduced
  bool          last_moved_piece_hanging;
};

// ---------------------------------------------------------------------------
// The search record
// ---------------------------------------------------------------------------

constexpr int MAX_ROOT_MOVES = 512;
constexpr int MAX_PV         = 64;   // principal-variation entries, end marker included
constexpr int MAX_ITERATION  = 100;  // an infinite search waits for "stop" once it gets here

// thinking_status
constexpr int THINKING_IDLE      = 0;
constexpr int THINKING           = 1;
constexpr int PONDERING          = 2;
constexpr int THINKING_PONDERHIT = 3;  // thinking after "ponderhit"
constexpr int THINKING_ABORTED   = 4;  // every node returns at once

struct root_move_t {
  move_t   move;
  int      depth_1_score;     // quiescence score after the move, for the side to move at the root
  int      score;             // of the last iteration that searched the move; -30001 when it failed low
  int      score_type;        // 3 exact, 2 upper bound (failed low), 0 not searched yet
  int      depth;             // iteration that produced score
  move_t   pv[MAX_PV];        // the move and the line below it, ended by 1
  uint64_t nodes;             // spent on the move in the last iteration
  uint64_t cumulative_nodes;  // spent on it in all iterations of this search
};

struct root_move_list_t {
  root_move_t moves[MAX_ROOT_MOVES];
  int         num;      // moves built for this search; only these are ever searched
  int         current;  // while a move is searched: its 1-based number
};

// The one search record. Written by the main thread; thinking_status, the
// node counters and the values the once-a-second check reads are atomics, as
// helper threads read and write them during a search.
struct root_search_info_t {
  root_move_list_t root_moves;
  uint64_t         node_limit;             // "go nodes", 0 = none
  int              depth_limit;            // "go depth" in iterations, 0 = none
  int64_t          exact_time;             // "go movetime" in ms, 0 = none
  int64_t          max_time;               // planned time for the move, ms
  int64_t          extra_time;             // added for an unstable best move, ms
  int64_t          absolute_max_time;      // hard limit, ms
  int              infinite;               // no time-based stopping ("go infinite", or limits without a clock)
  bool             infinite_asked;         // "go infinite" itself: the answer waits for "stop"
  bool             answer_held;            // "go infinite" or "go ponder": the answer waits for "stop" (a
                                           // ponder search also for "ponderhit"), however the search ends
  bool                  stopped_by_limit;  // the time check ended the search (clock, nodes, move time), no command
  std::atomic<int>      thinking_status;
  int64_t               start_time;      // get_time() at the start, ms
  move_t                pv[MAX_PV];      // best line, ended by 1
  move_t                bestmove;        // pv[0]
  move_t                pondermove;      // pv[1] (1 when there is none)
  move_t                easymove;        // move judged easy at iteration 2, 0 when none
  std::atomic<int>      iteration;       // depth of the current iteration in plies
  int                   bestvalues[64];  // best value of each iteration
  int                   problem;         // the best score dropped against the previous iteration
  int                   fail_high;       // a later root move is being re-searched after failing high
  int                   mate_found;      // iterations that ended with a mate score
  std::atomic<uint64_t> nodes;           // all threads (an approximate count with helpers)
  int                   nodes_between_polls;
  std::atomic<int>      nodes_since_poll;
  move_t                search_moves[MAX_ROOT_MOVES];  // "go searchmoves", ended by 0
};

extern root_search_info_t RSI;

// Set for the whole benchmark run: the root search then prints its new best
// lines with pprint_pv, and no "info" progress lines are printed and no
// input is polled.
extern bool RunningBenchmark;
