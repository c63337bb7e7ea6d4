// The root search: iterative deepening over the root move list, the best line
// so far, the stopping rules, and the search record RSI that the front end
// reads for its "info" and "bestmove" lines.
#pragma once

#include <atomic>
#include <cstdint>

#include "position.h"
#include "search.h"

constexpr int MAX_ROOT_MOVES = 512;
constexpr int MAX_PV         = 64;    // principal-variation entries, end marker included
constexpr int MAX_ITERATION  = 100;   // an infinite search waits for "stop" once it gets here

// thinking_status
constexpr int THINKING_IDLE      = 0;
constexpr int THINKING           = 1;
constexpr int PONDERING          = 2;
constexpr int THINKING_PONDERHIT = 3;  // thinking after "ponderhit"
constexpr int THINKING_ABORTED   = 4;  // every node returns at once

struct root_move_t {
  move_t   move;
  int      depth_1_score;      // quiescence score after the move, for the side to move at the root
  int      score;              // of the last iteration that searched the move; -30001 when it failed low
  int      score_type;         // 3 exact, 2 upper bound (failed low), 0 not searched yet
  int      depth;              // iteration that produced score
  move_t   pv[MAX_PV];         // the move and the line below it, ended by 1
  uint64_t nodes;              // spent on the move in the last iteration
  uint64_t cumulative_nodes;   // spent on it in all iterations of this search
};

struct root_move_list_t {
  root_move_t moves[MAX_ROOT_MOVES];
  int         num;             // moves built for this search; only these are ever searched
  int         current;         // while a move is searched: its 1-based number
};

// The one search record. Written by the main thread; thinking_status, the
// node counters and the values the once-a-second check reads are atomics, as
// helper threads read and write them during a search.
struct root_search_info_t {
  root_move_list_t      root_moves;
  uint64_t              node_limit;        // "go nodes", 0 = none
  int                   depth_limit;       // "go depth" in iterations, 0 = none
  int64_t               exact_time;        // "go movetime" in ms, 0 = none
  int64_t               max_time;          // planned time for the move, ms
  int64_t               extra_time;        // added for an unstable best move, ms
  int64_t               absolute_max_time; // hard limit, ms
  int                   infinite;          // no time-based stopping ("go infinite", or limits without a clock)
  bool                  infinite_asked;    // "go infinite" itself: the answer waits for "stop"
  bool                  answer_held;       // "go infinite" or "go ponder": the answer waits for "stop" (a
                                           // ponder search also for "ponderhit"), however the search ends
  bool                  stopped_by_limit;  // the time check ended the search (clock, nodes, move time), no command
  std::atomic<int>      thinking_status;
  int64_t               start_time;        // get_time() at the start, ms
  move_t                pv[MAX_PV];        // best line, ended by 1
  move_t                bestmove;          // pv[0]
  move_t                pondermove;        // pv[1] (1 when there is none)
  move_t                easymove;          // move judged easy at iteration 2, 0 when none
  std::atomic<int>      iteration;         // depth of the current iteration in plies
  int                   bestvalues[64];    // best value of each iteration
  int                   problem;           // the best score dropped against the previous iteration
  int                   fail_high;         // a later root move is being re-searched after failing high
  int                   mate_found;        // iterations that ended with a mate score
  std::atomic<uint64_t> nodes;             // all threads (an approximate count with helpers)
  int                   nodes_between_polls;
  std::atomic<int>      nodes_since_poll;
  move_t                search_moves[MAX_ROOT_MOVES];  // "go searchmoves", ended by 0
};

extern root_search_info_t RSI;

// The main thread's search stack. What a search leaves in it (killers, mate
// killers, threat moves, lines) is there for the next search, as it was left;
// start-up leaves it all zero.
extern search_stack_t MainStack[STACK_PLIES];

void   init_root_search_info();
void   add_root_move    (position_t* pos, search_stack_t* sstack, move_t move, root_move_list_t* list);
void   sort_root_moves  (root_move_list_t* list, int iteration);
bool   key1             (const root_move_t& a, const root_move_t& b);  // iterations 1 and 2
bool   key2             (const root_move_t& a, const root_move_t& b);  // later, one line
bool   key3             (const root_move_t& a, const root_move_t& b);  // later, several lines
move_t find_easy_move   (const root_move_list_t* list);
void   update_root_pv   (const move_t* pv);

// Searches pos (the root position) to the limits in RSI; searchmoves ends by
// 0 (empty: every legal move). The answer is in RSI.bestmove and pondermove;
// bestmove is 0 only when the position has no legal move.
void   root_search      (const position_t* pos, const move_t* searchmoves);

void   ponderhit        ();   // "ponderhit" arrived during a search
void   wait_for_input   ();   // blocks until "stop", "ponderhit" or "quit" has been read

// After the root search: the answer of "go infinite" waits for "stop", that
// of "go ponder" for "ponderhit" or "stop" (or "quit"), when the search ended
// before them on a limit of its own or at its last iteration.
void   hold_answer      ();
