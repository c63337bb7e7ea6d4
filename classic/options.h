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

// The choices of the "Late move reductions" and "Futility pruning" combos:
// the nodes where the search reduces late moves, or prunes futile ones.
enum node_mode_t : int {
  MODE_ALL_NODES    = 0,
  MODE_NON_PV_NODES = 1,
  MODE_OFF          = 2,  // any other text
};

// Whether a node_mode_t setting reduces or prunes at a node.
inline bool mode_applies(int mode, bool pvnode) {
  return mode == MODE_ALL_NODES || (mode == MODE_NON_PV_NODES && !pvnode);
}

// The choices of the "Reduce based on" combo: which tests a late move must
// pass to be reduced, as bits.
enum lmr_criterion_t : int {
  REDUCE_BY_KNOWLEDGE             = 1,
  REDUCE_BY_HISTORY               = 2,  // any other text
  REDUCE_BY_KNOWLEDGE_AND_HISTORY = REDUCE_BY_KNOWLEDGE | REDUCE_BY_HISTORY,
};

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
  int lmr;               // node_mode_t
  int lmr_criterion;     // lmr_criterion_t
  int futility_pruning;  // node_mode_t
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
