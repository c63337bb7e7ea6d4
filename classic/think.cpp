#include "think.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "book.h"
#include "eval.h"
#include "init.h"
#include "io.h"
#include "learn.h"
#include "options.h"
#include "polling.h"
#include "pstruct.h"
#include "root.h"
#include "search.h"
#include "smp.h"
#include "tt.h"
#include "ucioption.h"

namespace {

// The book is only asked in the first plies after the position was set up.
constexpr int BOOK_MAX_GPLY = 60;

// Input and time are checked this often (in nodes), or after every node of
// a smaller node limit.
constexpr int NODES_BETWEEN_POLLS = 20000;

// The time budget, in ms and fractions of the time left.
constexpr int     MOVES_TO_GO_CAP    = 20;
constexpr int64_t LAST_MOVE_RESERVE  = 500;  // one move to go: keep this much
constexpr int     INCREMENT_SHARE    = 30;   // with an increment: inc + time / 30
constexpr int64_t INCREMENT_RESERVE  = 100;
constexpr int     SUDDEN_DEATH_SHARE = 40;  // neither: time / 40, at most time / 8
constexpr int     SUDDEN_DEATH_MAX   = 8;
// Whatever the rules above give, the search never plans past the time left
// less a reserve: a fixed part for the time it takes to notice the limit and
// answer, and a share of the time left.
constexpr int64_t CLOCK_RESERVE       = 50;
constexpr int     CLOCK_RESERVE_SHARE = 16;
// A clock or increment beyond this many ms (about 35 years) either way is
// taken as this much: a huge clock is still a long search and a negative
// one the shortest, and the multiples of the budget that the stopping rules
// take (extra time, x 6, x 80) stay far inside 64 bits whatever number
// "go" carried.
constexpr int64_t CLOCK_LIMIT = int64_t(1) << 40;

// Weights are option x 128 / 100, margins option x 256 / 100.
constexpr int WEIGHT_SCALE = 128;
constexpr int MARGIN_SCALE = 256;

int OldNumOfThreads = 0;  // the thread count the pawn hash tables were made for

// A spin option's value, clamped into the range the option announces.
int spin(const char* name) {
  const int                 value  = get_option_value_int(name);
  const uci_option_t* const option = option_by_name(name);
  return option && option->type == UCI_SPIN ? std::clamp(value, option->min, option->max) : value;
}

int weight(const char* name) { return spin(name) * WEIGHT_SCALE / 100; }

bool check(const char* name) { return get_option_value_bool(name); }

// A combo's value: the index of the first choice its text begins with, or
// fallback.
int combo(const char* name, std::initializer_list<std::pair<const char*, int>> choices, int fallback) {
  char value[OPTION_VALUE_SIZE];
  get_option_value_string(name, value, sizeof value);
  for (const auto& [text, setting] : choices)
    if (std::strncmp(value, text, std::strlen(text)) == 0)
      return setting;
  return fallback;
}

}  // namespace

void init_engine_options(int side) {
  // 1, 2: evaluation weights; in analyse mode both kings count alike.
  Options.analyse     = check("UCI_AnalyseMode");
  const int cowardice = weight("Cowardice"), aggressiveness = weight("Aggressiveness");
  if (Options.analyse)
    Options.ks_weight[0] = Options.ks_weight[1] = (cowardice + aggressiveness) / 2;
  else {
    Options.ks_weight[side ^ 1] = aggressiveness;
    Options.ks_weight[side]     = cowardice;
  }

  // 3
  Options.pp_weight          = weight("Passed pawns (middle game)");
  Options.e_pp_weight        = weight("Passed pawns (endgame)");
  Options.ps_weight          = weight("Pawn structure (middle game)");
  Options.e_ps_weight        = weight("Pawn structure (endgame)");
  Options.mob_weight         = weight("Mobility (middle game)");
  Options.e_mob_weight       = weight("Mobility (endgame)");
  Options.space_weight       = weight("Space");
  Options.development_weight = weight("Development");
  Options.use_eval_cache     = check("Static evaluation cache");
  Options.eval_cache_size    = spin("Static evaluation cache size");
  Options.static_pruning     = check("Static null move pruning");
  Options.pruning_depth      = spin("Static pruning depth") * ONE_PLY;
  Options.lmr                = combo("Late move reductions",
                                     { { "All nodes", MODE_ALL_NODES }, { "Non-PV nodes", MODE_NON_PV_NODES } }, MODE_OFF);
  Options.lmr_criterion =
      combo("Reduce based on",
            { { "Knowledge and history", REDUCE_BY_KNOWLEDGE_AND_HISTORY }, { "Knowledge", REDUCE_BY_KNOWLEDGE } },
            REDUCE_BY_HISTORY);
  Options.futility_pruning =
      combo("Futility pruning", { { "All nodes", MODE_ALL_NODES }, { "Non-PV nodes", MODE_NON_PV_NODES } }, MODE_OFF);
  Options.futility_margin[0] = spin("Futility margin 0") * MARGIN_SCALE / 100;
  Options.futility_margin[1] = spin("Futility margin 1") * MARGIN_SCALE / 100;
  Options.futility_margin[2] = spin("Futility margin 2") * MARGIN_SCALE / 100;
  Options.mg_r               = spin("Null move reduction factor (middle game)");
  Options.eg_r               = spin("Null move reduction factor (endgame)");
  Options.check_ext          = spin("Check extension");
  Options.one_reply_ext      = spin("One reply to check extension");
  Options.two_replies_ext    = spin("Two replies to check extension");
  Options.mate_threat_ext    = spin("Mate threat extension");
  Options.p7th_ext           = spin("Pawn push to 7th rank extension");
  Options.threat_depth       = spin("Threat depth") * ONE_PLY;
  Options.qs_checks          = spin("Checks in quiescence search");
  Options.hash_qsearch       = check("Hash quiescence search");
  Options.learning           = check("Position learning");

  // 4
  if (button_was_pushed("Clear position learning"))
    clear_learning();

  // 5
  Options.threads     = spin("Number of threads");
  Options.split_depth = spin("Minimum tree split depth");
  Options.ponder      = check("Ponder");
  Options.frc         = check("UCI_Chess960");
  Options.currline    = check("UCI_ShowCurrLine");
  Options.own_book    = check("OwnBook");
  Options.multipv     = spin("MultiPV");

  // 6, 7, 8: the tables.
  init_tt(spin("Hash"));
  if (button_was_pushed("Clear Hash"))
    clear_tt();
  init_eval_cache();
  if (Options.threads != OldNumOfThreads) {
    const int asked   = std::clamp(Options.threads.load(), 1, PAWN_HASH_THREADS);
    const int running = std::min(asked, StartedThreads.load());
    if (running < asked)
      print_line("info string Cannot start %d search threads: searching with %d thread%s", asked, running,
                 running == 1 ? "" : "s");
    const int made = init_pawn_hash_table(running);
    if (made < running)
      print_line("info string Not enough memory for %d pawn hash tables: searching with %d thread%s", running, made,
                 made == 1 ? "" : "s");
    OldNumOfThreads = Options.threads;
  }
  // No thread searches that did not start, nor without its own pawn table.
  Options.threads = std::min({ Options.threads.load(), StartedThreads.load(), PawnHashTables });
}

void init_option_tables() {
  Options.use_eval_cache  = check("Static evaluation cache");
  Options.eval_cache_size = spin("Static evaluation cache size");
  init_tt(spin("Hash"));
  init_eval_cache();
}

time_budget_t time_budget(int64_t time, int64_t inc, int movestogo, bool ponder_option) {
  time = std::clamp(time, -CLOCK_LIMIT, CLOCK_LIMIT);
  inc  = std::clamp(inc, -CLOCK_LIMIT, CLOCK_LIMIT);
  time_budget_t b;
  if (movestogo == 1) {
    b.max_time          = time / 2;
    b.absolute_max_time = std::min(time / 2, time - LAST_MOVE_RESERVE);
  } else if (movestogo > 1) {
    b.max_time          = time / std::min(movestogo, MOVES_TO_GO_CAP);
    b.absolute_max_time = std::min(4 * time / movestogo, time / 3);
  } else if (inc > 0) {
    b.max_time          = inc + time / INCREMENT_SHARE;
    b.absolute_max_time = std::max(time / 4, inc - INCREMENT_RESERVE);
  } else {
    b.max_time          = time / SUDDEN_DEATH_SHARE;
    b.absolute_max_time = time / SUDDEN_DEATH_MAX;
  }
  // The time pondering saves is spent in advance.
  if (ponder_option)
    b.max_time = std::min(b.absolute_max_time, b.max_time + b.max_time / 4);

  if (time != 0 || inc != 0) {
    const int64_t limit = time - CLOCK_RESERVE - time / CLOCK_RESERVE_SHARE;
    b.max_time          = std::min(b.max_time, limit);
    b.absolute_max_time = std::min(b.absolute_max_time, limit);
  }
  return b;
}

void think(position_t* pos, bool inf, int64_t wtime, int64_t btime, int64_t winc, int64_t binc, int movestogo,
           bool ponder, int depth_limit, uint64_t node_limit, int64_t exact_time, const move_t* moves) {
  // Step 1. A fresh search record, the settings, the "searchmoves".
  init_root_search_info();
  RSI.infinite_asked = inf;
  RSI.answer_held    = false;
  init_engine_options(pos->side);
  int n = 0;
  for (; moves && moves[n] && n < MAX_ROOT_MOVES - 1; n++)
    RSI.search_moves[n] = moves[n];
  RSI.search_moves[n]   = MOVE_NULL;
  const bool restricted = n > 0;

  // Step 2. The book answers at once (a restricted search never asks it).
  if (!inf && !restricted && pos->gply < BOOK_MAX_GPLY && Options.own_book) {
    if (const move_t m = probe_book(&Book, pos)) {
      RSI.pondermove = MOVE_NULL;
      RSI.bestmove   = m;
      // A ponder search answers only after "ponderhit" or "stop": the GUI
      // waits for its best move from then on, not before.
      if (ponder) {
        RSI.thinking_status = PONDERING;
        wait_for_stop_or_ponderhit();
        if (EngineShouldQuit)
          quit();
      }
      return;
    }
  }

  // Step 3. The budget of the side to move. Without a clock a depth,
  // node or time limit is a search without time rules.
  const int64_t time = pos->side == WHITE ? wtime : btime;
  const int64_t inc  = pos->side == WHITE ? winc : binc;
  if (time == 0 && inc == 0 && (depth_limit || node_limit || exact_time))
    inf = true;
  const time_budget_t budget = time_budget(time, inc, movestogo, Options.ponder);
  RSI.max_time               = budget.max_time;
  RSI.absolute_max_time      = budget.absolute_max_time;

  // Step 4. The limits and the search's state in the search record.
  RSI.depth_limit         = depth_limit;
  RSI.infinite            = inf;
  RSI.node_limit          = node_limit;
  RSI.exact_time          = exact_time;
  RSI.thinking_status     = ponder ? PONDERING : THINKING;
  RSI.answer_held         = RSI.infinite_asked || ponder;
  RSI.nodes_between_polls = node_limit ? int(std::min<uint64_t>(node_limit, NODES_BETWEEN_POLLS)) : NODES_BETWEEN_POLLS;

  // Step 5. A learned answer for an ordinary timed search.
  if (!inf && !ponder && !node_limit && !depth_limit && !exact_time && !restricted && Options.learning) {
    move_t    m, pm;
    const int allowed = int(std::clamp<int64_t>(RSI.absolute_max_time, INT_MIN, INT_MAX));
    if (get_learning_data_at_root(pos, allowed, &m, &pm)) {
      RSI.bestmove   = m;
      RSI.pondermove = pm;
      return;
    }
  }

  // Step 6. The root search. The answer of "go infinite" and "go ponder" waits for its command.
  root_search(pos, RSI.search_moves);
  hold_answer();
  if (EngineShouldQuit)
    quit();
}
