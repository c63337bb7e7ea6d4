#include "root.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "eval.h"
#include "extend.h"
#include "info.h"
#include "io.h"
#include "learn.h"
#include "move.h"
#include "movegen.h"
#include "options.h"
#include "order.h"
#include "polling.h"
#include "san.h"
#include "search.h"
#include "smp.h"
#include "tt.h"

namespace {

// Root moves whose quiescence score trails the best by this much make the
// best an easy move (the rule that then ends the search: easy_move_done).
constexpr int EASY_MOVE_MARGIN = 256;

// The best value dropping this much against the previous iteration is a
// problem (more time); recovering to within the second margin ends it.
constexpr int PROBLEM_DROP      = 40;
constexpr int PROBLEM_RECOVERED = 20;

// Iterations that end with a score this large count as mates (MATES_TO_STOP
// of them end the search).
constexpr int MATE_FOUND_SCORE      = mate_within(200);
constexpr int MATE_STOP_ITERATION   = 3;
constexpr int SINGLE_MOVE_ITERATION = 5;

// Time: after this share of the plan (x/128) no new iteration is started;
// an unstable best move adds a share of the plan.
constexpr int ITERATION_TIME_SHARE   = 80;
constexpr int EXTRA_TIME_FIRST       = 6;  // iteration >= this: extra time by best-move changes
constexpr int EXTRA_PREVIOUS_DIVISOR = 6;
constexpr int EXTRA_CURRENT_DIVISOR  = 3;

// "info currmove" lines start after this long.
constexpr int64_t CURRMOVE_DELAY       = 1000;
constexpr int     INPUT_FROM_ITERATION = 5;

// The main thread's move stack and its copy of the root position.
move_stack_t MainMoves[MOVE_STACK_SIZE];
position_t   RootCopy;

// How often the best move changed in each iteration.
int BestMoveChangeCount[MAX_ITERATION + 1];

int64_t elapsed() { return get_time() - RSI.start_time; }

int status() { return RSI.thinking_status.load(std::memory_order_relaxed); }

// The time rules apply: not infinite and not pondering.
bool on_the_clock() { return !RSI.infinite && status() != PONDERING; }

// A search without time rules for want of a clock, whose iterations have run
// out (on a position where they take no time: no legal move, a mate in one),
// holds its answer until its move time, or "stop" or "quit"; nothing more can
// be learnt by searching. ("go infinite" and "go ponder" wait in hold_answer.)
void hold_infinite_search() {
  while (status() != THINKING_ABORTED) {
    if (!RunningBenchmark)
      check_for_input();
    check_for_timeout();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The legal evasion with the same squares and promotion as m, or 0.
move_t matching_evasion(const move_stack_t* first, const move_stack_t* last, move_t m) {
  for (const move_stack_t* ms = first; ms < last; ms++)
    if ((ms->move & MOVE_ID_AND_CASTLE) == (m & MOVE_ID_AND_CASTLE))
      return ms->move;
  return MOVE_NULL;
}

void print_info_line(const position_t* pos, int iteration, int value) {
  if (Options.multipv == 1) {
    if (RunningBenchmark)
      pprint_pv(pos, int(elapsed()), iteration, RSI.nodes.load(std::memory_order_relaxed), value, RSI.pv);
    else
      print_pv(RSI.pv, iteration, value, 1);
  } else
    print_multipv();
}

}  // namespace

search_stack_t MainStack[STACK_PLIES];

void init_root_search_info() {
  RSI.iteration = 1;
  RSI.pv[0] = RSI.pv[1] = MOVE_END;
  RSI.start_time        = get_time();
  RSI.easymove = RSI.bestmove = RSI.pondermove = MOVE_NULL;
  RSI.problem = RSI.mate_found = RSI.fail_high = 0;
  RSI.extra_time                               = 0;
  RSI.nodes                                    = 0;
  RSI.nodes_since_poll                         = 0;
  RSI.stopped_by_limit                         = false;
  RSI.root_moves.num = RSI.root_moves.current = 0;
}

void add_root_move(position_t* pos, search_stack_t* sstack, move_t move, root_move_list_t* list) {
  if (list->num >= MAX_ROOT_MOVES || !move_is_legal(pos, move))
    return;
  root_move_t* rm      = &list->moves[list->num];
  rm->move             = move;
  rm->nodes            = 0;
  rm->cumulative_nodes = 0;
  rm->score_type       = 0;
  rm->depth            = 0;
  rm->pv[0]            = move;
  rm->pv[1]            = MOVE_END;
  sstack[0].move       = move;
  sstack[1].evaluated  = false;
  undo_info_t u;
  make_move(pos, move, &u);
  rm->depth_1_score = -qsearch(pos, sstack, 1, -VALUE_INFINITE, VALUE_INFINITE, 0, 0, 0, 0);
  rm->score         = -VALUE_INFINITE;
  unmake_move(pos, move, &u);
  list->num++;
}

bool key1(const root_move_t& a, const root_move_t& b) {
  const bool a_pv = a.move == RSI.pv[0], b_pv = b.move == RSI.pv[0];
  if (a_pv != b_pv)
    return a_pv;
  return a.depth_1_score > b.depth_1_score;
}

bool key2(const root_move_t& a, const root_move_t& b) {
  const bool a_pv = a.move == RSI.pv[0], b_pv = b.move == RSI.pv[0];
  if (a_pv != b_pv)
    return a_pv;
  return a.nodes > b.nodes;
}

// Exact scores of deeper iterations first, then by score, then by nodes.
// Failed-low moves (score -30001) rank with the unsearched ones of no depth.
bool key3(const root_move_t& a, const root_move_t& b) {
  const int a_depth = a.score_type == TT_EXACT ? a.depth : -1;
  const int b_depth = b.score_type == TT_EXACT ? b.depth : -1;
  if (a_depth != b_depth)
    return a_depth > b_depth;
  if (a.score != b.score)
    return a.score > b.score;
  return a.nodes > b.nodes;
}

void sort_root_moves(root_move_list_t* list, int iteration) {
  root_move_t* first = list->moves;
  root_move_t* last  = list->moves + list->num;
  if (iteration <= 2)
    std::stable_sort(first, last, key1);
  else if (Options.multipv == 1 || list->num == 1)
    std::stable_sort(first, last, key2);
  else
    std::stable_sort(first, last, key3);
  list->current = 0;
  RSI.pv[0]     = list->num ? list->moves[0].move : MOVE_NULL;
  RSI.pv[1]     = MOVE_END;
}

move_t find_easy_move(const root_move_list_t* list) {
  if (list->num == 0)
    return MOVE_NULL;
  const int threshold = list->moves[0].depth_1_score - EASY_MOVE_MARGIN;
  for (int i = 1; i < list->num; i++)
    if (list->moves[i].depth_1_score >= threshold)
      return MOVE_NULL;
  return list->moves[0].move;
}

void update_root_pv(const move_t* pv) {
  int i = 0;
  for (; i < MAX_PV - 1 && pv[i] != MOVE_END; i++)
    RSI.pv[i] = pv[i];
  RSI.pv[i]      = MOVE_END;
  RSI.bestmove   = RSI.pv[0];
  RSI.pondermove = RSI.pv[1];
}

void root_search(const position_t* pos, const move_t* searchmoves) {
  // Step 1. Helpers wake up; a new table generation.
  if (Options.threads > 1)
    signal_helper_threads();
  tt_new_search();

  // Step 2. The search's own copy of the position, a cleared history, the
  // legal root moves generated. The stack's killers, mate killers, threat moves
  // and lines carry over from the last search: they are only hints for the
  // move order, init_node renews the killers two plies below every node, and
  // the root renews what it reads.
  RootCopy               = *pos;
  position_t*     p      = &RootCopy;
  search_stack_t* sstack = MainStack;
  sstack[0].ms_ptr       = MainMoves;
  clear_history();
  for (thread_t& t : Threads)
    t.stop.store(false, std::memory_order_relaxed);
  sstack[0].check           = p->check;
  move_stack_t* const first = MainMoves;
  move_stack_t* const last  = generate_legal_moves(p, first);
  if (p->check)
    sstack[0].num_of_evasions = int(last - first);
  sstack[1].ms_ptr = last;
  QNodes[0]        = 0;

  // Step 3. The root list: the "searchmoves" (in check only real evasions),
  // else every legal move, each with its quiescence score.
  root_move_list_t* list = &RSI.root_moves;
  list->num = list->current = 0;
  if (searchmoves && searchmoves[0]) {
    for (int i = 0; i < MAX_ROOT_MOVES && searchmoves[i]; i++) {
      const move_t m = p->check ? matching_evasion(first, last, searchmoves[i]) : searchmoves[i];
      if (m)
        add_root_move(p, sstack, m, list);
    }
  } else
    for (const move_stack_t* ms = first; ms < last; ms++)
      add_root_move(p, sstack, ms->move, list);

  // Step 4. The root's evaluation, fresh move statistics. The quiescence
  // scores stand for iteration 1: its best value is the previous best of
  // iteration 2.
  sstack[0].eval      = evaluate(p, &sstack[0].eval_vector, 0);
  sstack[0].evaluated = true;
  clear_move_stats();
  int previous_best = -VALUE_INFINITE;
  for (int i = 0; i < list->num; i++)
    previous_best = std::max(previous_best, list->moves[i].depth_1_score);
  RSI.bestvalues[1] = previous_best;

  // Step 5. Iterative deepening.
  do {
    // 5.1, 5.2: the next iteration, announced while the output is on.
    const int iteration = RSI.iteration.load(std::memory_order_relaxed) + 1;
    RSI.iteration.store(iteration, std::memory_order_relaxed);
    RSI.problem                    = 0;
    BestMoveChangeCount[iteration] = 0;
    if (iteration <= EXTRA_TIME_FIRST - 1)
      RSI.extra_time = 0;
    if (iteration <= LAST_ITERATION && !RunningBenchmark)
      print_line("info depth %d", iteration);

    // 5.3: the list in this iteration's order. Until the first move of
    // iteration 2 is searched, the best move is the first of the list.
    init_node(p, sstack, 0, 0);
    const int depth = iteration * ONE_PLY;
    sort_root_moves(list, iteration);
    if (iteration == 2) {
      RSI.easymove = find_easy_move(list);
      if (list->num)
        update_root_pv(RSI.pv);
    }

    // 5.4: the root moves. The first (the first MultiPV ones) with the full
    // window, the others with a null window and a re-search when they beat
    // the best so far.
    int alpha = -VALUE_INFINITE, best = -VALUE_INFINITE;
    while (list->current < list->num) {
      root_move_t* rm     = &list->moves[list->current];
      const move_t move   = rm->move;
      const int    number = ++list->current;

      if (iteration <= LAST_ITERATION && !RunningBenchmark && elapsed() > CURRMOVE_DELAY) {
        char text[MOVE_TEXT_SIZE];
        print_line("info currmove %s currmovenumber %d", move2str(move, text), number);
      }

      const uint64_t nodes_before = RSI.nodes.load(std::memory_order_relaxed);
      sstack[0].move              = move;
      sstack[1].evaluated         = false;
      undo_info_t u;
      make_move(p, move, &u);
      const int ext = extend(p, sstack, 0);
      int       v;
      if (number <= Options.multipv) {
        RSI.fail_high = 0;
        alpha         = -VALUE_INFINITE;
        v           = -search(p, sstack, 1, -VALUE_INFINITE, VALUE_INFINITE, depth + ext - ONE_PLY, number == 1, 1, 0);
        RSI.problem = v <= previous_best - PROBLEM_DROP;
      } else {
        RSI.fail_high = 0;
        v             = -search(p, sstack, 1, -alpha - 1, -alpha, depth + ext - ONE_PLY, 0, 1, 0);
        if (v > alpha && v < VALUE_INFINITE && status() != THINKING_ABORTED) {
          RSI.fail_high = 1;
          v             = -search(p, sstack, 1, -VALUE_INFINITE, -alpha, depth + ext - ONE_PLY, 0, 1, 0);
        }
      }
      unmake_move(p, move, &u);
      if (iteration >= INPUT_FROM_ITERATION && !RunningBenchmark)
        check_for_input();
      rm->nodes = RSI.nodes.load(std::memory_order_relaxed) - nodes_before;
      rm->cumulative_nodes += rm->nodes;

      // 5.4.6: an aborted iteration is not trusted.
      if (status() == THINKING_ABORTED)
        return;

      // 5.4.7: the move's line, its own move first.
      rm->pv[0] = move;
      int i     = 1;
      for (; i < MAX_PV - 1 && sstack[1].pv[i] != MOVE_END; i++)
        rm->pv[i] = sstack[1].pv[i];
      rm->pv[i] = MOVE_END;

      // 5.4.8, 5.4.9: the move's score, and a new best move with its line.
      rm->depth = iteration;
      if (v > alpha) {
        rm->score      = v;
        rm->score_type = TT_EXACT;
        alpha          = v;
        if (v > best) {
          best = v;
          update_pv(sstack, 0);
          update_root_pv(sstack[0].pv);
          if (v > previous_best - PROBLEM_RECOVERED)
            RSI.problem = 0;
          if (number > 1)
            BestMoveChangeCount[iteration]++;
        }
        // Several lines: the searched moves in rank order, the unsearched
        // ones left where they are.
        if (Options.multipv > 1)
          std::stable_sort(list->moves, list->moves + list->current, key3);
        print_info_line(p, iteration, v);
      } else {
        rm->score      = -VALUE_INFINITE;
        rm->score_type = TT_UPPER;
      }
    }

    // 5.5: the end of the iteration and the rules that end the search.
    const int64_t t = elapsed();
    if (std::abs(best) >= MATE_FOUND_SCORE)
      RSI.mate_found++;
    if (list->num == 1 && iteration >= SINGLE_MOVE_ITERATION && on_the_clock())
      return;
    if (RSI.mate_found >= MATES_TO_STOP && iteration >= MATE_STOP_ITERATION && on_the_clock())
      return;
    if (RSI.pv[0] != RSI.easymove)
      RSI.easymove = MOVE_NULL;
    if (on_the_clock() && easy_move_done(t))
      return;
    if (iteration >= EXTRA_TIME_FIRST && iteration <= LAST_ITERATION)
      RSI.extra_time = BestMoveChangeCount[iteration - 1] * (RSI.max_time / EXTRA_PREVIOUS_DIVISOR)
                     + BestMoveChangeCount[iteration] * (RSI.max_time / EXTRA_CURRENT_DIVISOR);
    else
      RSI.extra_time = 0;
    if (on_the_clock() && t > (RSI.max_time + RSI.extra_time) * ITERATION_TIME_SHARE / 128)
      return;
    // A ponder search's answer waits for "ponderhit" or "stop" in
    // hold_answer, once the search has returned.
    if (iteration == LAST_ITERATION && !RSI.infinite)
      return;
    if (iteration < 64)
      RSI.bestvalues[iteration] = best;
    previous_best = best;
    if (RSI.depth_limit && iteration >= RSI.depth_limit)
      return;
    if (Options.learning && !(searchmoves && searchmoves[0]))
      store_learning_data(pos->key, RSI.bestmove, RSI.pondermove, int(std::min<int64_t>(t, INT32_MAX)), iteration,
                          best);
    if (iteration >= MAX_ITERATION) {
      if (!RSI.depth_limit && !RSI.node_limit && !RSI.answer_held)
        hold_infinite_search();
      return;
    }
  } while (status() != THINKING_ABORTED);
}

void wait_for_input() { wait_for_stop_or_ponderhit(); }

void hold_answer() {
  for (;;) {
    if (!RSI.answer_held || EngineShouldQuit)
      return;
    if (status() == THINKING_ABORTED && !RSI.stopped_by_limit)
      return;  // "stop" came during the search
    // Nothing searches while the answer waits: the helpers may sleep.
    RSI.thinking_status.store(THINKING_IDLE, std::memory_order_relaxed);
    wait_for_input();
    if (status() == THINKING_ABORTED || !RSI.infinite_asked)
      return;  // "stop" or "quit"; or "ponderhit", which a ponder search waited for
  }
}
