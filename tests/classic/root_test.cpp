/*
 * Tests for the classic engine's root search, its root-move list, its option reading and its time
 * budget. Searches run through go and go_depth with a GoLimits. Each is judged by the returned
 * GoResult (iteration count, best and ponder move, printed output) and by the global RSI root
 * state the search leaves behind. Option tests set values with an OptionGuard, call
 * init_engine_options to read them into Options, and read again at the end so later tests see the
 * defaults. Some tests build on state an earlier search left in RSI, so the order of calls inside
 * a test matters.
 */
#include <algorithm>
#include <chrono>
#include <thread>

#include "book.h"
#include "classic_files.h"
#include "learn.h"
#include "search_setup.h"
#include "smp.h"
#include "time_bounds.h"

namespace {

// A clock of a hundred seconds: the time rules are on but never bind.
GoLimits on_the_clock() {
  GoLimits limits;
  // Both clocks get the same time, so the limit holds whichever side is to move. With no increment
  // and no moves to go, the budget is the sudden-death case checked in ClassicTime.Budgets.
  limits.wtime = limits.btime = 100000;
  return limits;
}

// Works on a copy, so the pointer handed to legal_moves never reaches the caller's position.
// Callers then compare moves by their text.
std::vector<std::string> legal_texts(position_t pos) { return texts_of(legal_moves(&pos)); }

bool is_legal(const position_t& pos, move_t m) {
  const std::vector<std::string> legal = legal_texts(pos);
  return std::find(legal.begin(), legal.end(), move_text(m)) != legal.end();
}

// MateInOneFen mates with a1a8. StalemateFen and MatedFen leave Black to move with no legal move,
// and MidgameFen is an ordinary position with many moves.
constexpr const char* MidgameFen   = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
constexpr const char* MateInOneFen = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
constexpr const char* OneMoveFen   = "4k3/8/8/8/8/7b/3q4/4K3 w - - 0 1";  // Kxd2 only, then a draw
constexpr const char* StalemateFen = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
constexpr const char* MatedFen     = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";

TEST(ClassicRoot, DepthLimitsOneAndTwoBothEndAfterTheFirstIterationSearched) {
  // The expectations say the first iteration the search runs is numbered 2. A depth limit of 1
  // therefore ends like 2: iterations at 2 and a single depth line, for depth 2.
  for (int depth : { 1, 2 }) {
    const GoResult r = go_depth(MidgameFen, depth);
    EXPECT_EQ(r.iterations, 2) << "go depth " << depth;
    EXPECT_EQ(lines_with(r.output, "info depth ").size(), 1u) << r.output;
    EXPECT_EQ(lines_with(r.output, "info depth 2").size(), 1u) << r.output;
    EXPECT_TRUE(is_legal(position_from(MidgameFen), r.bestmove));
  }
  // A larger limit is reached exactly: depth 5 ends with iterations at 5 and prints a multipv line
  // for that depth.
  const GoResult r = go_depth(MidgameFen, 5);
  EXPECT_EQ(r.iterations, 5);
  EXPECT_FALSE(lines_with(r.output, "info multipv 1 depth 5 ").empty()) << r.output;
}

TEST(ClassicRoot, EarlyStopsOnTheClock) {
  struct Row {
    const char* fen;
    int         iterations;
    // Any value other than MOVE_NULL (here 1) only asks for a legal best move; MOVE_NULL demands
    // that bestmove is MOVE_NULL.
    move_t      bestmove_if_none;
    const char* why;
  };
  const Row rows[] = {
    { MateInOneFen, 3, 1, "a mate score in two iterations stops at iteration 3" },
    { OneMoveFen, 5, 1, "a single legal move stops at iteration 5" },
    { StalemateFen, 3, MOVE_NULL, "no legal move: each iteration counts as a mate" },
    { MatedFen, 3, MOVE_NULL, "checkmated" },
  };
  for (const Row& row : rows) {
    // With the hundred-second clock, any early stop comes from the search's own rules (mate
    // scores, a single move), not from time running out.
    const GoResult r = go(position_from(row.fen), on_the_clock());
    EXPECT_EQ(r.iterations, row.iterations) << row.why;
    if (row.bestmove_if_none == MOVE_NULL)
      EXPECT_EQ(r.bestmove, MOVE_NULL) << row.why;
    else
      EXPECT_TRUE(is_legal(position_from(row.fen), r.bestmove)) << row.why;
  }
  // The mate itself must be played: the rook from a1 to a8.
  EXPECT_EQ(move_text(go(position_from(MateInOneFen), on_the_clock()).bestmove), "a1a8");
}

TEST(ClassicRoot, ASearchStoppedBeforeItsFirstMoveIsSearchedPlaysTheFirstRootMove) {
  GoLimits limits;
  // One node lets the search stop at once. It must still return the first root move, and with no
  // searched reply the ponder move is MOVE_END.
  limits.nodes = 1;
  for (const char* fen : { MidgameFen, OneMoveFen, StartFen }) {
    const GoResult r = go(position_from(fen), limits);
    EXPECT_TRUE(is_legal(position_from(fen), r.bestmove)) << fen << ": " << move_text(r.bestmove);
    EXPECT_EQ(r.pondermove, MOVE_END) << "no reply is known";
  }
  EXPECT_EQ(go(position_from(StalemateFen), limits).bestmove, MOVE_NULL) << "only without a legal move: 0000";
}

TEST(ClassicRoot, SearchMovesKeepOnlyLegalMovesAndInCheckOnlyEvasions) {
  const position_t open = position_from(MidgameFen);
  GoLimits         limits;
  limits.depth       = 3;
  // Both moves are legal in MidgameFen (f1 is empty beside the king on e1), so the root list keeps
  // exactly these two.
  limits.searchmoves = { text_move(open, "a2a3"), text_move(open, "e1f1") };
  GoResult r         = go(open, limits);
  EXPECT_EQ(RSI.root_moves.num, 2);
  EXPECT_TRUE(move_text(r.bestmove) == "a2a3" || move_text(r.bestmove) == "e1f1") << move_text(r.bestmove);

  // The king on e1 cannot go to d1 behind its own queen... and a pinned
  // piece's move leaves the root list.
  const position_t pinned = position_from("4k3/4r3/8/8/8/8/4N3/R3K3 w - - 0 1");
  // The knight on e2 is pinned to the king on e1 by the rook on e7, so e2c3 is dropped and a1a5 is
  // the only root move left.
  limits.searchmoves      = { text_move(pinned, "e2c3"), text_move(pinned, "a1a5") };
  r                       = go(pinned, limits);
  EXPECT_EQ(RSI.root_moves.num, 1);
  EXPECT_EQ(move_text(r.bestmove), "a1a5");

  // In check a move that is not an evasion is no root move, even though the
  // generator's legality test (which trusts evasions) would pass it.
  const position_t check = position_from("4k3/8/8/8/4q3/8/8/R3K3 w - - 0 1");
  // The queen on e4 gives check along the e-file: a1a2 leaves the check standing, while e1d1 steps
  // out of it.
  limits.searchmoves     = { text_move(check, "a1a2"), text_move(check, "e1d1") };
  r                      = go(check, limits);
  EXPECT_EQ(RSI.root_moves.num, 1);
  EXPECT_EQ(move_text(r.bestmove), "e1d1");
}

TEST(ClassicRoot, ASearchWithFewerRootMovesNeverSearchesTheLastSearchsMoves) {
  // This search leaves 20 root moves in RSI. The next one, with a single legal move, must shrink
  // the list to 1 rather than keep the old tail.
  go_depth(StartFen, 3);
  ASSERT_EQ(RSI.root_moves.num, 20);
  const GoResult r = go_depth(OneMoveFen, 6);
  EXPECT_EQ(RSI.root_moves.num, 1);
  EXPECT_EQ(move_text(r.bestmove), "e1d2");
  // Each printed line must begin its principal variation with e1d2, so no stale move from the
  // 20-move list was searched or printed.
  for (const std::string& line : lines_with(r.output, "info multipv"))
    EXPECT_NE(line.find(" pv e1d2 "), std::string::npos) << line;
}

TEST(ClassicRoot, MultiPvSearchesEveryRootMoveOnceAnIterationAndPrintsTheBestLines) {
  // With MultiPV 3 every root move is searched to full depth each iteration, not just the best
  // one, so each ends at depth 5.
  OptionGuard      multipv{ { "MultiPV", "3" } };
  const GoResult   r   = go_depth(MidgameFen, 5);
  const position_t pos = position_from(MidgameFen);
  EXPECT_EQ(RSI.root_moves.num, int(legal_texts(pos).size()));
  for (int i = 0; i < RSI.root_moves.num; i++) {
    const root_move_t& rm = RSI.root_moves.moves[i];
    EXPECT_EQ(rm.depth, 5) << move_text(rm.move) << " was not searched in the last iteration";
  }
  // Every printout is three lines, numbered 1 to 3, of three different moves.
  const std::vector<std::string> lines = lines_with(r.output, "info multipv ");
  ASSERT_GE(lines.size(), 3u);
  // Printouts come three lines at a time; a remainder would mean a partial printout.
  ASSERT_EQ(lines.size() % 3, 0u) << r.output;
  for (size_t i = 0; i < lines.size(); i += 3) {
    std::vector<std::string> firsts;
    for (size_t k = 0; k < 3; k++) {
      EXPECT_EQ(lines[i + k].rfind("info multipv " + std::to_string(k + 1) + " ", 0), 0u) << lines[i + k];
      // The first move after " pv " is read as four characters, enough to tell apart the moves of
      // MidgameFen, which has no promotions.
      firsts.push_back(lines[i + k].substr(lines[i + k].find(" pv ") + 4, 4));
    }
    std::sort(firsts.begin(), firsts.end());
    // After sorting, std::unique leaves the end in place only if no first move repeats within the
    // group.
    EXPECT_EQ(std::unique(firsts.begin(), firsts.end()), firsts.end()) << lines[i] << "\n" << lines[i + 1];
  }
  // The list ends ranked: exact scores of the last iteration, best first.
  for (int i = 1; i < 3; i++)
    EXPECT_GE(RSI.root_moves.moves[i - 1].score, RSI.root_moves.moves[i].score);
}

TEST(ClassicRoot, AnInfiniteSearchOfInstantIterationsWaitsForStopAtTheLastIteration) {
  for (const char* fen : { StalemateFen, MateInOneFen, MatedFen }) {
    GoLimits limits;
    limits.inf = true;
    // The stop must come from another thread because go blocks. On these instant positions the
    // search runs through to MAX_ITERATION and then waits for stop rather than answering.
    std::thread    stopper([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      send_to_engine("stop");
    });
    const GoResult r = go(position_from(fen), limits);
    // go returns only after the stop was sent, so joining here finishes the thread before the next
    // position.
    stopper.join();
    EXPECT_EQ(r.iterations, MAX_ITERATION) << fen;
    EXPECT_EQ(lines_with(r.output, "info depth 61").size(), 0u) << "no depth lines past 60";
  }
}

TEST(ClassicRoot, ARestrictedSearchNeitherAsksNorWritesTheBookOrTheLearningTable) {
  init_classic_engine();
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const position_t start = position_from(StartFen);
  // A one-entry book that answers the start position with e2e4.
  write_file(dir.file("book.bin"), book_bytes({ { start.key, book_move(E2, E4), 1, 1 } }));
  // Any book already open is closed first; init_book returning 1 means the scratch file was
  // opened.
  close_book(&Book);
  ASSERT_EQ(init_book(&Book, dir.file("book.bin").c_str()), 1);
  OptionGuard learning{ { "Position learning", "true" } };
  clear_learning();
  // The learning slot the start position maps to: its key masked by LEARN_TABLE_SIZE - 1.
  learn_entry_t& record = LearnTable[start.key & (LEARN_TABLE_SIZE - 1)];

  GoLimits limits;
  limits.depth = 3;
  EXPECT_EQ(move_text(go(start, limits).bestmove), "e2e4") << "the book answers an open search";
  limits.searchmoves = { text_move(start, "d2d4"), text_move(start, "g1f3") };
  // e2e4 is not among the search moves, so the book answer is passed over and one of the two given
  // moves is played.
  std::string move   = move_text(go(start, limits).bestmove);
  EXPECT_TRUE(move == "d2d4" || move == "g1f3") << move;
  EXPECT_EQ(record.key, 0u) << "a restricted search is no answer for the position";

  // With the book closed, the only stored answer left for the start position is the learning
  // record written next.
  close_book(&Book);
  GoLimits timed = on_the_clock();
  store_learning_data(start.key, text_move(start, "e2e4"), encode_move(E7, E5, PAWN, 0), 1000000, 20, 0);
  EXPECT_EQ(move_text(go(start, timed).bestmove), "e2e4") << "the learning table answers an open search";
  timed.searchmoves = { text_move(start, "d2d4") };
  // The restriction overrides the learning table as it did the book, and the stored record stays
  // as it was.
  EXPECT_EQ(move_text(go(start, timed).bestmove), "d2d4");
  EXPECT_EQ(move_text(move_t(record.move)), "e2e4") << "and keeps its record";
  // Empties the table again so the record does not reach later tests.
  clear_learning();
}

// ---------------------------------------------------------------------------
// Root move list: ranking and easy moves
// ---------------------------------------------------------------------------

root_move_t root_move(move_t move, int d1, int score = -VALUE_INFINITE, int type = 0, int depth = 0,
                      uint64_t nodes = 0) {
  // Value-initialised, so every field not set here is zero.
  root_move_t rm{};
  rm.move          = move;
  rm.depth_1_score = d1;
  rm.score         = score;
  rm.score_type    = type;
  rm.depth         = depth;
  rm.nodes         = nodes;
  return rm;
}

TEST(ClassicRootList, RankingsAreStrictWeakOrdersAndTheSortIsStable) {
  init_classic_engine();
  // pv[0] names the previous iteration's best move, which the first two rankings put first.
  RSI.pv[0]                   = 30;
  root_move_list_t& list      = RSI.root_moves;
  const root_move_t entries[] = {
    root_move(10, 5, 100, TT_EXACT, 4, 50),
    root_move(20, 9, 200, TT_EXACT, 3, 55),
    root_move(30, 1, -VALUE_INFINITE, TT_UPPER, 4, 90),
    root_move(40, 9, 100, TT_EXACT, 4, 60),
    root_move(50, 5, -VALUE_INFINITE, TT_UPPER, 4, 10),
  };
  // Reloads the five entries and resets pv[0] on every call. sort_root_moves reorders the list and
  // also writes to pv; it sets pv[1] to MOVE_END, as checked below.
  auto sorted_moves = [&](int iteration, int multipv) {
    Options.multipv = multipv;
    list.num        = 5;
    std::copy(std::begin(entries), std::end(entries), list.moves);
    // At iteration 2, after 30, depth-1 scores 9, 9, 5, 5 give 20, 40, 10, 50, ties in list order.
    // At iteration 3, nodes 60, 55, 50, 10 give 40, 20, 10, 50. With MultiPV 3, 40 and 10 both
    // score 100 exactly at depth 4, and 40 wins on nodes (60 to 50). Then comes 20, exact only at
    // depth 3, then the upper bounds 30 and 50.
    sort_root_moves(&list, iteration);
    std::vector<move_t> order;
    for (int i = 0; i < list.num; i++)
      order.push_back(list.moves[i].move);
    RSI.pv[0] = 30;
    return order;
  };
  // key1: the previous best first, then by quiescence score, ties in list order.
  EXPECT_EQ(sorted_moves(2, 1), (std::vector<move_t>{ 30, 20, 40, 10, 50 }));
  // key2: the previous best first, then by nodes.
  EXPECT_EQ(sorted_moves(3, 1), (std::vector<move_t>{ 30, 40, 20, 10, 50 }));
  // key3: exact scores of the deepest iteration, then by score and nodes;
  // failed-low moves last.
  EXPECT_EQ(sorted_moves(3, 3), (std::vector<move_t>{ 40, 10, 20, 30, 50 }));
  // The sort also rewinds list.current to the front.
  EXPECT_EQ(list.current, 0);
  EXPECT_EQ(RSI.pv[1], MOVE_END);
  Options.multipv = 1;

  // A comparator that is not irreflexive and asymmetric breaks sorting, so every pair of entries
  // is checked under each key.
  for (auto key : { key1, key2, key3 })
    for (const root_move_t& a : entries) {
      EXPECT_FALSE(key(a, a)) << "irreflexive";
      for (const root_move_t& b : entries)
        EXPECT_FALSE(key(a, b) && key(b, a)) << "asymmetric: " << a.move << ", " << b.move;
    }
  // Leaves the global root list empty for the tests that follow.
  list.num = 0;
}

TEST(ClassicRootList, EasyMoves) {
  root_move_list_t list{};
  list.num      = 3;
  // 600 - 343 = 257, more than a pawn of 256, so move 10 is easy. At 344 the gap is exactly 256
  // and no move is easy.
  list.moves[0] = root_move(10, 600);
  list.moves[1] = root_move(20, 343);
  list.moves[2] = root_move(30, 100);
  EXPECT_EQ(find_easy_move(&list), 10) << "every other move a pawn and more below";
  list.moves[1].depth_1_score = 344;
  EXPECT_EQ(find_easy_move(&list), MOVE_NULL) << "one within a pawn";
  list.num = 1;
  EXPECT_EQ(find_easy_move(&list), 10) << "a single move is easy";
  list.num = 0;
  EXPECT_EQ(find_easy_move(&list), MOVE_NULL);
}

// ---------------------------------------------------------------------------
// Settings and time
// ---------------------------------------------------------------------------

TEST(ClassicSettings, SpinsAreReadWithinTheirAnnouncedRanges) {
  init_classic_engine();
  using Read         = int (*)();
  // Lambdas without captures convert to the plain function pointer Read, so each row can carry its
  // own reader.
  const Read multipv = [] { return Options.multipv; };
  const Read cache   = [] { return Options.eval_cache_size; };
  const Read space   = [] { return Options.space_weight; };
  struct Row {
    const char* option;
    const char* value;
    Read        read;
    int         expected;
  };
  // Out-of-range values are held at a bound before any scaling. Space 2000000000 is held at 300
  // and stored as 300 x 128 / 100 = 384, and Space 50 gives 64. Futility margin 1 is held at 1000
  // and stored as 2560, and Threat depth is held at 20 and stored as 1200.
  const Row rows[] = {
    { "MultiPV", "0", multipv, 1 },
    { "MultiPV", "100000", multipv, 512 },
    { "MultiPV", "3", multipv, 3 },
    { "Static evaluation cache size", "5000", cache, 128 },
    { "Static evaluation cache size", "-3", cache, 1 },
    { "Space", "2000000000", space, 300 * 128 / 100 },
    { "Space", "50", space, 64 },
    { "Futility margin 1", "99999999", [] { return Options.futility_margin[1]; }, 1000 * 256 / 100 },
    { "Threat depth", "1000000000", [] { return Options.threat_depth; }, 20 * 60 },
    { "Checks in quiescence search", "-5", [] { return Options.qs_checks; }, 0 },
    { "Null move reduction factor (middle game)", "9", [] { return Options.mg_r; }, 3 },
  };
  for (const Row& row : rows) {
    OptionGuard guard{ { row.option, row.value } };
    // The guard has set the option; only init_engine_options reads it into Options.
    init_engine_options(WHITE);
    EXPECT_EQ(row.read(), row.expected) << row.option << " = " << row.value;
  }
  {
    OptionGuard guard{ { "Number of threads", "99" }, { "Hash", "-5" } };
    init_engine_options(WHITE);
    // 99 threads are held at 4, and a Hash of -5 sizes the table as tt_bucket_count(4).
    EXPECT_EQ(Options.threads, 4);
    EXPECT_EQ(TT_size, tt_bucket_count(4));
  }
  // Once the guard is gone, a fresh read restores the default size.
  init_engine_options(WHITE);
  EXPECT_EQ(TT_size, tt_bucket_count(32));
}

TEST(ClassicSettings, DefaultsWeightsCombosAndKingSafety) {
  init_classic_engine();
  // Read for an engine playing Black, so ks_weight[WHITE] weighs the enemy king. 130 x 128 / 100 =
  // 166 and 100 x 128 / 100 = 128, the same scaling as Space.
  init_engine_options(BLACK);
  EXPECT_EQ(Options.futility_margin[0], 256);
  EXPECT_EQ(Options.futility_margin[1], 384);
  EXPECT_EQ(Options.futility_margin[2], 768);
  EXPECT_EQ(Options.ks_weight[WHITE], 166) << "Aggressiveness 130 against the other side's king";
  EXPECT_EQ(Options.ks_weight[BLACK], 128) << "Cowardice 100 for the engine's own";
  EXPECT_EQ(Options.pruning_depth, 180);
  EXPECT_EQ(Options.lmr, 0);
  EXPECT_EQ(Options.lmr_criterion, 3);
  EXPECT_EQ(Options.futility_pruning, 1);
  EXPECT_EQ(Options.threads, 2);
  EXPECT_EQ(Options.own_book, 1);

  struct Row {
    const char* option;
    const char* value;
    // A pointer to an int member lets one loop check a different Options field in each row.
    int engine_options_t::*field;
    int                    expected;
  };
  // Combo values map to numbers by text; the unmatched "anything" ends the same as "Off".
  const Row rows[] = {
    { "Late move reductions", "Non-PV nodes", &engine_options_t::lmr, 1 },
    { "Late move reductions", "Off", &engine_options_t::lmr, 2 },
    { "Late move reductions", "anything", &engine_options_t::lmr, 2 },
    { "Reduce based on", "Knowledge", &engine_options_t::lmr_criterion, 1 },
    { "Reduce based on", "History", &engine_options_t::lmr_criterion, 2 },
    { "Futility pruning", "All nodes", &engine_options_t::futility_pruning, 0 },
    { "Futility pruning", "Off", &engine_options_t::futility_pruning, 2 },
  };
  for (const Row& row : rows) {
    OptionGuard guard{ { row.option, row.value } };
    init_engine_options(WHITE);
    EXPECT_EQ(Options.*row.field, row.expected) << row.option << " = " << row.value;
  }
  {
    OptionGuard guard{ { "UCI_AnalyseMode", "true" } };
    init_engine_options(WHITE);
    // In analysis mode both sides get the mean of the two weights: (166 + 128) / 2 = 147.
    EXPECT_EQ(Options.ks_weight[WHITE], (166 + 128) / 2);
    EXPECT_EQ(Options.ks_weight[BLACK], (166 + 128) / 2);
  }
  init_engine_options(WHITE);
}

TEST(ClassicSettings, ClearHashActsOnceAtTheNextSearch) {
  init_classic_engine();
  init_engine_options(WHITE);
  position_t pos{};
  pos.key = 0xC1EA2;
  // An entry under an arbitrary key, so the probe shows whether the table was cleared.
  store_tt(&pos, 1, 60, 0, TT_EXACT, 0);
  push_button("Clear Hash");
  // Two pushes before one read count as a single request.
  push_button("Clear Hash");
  init_engine_options(WHITE);
  EXPECT_EQ(tt_probe(pos.key), nullptr);
  store_tt(&pos, 1, 60, 0, TT_EXACT, 0);
  // The request was used up by the previous read, so this entry survives.
  init_engine_options(WHITE);
  EXPECT_NE(tt_probe(pos.key), nullptr) << "one push clears once";
}

TEST(ClassicTime, Budgets) {
  struct Row {
    int64_t     time, inc;
    int         movestogo;
    bool        ponder;
    int64_t     max_time, absolute;
    const char* why;
  };
  // Worked from the rows: 60000 ms plans 60000 / 40 = 1500, capped at 60000 / 8 = 7500. An
  // increment of 1000 plans 1000 + 2000 = 3000. Pondering raises 1500 by a quarter to 1875, and on
  // 2000 ms gives 50 x 5 / 4 = 62 after truncation. A negative hard limit stops the search at its
  // first time check.
  const Row rows[] = {
    { 0, 0, 0, false, 0, 0, "no clock: the first time check stops the search" },
    { 60000, 0, 0, false, 1500, 7500, "sudden death: a fortieth, at most an eighth" },
    { 60000, 0, 30, false, 3000, 8000, "moves to go: at most twenty, at most 4/30" },
    { 60000, 0, 5, false, 12000, 20000, "five to go: a fifth, at most a third" },
    { 60000, 0, 1, false, 30000, 30000, "one to go: half" },
    { 400, 0, 1, false, 200, -100, "one to go, 400 ms left: stop at the first check" },
    { 60000, 1000, 0, false, 3000, 15000, "increment + a thirtieth, at most a quarter" },
    { 1000, 3000, 0, false, 888, 888, "the increment would plan past the clock: the time left less a reserve" },
    { 60000, 0, 0, true, 1875, 7500, "pondering saves time: a quarter more" },
    { 2000, 0, 0, true, 62, 250, "" },
  };
  for (const Row& row : rows) {
    const time_budget_t b = time_budget(row.time, row.inc, row.movestogo, row.ponder);
    EXPECT_EQ(b.max_time, row.max_time) << row.why;
    EXPECT_EQ(b.absolute_max_time, row.absolute) << row.why;
  }
  // Over a grid of clocks, increments and moves to go, the hard limit with pondering stays below
  // the time left.
  for (int64_t time : { 100, 1000, 5000, 60000, 3600000 })
    for (int64_t inc : { 0, 100, 3000, 100000 })
      for (int mtg : { 0, 1, 2, 40 })
        EXPECT_LT(time_budget(time, inc, mtg, true).absolute_max_time, time) << time << " + " << inc;
}

TEST(ClassicTime, AClockSearchAnswersWellInsideItsBudget) {
  // The budget itself is checked exactly above; here only that the search
  // acts on it: it ends by the hard limit on its own clock (the engine's
  // start-up in this process is not timed), late by no more than the time
  // checks every 20000 nodes and the waits for a processor allow on a loaded
  // machine (time_bounds.h; a starved search may poll a second apart), which
  // the hard limit exceeds. A search that ignores the clock runs on through
  // its iterations for minutes.
  constexpr int64_t Clock = 24000 * TimeScale;
  GoLimits          limits;
  limits.wtime = limits.btime = Clock;
  // The same time_budget applied to this clock, with no increment and no moves to go.
  const int64_t  hard         = time_budget(Clock, 0, 0, false).absolute_max_time;
  const GoResult r            = go(position_from(MidgameFen), limits);
  // Timed from RSI.start_time, the search's own start, so the engine start-up is not counted.
  const int64_t  ms           = get_time() - RSI.start_time;
  EXPECT_TRUE(is_legal(position_from(MidgameFen), r.bestmove));
  // The latency allowance must stay below the hard limit, or the bound below would let a search
  // run about twice as long as allowed.
  EXPECT_GT(hard, LatencyMs);
  EXPECT_LT(ms, hard + LatencyMs) << "the search must answer by its hard limit";
}

}  // namespace
