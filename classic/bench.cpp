#include "bench.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "book.h"
#include "init.h"
#include "move.h"
#include "movegen.h"
#include "root.h"
#include "smp.h"
#include "think.h"
#include "uci.h"
#include "ucioption.h"


namespace {

// clang-format off
constexpr const char* BenchPositions[10] = {
  "r3kb1r/3n1pp1/p6p/2pPp2q/Pp2N3/3B2PP/1PQ2P2/R3K2R w KQkq - bm d6",
  "5nk1/Q4bpp/5p2/8/P1n1PN2/q4P2/6PP/1R4K1 w - - bm Qd4",
  "bn6/1q4n1/1p1p1kp1/2pPp1pp/1PP1P1P1/3N1P1P/4B1K1/2Q2N2 w - - bm h4",
  "rq2rbk1/6p1/p2p2Pp/1p1Rn3/4PB2/6Q1/PPP1B3/2K3R1 w - - bm Bxh6",
  "rnbq2k1/p1r2p1p/1p1p1Pp1/1BpPn1N1/P7/2P5/6PP/R1B1QRK1 w - - bm Nxh7",
  "6k1/4pp1p/3p2p1/P1pPb3/R7/1r2P1PP/3B1P2/6K1 w - - bm Bb4",
  "1r5r/3b1pk1/3p1np1/p1qPp3/p1N1PbP1/2P2PN1/1PB1Q1K1/R3R3 b - - bm Nxg4",
  "5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b - - bm h3",
  "3rrk2/1bnqppb1/p2p2p1/1p1P2P1/1p2PP1R/2NQBN2/1PP2K2/7R w - - bm Rh8+",
  "2rq1rk1/pp1bnpbp/4p1p1/3pP1N1/3P2Q1/2PB4/P4PPP/R1B1R1K1 w - - bm Nxh7",
};
// clang-format on

constexpr const char* USAGE = "Usage: tarnwick-classic bench [seconds > 0] [threads] [hash MB]";

// The ranges of the options the benchmark's arguments go into ("Number of
// threads", "Hash"); the arguments are read before the option table exists.
constexpr int MIN_THREADS = 1;
constexpr int MIN_HASH = 4, MAX_HASH = 1024;
// The move time is seconds x 1000 ms in an int.
constexpr int MAX_SECONDS = INT_MAX / 1000;

constexpr int SCREEN_WIDTH = 80;
constexpr int PV_COLUMN    = 28;

// A decimal integer, optionally signed, and nothing else; a number beyond
// the range of long reads as its end of the range.
bool parse_number(const char* text, long* value) {
  if (!text || !*text)
    return false;
  char* end = nullptr;
  errno     = 0;
  long v    = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || std::strchr(" \t\n\r\f\v", text[0]))
    return false;
  *value = v;
  return true;
}

int clamp_long(long v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : int(v); }

char piece_letter(int type) { return " PNBRQK"[type]; }

char file_letter(int sq) { return char('a' + file_of(sq)); }
char rank_digit(int sq) { return char('1' + rank_of(sq)); }

}  // namespace

// ---------------------------------------------------------------------------
// Arguments and the run
// ---------------------------------------------------------------------------

bool parse_bench_arguments(int argc, const char* const argv[], bench_args_t* args) {
  const char* problem = nullptr;
  long        v       = 0;
  if (argc > 2 && (!parse_number(argv[2], &v) || v <= 0))
    problem = "the time per position must be a whole number of seconds above 0";
  else if (argc > 2)
    args->seconds = v > MAX_SECONDS ? MAX_SECONDS : int(v);
  if (!problem && argc > 3 && !parse_number(argv[3], &v))
    problem = "the number of threads must be a number";
  else if (!problem && argc > 3)
    args->threads = clamp_long(v, MIN_THREADS, MAX_THREADS);
  if (!problem && argc > 4 && !parse_number(argv[4], &v))
    problem = "the hash size must be a number of MB";
  else if (!problem && argc > 4)
    args->hash = clamp_long(v, MIN_HASH, MAX_HASH);
  if (problem)
    std::fprintf(stderr, "bench: %s\n%s\n", problem, USAGE);
  return !problem;
}

void bench(int seconds, int threads, int hash) {
  RunningBenchmark = true;
  std::printf("Running benchmark with time = %d, threads = %d, hash = %d\n", seconds, threads, hash);

  char number[16];
  std::snprintf(number, sizeof number, "%d", threads);
  set_option_value("Number of threads", number);
  std::snprintf(number, sizeof number, "%d", hash);
  set_option_value("Hash", number);
  set_option_value("Static evaluation cache size", "16");
  set_option_value("UCI_AnalyseMode", "true");

  move_t all_moves[1] = { 0 };
  for (const char* fen : BenchPositions) {
    set_position(&RootPosition, fen);
    std::printf("fen = %s\n", fen);
    think(&RootPosition, false, 0, 0, 0, 0, 0, false, 0, 0, seconds * 1000, all_moves);
    const uint64_t nodes = RSI.nodes;
    std::printf("%" PRIu64 " nodes total, %" PRIu64 " nodes/second\n\n", nodes, nodes / uint64_t(seconds));
    std::fflush(stdout);
  }
  quit(0);
}

// ---------------------------------------------------------------------------
// Printing a line
// ---------------------------------------------------------------------------

void pprint_pv(const position_t* pos, int time, int depth, uint64_t nodes, int score, const move_t* pv) {
  std::printf("\r%78s\r", "");
  fpprint_pv(stdout, pos, time, depth, nodes, score, pv);
}

void fpprint_pv(FILE* f, const position_t* pos, int time, int depth, uint64_t nodes, int score, const move_t* pv) {
  std::fprintf(f, "%2d  %6s %8s %7s %s\n", depth, format_score(score).c_str(), format_time(time).c_str(),
               format_nodes(nodes).c_str(), san_line(pos, pv, PV_COLUMN, true).c_str());
  std::fflush(f);
}

std::string format_time(int ms) {
  if (ms < 0)
    ms = 0;
  int  h = ms / 3600000, m = ms % 3600000 / 60000, s = ms % 60000 / 1000;
  char buf[32];
  if (h > 0)
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", h, m, s);
  else
    std::snprintf(buf, sizeof buf, "%d:%02d", m, s);
  return buf;
}

std::string format_nodes(uint64_t nodes) {
  char buf[32];
  if (nodes <= 999999)
    std::snprintf(buf, sizeof buf, "%" PRIu64, nodes);
  else if (nodes > 999999999)
    std::snprintf(buf, sizeof buf, "%" PRIu64 "M", nodes / 1000000);
  else
    std::snprintf(buf, sizeof buf, "%" PRIu64 "k", nodes / 1000);
  return buf;
}

std::string format_score(int score) {
  char buf[32];
  if (score > 28999)
    std::snprintf(buf, sizeof buf, "#%d", (VALUE_MATE + 1 - score) / 2);
  else if (score < -28999)
    std::snprintf(buf, sizeof buf, "-#%d", (score + VALUE_MATE) / 2);
  else
    std::snprintf(buf, sizeof buf, "%.2f", double(score) / 256);
  return buf;
}

// ---------------------------------------------------------------------------
// Standard algebraic notation
// ---------------------------------------------------------------------------

int san_disambiguation(const position_t* pos, move_t move) {
  int type = move_piece(move);
  if (type == KING || pos->piece_count[pos->side][type] <= 1)
    return 0;
  position_t   p = *pos;
  move_stack_t moves[MAX_MOVES];
  int          n    = int(generate_legal_moves(&p, moves) - moves);
  int          from = move_from(move), to = move_to(move);
  int          same = 0, same_file = 0, same_rank = 0;
  for (int i = 0; i < n; i++) {
    move_t m = moves[i].move;
    if (move_piece(m) != type || move_to(m) != to)
      continue;
    same++;
    same_file += file_of(move_from(m)) == file_of(from);
    same_rank += rank_of(move_from(m)) == rank_of(from);
  }
  if (same == 1)
    return 0;
  if (same_file == 1)
    return 1;
  if (same_rank == 1)
    return 2;
  return 3;
}

std::string san_string(const position_t* pos, move_t move) {
  if (move == MOVE_NULL)
    return "(null)";
  std::string s;
  int         from = move_from(move), to = move_to(move), type = move_piece(move);
  if (move_is_castle(move))
    s = file_of(to) == file_of(C1) ? "O-O-O" : "O-O";
  else {
    bool capture = move_captured(move) != 0 || move_is_ep(move);
    if (type != PAWN) {
      s += piece_letter(type);
      int d = san_disambiguation(pos, move);
      if (d & 1)
        s += file_letter(from);
      if (d & 2)
        s += rank_digit(from);
    } else if (capture)
      s += file_letter(from);
    if (capture)
      s += 'x';
    s += file_letter(to);
    s += rank_digit(to);
    if (move_promotion(move)) {
      s += '=';
      s += piece_letter(move_promotion(move));
    }
  }
  position_t  p = *pos;
  undo_info_t u;
  make_move(&p, move, &u);
  if (p.check) {
    move_stack_t evasions[MAX_MOVES];
    s += generate_check_evasions(&p, evasions) > evasions ? '+' : '#';
  }
  return s;
}

std::string san_line(const position_t* pos, const move_t* moves, int start_column, bool break_lines) {
  position_t  p = *pos;
  std::string line;
  int         width = SCREEN_WIDTH - start_column, length = 0;
  for (int i = 0; moves[i] != MOVE_END; i++) {
    move_t m = moves[i];
    if (m != MOVE_NULL) {
      m = legal_move_matching(&p, m, MOVE_ID);
      if (m == MOVE_NULL)
        break;  // not a move of this position
    } else if (p.check)
      break;  // no passing in check
    std::string text = san_string(&p, m);
    length += int(text.size()) + 1;
    if (break_lines && length > width) {
      line += '\n';
      line.append(size_t(start_column), ' ');
      length = int(text.size()) + 1;
    }
    line += text;
    line += ' ';
    undo_info_t u;
    if (m == MOVE_NULL)
      make_nullmove(&p, &u);
    else
      make_move(&p, m, &u);
  }
  return line;
}
