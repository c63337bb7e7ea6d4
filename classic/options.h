// The engine settings of the classic engine: what every part of it reads of
// the UCI options during a search.  A unit of its own below everything that
// reads them (the text output, the evaluation, the search, the threads);
// think fills them from the option table at every "go".
#pragma once

#include <atomic>

// The search threads the engine has: the main thread and three helpers, each
// with its own pawn hash table and search records; "Number of threads" goes
// up to this.
constexpr int MAX_THREADS = 4;

// The engine settings, rebuilt from the option table at every "go" by
// init_engine_options; nothing else reads the option table during a search.
// Weights are the option value x 128 / 100 (128 = 100 %), margins x 256 / 100,
// depths in 1/60 ply unless a comment says plies. Every spin is first clamped
// into the range the option announces.
struct engine_options_t {
  int ks_weight[2];  // king safety by colour: the engine's own king "Cowardice", the other "Aggressiveness"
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
  int eval_cache_size;  // MB
  int threat_depth;
  int static_pruning;
  int pruning_depth;
  int lmr;               // 0 all nodes, 1 non-PV nodes, 2 off
  int lmr_criterion;     // 1 knowledge, 2 history, 3 knowledge and history
  int futility_pruning;  // 0 all nodes, 1 non-PV nodes, 2 off
  int futility_margin[3];
  int check_ext;
  int one_reply_ext;
  int two_replies_ext;
  int mate_threat_ext;
  int p7th_ext;
  int mg_r;  // null-move reduction, plies
  int eg_r;
  int qs_checks;  // plies
  int hash_qsearch;
  int ponder;
  int frc;
  int split_depth;           // plies
  std::atomic<int> threads;  // read by helper threads while they wait
  int              currline;
  int              multipv;
  int              analyse;
  int              learning;
};

extern engine_options_t Options;
