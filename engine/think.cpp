#include "think.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "book.h"
#include "evaluate.h"
#include "history.h"
#include "misc.h"
#include "movegen.h"
#include "san.h"
#include "search.h"
#include "searchstate.h"
#include "thread.h"
#include "tt.h"
#include "ucioption.h"
#include "value.h"

namespace {

// Tunables and fixed margins of the search, grouped by feature.

// Root move list and iterative deepening
constexpr int   MAX_ROOT_MOVES  = 500;
constexpr int   MaxIteration    = 100;
constexpr int   EasyMoveMargin  = 512;  // the easy move leads every other move by this much
constexpr Value NoProblemMargin = Value(20);

// The stop rules between iterations, and the time rules of the poll. Times
// are fractions of maxSearchTime, the planned time for the move.
constexpr int     FirstRuledIteration           = 6;    // a single move or two mate scores stop from here on
constexpr int     LastPlainIteration            = 5;    // up to here no extra time is kept
constexpr int     FirstEasyMoveIteration        = 8;    // the easy-move rule applies from here on
constexpr int     EasyMoveNodesPercent          = 85;   // the easy move took this share of the nodes...
constexpr int     EasyMoveTimeDivisor           = 16;   // ...and this fraction of the time went by,
constexpr int     EasyMoveMostNodesPercent      = 98;   // or this share...
constexpr int     EasyMoveMostTimeDivisor       = 32;   // ...and this fraction
constexpr int     LastExtraTimeIteration        = 50;   // extra time follows best-move changes up to here
constexpr int     ChangeExtraTimeDivisor        = 2;    // per change in this iteration
constexpr int     EarlierChangeExtraTimeDivisor = 3;    // per change in the one before
constexpr int     NextIterationTimeShare        = 80;   // a new iteration starts only below this share
constexpr int     NextIterationTimeScale        = 128;  //   (of 128) of the time with the extra time
constexpr int     NoProblemTimeFactor     = 6;  // with no fail high and no problem, stop after this many times the plan
constexpr int     FirstTimedIteration     = 2;  // the poll's time rules apply from here on
constexpr int     FirstNodeLimitIteration = 3;  // the node limit applies from here on
constexpr int64_t ReportInterval          = 1000;  // ms between progress lines; "currmove" after the first

// Time budget: what a move may use of the clock leaves this much of it for
// the latency of the GUI and the operating system.
constexpr int TimeSafetyPercent = 5;
constexpr int TimeSafetyMs      = 50;

// Input polling and strength limit
constexpr int MinNodesBetweenPolls = 1000;

// Search log: appended to a regular file (or a new one), never through a
// symbolic link or into a device or pipe; a failed open only loses the log.
class SearchLog {
public:
  ~SearchLog() { close(); }
  void open(std::string_view name) {
    close();
    if (name.empty())
      return;
    int fd = open_file(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
      return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return;
    }
    file = fdopen(fd, "a");
    if (!file)
      ::close(fd);
  }
  void write_line(const std::string& line) {
    if (file) {
      std::fputs(line.c_str(), file);
      std::fputc('\n', file);
    }
  }
  void close() {
    if (file)
      std::fclose(file);
    file = nullptr;
  }

private:
  std::FILE* file = nullptr;
};

SearchLog LogFile;

// Big objects of the main thread's search live here, not on its stack.
SearchStack RootSearchStack[PLY_MAX_PLUS_2];
SearchStack RootListSearchStack[PLY_MAX_PLUS_2];

void clear_stack(SearchStack ss[]) { std::fill(ss, ss + PLY_MAX_PLUS_2, SearchStack{}); }

// The root move list: the legal moves of the root with what the search
// learnt about each.

struct RootMove {
  Move     move               = MOVE_NONE;
  Value    score              = VALUE_DRAW;
  uint64_t nodes              = 0;
  uint64_t cumulativeNodes    = 0;
  Move     pv[PLY_MAX_PLUS_2] = {};
};

class RootMoveList {
public:
  RootMoveList() = default;
  RootMoveList(Position& pos, const Move searchMoves[]);

  int      move_count() const { return count; }
  Move     get_move(int i) const { return moves[i].move; }
  Value    get_move_score(int i) const { return moves[i].score; }
  uint64_t get_move_cumulative_nodes(int i) const { return moves[i].cumulativeNodes; }
  Move     get_move_pv(int i, int j) const { return moves[i].pv[j]; }
  void     set_move_score(int i, Value v) { moves[i].score = v; }
  void     set_move_nodes(int i, uint64_t n) {
        moves[i].nodes = n;
        moves[i].cumulativeNodes += n;
  }
  void set_move_pv(int i, const Move pv[]);
  Move scan_for_easy_move() const;
  void sort();
  void sort_multipv(int n);

private:
  RootMove moves[MAX_ROOT_MOVES];
  int      count = 0;
};

// The list of the running search, about 200 KB. It is kept from one search
// to the next and each search builds it anew in place: a search that had to
// allocate it could meet a lack of memory where none can be reported.
RootMoveList RootMoves;

void              id_loop(const Position& pos, const Move searchMoves[]);
Value             root_search(Position& pos, SearchStack ss[], RootMoveList& rml);
[[noreturn]] void quit_process();
int64_t           current_search_time();
int64_t           nps();
bool              time_is_up(int64_t t);
void              ponderhit();
void              wait_for_stop_or_ponderhit();

std::string pv_text(const Move pv[]) {
  std::string s;
  for (int i = 0; i < PLY_MAX && pv[i] != MOVE_NONE; i++)
    s += move_to_string(pv[i]) + " ";
  return s;
}

}  // namespace


GoLimitState     Limits;
SearchParameters Params;
RunState         Run;


// ---------------------------------------------------------------------------
// Search entry: preparation, time budget, end of the search
// ---------------------------------------------------------------------------

namespace {

// "quit" while a search runs or waits: the log is closed, then the engine's
// one shutdown (book, helper threads, evaluation tables, exit code 0).
void quit_process() {
  LogFile.close();
  quit_engine();
}


int64_t current_search_time() { return get_system_time() - Limits.searchStartTime; }


int64_t nps() {
  int64_t t = current_search_time();
  return t > 0 ? int64_t(nodes_searched() * 1000 / uint64_t(t)) : 0;
}


// The search parameters from the options, each within the range the registry
// announces for it: the registry stores any text, and a value far out of
// range would overflow the margin and depth arithmetic. Margins are given in
// hundredths of a pawn and kept in evaluation units (256 a pawn).
Value margin_option(const char* name) { return Value(get_option_value_spin(name) * 256 / 100); }

}  // namespace


void read_search_parameters() {
  Params.ponderingEnabled    = get_option_value_bool("Ponder");
  Params.multiPV             = get_option_value_spin("MultiPV");
  Params.pvFullDepthMoves    = get_option_value_spin("Full Depth Moves (PV nodes)") + 1;
  Params.nonPVFullDepthMoves = get_option_value_spin("Full Depth Moves (non-PV nodes)") + 1;
  Params.threatDepth         = get_option_value_spin("Threat Depth") * OnePly;
  Params.selectiveDepth      = get_option_value_spin("Selective Plies") * OnePly;
  Params.limitStrength       = get_option_value_bool("UCI_LimitStrength");
  if (Params.limitStrength)
    Params.strength = strength_for_elo(get_option_value_int("UCI_Elo"));
  else
    Params.strength = FullStrength;
  apply_chess960_option();
  Params.showCurrentLine = get_option_value_bool("UCI_ShowCurrLine");
  Params.useLogFile      = get_option_value_bool("Use Search Log");
  if (Params.useLogFile)
    LogFile.open(get_option_value_string("Search Log Filename"));
  Params.useQSearchFutilityPruning = get_option_value_bool("Futility Pruning (Quiescence Search)");
  Params.useFutilityPruning        = get_option_value_bool("Futility Pruning (Main Search)");
  Params.futilityMargin0           = margin_option("Futility Margin 0");
  Params.futilityMargin1           = margin_option("Futility Margin 1");
  Params.futilityMargin2           = margin_option("Futility Margin 2");
  Params.razorDepth                = (get_option_value_spin("Maximum Razoring Depth") + 1) * OnePly;
  Params.razorMargin               = margin_option("Razoring Margin");
  Params.useLMR                    = get_option_value_bool("Late Move Reductions");
  Params.useNullMove               = get_option_value_bool("Null Move Pruning");
  Params.useSuperQsearch           = get_option_value_bool("Super Qsearch");
  Params.minimumSplitDepth         = get_option_value_spin("Minimum Split Depth") * OnePly;
  Params.maxThreadsPerSplitPoint   = get_option_value_spin("Maximum Number of Threads per Split Point");
}


void think(const Position& pos, const SearchLimits& limits) noexcept {

  // Step 1. Book: only a timed search that is not pondering asks the book.
  if (!limits.infinite && !limits.ponder && get_option_value_bool("OwnBook")) {
    std::string_view bookFile = get_option_value_string("Book File");
    if (OpeningBook.file_name() != bookFile) {
      OpeningBook.close();
      OpeningBook.open(bookFile);
    }
    Move bookMove = OpeningBook.get_move(pos);
    if (bookMove != MOVE_NONE) {
      print_line("bestmove " + move_to_string(bookMove));
      return;
    }
  }

  // Step 2. Reset the run state, the node counters and fail-high flags of
  // all eight thread records, and start the clock.
  Run.idle               = false;
  Limits.searchStartTime = get_system_time();
  Run.easyMove           = MOVE_NONE;
  for (Thread& t : Pool.threads) {
    t.nodes.store(0, std::memory_order_relaxed);
    t.idleNs.store(0, std::memory_order_relaxed);
    t.ownSplitWaitNs.store(0, std::memory_order_relaxed);
    t.splitPoints.store(0, std::memory_order_relaxed);
    t.refusedSplits.store(0, std::memory_order_relaxed);
    t.helpersJoined.store(0, std::memory_order_relaxed);
    t.lockWaitNs.store(0, std::memory_order_relaxed);
    t.failHighPly1 = false;
  }
  Limits.infiniteSearch = limits.infinite;
  Run.nodesSincePoll    = 0;
  Run.ponderSearch      = limits.ponder;
  Run.stopOnPonderhit   = false;
  Run.abortSearch       = false;
  Run.quit              = false;
  Run.failHigh          = false;
  Run.problem           = false;
  Limits.exactMaxTime   = limits.maxTime;
  Limits.readsInput     = limits.readsInput;
  Limits.waitsForStop   = limits.untilStop && limits.readsInput;

  // Step 3. Size the transposition table (a size "setoption" has already
  // made costs nothing here), and clear it on request.
  apply_hash_option();
  if (button_was_pressed("Clear Hash"))
    TT.clear();

  // Step 4. Copy the search parameters from the options.
  read_search_parameters();

  // Step 5. Evaluation weights (no static value remembered from an earlier
  // search matches any more), and the per-thread evaluation tables when the
  // thread count changed. The records exist for THREAD_MAX threads only.
  read_weights(pos.side_to_move());
  static Key searchCount = 0;
  Run.staticValueSalt    = ++searchCount * 0x9E3779B97F4A7C15ULL;
  int n                  = std::clamp(get_option_value_int("Threads"), 1, THREAD_MAX);
  if (n != Run.activeThreads) {
    Run.activeThreads = n;
    init_eval(n);
  }

  // Step 6. Search-log header.
  if (Params.useLogFile) {
    LogFile.write_line("Searching: " + pos.to_fen());
    LogFile.write_line("infinite: " + std::to_string(int(limits.infinite)) + " ponder: "
                       + std::to_string(int(limits.ponder)) + " time: " + std::to_string(limits.time) + " increment: "
                       + std::to_string(limits.increment) + " moves to go: " + std::to_string(limits.movesToGo));
  }

  // Step 7. The helpers in use leave their sleep and look for split points.
  wake_sleeping_threads();

  // Step 8. Time budget, depth and node limits, poll interval. A depth or
  // node limit turns the time rules off.
  TimeBudget budget            = time_budget(limits.time, limits.increment, limits.movesToGo, Params.ponderingEnabled);
  Limits.maxSearchTime         = budget.maxSearchTime;
  Limits.absoluteMaxSearchTime = budget.absoluteMaxSearchTime;
  Limits.maxDepth              = limits.maxDepth;
  Limits.maxNodes              = limits.maxNodes;
  if (limits.maxDepth != 0 || limits.maxNodes != 0)
    Limits.infiniteSearch = true;
  Limits.nodesBetweenPolls = nodes_between_polls(Params.strength, limits.maxNodes, !Limits.infiniteSearch);

  // Step 9. The search itself, down to "bestmove".
  static constexpr Move AllMoves[1] = { MOVE_NONE };
  id_loop(pos, limits.searchMoves ? limits.searchMoves : AllMoves);

  // Step 10. Close the log; every helper is idle again before the next
  // search can hand out work; "quit" during the search ends the process.
  LogFile.close();
  wait_for_helpers();
  if (Run.quit)
    quit_process();
  Run.idle = true;
}


// ---------------------------------------------------------------------------
// Iterative deepening and the root
// ---------------------------------------------------------------------------

namespace {

void init_search_stack(SearchStack ss[]) {
  for (int i = 0; i < 3; i++) {
    ss[i].pv[i] = ss[i].pv[i + 1] = MOVE_NONE;
    ss[i].currentMove = ss[i].mateKiller = ss[i].killer1 = ss[i].killer2 = ss[i].threatMove = MOVE_NONE;
    ss[i].reduction                                                                         = DEPTH_ZERO;
  }
}


void id_loop(const Position& pos, const Move searchMoves[]) {

  Position     p(pos);
  SearchStack* ss = RootSearchStack;
  clear_stack(ss);

  // The root move list's quiescence searches poll: the iteration globals must
  // not be those of the previous search, or its stop rules would apply here.
  Run.iteration          = 1;
  Run.rootMoveNumber     = 1;
  Limits.extraSearchTime = 0;

  RootMoveList* rml = std::construct_at(&RootMoves, p, searchMoves);

  TT.new_search();
  H.clear();
  init_search_stack(ss);

  Run.valueByIteration[0] = 0;
  Run.valueByIteration[1] = rml->move_count() > 0 ? int(rml->get_move_score(0)) : 0;
  Run.easyMove            = rml->scan_for_easy_move();

  while (!Run.abortSearch && Run.iteration < MaxIteration) {

    if (rml->move_count() > 1)
      rml->sort();

    Run.iteration                             = Run.iteration + 1;
    int iteration                             = Run.iteration;
    Run.bestMoveChangesByIteration[iteration] = 0;
    if (iteration <= LastPlainIteration)
      Limits.extraSearchTime = 0;

    print_line("info depth " + std::to_string(iteration));

    Value value                     = root_search(p, ss, *rml);
    Run.valueByIteration[iteration] = value;

    if (ss[0].pv[0] != Run.easyMove)
      Run.easyMove = MOVE_NONE;

    Run.problem = false;

    bool stop = false;
    if (!Limits.infiniteSearch) {
      // Stop rule 1: a single legal move, or a mate score in two iterations in a row.
      if (iteration >= FirstRuledIteration
          && (rml->move_count() == 1
              || (std::abs(int(value)) >= MateScoreThreshold
                  && std::abs(Run.valueByIteration[iteration - 1]) >= MateScoreThreshold)))
        stop = true;

      // Stop rule 2: the easy move took nearly all of the nodes.
      uint64_t nodes     = nodes_searched();
      uint64_t easyNodes = rml->move_count() > 0 ? rml->get_move_cumulative_nodes(0) : 0;
      int64_t  t         = current_search_time();
      if (iteration >= FirstEasyMoveIteration && rml->move_count() > 0 && Run.easyMove == ss[0].pv[0]
          && ((easyNodes > nodes * EasyMoveNodesPercent / 100 && t > Limits.maxSearchTime / EasyMoveTimeDivisor)
              || (easyNodes > nodes * EasyMoveMostNodesPercent / 100
                  && t > Limits.maxSearchTime / EasyMoveMostTimeDivisor)))
        stop = true;

      // Stop rule 3: more time after changes of the best move.
      if (iteration >= FirstRuledIteration && iteration <= LastExtraTimeIteration)
        Limits.extraSearchTime =
            Run.bestMoveChangesByIteration[iteration] * (Limits.maxSearchTime / ChangeExtraTimeDivisor)
            + Run.bestMoveChangesByIteration[iteration - 1] * (Limits.maxSearchTime / EarlierChangeExtraTimeDivisor);

      // Stop rule 4: no new iteration would finish in time.
      if (current_search_time()
          > (Limits.maxSearchTime + Limits.extraSearchTime) * NextIterationTimeShare / NextIterationTimeScale)
        stop = true;
    }

    if (stop) {
      if (!Run.ponderSearch)
        break;
      Run.stopOnPonderhit = true;
    }

    TT.insert_pv(p, ss[0].pv);

    if (Limits.maxDepth && iteration >= Limits.maxDepth)
      break;
  }

  // A search stopped before its first principal variation still plays the
  // best-scored legal move; "(none)" only when there is no legal move.
  if (ss[0].pv[0] == MOVE_NONE && rml->move_count() > 0) {
    ss[0].pv[0] = rml->get_move(0);
    ss[0].pv[1] = MOVE_NONE;
  }

  // Pondering answers only after "ponderhit" or "stop", and a "go infinite"
  // only after "stop", whatever limit ended its search (a GUI waits for
  // "bestmove" before it sends its next "go").
  if (Run.ponderSearch || Limits.waitsForStop)
    wait_for_stop_or_ponderhit();
  else
    print_line("info nodes " + std::to_string(nodes_searched()) + " nps " + std::to_string(nps()) + " time "
               + std::to_string(current_search_time()) + " hashfull " + std::to_string(TT.full()));

  std::string best = "bestmove " + move_to_string(ss[0].pv[0]);
  if (ss[0].pv[0] != MOVE_NONE && ss[0].pv[1] != MOVE_NONE)
    best += " ponder " + move_to_string(ss[0].pv[1]);
  print_line(best);

  if (Params.useLogFile) {
    LogFile.write_line("Nodes: " + std::to_string(nodes_searched()));
    LogFile.write_line("Nodes/second: " + std::to_string(nps()));
    LogFile.write_line("Best move: " + move_to_san(p, ss[0].pv[0]));
    if (ss[0].pv[0] != MOVE_NONE) {
      UndoInfo u;
      p.do_move(ss[0].pv[0], u);
      LogFile.write_line("Ponder move: " + move_to_san(p, ss[0].pv[1]));
      p.undo_move(ss[0].pv[0], u);
    }
    LogFile.write_line("");
  }
}


Value root_search(Position& pos, SearchStack ss[], RootMoveList& rml) {

  Value     alpha        = -VALUE_INFINITE;
  Bitboard  dcCandidates = pos.discovered_check_candidates(pos.side_to_move());
  const int iteration    = Run.iteration;

  for (int i = 0; i < rml.move_count() && !Run.abortSearch; i++) {

    Run.failHigh       = false;
    Run.rootMoveNumber = i + 1;
    uint64_t nodes     = nodes_searched();
    Move     move      = rml.get_move(i);
    ss[0].currentMove  = move;

    if (current_search_time() >= ReportInterval)
      print_line("info currmove " + move_to_string(move) + " currmovenumber " + std::to_string(i + 1));

    bool  moveIsCheck = pos.move_is_check(move, dcCandidates);
    Depth ext         = extension(pos, move, true, moveIsCheck, false, false);
    Depth newDepth    = (iteration - 1) * OnePly + ext;

    UndoInfo u;
    Value    value;
    pos.do_move(move, u, dcCandidates);

    if (i < Params.multiPV) {
      value       = -search_pv(pos, ss, -VALUE_INFINITE, VALUE_INFINITE, newDepth, 1, 0);
      Run.problem = root_score_dropped(value);
      if (Run.problem && Run.stopOnPonderhit)
        Run.stopOnPonderhit = false;
    } else {
      value = -search(pos, ss, -alpha, newDepth, 1, true, 0);
      if (value > alpha) {
        Run.failHigh = true;
        value        = -search_pv(pos, ss, -VALUE_INFINITE, -alpha, newDepth, 1, 0);
      }
    }

    pos.undo_move(move, u);

    if (Run.abortSearch)
      return alpha;

    rml.set_move_nodes(i, nodes_searched() - nodes);

    if (value > alpha || i < Params.multiPV) {
      rml.set_move_score(i, value);
      update_pv(ss, 0);
      rml.set_move_pv(i, ss[0].pv);

      if (Params.multiPV == 1) {
        if (i > 0)
          Run.bestMoveChangesByIteration[iteration]++;

        print_line("info depth " + std::to_string(iteration) + " score " + value_to_string(value) + " time "
                   + std::to_string(current_search_time()) + " nodes " + std::to_string(nodes_searched()) + " nps "
                   + std::to_string(nps()) + " pv " + pv_text(ss[0].pv));

        if (Params.useLogFile)
          LogFile.write_line(pretty_pv(pos, int(current_search_time()), iteration, nodes_searched(), value, ss[0].pv));

        alpha = value;
        if (value > Run.valueByIteration[iteration - 1] - NoProblemMargin)
          Run.problem = false;
      } else {
        rml.sort_multipv(i);
        for (int k = 0; k < std::min(Params.multiPV, rml.move_count()); k++) {
          Move pv[PLY_MAX_PLUS_2];
          int  j = 0;
          for (; j < PLY_MAX && rml.get_move_pv(k, j) != MOVE_NONE; j++)
            pv[j] = rml.get_move_pv(k, j);
          pv[j] = MOVE_NONE;
          print_line("info multipv " + std::to_string(k + 1) + " score " + value_to_string(rml.get_move_score(k))
                     + " depth " + std::to_string(k <= i ? iteration : iteration - 1) + " time "
                     + std::to_string(current_search_time()) + " nodes " + std::to_string(nodes_searched()) + " nps "
                     + std::to_string(nps()) + " pv " + pv_text(pv));
        }
        alpha = rml.get_move_score(std::min(Params.multiPV - 1, i));
      }
    } else
      rml.set_move_score(i, -VALUE_INFINITE);
  }
  return alpha;
}

}  // namespace


// ---------------------------------------------------------------------------
// Root move list
// ---------------------------------------------------------------------------

namespace {

RootMoveList::RootMoveList(Position& pos, const Move searchMoves[]) {

  MoveStack mlist[MAX_ROOT_MOVES];
  int       n = generate_legal_moves(pos, mlist);

  // "searchmoves" that name no legal move would leave nothing to play: then
  // every legal move is searched.
  bool restrict = searchMoves[0] != MOVE_NONE;
  if (restrict) {
    bool anyLegal = false;
    for (int k = 0; k < n && !anyLegal; k++)
      for (const Move* sm = searchMoves; *sm != MOVE_NONE; sm++)
        if (*sm == mlist[k].move)
          anyLegal = true;
    restrict = anyLegal;
  }

  SearchStack* ss = RootListSearchStack;
  clear_stack(ss);

  for (int k = 0; k < n; k++) {
    bool includeMove = !restrict;
    for (const Move* sm = searchMoves; restrict && !includeMove && *sm != MOVE_NONE; sm++)
      includeMove = (*sm == mlist[k].move);
    if (!includeMove)
      continue;

    RootMove& rm = moves[count++];
    UndoInfo  u;
    rm.move  = mlist[k].move;
    rm.nodes = rm.cumulativeNodes = 0;
    pos.do_move(rm.move, u);
    rm.score = -qsearch(pos, ss, -VALUE_INFINITE, VALUE_INFINITE, DEPTH_ZERO, 1, 0);
    pos.undo_move(rm.move, u);
    rm.pv[0] = rm.move;
    rm.pv[1] = MOVE_NONE;
  }
  if (count > 1)
    sort();
}


void RootMoveList::set_move_pv(int i, const Move pv[]) {
  int j = 0;
  for (; j < PLY_MAX && pv[j] != MOVE_NONE; j++)
    moves[i].pv[j] = pv[j];
  moves[i].pv[j] = MOVE_NONE;
}


Move RootMoveList::scan_for_easy_move() const {
  if (count < 2)
    return count == 1 ? moves[0].move : MOVE_NONE;
  for (int i = 1; i < count; i++)
    if (moves[i].score >= moves[0].score - EasyMoveMargin)
      return MOVE_NONE;
  return moves[0].move;
}


// Highest score first, then most nodes; among equal entries the later comes first.
void RootMoveList::sort() {
  for (int i = 1; i < count; i++) {
    RootMove rm = moves[i];
    int      j  = i;
    for (;
         j > 0 && (moves[j - 1].score < rm.score || (moves[j - 1].score == rm.score && moves[j - 1].nodes <= rm.nodes));
         j--)
      moves[j] = moves[j - 1];
    moves[j] = rm;
  }
}


// Entries 0 to n by score alone; equal scores keep their order.
void RootMoveList::sort_multipv(int n) {
  for (int i = 1; i <= n && i < count; i++) {
    RootMove rm = moves[i];
    int      j  = i;
    for (; j > 0 && moves[j - 1].score < rm.score; j--)
      moves[j] = moves[j - 1];
    moves[j] = rm;
  }
}

}  // namespace


// ---------------------------------------------------------------------------
// Input polling, ponderhit, current line
// ---------------------------------------------------------------------------

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }


// "isready" is answered whenever it comes, also while a search runs or waits.
bool is_isready(const std::string& line) { return first_word(line) == "isready"; }

}  // namespace


void poll() {

  static int64_t lastInfoTime = 0;
  int64_t        t            = current_search_time();

  // Input: every line waiting, up to the one that ends the search (what
  // follows it is left for the command loop); "quit", "stop" and "ponderhit"
  // act on the search, "isready" is answered, everything else is dropped.
  // End of input counts as "quit". The command-line modes read no input.
  while (Limits.readsInput && !Run.abortSearch && Bioskey()) {
    std::string line;
    if (!read_input_line(line))
      line = "quit";
    if (starts_with(line, "quit")) {
      Run.ponderSearch    = false;
      Run.abortSearch     = true;
      Run.quit            = true;
      Limits.waitsForStop = false;
    } else if (starts_with(line, "stop")) {
      Run.abortSearch     = true;
      Run.ponderSearch    = false;
      Limits.waitsForStop = false;
    } else if (starts_with(line, "ponderhit"))
      ponderhit();
    else if (is_isready(line))
      print_line("readyok");
  }

  // Progress line, once a second.
  if (t < ReportInterval)
    lastInfoTime = 0;
  else if (lastInfoTime > t)
    lastInfoTime = 0;
  else if (t - lastInfoTime >= ReportInterval) {
    lastInfoTime = t;
    {
      std::lock_guard<std::mutex> lk(Pool.ioLock);
      print_line("info nodes " + std::to_string(nodes_searched()) + " nps " + std::to_string(nps()) + " time "
                 + std::to_string(t) + " hashfull " + std::to_string(TT.full()));
    }
    if (Params.showCurrentLine)
      Pool.threads[0].printCurrentLine = true;
  }

  // Stop rules.
  if (Run.ponderSearch)
    return;

  if (Run.iteration >= FirstTimedIteration && !Limits.infiniteSearch && time_is_up(t))
    Run.abortSearch = true;

  if (Limits.exactMaxTime && t >= Limits.exactMaxTime)
    Run.abortSearch = true;

  // Signed: a negative limit is reached at once, never made a huge one.
  if (Run.iteration >= FirstNodeLimitIteration && Limits.maxNodes && int64_t(nodes_searched()) >= Limits.maxNodes)
    Run.abortSearch = true;
}


namespace {

// "ponderhit": the search goes on as a timed one and stops at once when it
// had already decided to stop or its time is up.
void ponderhit() {

  int64_t t        = current_search_time();
  Run.ponderSearch = false;

  if (Run.iteration >= FirstTimedIteration && !Limits.infiniteSearch && (Run.stopOnPonderhit || time_is_up(t)))
    Run.abortSearch = true;
}


// The three time rules of a timed search at search time t: the hard limit;
// the plan, while the first root move is still searched; six times the plan,
// when no move failed high and the best move has no problem.
bool time_is_up(int64_t t) {
  bool stillAtFirstMove = Run.rootMoveNumber == 1;
  bool noProblemFound   = !Run.failHigh && !fail_high_ply_1() && !Run.problem;
  return t > Limits.absoluteMaxSearchTime || (stillAtFirstMove && t > Limits.maxSearchTime + Limits.extraSearchTime)
      || (noProblemFound && t > NoProblemTimeFactor * (Limits.maxSearchTime + Limits.extraSearchTime));
}


// A finished ponder or infinite search waits here for the whole line "stop"
// or, unless "go" said "infinite", "ponderhit"; it answers "isready", and
// "quit" or the end of input ends the process.
void wait_for_stop_or_ponderhit() {
  while (true) {
    std::string line;
    if (!read_input_line(line) || line == "quit")
      quit_process();
    if (line == "stop" || (line == "ponderhit" && !Limits.waitsForStop))
      return;
    if (line == "ponderhit")
      Run.ponderSearch = false;
    if (is_isready(line))
      print_line("readyok");
  }
}

}  // namespace


std::string current_line(const SearchStack ss[], int ply, int threadID) {

  std::string line;
  for (int i = 0; i < ply && ss[i].currentMove != MOVE_NONE; i++)
    line += ' ' + move_to_string(ss[i].currentMove);
  return line.empty() ? line : "info currline " + std::to_string(threadID + 1) + line;
}


[[gnu::noinline]] void print_current_line(SearchStack ss[], int ply, int threadID) {

  if (!Pool.threads[threadID].idle) {
    std::string line = current_line(ss, ply, threadID);
    if (!line.empty()) {
      std::lock_guard<std::mutex> lk(Pool.ioLock);
      print_line(line);
    }
  }
  Pool.threads[threadID].printCurrentLine = false;
  if (threadID + 1 < Run.activeThreads)
    Pool.threads[threadID + 1].printCurrentLine = true;
}


// ---------------------------------------------------------------------------
// Public: time budget, strength, shutdown
// ---------------------------------------------------------------------------

void apply_hash_option() {
  TT.set_size(unsigned(std::clamp(get_option_value_int("Hash"), int(TTMinSizeMB), int(TTMaxSizeMB))));
}


void quit_engine() {
  OpeningBook.close();
  stop_threads();
  quit_eval();
  std::exit(0);
}


// Planned and hard time for this move from the side to move's clock; 64-bit so
// that no clock or increment can overflow. Neither time reaches past the clock
// less the safety margin, which the increment rule alone would do (100 ms left
// and a 1000 ms increment give 1003 and 900 ms), and neither is negative.
TimeBudget time_budget(int time, int increment, int movesToGo, bool ponderingEnabled) {
  int64_t    T = time, I = increment, M = movesToGo;
  TimeBudget b;
  if (M == 0 && I == 0) {
    b.maxSearchTime         = T / 40;
    b.absoluteMaxSearchTime = T / 8;
  } else if (M == 0) {
    b.maxSearchTime         = T / 30 + I;
    b.absoluteMaxSearchTime = std::max(T / 4, I - 100);
  } else if (M == 1) {
    b.maxSearchTime         = T / 2;
    b.absoluteMaxSearchTime = std::min(T / 2, T - 500);
  } else {
    b.maxSearchTime         = T / std::min<int64_t>(M, 20);
    b.absoluteMaxSearchTime = std::min(4 * T / M, T / 3);
  }
  if (ponderingEnabled)
    b.maxSearchTime = std::min(b.maxSearchTime + b.maxSearchTime / 4, b.absoluteMaxSearchTime);

  int64_t usable          = std::max<int64_t>(0, T - T * TimeSafetyPercent / 100 - TimeSafetyMs);
  b.maxSearchTime         = std::clamp<int64_t>(b.maxSearchTime, 0, usable);
  b.absoluteMaxSearchTime = std::clamp<int64_t>(b.absoluteMaxSearchTime, 0, usable);
  return b;
}


// 128 * (elo - 1000) / 1500, in 64 bits so that no option value overflows.
int strength_for_elo(int elo) {
  return int(std::clamp<int64_t>((128 * int64_t(elo) - 128000) / 1500, 0, FullStrength));
}


// The interval halves for every six strength levels below full, down to
// 1000: a slowed node costs up to 1590 passes of throw-away work, and the
// interval keeps "stop" and "isready" answered within a few milliseconds in
// every mode. A node limit polls at most that often and at most every
// min(nodes, interval) nodes (a negative one at every node). A search under
// a clock polls every 1000 nodes: its hard limit is then overrun by about a
// millisecond, not by an interval that a loaded machine stretches to tens of
// milliseconds.
int nodes_between_polls(int strength, int maxNodes, bool timed) {
  int k        = (FullStrength - strength) / 6;
  int interval = std::max(DefaultNodesBetweenPolls >> std::clamp(k, 0, 30), MinNodesBetweenPolls);
  if (maxNodes != 0)
    return std::min(maxNodes, interval);
  if (timed)
    return MinNodesBetweenPolls;
  return interval;
}
