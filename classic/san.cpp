/*
 * Turns search results and moves into text: scores, times and node counts in short fields, single
 * moves in standard algebraic notation, and whole lines of moves wrapped to the screen width. The
 * printing functions build a head of depth, score, time and nodes and append the line from
 * san_line. san_line plays each move on a copy of the position, so san_string always sees the
 * position its move is made in. san_string asks san_disambiguation for the file or rank it needs
 * and plays the move on another copy to add the check or mate sign.
 */
#include "san.h"

#include <cinttypes>

#include "io.h"
#include "move.h"
#include "movegen.h"
#include "record.h"

namespace {

// The lines are kept to the screen's width; a line of moves that goes on
// continues under itself at this column.
constexpr int SCREEN_WIDTH = 80;
// The head "%2d  %6s %8s %7s " is 2+2+6+1+8+1+7+1 = 28 characters when its fields fit, so
// continued lines start under the first move.
constexpr int PV_COLUMN    = 28;

// Scores this near a mate are written as moves to mate.
constexpr int MATE_TEXT_BOUND = mate_within(1000);

// Types 1 to 6 index the letters; type 0 gives a space.
char piece_letter(int type) { return " PNBRQK"[type]; }

char file_letter(int sq) { return char('a' + file_of(sq)); }
char rank_digit(int sq) { return char('1' + rank_of(sq)); }

}  // namespace

// ---------------------------------------------------------------------------
// Printing a line
// ---------------------------------------------------------------------------

namespace {

// The line of pprint_pv and fpprint_pv, with its line feeds.
std::string pv_text(const position_t* pos, int time, int depth, uint64_t nodes, int score, const move_t* pv) {
  char head[128];
  std::snprintf(head, sizeof head, "%2d  %6s %8s %7s ", depth, format_score(score).c_str(), format_time(time).c_str(),
                format_nodes(nodes).c_str());
  return head + san_line(pos, pv, PV_COLUMN, true) + "\n";
}

}  // namespace

// The console line is wiped with the first line's text, under the same lock.
void pprint_pv(const position_t* pos, int time, int depth, uint64_t nodes, int score, const move_t* pv) {
  print_lines("\r" + std::string(78, ' ') + "\r" + pv_text(pos, time, depth, nodes, score, pv));
}

void fpprint_pv(FILE* f, const position_t* pos, int time, int depth, uint64_t nodes, int score, const move_t* pv) {
  const std::string text = pv_text(pos, time, depth, nodes, score, pv);
  // Flushed at once so the line is in the file while the search goes on.
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
}

std::string format_time(int ms) {
  if (ms < 0)
    ms = 0;
  // 3725000 ms gives 1, 2 and 5, printed "1:02:05"; 65000 ms prints "1:05".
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
  // 999999 prints in full, 1234567 as "1234k", 1234567890 as "1234M".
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
  // Mate scores become moves: VALUE_MATE - 3 gives (3 + 1) / 2 = "#2"; -VALUE_MATE + 2 gives
  // "-#1". Other scores are in 1/256 pawn, so 384 prints "1.50".
  if (score >= MATE_TEXT_BOUND)
    std::snprintf(buf, sizeof buf, "#%d", (VALUE_MATE + 1 - score) / 2);
  else if (score <= -MATE_TEXT_BOUND)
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
  // A copy, as move generation takes a position it may change.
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
  // The result is a bit set, 1 for the file and 2 for the rank. Knights on b1 and f1 both going to
  // d2 give same 2 and same_file 1, so "Nbd2"; rooks on a1 and a5 going to a3 give same_file 2 and
  // same_rank 1, so "R1a3".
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
  // In check with no evasion is mate.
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
      // The line stops at the first move that is not legal here, so no later move is printed from
      // a wrong position.
      m = legal_move_matching(&p, m, MOVE_ID_AND_CASTLE);
      if (m == MOVE_NULL)
        break;  // not a move of this position
    } else if (p.check)
      break;  // no passing in check
    std::string text = san_string(&p, m);
    length += int(text.size()) + 1;
    // length counts each move with its trailing space; a move that would pass the width starts a
    // new line indented to start_column, and the count restarts with it.
    if (break_lines && length > width) {
      line += '\n';
      line.append(size_t(start_column), ' ');
      length = int(text.size()) + 1;
    }
    line += text;
    line += ' ';
    undo_info_t u;
    // A null move passes the turn, so the moves after it are read for the other side.
    if (m == MOVE_NULL)
      make_nullmove(&p, &u);
    else
      make_move(&p, m, &u);
  }
  return line;
}
