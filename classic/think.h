// One "go": the engine settings read from the options, the opening book and
// learning answers, the time budget, and the root search.
#pragma once

#include <atomic>
#include <cstdint>

#include "position.h"

// The engine settings, rebuilt from the option table at every "go" by
// init_engine_options; nothing else reads the option table during a search.
// Weights are the option value x 128 / 100 (128 = 100 %), margins x 256 / 100,
// depths in 1/60 ply unless a comment says plies. Every spin is first clamped
// into the range the option announces.
struct engine_options_t {
  int ks_weight[2];        // king safety by colour: the engine's own king "Cowardice", the other "Aggressiveness"
  int pp_weight;
  int e_pp_weight;
  int ps_weight;
  int e_ps_weight;
  int mob_weight;
  int e_mob_weight;
  int space_weight;
  int development_weight;
  int own_book;
  int use_eval_cache;
  int eval_cache_size;     // MB
  int threat_depth;
  int static_pruning;
  int pruning_depth;
  int lmr;                 // 0 all nodes, 1 non-PV nodes, 2 off
  int lmr_criterion;       // 1 knowledge, 2 history, 3 knowledge and history
  int futility_pruning;    // 0 all nodes, 1 non-PV nodes, 2 off
  int futility_margin[3];
  int check_ext;
  int one_reply_ext;
  int two_replies_ext;
  int mate_threat_ext;
  int p7th_ext;
  int mg_r;                // null-move reduction, plies
  int eg_r;
  int qs_checks;           // plies
  int hash_qsearch;
  int ponder;
  int frc;
  int split_depth;         // plies
  std::atomic<int> threads; // read by helper threads while they wait
  int currline;
  int multipv;
  int analyse;
  int learning;
};

extern engine_options_t Options;

// Reads every option into Options for a search by side (the side to move at
// the root), resizes the transposition table and the evaluation cache, acts
// on the "Clear Hash" and "Clear position learning" buttons, and re-creates
// the pawn hash tables when the thread count changed.
void init_engine_options(int side);

// Makes the transposition table and the evaluation cache the options ask for
// now ("setoption" calls it when their size changes); init_engine_options
// still applies a size set any other way.
void init_option_tables();

// One "go" on pos (the root position). Times and increments in ms, movestogo
// 0 when not given, the limits 0 when not given; moves is the "searchmoves"
// list ended by 0 (empty: every move). The answer is left in RSI.bestmove and
// RSI.pondermove. A "quit" read during the search ends the program.
void think(position_t* pos, bool inf, int64_t wtime, int64_t btime, int64_t winc, int64_t binc,
           int movestogo, bool ponder, int depth_limit, uint64_t node_limit, int64_t exact_time,
           const move_t* moves);

// The time budget of a search: what think derives from the clock of the side
// to move. The budget never exceeds the time left minus a reserve.
struct time_budget_t {
  int64_t max_time;
  int64_t absolute_max_time;
};
time_budget_t time_budget(int64_t time, int64_t inc, int movestogo, bool ponder_option);
