#include "search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "bitboard.h"
#include "book.h"
#include "depth.h"
#include "evaluate.h"
#include "history.h"
#include "misc.h"
#include "movegen.h"
#include "movepick.h"
#include "san.h"
#include "search_rules.h"
#include "tt.h"
#include "ucioption.h"
#include "value.h"

namespace {

// Tunables and fixed margins of the search, grouped by feature.

constexpr int   PLY_MAX                 = 100;  // node searches stop at ply PLY_MAX - 1
constexpr int   PLY_MAX_PLUS_2          = PLY_MAX + 2;
constexpr int   MAX_ACTIVE_SPLIT_POINTS = 8;    // open split points per master thread
constexpr Depth OnePly                  = DEPTH_ONE_PLY;

static_assert(EvalThreadSlots == THREAD_MAX, "one evaluation table slot per search thread");

// Root move list and iterative deepening
constexpr int   MAX_ROOT_MOVES     = 500;
constexpr int   MaxIteration       = 100;
constexpr int   EasyMoveMargin     = 512;   // the easy move leads every other move by this much
constexpr Value ProblemMargin      = Value(40);
constexpr Value NoProblemMargin    = Value(20);
constexpr int   MateScoreThreshold = 29900; // VALUE_MATE - PLY_MAX: scores beyond are mates

// The stop rules between iterations, and the time rules of the poll. Times
// are fractions of MaxSearchTime, the planned time for the move.
constexpr int     FirstRuledIteration      = 6;    // a single move or two mate scores stop from here on
constexpr int     LastPlainIteration       = 5;    // up to here no extra time is kept
constexpr int     FirstEasyMoveIteration   = 8;    // the easy-move rule applies from here on
constexpr int     EasyMoveNodesPercent     = 85;   // the easy move took this share of the nodes...
constexpr int     EasyMoveTimeDivisor      = 16;   // ...and this fraction of the time went by,
constexpr int     EasyMoveMostNodesPercent = 98;   // or this share...
constexpr int     EasyMoveMostTimeDivisor  = 32;   // ...and this fraction
constexpr int     LastExtraTimeIteration   = 50;   // extra time follows best-move changes up to here
constexpr int     ChangeExtraTimeDivisor   = 2;    // per change in this iteration
constexpr int     EarlierChangeExtraTimeDivisor = 3;  // per change in the one before
constexpr int     NextIterationTimeShare   = 80;   // a new iteration starts only below this share
constexpr int     NextIterationTimeScale   = 128;  //   (of 128) of the time with the extra time
constexpr int     NoProblemTimeFactor      = 6;    // with no fail high and no problem, stop after this many times the plan
constexpr int     FirstTimedIteration      = 2;    // the poll's time rules apply from here on
constexpr int     FirstNodeLimitIteration  = 3;    // the node limit applies from here on
constexpr int     LastSplitIteration       = 99;   // no split point opens after this iteration
constexpr int64_t ReportInterval           = 1000; // ms between progress lines; "currmove" after the first

// Null move, verification, internal iterative deepening, futility
constexpr Depth NullMoveReduction     = 4 * OnePly;
constexpr Depth VerificationReduction = 5 * OnePly;
constexpr Depth VerificationDepth     = 6 * OnePly;  // below it a null-move fail high is trusted
constexpr int   NullMoveMargin        = 768;
constexpr Depth IIDDepth              = 5 * OnePly;
constexpr Depth IIDReduction          = 2 * OnePly;
constexpr Depth FutilityDepth         = 6 * OnePly;
constexpr int   FutilityMarginPerDepth = 32;
constexpr int   QSearchFutilityMaterial = 1285;  // more than a rook of non-pawn material

// Extensions in half plies; index 0 non-PV nodes, 1 PV nodes. No option sets
// them, so they are fixed.
constexpr Depth CheckExtension[2]         = {Depth(2), Depth(2)};
constexpr Depth SingleReplyExtension[2]   = {Depth(1), Depth(1)};
constexpr Depth PawnPushTo7thExtension[2] = {Depth(1), Depth(1)};
constexpr Depth PassedPawnExtension[2]    = {Depth(0), Depth(0)};
constexpr Depth PawnEndgameExtension[2]   = {Depth(2), Depth(2)};
constexpr Depth MateThreatExtension[2]    = {Depth(0), Depth(0)};

// Time budget: what a move may use of the clock leaves this much of it for
// the latency of the GUI and the operating system.
constexpr int TimeSafetyPercent = 5;
constexpr int TimeSafetyMs      = 50;

// Input polling and strength limit
constexpr int DefaultNodesBetweenPolls = 30000;
constexpr int MinNodesBetweenPolls     = 1000;
constexpr int FullStrength             = 128;

// Repetitions of the slowdown work per node, by strength deficit (capped at 27).
// clang-format off
constexpr int SlowdownTable[28] = {
     0,    7,   16,   35,   46,   59,   73,   90,  110,  133,  159,  187,  217,  250,
   290,  335,  386,  442,  508,  578,  658,  752,  852,  960, 1080, 1220, 1400, 1590
};
// clang-format on


// ---------------------------------------------------------------------------
// The records of the search threads
// ---------------------------------------------------------------------------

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

  // The rest of the thread's figures of the current search (ThreadFigures),
  // also written by the owner only.
  std::atomic<int64_t>     idleNs{0};
  std::atomic<int64_t>     ownSplitWaitNs{0};
  std::atomic<uint64_t>    splitPoints{0};
  std::atomic<uint64_t>    refusedSplits{0};
  std::atomic<uint64_t>    helpersJoined{0};
  std::atomic<int64_t>     lockWaitNs{0};

  void add(std::atomic<int64_t>& figure, int64_t n) {
    figure.store(figure.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  }
  void count(std::atomic<uint64_t>& figure) {
    figure.store(figure.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
};

// Nanoseconds on the steady clock, for the thread figures.
int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One turn of a busy wait: a pause, and now and then the processor is left to
// other threads, so that waiting helpers cost little on a loaded machine.
inline void cpu_relax() {
  static thread_local unsigned turns = 0;
  if (++turns % 64 == 0)
    std::this_thread::yield();
  else
    __builtin_ia32_pause();
}

// The lock of a split point and of split-point creation. Its holders keep it
// for a few microseconds (one step of a move picker, a best-value update, the
// filling of a split point), so a thread that finds it taken spins instead of
// sleeping: waking a sleeping thread costs a system call and a trip through
// the scheduler, far longer than the wait, and the woken thread is late
// besides. The spin reads before it tries again, so waiting threads do not
// take the line away from the holder; it yields now and then (cpu_relax) for
// a holder that lost its processor on a loaded machine.
class SpinLock {
public:
  bool try_lock() {
    return !locked.load(std::memory_order_relaxed) && !locked.exchange(true, std::memory_order_acquire);
  }
  void lock() {
    while (!try_lock())
      while (locked.load(std::memory_order_relaxed))
        cpu_relax();
  }
  void unlock() { locked.store(false, std::memory_order_release); }

private:
  std::atomic<bool> locked{false};
};

// A lock as one thread takes it: the time the thread waits for it while
// another holds it goes into the thread's lock-wait figure. An uncontended
// lock costs no clock reading.
class CountedLock {
public:
  CountedLock(SpinLock& l, Thread& t) : spinLock(l), thread(t) {}
  void lock() {
    if (!spinLock.try_lock()) {
      int64_t start = now_ns();
      spinLock.lock();
      thread.add(thread.lockWaitNs, now_ns() - start);
    }
  }
  void unlock() { spinLock.unlock(); }

private:
  SpinLock& spinLock;
  Thread&   thread;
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

  // Read by every thread below this split point at every node, and written
  // only when the split point opens or cuts off: a line that stays in the
  // readers' caches.
  alignas(64) std::atomic<SplitPoint*> parent{nullptr};  // the master's split point when this one was opened
  std::atomic<bool>        stopRequest{false};           // a cut-off here: everything below stops
  std::atomic<Value>       beta{VALUE_DRAW};

  // Changed while the threads search, under lock.
  alignas(64) SpinLock     lock;
  std::atomic<Value>       alpha{VALUE_DRAW};
  std::atomic<Value>       bestValue{VALUE_DRAW};
  std::atomic<int>         moveCount{0};

  // Helpers working here (never the master): set as each joins, cleared as
  // each leaves.
  alignas(64) std::atomic<bool> slaves[THREAD_MAX] = {};

  // Threads still working here; the master polls it while it waits.
  alignas(64) std::atomic<int> cpus{0};
};


// ---------------------------------------------------------------------------
// Search state, by role
// ---------------------------------------------------------------------------

// The limits of the current "go" and the time budget derived from them. The
// main thread sets them in think() before the helpers wake and is the only
// thread that reads them; iterative deepening keeps ExtraSearchTime up to date.
// Whole cache lines of its own, like every search global that one thread
// writes or all threads read at every node: no other global's writes share them.
struct alignas(64) GoLimitState {
  bool    InfiniteSearch        = false;  // no time rule applies (ExactMaxTime still does)
  int64_t SearchStartTime       = 0;      // ms; current_search_time() counts from it
  int64_t MaxSearchTime         = 0;      // planned time for the move, ms
  int64_t AbsoluteMaxSearchTime = 0;      // hard limit, ms
  int64_t ExtraSearchTime       = 0;      // granted after changes of the best move, ms
  int64_t ExactMaxTime          = 0;      // "movetime", ms; 0 for none
  int     MaxDepth              = 0;      // last iteration; 0 for none
  int64_t MaxNodes              = 0;      // 0 for none
  int     NodesBetweenPolls     = DefaultNodesBetweenPolls;
  bool    ReadsInput            = true;   // the poll reads standard input
  bool    WaitsForStop          = false;  // "go infinite": "bestmove" only after "stop"
};

// Search parameters copied from the options at every "go", before the
// helpers wake; read-only during the search, and read at every node by
// every thread: whole cache lines that nothing written shares.
struct alignas(64) SearchParameters {
  bool  PonderingEnabled          = false;
  bool  LimitStrength             = false;
  bool  ShowCurrentLine           = false;
  bool  UseLogFile                = false;
  int   Strength                  = FullStrength;
  int   MultiPV                   = 1;
  int   PVFullDepthMoves          = 15;
  int   NonPVFullDepthMoves       = 4;
  Depth ThreatDepth               = 5 * OnePly;
  Depth SelectiveDepth            = 7 * OnePly;
  bool  UseQSearchFutilityPruning = true;
  bool  UseFutilityPruning        = true;
  Value FutilityMargin0           = Value(128);
  Value FutilityMargin1           = Value(256);
  Value FutilityMargin2           = Value(768);
  Depth RazorDepth                = 4 * OnePly;
  Value RazorMargin               = Value(768);
  bool  UseLMR                    = true;
  bool  UseNullMove               = true;
  bool  UseSuperQsearch           = true;
  Depth MinimumSplitDepth         = 4 * OnePly;
  int   MaxThreadsPerSplitPoint   = 5;
};

// The run state of a search: reset by think(), changed while the search runs
// by the poll, iterative deepening and the root search of the main thread,
// and read (a few written) by the helpers at their nodes. What another thread
// may change during a search is atomic.
struct RunState {
  // Read at every node by every thread: one cache line, rarely written.
  alignas(64) std::atomic<bool> AbortSearch{false};
  std::atomic<bool> Idle{true};
  std::atomic<bool> AllThreadsShouldExit{false};
  std::atomic<int>  ActiveThreads{1};
  std::atomic<int>  Iteration{1};
  std::atomic<int>  RootMoveNumber{1};

  // Drawn by think() for each search before the helpers wake: mixed into the
  // keys of the static-value memo, so that no entry of an earlier search
  // (other weights, another side to move at the root) matches. Read at every
  // evaluation by every thread.
  Key StaticValueSalt = 0;

  // Written by the poll and the root search of the main thread; Problem also
  // by whichever thread searches a ply-1 node.
  alignas(64) std::atomic<bool> PonderSearch{false};
  std::atomic<bool> StopOnPonderhit{false};
  std::atomic<bool> Quit{false};
  std::atomic<bool> FailHigh{false};
  std::atomic<bool> Problem{false};

  // Written by the main thread at every node: a line of its own, since
  // anything the helpers read beside it would travel to thread 0's cache and
  // back at every node.
  alignas(64) int NodesSincePoll = 0;

  // Iterative deepening's record of the search, indexed by iteration;
  // written between iterations while no helper works.
  alignas(64) Move EasyMove = MOVE_NONE;
  int ValueByIteration[PLY_MAX_PLUS_2];
  int BestMoveChangesByIteration[PLY_MAX_PLUS_2];
};

// The threads and split points, and the locks they share.
struct ThreadPool {
  Thread      Threads[THREAD_MAX];
  SplitPoint  SplitPointStack[THREAD_MAX][MAX_ACTIVE_SPLIT_POINTS];
  std::thread HelperThreads[THREAD_MAX];
  SpinLock    MPLock;                   // split-point creation and closing
  std::mutex  IOLock;                   // output lines of the threads
  std::mutex  WaitLock;                 // guards the helpers' sleep between searches
  std::condition_variable WaitCond;
};

GoLimitState     Limits;
SearchParameters Params;
RunState         Run;
ThreadPool       Pool;

// Search log: appended to a regular file (or a new one), never through a
// symbolic link or into a device or pipe; a failed open only loses the log.
class SearchLog {
public:
  ~SearchLog() { close(); }
  void open(const std::string& name) {
    close();
    if (name.empty())
      return;
    int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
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

// The static values each thread computed lately, by position key (a memo of
// evaluate, one row per thread, so no lock). The search asks again for many
// positions: the razoring test and the quiescence search it calls evaluate
// the same node, and the quiescence search, which has no table of its own,
// meets the same positions along different orders of captures. An entry
// keeps what the search reads of an evaluation: the value and the side to
// move's king-safety margin. The rows are allocated and cleared once, by
// init_threads, as one large table.
struct StaticValueEntry {
  Key   key = 0;    // the position's key mixed with Run.StaticValueSalt
  Value value = VALUE_DRAW;
  Value margin = VALUE_DRAW;
};
constexpr int StaticValueEntries = 1 << 13;  // 128 KB per thread: it stays in the core's own cache

struct FreeLargeTable {
  void operator()(StaticValueEntry* table) const { free_large_table(table); }
};
std::unique_ptr<StaticValueEntry[], FreeLargeTable> StaticValues;  // row t at t * StaticValueEntries

bool piece_is_slider(Piece p) {
  PieceType pt = type_of_piece(p);
  return p != EMPTY && (pt == BISHOP || pt == ROOK || pt == QUEEN);
}

Bitboard queen_attacks_bb(Square s, Bitboard occupied) {
  return rook_attacks_bb(s, occupied) | bishop_attacks_bb(s, occupied);
}

void clear_stack(SearchStack ss[]) {
  std::fill(ss, ss + PLY_MAX_PLUS_2, SearchStack{});
}

// The root move list: the legal moves of the root with what the search
// learnt about each.

struct RootMove {
  Move     move = MOVE_NONE;
  Value    score = VALUE_DRAW;
  uint64_t nodes = 0;
  uint64_t cumulativeNodes = 0;
  Move     pv[PLY_MAX_PLUS_2] = {};
};

class RootMoveList {
public:
  RootMoveList(Position& pos, const Move searchMoves[]);

  int      move_count() const                 { return count; }
  Move     get_move(int i) const              { return moves[i].move; }
  Value    get_move_score(int i) const        { return moves[i].score; }
  uint64_t get_move_cumulative_nodes(int i) const { return moves[i].cumulativeNodes; }
  Move     get_move_pv(int i, int j) const    { return moves[i].pv[j]; }
  void     set_move_score(int i, Value v)     { moves[i].score = v; }
  void     set_move_nodes(int i, uint64_t n)  { moves[i].nodes = n; moves[i].cumulativeNodes += n; }
  void     set_move_pv(int i, const Move pv[]);
  Move     scan_for_easy_move() const;
  void     sort();
  void     sort_multipv(int n);

private:
  RootMove moves[MAX_ROOT_MOVES];
  int      count = 0;
};

// What the move loop of a node learns about a move before making it.
struct MoveFacts {
  Depth ext;        // extension
  Depth newDepth;   // depth of the child node
  bool  reducible;  // a late-move reduction may take the move
  bool  prunable;   // quiet and unextended: move-count and futility pruning may skip it
};

// Forward declarations of the node searches and their helpers.
Value search_pv(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID);
Value search(Position& pos, SearchStack ss[], Value beta, Depth depth, int ply, bool allowNullmove, int threadID);
Value qsearch(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID);
void  sp_search(SplitPoint* sp, int threadID);
void  sp_search_pv(SplitPoint* sp, int threadID);
void  init_node(const Position& pos, SearchStack ss[], int ply, int threadID);
Value static_value(const Position& pos, int threadID, Value* margin = nullptr);
bool  node_ends_early(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID,
                      Value* value);
MoveFacts prepare_move(const Position& pos, SearchStack& s, Move move, Bitboard dcCandidates, Depth depth,
                       int moveCount, bool pvNode, bool singleReply, bool mateThreat);
Value node_result(const Position& pos, SearchStack& s, int ply, Depth depth, Value oldAlpha, Value beta,
                  Value bestValue, const Move movesSearched[], int moveCount, bool isCheck, int threadID);
bool  raise_best(SearchStack ss[], int ply, Value value, Value& bestValue, Value& alpha);
bool  root_score_dropped(Value rootValue);
void  update_pv(SearchStack ss[], int ply);
void  sp_update_pv(SearchStack* pss, SearchStack ss[], int ply);

// Move-count pruning skips moves unsearched, so it waits until the node has a
// score that is no forced mate against the side to move: while every move
// tried so far loses by mate, a skipped move may be the escape, and the node
// would return a mate that is not there (a too short mate at the root).
inline bool escapes_mate(Value bestValue) { return bestValue > -MateScoreThreshold; }
void  slowdown(const Position& pos);
bool  reducible(Move m, Depth ext, int moveCount, int fullDepthMoves, bool capture, bool passedPawnPush,
                const SearchStack& s);
Value search_later_move(Position& pos, SearchStack ss[], Value beta, Depth newDepth, int ply, bool reduce,
                        int threadID);
Value search_pv_later_move(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth newDepth, int ply,
                           bool reduce, int threadID, const SplitPoint* sp);
void  record_cutoff(const Position& pos, SearchStack& s, Move m, const Move movesSearched[], int moveCount,
                    Depth depth);
bool  ok_to_split(Value bestValue, Value beta, Depth depth, int threadID);
Move  sp_next_move  (SplitPoint* sp, CountedLock& spLock, int* moveCount);
bool  time_is_up(int64_t t);
void  poll();
void  ponderhit();
void  wait_for_stop_or_ponderhit();
void  print_current_line(SearchStack ss[], int ply, int threadID);
int64_t current_search_time();
int64_t nps();
bool  thread_should_stop(int threadID);
bool  fail_high_ply_1();
bool  thread_is_available(int slave, int master);
bool  idle_thread_exists(int master);
bool  split(const Position& pos, SearchStack* ss, int ply, Value* alpha, Value* beta, Value* bestValue,
            Depth depth, int* moves, MovePicker* mp, Bitboard dcCandidates, int master, bool pvNode);
void  idle_loop(int threadID, SplitPoint* waitSp);
void  wake_sleeping_threads();
void  wait_for_helpers();
void  init_split_point_stack();
void  destroy_split_point_stack();
void  id_loop(const Position& pos, const Move searchMoves[]);
Value root_search(Position& pos, SearchStack ss[], RootMoveList& rml);
[[noreturn]] void quit_process();

bool move_is_quiet(const Position& pos, Move m) {
  return pos.piece_on(move_to(m)) == EMPTY && !move_promotion(m) && !move_is_ep(m);
}

bool move_is_passed_pawn_push(const Position& pos, Move m) {
  Color us = pos.side_to_move();
  return pos.piece_on(move_from(m)) == pawn_of_color(us) && pos.pawn_is_passed(us, move_to(m));
}

std::string pv_text(const Move pv[]) {
  std::string s;
  for (int i = 0; i < PLY_MAX && pv[i] != MOVE_NONE; i++)
    s += move_to_string(pv[i]) + " ";
  return s;
}


// ---------------------------------------------------------------------------
// Search entry: preparation, time budget, end of the search
// ---------------------------------------------------------------------------

// "quit" while a search runs or waits: the log is closed, then the engine's
// one shutdown (book, helper threads, evaluation tables, exit code 0).
void quit_process() {
  LogFile.close();
  quit_engine();
}

int64_t current_search_time() {
  return get_system_time() - Limits.SearchStartTime;
}

int64_t nps() {
  int64_t t = current_search_time();
  return t > 0 ? int64_t(nodes_searched() * 1000 / uint64_t(t)) : 0;
}

// The search parameters from the options, each within the range the registry
// announces for it: the registry stores any text, and a value far out of
// range would overflow the margin and depth arithmetic. Margins are given in
// hundredths of a pawn and kept in evaluation units (256 a pawn).
Value margin_option(const char* name) {
  return Value(get_option_value_spin(name) * 256 / 100);
}

} // namespace

void read_search_parameters() {
  Params.PonderingEnabled = get_option_value_bool("Ponder");
  Params.MultiPV = get_option_value_spin("MultiPV");
  Params.PVFullDepthMoves = get_option_value_spin("Full Depth Moves (PV nodes)") + 1;
  Params.NonPVFullDepthMoves = get_option_value_spin("Full Depth Moves (non-PV nodes)") + 1;
  Params.ThreatDepth = get_option_value_spin("Threat Depth") * OnePly;
  Params.SelectiveDepth = get_option_value_spin("Selective Plies") * OnePly;
  Params.LimitStrength = get_option_value_bool("UCI_LimitStrength");
  if (Params.LimitStrength)
    Params.Strength = strength_for_elo(get_option_value_int("UCI_Elo"));
  else
    Params.Strength = FullStrength;
  apply_chess960_option();
  Params.ShowCurrentLine = get_option_value_bool("UCI_ShowCurrLine");
  Params.UseLogFile = get_option_value_bool("Use Search Log");
  if (Params.UseLogFile)
    LogFile.open(get_option_value_string("Search Log Filename"));
  Params.UseQSearchFutilityPruning = get_option_value_bool("Futility Pruning (Quiescence Search)");
  Params.UseFutilityPruning = get_option_value_bool("Futility Pruning (Main Search)");
  Params.FutilityMargin0 = margin_option("Futility Margin 0");
  Params.FutilityMargin1 = margin_option("Futility Margin 1");
  Params.FutilityMargin2 = margin_option("Futility Margin 2");
  Params.RazorDepth = (get_option_value_spin("Maximum Razoring Depth") + 1) * OnePly;
  Params.RazorMargin = margin_option("Razoring Margin");
  Params.UseLMR = get_option_value_bool("Late Move Reductions");
  Params.UseNullMove = get_option_value_bool("Null Move Pruning");
  Params.UseSuperQsearch = get_option_value_bool("Super Qsearch");
  Params.MinimumSplitDepth = get_option_value_spin("Minimum Split Depth") * OnePly;
  Params.MaxThreadsPerSplitPoint = get_option_value_spin("Maximum Number of Threads per Split Point");
}

void think(const Position& pos, const SearchLimits& limits) {

  // Step 1. Book: only a timed search that is not pondering asks the book.
  if (!limits.infinite && !limits.ponder && get_option_value_bool("OwnBook")) {
    std::string bookFile = get_option_value_string("Book File");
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
  Run.Idle = false;
  Limits.SearchStartTime = get_system_time();
  Run.EasyMove = MOVE_NONE;
  for (Thread& t : Pool.Threads) {
    t.nodes.store(0, std::memory_order_relaxed);
    t.idleNs.store(0, std::memory_order_relaxed);
    t.ownSplitWaitNs.store(0, std::memory_order_relaxed);
    t.splitPoints.store(0, std::memory_order_relaxed);
    t.refusedSplits.store(0, std::memory_order_relaxed);
    t.helpersJoined.store(0, std::memory_order_relaxed);
    t.lockWaitNs.store(0, std::memory_order_relaxed);
    t.failHighPly1 = false;
  }
  Limits.InfiniteSearch = limits.infinite;
  Run.NodesSincePoll = 0;
  Run.PonderSearch = limits.ponder;
  Run.StopOnPonderhit = false;
  Run.AbortSearch = false;
  Run.Quit = false;
  Run.FailHigh = false;
  Run.Problem = false;
  Limits.ExactMaxTime = limits.maxTime;
  Limits.ReadsInput = limits.readsInput;
  Limits.WaitsForStop = limits.infinite && limits.readsInput && limits.maxDepth == 0 && limits.maxNodes == 0
                     && limits.maxTime == 0;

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
  Run.StaticValueSalt = ++searchCount * 0x9E3779B97F4A7C15ULL;
  int n = std::clamp(get_option_value_int("Threads"), 1, THREAD_MAX);
  if (n != Run.ActiveThreads) {
    Run.ActiveThreads = n;
    init_eval(n);
  }

  // Step 6. Search-log header.
  if (Params.UseLogFile) {
    LogFile.write_line("Searching: " + pos.to_fen());
    LogFile.write_line("infinite: " + std::to_string(int(limits.infinite))
                       + " ponder: " + std::to_string(int(limits.ponder))
                       + " time: " + std::to_string(limits.time) + " increment: " + std::to_string(limits.increment)
                       + " moves to go: " + std::to_string(limits.movesToGo));
  }

  // Step 7. The helpers in use leave their sleep and look for split points.
  wake_sleeping_threads();

  // Step 8. Time budget, depth and node limits, poll interval. A depth or
  // node limit turns the time rules off.
  TimeBudget budget = time_budget(limits.time, limits.increment, limits.movesToGo, Params.PonderingEnabled);
  Limits.MaxSearchTime = budget.maxSearchTime;
  Limits.AbsoluteMaxSearchTime = budget.absoluteMaxSearchTime;
  Limits.MaxDepth = limits.maxDepth;
  Limits.MaxNodes = limits.maxNodes;
  if (limits.maxDepth != 0 || limits.maxNodes != 0)
    Limits.InfiniteSearch = true;
  Limits.NodesBetweenPolls = nodes_between_polls(Params.Strength, limits.maxNodes, !Limits.InfiniteSearch);

  // Step 9. The search itself, down to "bestmove".
  static constexpr Move AllMoves[1] = {MOVE_NONE};
  id_loop(pos, limits.searchMoves ? limits.searchMoves : AllMoves);

  // Step 10. Close the log; every helper is idle again before the next
  // search can hand out work; "quit" during the search ends the process.
  LogFile.close();
  wait_for_helpers();
  if (Run.Quit)
    quit_process();
  Run.Idle = true;
}


// ---------------------------------------------------------------------------
// Iterative deepening and the root
// ---------------------------------------------------------------------------

namespace {

void init_search_stack(SearchStack ss[]) {
  for (int i = 0; i < 3; i++) {
    ss[i].pv[i] = ss[i].pv[i + 1] = MOVE_NONE;
    ss[i].currentMove = ss[i].mateKiller = ss[i].killer1 = ss[i].killer2 = ss[i].threatMove = MOVE_NONE;
    ss[i].reduction = DEPTH_ZERO;
  }
}

void id_loop(const Position& pos, const Move searchMoves[]) {

  Position p(pos);
  SearchStack* ss = RootSearchStack;
  clear_stack(ss);

  // The root move list's quiescence searches poll: the iteration globals must
  // not be those of the previous search, or its stop rules would apply here.
  Run.Iteration = 1;
  Run.RootMoveNumber = 1;
  Limits.ExtraSearchTime = 0;

  auto rml = std::make_unique<RootMoveList>(p, searchMoves);

  TT.new_search();
  H.clear();
  init_search_stack(ss);

  Run.ValueByIteration[0] = 0;
  Run.ValueByIteration[1] = rml->move_count() > 0 ? int(rml->get_move_score(0)) : 0;
  Run.EasyMove = rml->scan_for_easy_move();

  while (!Run.AbortSearch && Run.Iteration < MaxIteration) {

    if (rml->move_count() > 1)
      rml->sort();

    Run.Iteration = Run.Iteration + 1;
    int iteration = Run.Iteration;
    Run.BestMoveChangesByIteration[iteration] = 0;
    if (iteration <= LastPlainIteration)
      Limits.ExtraSearchTime = 0;

    print_line("info depth " + std::to_string(iteration));

    Value value = root_search(p, ss, *rml);
    Run.ValueByIteration[iteration] = value;

    if (ss[0].pv[0] != Run.EasyMove)
      Run.EasyMove = MOVE_NONE;

    Run.Problem = false;

    bool stop = false;
    if (!Limits.InfiniteSearch) {
      // Stop rule 1: a single legal move, or a mate score in two iterations in a row.
      if (iteration >= FirstRuledIteration && (rml->move_count() == 1
          || (std::abs(int(value)) >= MateScoreThreshold
              && std::abs(Run.ValueByIteration[iteration - 1]) >= MateScoreThreshold)))
        stop = true;

      // Stop rule 2: the easy move took nearly all of the nodes.
      uint64_t nodes = nodes_searched();
      uint64_t easyNodes = rml->move_count() > 0 ? rml->get_move_cumulative_nodes(0) : 0;
      int64_t t = current_search_time();
      if (iteration >= FirstEasyMoveIteration && rml->move_count() > 0 && Run.EasyMove == ss[0].pv[0]
          && ((easyNodes > nodes * EasyMoveNodesPercent / 100 && t > Limits.MaxSearchTime / EasyMoveTimeDivisor)
              || (easyNodes > nodes * EasyMoveMostNodesPercent / 100
                  && t > Limits.MaxSearchTime / EasyMoveMostTimeDivisor)))
        stop = true;

      // Stop rule 3: more time after changes of the best move.
      if (iteration >= FirstRuledIteration && iteration <= LastExtraTimeIteration)
        Limits.ExtraSearchTime =
            Run.BestMoveChangesByIteration[iteration] * (Limits.MaxSearchTime / ChangeExtraTimeDivisor)
          + Run.BestMoveChangesByIteration[iteration - 1] * (Limits.MaxSearchTime / EarlierChangeExtraTimeDivisor);

      // Stop rule 4: no new iteration would finish in time.
      if (current_search_time()
          > (Limits.MaxSearchTime + Limits.ExtraSearchTime) * NextIterationTimeShare / NextIterationTimeScale)
        stop = true;
    }

    if (stop) {
      if (!Run.PonderSearch)
        break;
      Run.StopOnPonderhit = true;
    }

    TT.insert_pv(p, ss[0].pv);

    if (Limits.MaxDepth && iteration >= Limits.MaxDepth)
      break;
  }

  // A search stopped before its first principal variation still plays the
  // best-scored legal move; "(none)" only when there is no legal move.
  if (ss[0].pv[0] == MOVE_NONE && rml->move_count() > 0) {
    ss[0].pv[0] = rml->get_move(0);
    ss[0].pv[1] = MOVE_NONE;
  }

  // Pondering, and an infinite search whose iterations ran out, answer only
  // after "ponderhit" or "stop" (a GUI waits for "bestmove" before it sends
  // its next "go").
  if (Run.PonderSearch || (Limits.WaitsForStop && !Run.AbortSearch))
    wait_for_stop_or_ponderhit();
  else
    print_line("info nodes " + std::to_string(nodes_searched()) + " nps " + std::to_string(nps())
               + " time " + std::to_string(current_search_time()) + " hashfull " + std::to_string(TT.full()));

  std::string best = "bestmove " + move_to_string(ss[0].pv[0]);
  if (ss[0].pv[0] != MOVE_NONE && ss[0].pv[1] != MOVE_NONE)
    best += " ponder " + move_to_string(ss[0].pv[1]);
  print_line(best);

  if (Params.UseLogFile) {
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

  Value alpha = -VALUE_INFINITE;
  Bitboard dcCandidates = pos.discovered_check_candidates(pos.side_to_move());
  const int iteration = Run.Iteration;

  for (int i = 0; i < rml.move_count() && !Run.AbortSearch; i++) {

    Run.FailHigh = false;
    Run.RootMoveNumber = i + 1;
    uint64_t nodes = nodes_searched();
    Move move = rml.get_move(i);
    ss[0].currentMove = move;

    if (current_search_time() >= ReportInterval)
      print_line("info currmove " + move_to_string(move) + " currmovenumber " + std::to_string(i + 1));

    bool moveIsCheck = pos.move_is_check(move, dcCandidates);
    Depth ext = extension(pos, move, true, moveIsCheck, false, false);
    Depth newDepth = (iteration - 1) * OnePly + ext;

    UndoInfo u;
    Value value;
    pos.do_move(move, u, dcCandidates);

    if (i < Params.MultiPV) {
      value = -search_pv(pos, ss, -VALUE_INFINITE, VALUE_INFINITE, newDepth, 1, 0);
      Run.Problem = root_score_dropped(value);
      if (Run.Problem && Run.StopOnPonderhit)
        Run.StopOnPonderhit = false;
    } else {
      value = -search(pos, ss, -alpha, newDepth, 1, true, 0);
      if (value > alpha) {
        Run.FailHigh = true;
        value = -search_pv(pos, ss, -VALUE_INFINITE, -alpha, newDepth, 1, 0);
      }
    }

    pos.undo_move(move, u);

    if (Run.AbortSearch)
      return alpha;

    rml.set_move_nodes(i, nodes_searched() - nodes);

    if (value > alpha || i < Params.MultiPV) {
      rml.set_move_score(i, value);
      update_pv(ss, 0);
      rml.set_move_pv(i, ss[0].pv);

      if (Params.MultiPV == 1) {
        if (i > 0)
          Run.BestMoveChangesByIteration[iteration]++;

        print_line("info depth " + std::to_string(iteration) + " score " + value_to_string(value)
                   + " time " + std::to_string(current_search_time()) + " nodes " + std::to_string(nodes_searched())
                   + " nps " + std::to_string(nps()) + " pv " + pv_text(ss[0].pv));

        if (Params.UseLogFile)
          LogFile.write_line(pretty_pv(pos, int(current_search_time()), iteration, nodes_searched(), value, ss[0].pv));

        alpha = value;
        if (value > Run.ValueByIteration[iteration - 1] - NoProblemMargin)
          Run.Problem = false;
      } else {
        rml.sort_multipv(i);
        for (int k = 0; k < std::min(Params.MultiPV, rml.move_count()); k++) {
          Move pv[PLY_MAX_PLUS_2];
          int j = 0;
          for (; j < PLY_MAX && rml.get_move_pv(k, j) != MOVE_NONE; j++)
            pv[j] = rml.get_move_pv(k, j);
          pv[j] = MOVE_NONE;
          print_line("info multipv " + std::to_string(k + 1) + " score " + value_to_string(rml.get_move_score(k))
                     + " depth " + std::to_string(k <= i ? iteration : iteration - 1)
                     + " time " + std::to_string(current_search_time()) + " nodes " + std::to_string(nodes_searched())
                     + " nps " + std::to_string(nps()) + " pv " + pv_text(pv));
        }
        alpha = rml.get_move_score(std::min(Params.MultiPV - 1, i));
      }
    } else
      rml.set_move_score(i, -VALUE_INFINITE);
  }
  return alpha;
}


// ---------------------------------------------------------------------------
// Root move list
// ---------------------------------------------------------------------------

RootMoveList::RootMoveList(Position& pos, const Move searchMoves[]) {

  MoveStack mlist[MAX_ROOT_MOVES];
  int n = generate_legal_moves(pos, mlist);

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
    UndoInfo u;
    rm.move = mlist[k].move;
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
    int j = i;
    for (; j > 0 && (moves[j - 1].score < rm.score
                     || (moves[j - 1].score == rm.score && moves[j - 1].nodes <= rm.nodes)); j--)
      moves[j] = moves[j - 1];
    moves[j] = rm;
  }
}

// Entries 0 to n by score alone; equal scores keep their order.
void RootMoveList::sort_multipv(int n) {
  for (int i = 1; i <= n && i < count; i++) {
    RootMove rm = moves[i];
    int j = i;
    for (; j > 0 && moves[j - 1].score < rm.score; j--)
      moves[j] = moves[j - 1];
    moves[j] = rm;
  }
}


// ---------------------------------------------------------------------------
// Principal-variation search
// ---------------------------------------------------------------------------

Value search_pv(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID) {

  // Step 1. A stopped thread, the horizon, a draw or the deepest ply ends the
  // node before its moves.
  Value early;
  if (node_ends_early(pos, ss, alpha, beta, depth, ply, threadID, &early))
    return early;

  // Step 2. Mate-distance pruning; the fail-low test at the end uses oldAlpha.
  Value oldAlpha = alpha;
  alpha = std::max(value_mated_in(ply), alpha);
  beta = std::min(value_mate_in(ply + 1), beta);
  if (alpha >= beta)
    return alpha;

  // Step 3. Only the table's move is used: a PV node is never cut off by it.
  Value ttValue;
  Depth ttDepth;
  Move ttMove;
  ValueType ttType;
  TT.retrieve(pos, &ttValue, &ttDepth, &ttMove, &ttType);

  // Step 4. Internal iterative deepening finds a first move to try.
  if (ttMove == MOVE_NONE && depth >= IIDDepth) {
    search_pv(pos, ss, alpha, beta, depth - IIDReduction, ply, threadID);
    ttMove = ss[ply].pv[ply];
  }

  // Step 5. Move picker and the mate-threat test.
  MovePicker mp(pos, true, ttMove, ss[ply].mateKiller, ss[ply].killer1, ss[ply].killer2, depth);
  Bitboard dcCandidates = mp.discovered_check_candidates();
  bool isCheck = pos.is_check();
  bool mateThreat = MateThreatExtension[1] > 0 && pos.has_mate_threat(opposite_color(pos.side_to_move()));

  Move movesSearched[256];
  int moveCount = 0;
  Value value, bestValue = -VALUE_INFINITE;
  Move move;

  // Step 6. Search the moves: the first with the full window, the later ones
  // through a null window first.
  while (alpha < beta && !thread_should_stop(threadID) && (move = mp.get_next_move()) != MOVE_NONE) {

    movesSearched[moveCount++] = move;
    bool singleReply = isCheck && mp.number_of_moves() == 1;
    MoveFacts f = prepare_move(pos, ss[ply], move, dcCandidates, depth, moveCount, true, singleReply, mateThreat);

    UndoInfo u;
    pos.do_move(move, u, dcCandidates);
    if (moveCount == 1)
      value = -search_pv(pos, ss, -beta, -alpha, f.newDepth, ply + 1, threadID);
    else
      value = search_pv_later_move(pos, ss, alpha, beta, f.newDepth, ply, f.reducible, threadID, nullptr);
    pos.undo_move(move, u);

    // New best value: the principal variation, the mate killer, and at ply 1
    // the time management's warning that the root move's score dropped.
    if (value > bestValue && ply == 1 && root_score_dropped(-value))
      Run.Problem = true;
    if (raise_best(ss, ply, value, bestValue, alpha) && value == value_mate_in(ply + 1))
      ss[ply].mateKiller = move;

    // Split: idle threads take the remaining moves.
    if (ok_to_split(bestValue, beta, depth, threadID)
        && split(pos, ss, ply, &alpha, &beta, &bestValue, depth, &moveCount, &mp, dcCandidates, threadID, true))
      break;
  }

  // Step 7. Mate or stalemate, or the result into the table.
  return node_result(pos, ss[ply], ply, depth, oldAlpha, beta, bestValue, movesSearched, moveCount, isCheck,
                     threadID);
}


// ---------------------------------------------------------------------------
// Null-window search
// ---------------------------------------------------------------------------

Value search(Position& pos, SearchStack ss[], Value beta, Depth depth, int ply, bool allowNullmove, int threadID) {

  // Step 1. A stopped thread, the horizon, a draw or the deepest ply ends the
  // node before its moves.
  Value early;
  if (node_ends_early(pos, ss, Value(beta - 1), beta, depth, ply, threadID, &early))
    return early;

  // Step 2. Mate-distance pruning.
  if (value_mated_in(ply) >= beta)
    return beta;
  if (value_mate_in(ply + 1) < beta)
    return Value(beta - 1);

  // Step 3. Transposition table cut-off.
  Value ttValue;
  Depth ttDepth;
  Move ttMove;
  ValueType ttType;
  if (TT.retrieve(pos, &ttValue, &ttDepth, &ttMove, &ttType)
      && ok_to_use_TT(ttValue, ttDepth, ttType, depth, beta, ply)) {
    ss[ply].currentMove = ttMove;  // the parent's null-move threat reads it here
    return value_from_tt(ttValue, ply);
  }

  // Step 4. Cheap evaluation for the pruning decisions.
  Value approximateEval = approximate_eval(pos);
  bool isCheck = pos.is_check();
  bool mateThreat = false;

  // Step 5. Null move, with verification at high depth and threat detection
  // when it fails low.
  if (Params.UseNullMove && !isCheck && allowNullmove && ok_to_do_nullmove(pos)
      && approximateEval >= beta - NullMoveMargin) {

    ss[ply].currentMove = MOVE_NULL;
    UndoInfo u;
    pos.do_null_move(u);
    Value nullValue = -search(pos, ss, Value(-(beta - 1)), depth - NullMoveReduction, ply + 1, false, threadID);
    pos.undo_null_move(u);

    if (nullValue >= beta) {
      if (depth < VerificationDepth)
        return beta;
      if (search(pos, ss, beta, depth - VerificationReduction, ply, false, threadID) >= beta)
        return beta;
    } else {
      mateThreat = (nullValue == value_mated_in(ply + 2));
      ss[ply].threatMove = ss[ply + 1].currentMove;
      if (depth < Params.ThreatDepth && ss[ply - 1].reduction != DEPTH_ZERO
          && connected_moves(pos, ss[ply - 1].currentMove, ss[ply].threatMove))
        return Value(beta - 1);
    }
  }
  // Step 6. Razoring: far below beta near the horizon, ask the quiescence search.
  else if (depth < Params.RazorDepth && approximateEval < beta - Params.RazorMargin
           && static_value(pos, threadID) < beta - Params.RazorMargin) {
    Value v = qsearch(pos, ss, Value(beta - 1), beta, DEPTH_ZERO, ply, threadID);
    if (v < beta)
      return v;
  }

  // Step 7. Search the moves, pruning quiet ones near the horizon.
  MovePicker mp(pos, false, ttMove, ss[ply].mateKiller, ss[ply].killer1, ss[ply].killer2, depth);
  Bitboard dcCandidates = mp.discovered_check_candidates();
  bool useFutilityPruning = Params.UseFutilityPruning && depth < Params.SelectiveDepth && !isCheck;
  Value futilityValue = VALUE_NONE;
  Value value, bestValue = -VALUE_INFINITE;
  Move movesSearched[256];
  int moveCount = 0;
  Move move;

  while (bestValue < beta && !thread_should_stop(threadID) && (move = mp.get_next_move()) != MOVE_NONE) {

    movesSearched[moveCount++] = move;
    bool singleReply = isCheck && mp.number_of_moves() == 1;
    MoveFacts f = prepare_move(pos, ss[ply], move, dcCandidates, depth, moveCount, false, singleReply, mateThreat);

    // Move-count and futility pruning of quiet, unextended moves.
    if (useFutilityPruning && f.prunable) {

      if (moveCount >= depth + OnePly && escapes_mate(bestValue)
          && ok_to_prune_move(pos, move, ss[ply].threatMove, depth))
        continue;

      if (depth < FutilityDepth && approximateEval < beta) {
        if (futilityValue == VALUE_NONE)
          futilityValue = static_value(pos, threadID) + futility_margin(depth);
        if (futilityValue < beta) {
          bestValue = std::max(bestValue, futilityValue);
          continue;
        }
      }
    }

    UndoInfo u;
    pos.do_move(move, u, dcCandidates);
    value = search_later_move(pos, ss, beta, f.newDepth, ply, f.reducible, threadID);
    pos.undo_move(move, u);

    if (value > bestValue) {
      bestValue = value;
      if (value >= beta)
        update_pv(ss, ply);
      if (value == value_mate_in(ply + 1))
        ss[ply].mateKiller = move;
    }

    // Split: idle threads take the remaining moves.
    if (ok_to_split(bestValue, beta, depth, threadID)
        && split(pos, ss, ply, &beta, &beta, &bestValue, depth, &moveCount, &mp, dcCandidates, threadID, false))
      break;
  }

  // Step 8. Mate or stalemate, or the result into the table.
  return node_result(pos, ss[ply], ply, depth, Value(beta - 1), beta, bestValue, movesSearched, moveCount, isCheck,
                     threadID);
}


// ---------------------------------------------------------------------------
// Quiescence search
// ---------------------------------------------------------------------------

Value qsearch(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID) {

  // Step 1. Stopped: the caller discards the value.
  if (Run.AbortSearch || thread_should_stop(threadID))
    return VALUE_DRAW;

  // Step 2. Count the node; a draw ends it, and at the deepest ply the
  // static value is the answer.
  init_node(pos, ss, ply, threadID);

  if (pos.is_draw())
    return VALUE_DRAW;

  // The static value serves the stand pat and the futility pruning, neither
  // of which a side in check uses; only the deepest ply returns it regardless.
  bool isCheck = pos.is_check();
  Value kingSafetyMargin = VALUE_DRAW;
  Value staticValue = isCheck && ply < PLY_MAX - 1 ? VALUE_NONE : static_value(pos, threadID, &kingSafetyMargin);

  if (ply >= PLY_MAX - 1)
    return staticValue;

  // Step 3. Stand pat, unless in check.
  Value bestValue;
  if (isCheck)
    bestValue = -VALUE_INFINITE;
  else {
    bestValue = staticValue;
    if (bestValue >= beta)
      return bestValue;
    alpha = std::max(alpha, bestValue);
  }

  // Step 4. Search the captures (and checks at the first ply), or every
  // evasion, skipping the futile ones and the losing exchanges.
  MovePicker mp(pos, false, MOVE_NONE, MOVE_NONE, MOVE_NONE, MOVE_NONE, depth);
  Bitboard dcCandidates = mp.discovered_check_candidates();
  Color us = pos.side_to_move();
  bool enoughMaterial = pos.non_pawn_material(us) > QSearchFutilityMaterial;
  int moveCount = 0;
  Move move;

  while (alpha < beta && (move = mp.get_next_move()) != MOVE_NONE) {

    moveCount++;
    ss[ply].currentMove = move;

    // Futility pruning: even winning the captured piece cannot reach alpha.
    // (The cheap conditions first: the check and passed-pawn tests are only
    // made for moves they can still concern.)
    if (Params.UseQSearchFutilityPruning && !isCheck && !move_promotion(move) && beta - alpha == 1
        && enoughMaterial && !pos.move_is_check(move, dcCandidates) && !move_is_passed_pawn_push(pos, move)) {
      Square to = move_to(move);
      Value futilityValue = staticValue
                          + std::max(piece_value_midgame(pos.piece_on(to)), piece_value_endgame(pos.piece_on(to)))
                          + Params.FutilityMargin0 + kingSafetyMargin;
      if (futilityValue < alpha) {
        bestValue = std::max(bestValue, futilityValue);
        continue;
      }
    }

    // Losing exchanges are not searched.
    if (!isCheck && !move_promotion(move)
        && pos.midgame_value_of_piece_on(move_from(move)) > pos.midgame_value_of_piece_on(move_to(move))
        && pos.see(move_from(move), move_to(move)) < 0)
      continue;

    UndoInfo u;
    pos.do_move(move, u, dcCandidates);
    Value value = -qsearch(pos, ss, -beta, -alpha, depth - OnePly, ply + 1, threadID);
    pos.undo_move(move, u);

    raise_best(ss, ply, value, bestValue, alpha);
  }

  // Step 5. In check with no legal move: mated.
  if (isCheck && moveCount == 0)
    return value_mated_in(ply);

  return bestValue;
}


// ---------------------------------------------------------------------------
// Split-point searches: the move loops of search and search_pv run by every
// thread at a split point, taking moves from the node's shared picker.
// ---------------------------------------------------------------------------

// Sets stop of every other thread at the split point. Caller holds sp->lock.
void stop_split_point_threads(SplitPoint* sp, int threadID) {
  for (int i = 0; i < Run.ActiveThreads; i++)
    if (i != threadID && (i == sp->master || sp->slaves[i]))
      Pool.Threads[i].stop = true;
  sp->stopRequest = true;
}

// Leaving a split point: a master that must stop takes its helpers with it.
void leave_split_point(SplitPoint* sp, int threadID) {
  CountedLock spLock(sp->lock, Pool.Threads[threadID]);
  std::lock_guard<CountedLock> lk(spLock);
  if (threadID == sp->master && thread_should_stop(threadID))
    for (int i = 0; i < Run.ActiveThreads; i++)
      if (sp->slaves[i])
        Pool.Threads[i].stop = true;
  sp->slaves[threadID] = false;
  sp->cpus.fetch_sub(1, std::memory_order_acq_rel);
}

// Takes the next move from a split point's shared picker and numbers it among
// the node's moves (*moveCount), both in one hold of the split point's lock:
// every hold passes the lock's line from one thread's cache to another's.
Move sp_next_move(SplitPoint* sp, CountedLock& spLock, int* moveCount) {
  struct AlreadyHeld {  // the picker's split-point form, under the lock taken here
    void lock() {}
    void unlock() {}
  } held;
  std::lock_guard<CountedLock> lk(spLock);
  Move move = sp->mp->get_next_move(held);
  if (move != MOVE_NONE) {
    *moveCount = sp->moveCount.load(std::memory_order_relaxed) + 1;
    sp->moveCount.store(*moveCount, std::memory_order_relaxed);
  }
  return move;
}

// The move loop of search (PvNode false) or search_pv (PvNode true) at a
// split point, run by every thread there: each thread takes the next move
// from the node's shared picker, searches it on its own copy of the position
// and stack, and brings a new best value back under the split point's lock.
// A cut-off stops every other thread at the split point.
template <bool PvNode>
void sp_search_moves(SplitPoint* sp, int threadID) {

  Position pos(sp->pos);
  SearchStack* ss = sp->sstack[threadID];
  const int ply = sp->ply;
  const Depth depth = sp->depth;
  const Value beta = sp->beta;
  bool useFutilityPruning = !PvNode && Params.UseFutilityPruning && depth < Params.SelectiveDepth && !pos.is_check();
  CountedLock spLock(sp->lock, Pool.Threads[threadID]);
  Move move;
  int moveCount;

  while ((PvNode ? sp->alpha.load() : sp->bestValue.load()) < beta && !thread_should_stop(threadID)
         && (move = sp_next_move(sp, spLock, &moveCount)) != MOVE_NONE) {

    MoveFacts f = prepare_move(pos, ss[ply], move, sp->dcCandidates, depth, moveCount, PvNode, false, false);

    // Move-count pruning of quiet, unextended moves (null-window nodes).
    if (useFutilityPruning && f.prunable && moveCount >= depth + OnePly && escapes_mate(sp->bestValue)
        && ok_to_prune_move(pos, move, ss[ply].threatMove, depth))
      continue;

    UndoInfo u;
    pos.do_move(move, u, sp->dcCandidates);
    Value value = PvNode ? search_pv_later_move(pos, ss, sp->alpha, beta, f.newDepth, ply, f.reducible, threadID, sp)
                         : search_later_move(pos, ss, beta, f.newDepth, ply, f.reducible, threadID);
    pos.undo_move(move, u);

    if (thread_should_stop(threadID))
      break;

    // bestValue only rises, and only under the lock: a value not above it now
    // changes nothing, and most moves of a node fail low, so the lock is left
    // alone for them.
    if (value <= sp->bestValue.load(std::memory_order_relaxed))
      continue;

    std::lock_guard<CountedLock> lk(spLock);
    if (value <= sp->bestValue || thread_should_stop(threadID))
      continue;
    sp->bestValue = value;
    if (PvNode) {
      if (value > sp->alpha) {
        sp->alpha = value;
        sp_update_pv(sp->parentSstack, ss, ply);
        if (value == value_mate_in(ply + 1))
          ss[ply].mateKiller = move;
        if (value >= beta)
          stop_split_point_threads(sp, threadID);
      }
      if (ply == 1 && root_score_dropped(-value))
        Run.Problem = true;
    } else if (value >= beta) {
      sp_update_pv(sp->parentSstack, ss, ply);
      stop_split_point_threads(sp, threadID);
    }
  }
  leave_split_point(sp, threadID);
}

void sp_search(SplitPoint* sp, int threadID) {
  sp_search_moves<false>(sp, threadID);
}

void sp_search_pv(SplitPoint* sp, int threadID) {
  sp_search_moves<true>(sp, threadID);
}


// ---------------------------------------------------------------------------
// Node helpers
// ---------------------------------------------------------------------------

// Step 1 of search_pv and search: a stopped thread (whose caller discards
// the value), the horizon (the quiescence search takes over), a draw and the
// deepest ply end the node before its moves, with *value set. Otherwise the
// node is counted and its stack records are prepared.
inline bool node_ends_early(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply,
                            int threadID, Value* value) {
  if (Run.AbortSearch || thread_should_stop(threadID)) {
    *value = VALUE_DRAW;
    return true;
  }
  if (depth < OnePly) {
    *value = qsearch(pos, ss, alpha, beta, DEPTH_ZERO, ply, threadID);
    return true;
  }
  // The node probes the table soon: its cluster loads during the bookkeeping.
  TT.prefetch(pos.get_key());
  init_node(pos, ss, ply, threadID);
  if (pos.is_draw()) {
    *value = VALUE_DRAW;
    return true;
  }
  if (ply >= PLY_MAX - 1) {
    *value = static_value(pos, threadID);
    return true;
  }
  return false;
}

// The move-loop preamble of the four node searches, for the moveCount-th move
// of a node: the move goes on the stack, and the loop learns its kind, its
// extension, its depth and whether a late-move reduction may take it.
inline MoveFacts prepare_move(const Position& pos, SearchStack& s, Move move, Bitboard dcCandidates, Depth depth,
                              int moveCount, bool pvNode, bool singleReply, bool mateThreat) {
  MoveFacts f;
  bool isCheck = pos.move_is_check(move, dcCandidates);
  bool isCapture = pos.move_is_capture(move);
  bool isPassedPawnPush = move_is_passed_pawn_push(pos, move);
  s.currentMove = move;
  f.ext = extension(pos, move, pvNode, isCheck, singleReply, mateThreat);
  f.newDepth = depth - OnePly + f.ext;
  f.reducible = depth >= 2 * OnePly
             && reducible(move, f.ext, moveCount, pvNode ? Params.PVFullDepthMoves : Params.NonPVFullDepthMoves,
                          isCapture, isPassedPawnPush, s);
  f.prunable = f.ext == DEPTH_ZERO && !isCapture && !isPassedPawnPush && !move_promotion(move);
  return f;
}

// The end of search_pv and search: mate or stalemate when no move was legal;
// a stopped thread's value, which the caller discards; otherwise the table
// learns the result as a bound against the window (oldAlpha, beta), and a
// cut-off teaches history and killers.
Value node_result(const Position& pos, SearchStack& s, int ply, Depth depth, Value oldAlpha, Value beta,
                  Value bestValue, const Move movesSearched[], int moveCount, bool isCheck, int threadID) {
  if (moveCount == 0)
    return isCheck ? value_mated_in(ply) : VALUE_DRAW;

  if (Run.AbortSearch || thread_should_stop(threadID))
    return bestValue;

  if (bestValue <= oldAlpha)
    TT.store(pos, value_to_tt(bestValue, ply), depth, MOVE_NONE, VALUE_TYPE_UPPER);
  else if (bestValue >= beta) {
    Move m = s.pv[ply];
    record_cutoff(pos, s, m, movesSearched, moveCount, depth);
    TT.store(pos, value_to_tt(bestValue, ply), depth, m, VALUE_TYPE_LOWER);
  } else
    TT.store(pos, value_to_tt(bestValue, ply), depth, s.pv[ply], VALUE_TYPE_EXACT);
  return bestValue;
}

// A move's value against the node's best value and alpha: a new best value
// above alpha raises alpha and makes the move's line the node's principal
// variation. True when alpha was raised.
inline bool raise_best(SearchStack ss[], int ply, Value value, Value& bestValue, Value& alpha) {
  if (value <= bestValue)
    return false;
  bestValue = value;
  if (value <= alpha)
    return false;
  alpha = value;
  update_pv(ss, ply);
  return true;
}

// The score of a root move in this iteration fell well below the last
// iteration's: the time management then allows more time.
inline bool root_score_dropped(Value rootValue) {
  int iteration = Run.Iteration;
  return iteration >= 2 && rootValue <= Run.ValueByIteration[iteration - 1] - ProblemMargin;
}

} // namespace

// Futility margin of search at depth (below FutilityDepth).
Value futility_margin(Depth depth) {
  return depth < 2 * OnePly ? Params.FutilityMargin1
                            : Value(int(Params.FutilityMargin2) + int(depth - 2 * OnePly) * FutilityMarginPerDepth);
}

namespace {

// Late move reduction takes a quiet, unextended move from the fullDepthMoves-th
// move of a node on, unless it castles or is one of the ply's killers. (Plain
// nodes also want two plies of depth left; a split point always has them.)
inline bool reducible(Move m, Depth ext, int moveCount, int fullDepthMoves, bool capture, bool passedPawnPush,
                      const SearchStack& s) {
  return Params.UseLMR && ext == DEPTH_ZERO && moveCount >= fullDepthMoves && !capture && !move_promotion(m)
      && !passedPawnPush && !move_is_castle(m) && m != s.killer1 && m != s.killer2;
}

// A later move of a null-window node, already made: searched reduced when
// `reduce`, and at full depth when that fails high or there was no reduction.
inline Value search_later_move(Position& pos, SearchStack ss[], Value beta, Depth newDepth, int ply, bool reduce,
                               int threadID) {
  Value value = beta;
  if (reduce) {
    ss[ply].reduction = OnePly;
    value = -search(pos, ss, Value(-(beta - 1)), newDepth - OnePly, ply + 1, true, threadID);
  }
  if (value >= beta) {
    ss[ply].reduction = DEPTH_ZERO;
    value = -search(pos, ss, Value(-(beta - 1)), newDepth, ply + 1, true, threadID);
  }
  return value;
}

// A later move of a PV node, already made: a null-window search around alpha
// (reduced first when `reduce`), then the full window when the value falls
// inside it. At a split point (sp) the full window starts from the split
// point's alpha as it stands then, which other threads may have raised.
inline Value search_pv_later_move(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth newDepth, int ply,
                                  bool reduce, int threadID, const SplitPoint* sp) {
  Value value = Value(alpha + 1);
  if (reduce) {
    ss[ply].reduction = OnePly;
    value = -search(pos, ss, -alpha, newDepth - OnePly, ply + 1, true, threadID);
  }
  if (value > alpha) {
    ss[ply].reduction = DEPTH_ZERO;
    value = -search(pos, ss, -alpha, newDepth, ply + 1, true, threadID);
    if (value > alpha && value < beta) {
      if (ply == 1 && Run.RootMoveNumber == 1)
        Pool.Threads[threadID].failHighPly1 = true;
      value = -search_pv(pos, ss, -beta, sp ? -sp->alpha.load() : -alpha, newDepth, ply + 1, threadID);
      Pool.Threads[threadID].failHighPly1 = false;
    }
  }
  return value;
}

// A cut-off by m: when m is quiet, the quiet moves searched before it lose
// history, m gains, and m becomes the ply's first killer.
void record_cutoff(const Position& pos, SearchStack& s, Move m, const Move movesSearched[], int moveCount,
                   Depth depth) {
  if (!move_is_quiet(pos, m))
    return;
  for (int i = 0; i < moveCount - 1; i++)
    if (move_is_quiet(pos, movesSearched[i]))
      H.failure(pos.piece_on(move_from(movesSearched[i])), movesSearched[i]);
  H.success(pos.piece_on(move_from(m)), m, depth);
  if (m != s.killer1) {
    s.killer2 = s.killer1;
    s.killer1 = m;
  }
}

// After a move of search or search_pv: may the node hand its remaining moves
// to idle threads?
inline bool ok_to_split(Value bestValue, Value beta, Depth depth, int threadID) {
  return Run.ActiveThreads > 1 && bestValue < beta && depth >= Params.MinimumSplitDepth && Run.Iteration <= LastSplitIteration
      && idle_thread_exists(threadID) && !Run.AbortSearch && !thread_should_stop(threadID);
}

void init_node(const Position& pos, SearchStack ss[], int ply, int threadID) {

  if (Params.LimitStrength)
    slowdown(pos);

  Thread& thread = Pool.Threads[threadID];
  thread.nodes.store(thread.nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);

  if (threadID == 0 && ++Run.NodesSincePoll >= Limits.NodesBetweenPolls) {
    poll();
    Run.NodesSincePoll = 0;
  }

  ss[ply].pv[ply] = ss[ply].pv[ply + 1] = ss[ply].currentMove = ss[ply].threatMove = MOVE_NONE;
  ss[ply].reduction = DEPTH_ZERO;
  ss[ply + 2].mateKiller = ss[ply + 2].killer1 = ss[ply + 2].killer2 = MOVE_NONE;

  if (thread.printCurrentLine.load(std::memory_order_relaxed))
    print_current_line(ss, ply, threadID);
}

// evaluate(pos) through the thread's memo; *margin (when asked for) receives
// the king-safety margin evaluate leaves in EvalInfo::futilityMargin.
Value static_value(const Position& pos, int threadID, Value* margin) {
  StaticValueEntry& e = StaticValues[threadID * StaticValueEntries + (pos.get_key() & (StaticValueEntries - 1))];
  Key k = pos.get_key() ^ Run.StaticValueSalt;
  if (e.key != k) {
    EvalInfo ei;
    e.value = evaluate(pos, ei, threadID);
    e.margin = ei.futilityMargin;
    e.key = k;
  }
  if (margin)
    *margin = e.margin;
  return e.value;
}

// The copy stops at PLY_MAX, so a line never runs past the arrays.
void update_pv(SearchStack ss[], int ply) {
  ss[ply].pv[ply] = ss[ply].currentMove;
  int p = ply + 1;
  for (; p < PLY_MAX && ss[ply + 1].pv[p] != MOVE_NONE; p++)
    ss[ply].pv[p] = ss[ply + 1].pv[p];
  ss[ply].pv[p] = MOVE_NONE;
}

void sp_update_pv(SearchStack* pss, SearchStack ss[], int ply) {
  ss[ply].pv[ply] = pss[ply].pv[ply] = ss[ply].currentMove;
  int p = ply + 1;
  for (; p < PLY_MAX && ss[ply + 1].pv[p] != MOVE_NONE; p++)
    ss[ply].pv[p] = pss[ply].pv[p] = ss[ply + 1].pv[p];
  ss[ply].pv[p] = pss[ply].pv[p] = MOVE_NONE;
}

} // namespace

Depth extension(const Position& pos, Move m, bool pvNode, bool check, bool singleReply, bool mateThreat) {

  const int k = pvNode ? 1 : 0;
  Color us = pos.side_to_move();
  Square to = move_to(m);
  Depth result = DEPTH_ZERO;

  if (check)
    result += CheckExtension[k];
  if (singleReply)
    result += SingleReplyExtension[k];
  if (pos.piece_on(move_from(m)) == pawn_of_color(us)) {
    if (pawn_rank(us, to) == RANK_7)
      result += PawnPushTo7thExtension[k];
    if (pos.pawn_is_passed(us, to))
      result += PassedPawnExtension[k];
  }
  if (mateThreat)
    result += MateThreatExtension[k];
  if (pos.midgame_value_of_piece_on(to) >= RookValueMidgame
      && pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK) == pos.midgame_value_of_piece_on(to)
      && !move_promotion(m))
    result += PawnEndgameExtension[k];
  if (pvNode && pos.move_is_capture(m) && pos.type_of_piece_on(to) != PAWN
      && pos.see_is_non_negative(move_from(m), to))
    result += Depth(1);

  return std::min(result, OnePly);
}

bool connected_moves(const Position& pos, Move m1, Move m2) {

  if (m2 == MOVE_NONE)
    return false;

  Square f1 = move_from(m1), t1 = move_to(m1);
  Square f2 = move_from(m2), t2 = move_to(m2);

  if (f2 == t1)
    return true;
  if (t2 == f1)
    return true;
  if (piece_is_slider(pos.piece_on(f2)) && bit_is_set(squares_between(f2, t2), f1))
    return true;
  if (pos.piece_attacks_square(t1, t2))
    return true;

  // m2 uncovers a check by the piece that m1 moved.
  if (piece_is_slider(pos.piece_on(t1))) {
    Square ksq = pos.king_square(pos.side_to_move());
    if (bit_is_set(squares_between(t1, ksq), f2)) {
      Bitboard occ = pos.occupied_squares() & ~(1ULL << f2);
      PieceType pt = pos.type_of_piece_on(t1);
      Bitboard attacks = pt == BISHOP ? bishop_attacks_bb(ksq, occ)
                       : pt == ROOK   ? rook_attacks_bb(ksq, occ)
                                      : queen_attacks_bb(ksq, occ);
      if (bit_is_set(attacks, t1))
        return true;
    }
  }
  return false;
}

bool ok_to_do_nullmove(const Position& pos) {
  return pos.non_pawn_material(pos.side_to_move()) != 0;
}

bool ok_to_prune_move(const Position& pos, Move m, Move threat, Depth d) {

  if (!Params.UseSuperQsearch)
    return false;
  if (move_is_castle(m))
    return false;

  Square mfrom = move_from(m), mto = move_to(m);
  Square tfrom = move_from(threat), tto = move_to(threat);

  // The move takes the threatened piece away.
  if (threat != MOVE_NONE && mfrom == tto)
    return false;

  // The move defends the target of a threat that is not a winning capture.
  if (threat != MOVE_NONE
      && pos.midgame_value_of_piece_on(tfrom) >= pos.midgame_value_of_piece_on(tto)
      && pos.move_attacks_square(m, tto))
    return false;

  if (!H.ok_to_prune(pos.piece_on(mfrom), m, d))
    return false;

  // The move safely blocks a sliding threat.
  if (threat != MOVE_NONE && piece_is_slider(pos.piece_on(tfrom))
      && bit_is_set(squares_between(tfrom, tto), mto) && pos.see(m) >= 0)
    return false;

  return true;
}

Value approximate_eval(const Position& pos) {
  int phase = pos.game_phase();
  int v = (int(pos.mg_value()) * phase + int(pos.eg_value()) * (128 - phase)) / 128;
  v &= ~(GrainSize - 1);
  return Value(pos.side_to_move() == WHITE ? v : -v);
}

Value value_to_tt(Value v, int ply) {
  if (v >= MateScoreThreshold)
    return Value(v + ply);
  if (v <= -MateScoreThreshold)
    return Value(v - ply);
  return v;
}

Value value_from_tt(Value v, int ply) {
  if (v >= MateScoreThreshold)
    return Value(v - ply);
  if (v <= -MateScoreThreshold)
    return Value(v + ply);
  return v;
}

bool ok_to_use_TT(Value ttValue, Depth ttDepth, ValueType ttType, Depth depth, Value beta, int ply) {
  Value v = value_from_tt(ttValue, ply);
  bool usable = ttDepth >= depth
             || v >= std::max(int(beta), MateScoreThreshold)
             || v < std::min(int(beta), -MateScoreThreshold);
  if (!usable)
    return false;
  return ((ttType & VALUE_TYPE_LOWER) && v >= beta)
      || ((ttType & VALUE_TYPE_UPPER) && v < beta);
}

namespace {

// Spends a fixed amount of real work per node; the counts are consumed so the
// loop cannot be optimised away.
void slowdown(const Position& pos) {
  int n = slowdown_passes(Params.Strength);
  int overflow = 0;
  for (int i = 0; i < n; i++)
    if (count_1s(pos.attacks_to(Square(i % 64))) > 63)
      overflow++;
  asm volatile("" : : "r"(overflow));
}


// ---------------------------------------------------------------------------
// Input polling, ponderhit, current line
// ---------------------------------------------------------------------------

bool starts_with(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// "isready" is answered whenever it comes, also while a search runs or waits.
bool is_isready(const std::string& line) {
  return first_word(line) == "isready";
}

void poll() {

  static int64_t lastInfoTime = 0;
  int64_t t = current_search_time();

  // Input: one line per poll; "quit", "stop" and "ponderhit" act on the
  // search, "isready" is answered, everything else is dropped. End of input
  // counts as "quit". The command-line modes read no input at all.
  if (Limits.ReadsInput && Bioskey()) {
    std::string line;
    if (!read_input_line(line))
      line = "quit";
    if (starts_with(line, "quit")) {
      Run.PonderSearch = false;
      Run.AbortSearch = true;
      Run.Quit = true;
    } else if (starts_with(line, "stop")) {
      Run.AbortSearch = true;
      Run.PonderSearch = false;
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
      std::lock_guard<std::mutex> lk(Pool.IOLock);
      print_line("info nodes " + std::to_string(nodes_searched()) + " nps " + std::to_string(nps())
                 + " time " + std::to_string(t) + " hashfull " + std::to_string(TT.full()));
    }
    if (Params.ShowCurrentLine)
      Pool.Threads[0].printCurrentLine = true;
  }

  // Stop rules.
  if (Run.PonderSearch)
    return;

  if (Run.Iteration >= FirstTimedIteration && !Limits.InfiniteSearch && time_is_up(t))
    Run.AbortSearch = true;

  if (Limits.ExactMaxTime && t >= Limits.ExactMaxTime)
    Run.AbortSearch = true;

  // Signed: a negative limit is reached at once, never made a huge one.
  if (Run.Iteration >= FirstNodeLimitIteration && Limits.MaxNodes && int64_t(nodes_searched()) >= Limits.MaxNodes)
    Run.AbortSearch = true;
}

// "ponderhit": the search goes on as a timed one and stops at once when it
// had already decided to stop or its time is up.
void ponderhit() {

  int64_t t = current_search_time();
  Run.PonderSearch = false;

  if (Run.Iteration >= FirstTimedIteration && !Limits.InfiniteSearch && (Run.StopOnPonderhit || time_is_up(t)))
    Run.AbortSearch = true;
}

// The three time rules of a timed search at search time t: the hard limit;
// the plan, while the first root move is still searched; six times the plan,
// when no move failed high and the best move has no problem.
bool time_is_up(int64_t t) {
  bool stillAtFirstMove = Run.RootMoveNumber == 1;
  bool noProblemFound = !Run.FailHigh && !fail_high_ply_1() && !Run.Problem;
  return t > Limits.AbsoluteMaxSearchTime
      || (stillAtFirstMove && t > Limits.MaxSearchTime + Limits.ExtraSearchTime)
      || (noProblemFound && t > NoProblemTimeFactor * (Limits.MaxSearchTime + Limits.ExtraSearchTime));
}

// A finished ponder or infinite search waits here for the whole line "stop"
// or "ponderhit", answering "isready"; "quit" or the end of input ends the
// process.
void wait_for_stop_or_ponderhit() {
  std::string line;
  while (true) {
    if (!read_input_line(line) || line == "quit")
      quit_process();
    if (line == "ponderhit" || line == "stop")
      return;
    if (is_isready(line))
      print_line("readyok");
  }
}

[[gnu::noinline]] void print_current_line(SearchStack ss[], int ply, int threadID) {

  if (!Pool.Threads[threadID].idle) {
    std::string line = "info currline " + std::to_string(threadID + 1);
    for (int i = 0; i < ply; i++) {
      line += ' ';
      line += move_to_string(ss[i].currentMove);
    }
    std::lock_guard<std::mutex> lk(Pool.IOLock);
    print_line(line);
  }
  Pool.Threads[threadID].printCurrentLine = false;
  if (threadID + 1 < Run.ActiveThreads)
    Pool.Threads[threadID + 1].printCurrentLine = true;
}


// ---------------------------------------------------------------------------
// Threads and split points
// ---------------------------------------------------------------------------

bool thread_should_stop(int threadID) {

  Thread& thread = Pool.Threads[threadID];
  if (thread.stop.load(std::memory_order_relaxed))
    return true;

  if (Run.ActiveThreads > 2)
    for (SplitPoint* sp = thread.splitPoint.load(std::memory_order_relaxed); sp;
         sp = sp->parent.load(std::memory_order_relaxed))
      if (sp->stopRequest.load(std::memory_order_relaxed)) {
        thread.stop = true;
        return true;
      }
  return false;
}

bool fail_high_ply_1() {
  for (int i = 0; i < Run.ActiveThreads; i++)
    if (Pool.Threads[i].failHighPly1.load(std::memory_order_relaxed))
      return true;
  return false;
}

// A thread waiting at its own split point may only help the threads that
// work for it there.
bool thread_is_available(int slave, int master) {

  if (!Pool.Threads[slave].idle.load(std::memory_order_acquire) || slave == master)
    return false;

  int spCount = Pool.Threads[slave].activeSplitPoints.load(std::memory_order_relaxed);
  if (spCount == 0 || Run.ActiveThreads == 2)
    return true;

  return Pool.SplitPointStack[slave][spCount - 1].slaves[master].load(std::memory_order_relaxed);
}

bool idle_thread_exists(int master) {
  for (int i = 0; i < Run.ActiveThreads; i++)
    if (thread_is_available(i, master))
      return true;
  return false;
}

// A thread joining a split point at ply gets the records 0 to ply of the
// master's stack, all but their lines: a record's line is read only from its
// own ply on and only after the thread's search below wrote it, and the lines
// are most of a record's size. The copies are made under MPLock, which every
// thread that splits waits for.
static_assert(sizeof(SearchStack) == sizeof(Move) * (PLY_MAX_PLUS_2 + 5) + sizeof(Depth),
              "copy_stack_records copies every field but pv");
void copy_stack_records(SearchStack dst[], const SearchStack src[], int ply) {
  for (int i = 0; i <= ply; i++) {
    dst[i].currentMove = src[i].currentMove;
    dst[i].mateKiller  = src[i].mateKiller;
    dst[i].killer1     = src[i].killer1;
    dst[i].killer2     = src[i].killer2;
    dst[i].threatMove  = src[i].threatMove;
    dst[i].reduction   = src[i].reduction;
  }
}

bool split(const Position& p, SearchStack* sstck, int ply, Value* alpha, Value* beta, Value* bestValue,
           Depth depth, int* moves, MovePicker* mp, Bitboard dcCandidates, int master, bool pvNode) {

  Thread& masterThread = Pool.Threads[master];
  CountedLock mpLock(Pool.MPLock, masterThread);

  mpLock.lock();

  // Step 1. Is there anyone to share with, and room for another split point?
  if (!idle_thread_exists(master) || masterThread.activeSplitPoints >= MAX_ACTIVE_SPLIT_POINTS) {
    mpLock.unlock();
    masterThread.count(masterThread.refusedSplits);
    return false;
  }

  // Step 2. Fill the next split point of the master's row.
  SplitPoint* splitPoint = &Pool.SplitPointStack[master][masterThread.activeSplitPoints];
  masterThread.activeSplitPoints = masterThread.activeSplitPoints + 1;

  splitPoint->stopRequest = false;
  splitPoint->parent = masterThread.splitPoint.load(std::memory_order_relaxed);
  splitPoint->ply = ply;
  splitPoint->depth = depth;
  splitPoint->pvNode = pvNode;
  splitPoint->dcCandidates = dcCandidates;
  splitPoint->master = master;
  splitPoint->mp = mp;
  splitPoint->alpha = pvNode ? *alpha : Value(*beta - 1);
  splitPoint->beta = *beta;
  splitPoint->bestValue = *bestValue;
  splitPoint->moveCount = *moves;
  splitPoint->cpus = 1;
  splitPoint->pos = p;
  splitPoint->parentSstack = sstck;
  for (int i = 0; i < THREAD_MAX; i++)
    splitPoint->slaves[i] = false;

  // Step 3. The master's own stack copy.
  copy_stack_records(splitPoint->sstack[master], sstck, ply);
  masterThread.splitPoint = splitPoint;

  // Step 4. Hand the split point to available threads.
  for (int i = 0; i < Run.ActiveThreads && splitPoint->cpus < Params.MaxThreadsPerSplitPoint; i++)
    if (thread_is_available(i, master)) {
      copy_stack_records(splitPoint->sstack[i], sstck, ply);
      Pool.Threads[i].splitPoint.store(splitPoint, std::memory_order_relaxed);
      splitPoint->slaves[i] = true;
      splitPoint->cpus = splitPoint->cpus + 1;
      masterThread.count(masterThread.helpersJoined);
    }
  masterThread.count(masterThread.splitPoints);

  // Step 5. Publish: idle and stop are set before workIsWaiting, so a helper
  // that finishes quickly cannot have its "idle again" overwritten.
  for (int i = 0; i < Run.ActiveThreads; i++)
    if (i == master || splitPoint->slaves[i]) {
      Pool.Threads[i].stop = false;
      Pool.Threads[i].idle = false;
      Pool.Threads[i].workIsWaiting.store(true, std::memory_order_release);
    }

  mpLock.unlock();

  // Step 6. The master searches its share and then waits for the others.
  idle_loop(master, splitPoint);

  // Step 7. Close the split point and hand its result to the node.
  mpLock.lock();
  if (pvNode)
    *alpha = splitPoint->alpha;
  *bestValue = splitPoint->bestValue;
  masterThread.stop = false;
  masterThread.idle = false;
  masterThread.activeSplitPoints = masterThread.activeSplitPoints - 1;
  masterThread.splitPoint = splitPoint->parent.load(std::memory_order_relaxed);
  mpLock.unlock();

  return true;
}

// The wait-and-work loop of every thread: a helper's whole life, and a
// master's wait at its own split point (waitSp) until all its helpers left.
void idle_loop(int threadID, SplitPoint* waitSp) {

  Thread& thread = Pool.Threads[threadID];
  thread.running = true;

  // The thread's idle figure counts the turns of this loop without work while
  // a search runs: from idleSince (0 while asleep) to the next work or exit.
  int64_t idleSince = now_ns();
  auto end_idle = [&] {
    if (idleSince) {
      int64_t ns = now_ns() - idleSince;
      thread.add(thread.idleNs, ns);
      if (waitSp)
        thread.add(thread.ownSplitWaitNs, ns);
    }
    idleSince = 0;
  };

  while (true) {

    if (Run.AllThreadsShouldExit && threadID != 0) {
      thread.running = false;
      return;
    }

    // Between searches, and when not in use, a helper sleeps. The predicate
    // is tested under WaitLock, so no wake-up can be lost.
    if (threadID != 0 && (Run.Idle || threadID >= Run.ActiveThreads)) {
      end_idle();
      std::unique_lock<std::mutex> lk(Pool.WaitLock);
      Pool.WaitCond.wait(lk, [threadID] {
        return Run.AllThreadsShouldExit || !(Run.Idle || threadID >= Run.ActiveThreads);
      });
      idleSince = now_ns();
      continue;
    }

    if (thread.workIsWaiting.load(std::memory_order_acquire)) {
      end_idle();
      thread.workIsWaiting = false;
      SplitPoint* sp = thread.splitPoint.load(std::memory_order_relaxed);
      if (sp->pvNode)
        sp_search_pv(sp, threadID);
      else
        sp_search(sp, threadID);
      thread.idle.store(true, std::memory_order_release);
      idleSince = now_ns();
    }

    if (waitSp && waitSp->cpus.load(std::memory_order_acquire) == 0) {
      end_idle();
      return;
    }

    cpu_relax();
  }
}

void wake_sleeping_threads() {
  if (Run.ActiveThreads > 1) {
    for (int i = 1; i < Run.ActiveThreads; i++) {
      Pool.Threads[i].idle = true;
      Pool.Threads[i].workIsWaiting = false;
    }
    std::lock_guard<std::mutex> lk(Pool.WaitLock);
    Pool.WaitCond.notify_all();
  }
}

// The search is over only when every helper in use has left its last split
// point; until then it must not be handed work by the next search.
void wait_for_helpers() {
  for (int i = 1; i < Run.ActiveThreads; i++)
    while (!Pool.Threads[i].idle.load(std::memory_order_acquire))
      cpu_relax();
}

void init_split_point_stack() {
  for (int t = 0; t < THREAD_MAX; t++)
    for (int j = 0; j < MAX_ACTIVE_SPLIT_POINTS; j++)
      Pool.SplitPointStack[t][j].parent = nullptr;
}

void destroy_split_point_stack() {
  // The locks are plain members and need no explicit release.
}

} // namespace


// ---------------------------------------------------------------------------
// Public: threads, node count
// ---------------------------------------------------------------------------

void init_threads() {

  // Whatever ends the process later (exit from any path) joins the helpers
  // first; the std::thread objects are destroyed only after this handler ran.
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(stop_threads);
  }

  for (Thread& t : Pool.Threads)
    t.activeSplitPoints = 0;
  init_split_point_stack();

  if (!StaticValues) {
    constexpr size_t entries = size_t(THREAD_MAX) * StaticValueEntries;
    void* table = allocate_large_table(entries * sizeof(StaticValueEntry));
    if (!table) {
      std::fprintf(stderr, "Failed to allocate the static-value memo\n");
      std::exit(1);
    }
    StaticValues.reset(static_cast<StaticValueEntry*>(table));
    std::uninitialized_value_construct_n(StaticValues.get(), entries);
  }

  // After stop_threads the exit flag is still up and the run marked busy: a
  // restart lowers the one and marks the run idle, or the new helpers would
  // leave at once (or spin instead of sleeping).
  Run.AllThreadsShouldExit = false;
  Run.Idle = true;
  for (int i = 1; i < THREAD_MAX; i++) {
    Pool.Threads[i].stop = false;
    Pool.Threads[i].workIsWaiting = false;
    Pool.Threads[i].idle = true;
    Pool.Threads[i].running = false;
  }

  // Each helper gets its index by value, so no thread can read the next one's.
  // A thread that cannot be created ends the program instead of being waited for.
  for (int i = 1; i < THREAD_MAX; i++) {
    try {
      Pool.HelperThreads[i] = std::thread([i] { idle_loop(i, nullptr); });
    } catch (const std::system_error&) {
      fatal("Failed to start search thread " + std::to_string(i));
    }
    while (!Pool.Threads[i].running)
      std::this_thread::yield();
  }
}

void stop_threads() {

  bool anyRunning = false;
  for (int i = 1; i < THREAD_MAX; i++)
    anyRunning = anyRunning || Pool.HelperThreads[i].joinable();
  if (!anyRunning)
    return;

  Run.ActiveThreads = THREAD_MAX;
  Run.Idle = false;
  wake_sleeping_threads();
  {
    std::lock_guard<std::mutex> lk(Pool.WaitLock);
    Run.AllThreadsShouldExit = true;
    Pool.WaitCond.notify_all();
  }
  for (int i = 1; i < THREAD_MAX; i++) {
    Pool.Threads[i].stop = true;
    if (Pool.HelperThreads[i].joinable())
      Pool.HelperThreads[i].join();
  }
  destroy_split_point_stack();
}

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
  int64_t T = time, I = increment, M = movesToGo;
  TimeBudget b;
  if (M == 0 && I == 0) {
    b.maxSearchTime = T / 40;
    b.absoluteMaxSearchTime = T / 8;
  } else if (M == 0) {
    b.maxSearchTime = T / 30 + I;
    b.absoluteMaxSearchTime = std::max(T / 4, I - 100);
  } else if (M == 1) {
    b.maxSearchTime = T / 2;
    b.absoluteMaxSearchTime = std::min(T / 2, T - 500);
  } else {
    b.maxSearchTime = T / std::min<int64_t>(M, 20);
    b.absoluteMaxSearchTime = std::min(4 * T / M, T / 3);
  }
  if (ponderingEnabled)
    b.maxSearchTime = std::min(b.maxSearchTime + b.maxSearchTime / 4, b.absoluteMaxSearchTime);

  int64_t usable = std::max<int64_t>(0, T - T * TimeSafetyPercent / 100 - TimeSafetyMs);
  b.maxSearchTime = std::clamp<int64_t>(b.maxSearchTime, 0, usable);
  b.absoluteMaxSearchTime = std::clamp<int64_t>(b.absoluteMaxSearchTime, 0, usable);
  return b;
}

// 128 * (elo - 1000) / 1500, in 64 bits so that no option value overflows.
int strength_for_elo(int elo) {
  return int(std::clamp<int64_t>((128 * int64_t(elo) - 128000) / 1500, 0, FullStrength));
}

int slowdown_passes(int strength) {
  return SlowdownTable[std::clamp(FullStrength - strength, 0, 27)];
}

// A node limit polls at most every min(nodes, 30000) nodes (a negative one at
// every node). A search under a clock polls every 1000 nodes: its hard limit
// is then overrun by about a millisecond, not by an interval that a loaded
// machine stretches to tens of milliseconds. Otherwise the interval halves
// for every six strength levels below full, down to 1000.
int nodes_between_polls(int strength, int maxNodes, bool timed) {
  if (maxNodes != 0)
    return std::min(maxNodes, DefaultNodesBetweenPolls);
  if (timed)
    return MinNodesBetweenPolls;
  int k = (FullStrength - strength) / 6;
  return std::max(DefaultNodesBetweenPolls >> std::min(k, 30), MinNodesBetweenPolls);
}

uint64_t nodes_searched() {
  uint64_t sum = 0;
  for (int i = 0; i < Run.ActiveThreads; i++)
    sum += Pool.Threads[i].nodes.load(std::memory_order_relaxed);
  return sum;
}

ThreadFigures thread_figures(int threadID) {
  const Thread& t = Pool.Threads[std::clamp(threadID, 0, THREAD_MAX - 1)];
  ThreadFigures f;
  f.nodes = t.nodes.load(std::memory_order_relaxed);
  f.idleUs = t.idleNs.load(std::memory_order_relaxed) / 1000;
  f.ownSplitWaitUs = t.ownSplitWaitNs.load(std::memory_order_relaxed) / 1000;
  f.splitPoints = t.splitPoints.load(std::memory_order_relaxed);
  f.refusedSplits = t.refusedSplits.load(std::memory_order_relaxed);
  f.helpersJoined = t.helpersJoined.load(std::memory_order_relaxed);
  f.lockWaitUs = t.lockWaitNs.load(std::memory_order_relaxed) / 1000;
  return f;
}
