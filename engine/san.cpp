/*
 * Writes moves in standard algebraic notation and formats search-log lines. move_to_san reads the
 * board before the move and asks move_ambiguity how much of the from-square to add. It then makes
 * and unmakes the move to mark check or mate. line_to_san plays a line on a copy of the position
 * and wraps it. pretty_pv puts depth, score, time and node count in front.
 */
#include "san.h"

#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "movegen.h"
#include "movepick.h"

namespace {

// Layout of the search-log line: the fields before the variation take
// PvColumn columns, and a variation wraps before passing LineWidth.
constexpr int PvColumn  = 30;
constexpr int LineWidth = 50;

enum Ambiguity { AMBIGUITY_NONE, AMBIGUITY_FILE, AMBIGUITY_RANK, AMBIGUITY_BOTH };

// How a piece move must be told apart from moves of same pieces to the same
// square: by the from-file when that alone is unique, else by the from-rank,
// else by the whole from-square. An illegal move matches nothing and gets the
// whole square.
Ambiguity move_ambiguity(const Position& pos, Move m) {
  Square from = move_from(m), to = move_to(m);
  Piece  pc = pos.piece_on(from);

  // A side has one king, so its moves never need a prefix and no moves are generated.
  if (type_of_piece(pc) == KING)
    return AMBIGUITY_NONE;

  MovePicker mp(pos, false, MOVE_NONE, MOVE_NONE, MOVE_NONE, MOVE_NONE, DEPTH_ONE_PLY);
  int        matches = 0, sameFile = 0, sameRank = 0;
  for (Move mv; (mv = mp.get_next_move()) != MOVE_NONE;)
    if (move_to(mv) == to && pos.piece_on(move_from(mv)) == pc && pos.move_is_legal(mv)) {
      matches++;
      sameFile += square_file(move_from(mv)) == square_file(from);
      sameRank += square_rank(move_from(mv)) == square_rank(from);
    }

  if (matches == 1)
    return AMBIGUITY_NONE;
  // Zero only when m itself is not legal, since a legal m counts itself.
  if (matches == 0)
    return AMBIGUITY_BOTH;
  // Example: knights on b1 and f3 both reach d2, and only one is on file b, so Nbd2. Rooks on a1
  // and a5 going to a3 share the file, but rank 1 is unique, so R1a3.
  if (sameFile == 1)
    return AMBIGUITY_FILE;
  if (sameRank == 1)
    return AMBIGUITY_RANK;
  return AMBIGUITY_BOTH;
}

}  // namespace


std::string move_to_san(Position& pos, Move m) {
  if (m == MOVE_NONE)
    return "(none)";
  if (m == MOVE_NULL)
    return "(null)";

  std::string san;
  Square      from = move_from(m), to = move_to(m);

  if (move_is_long_castle(m))
    san = "O-O-O";
  else if (move_is_short_castle(m))
    san = "O-O";
  else {
    PieceType pt = type_of_piece(pos.piece_on(from));
    // Pawns get no letter and no prefix; a pawn capture names its from-file below, as in exd5.
    if (pt != PAWN) {
      san += piece_type_to_char(pt, true);
      switch (move_ambiguity(pos, m)) {
      case AMBIGUITY_FILE: san += file_to_char(square_file(from)); break;
      case AMBIGUITY_RANK: san += rank_to_char(square_rank(from)); break;
      case AMBIGUITY_BOTH: san += square_to_string(from); break;
      default: break;
      }
    }
    if (pos.move_is_capture(m)) {
      if (pt == PAWN)
        san += file_to_char(square_file(from));
      san += 'x';
    }
    san += square_to_string(to);
    if (move_promotion(m)) {
      san += '=';
      san += piece_type_to_char(move_promotion(m), true);
    }
  }

  // The check and mate marks need the move made; an illegal move is never made.
  if (is_legal_move(pos, m)) {
    UndoInfo u;
    pos.do_move(m, u);
    if (pos.is_check())
      san += pos.is_mate() ? "#" : "+";
    pos.undo_move(m, u);
  }
  return san;
}

std::string line_to_san(const Position& pos, const Move line[]) {
  Position           p(pos);
  UndoInfo           u;
  std::ostringstream s;
  int                length = 0;

  for (int i = 0; line[i] != MOVE_NONE; i++) {
    Move m        = line[i];
    // A null move only passes while the side is not in check.
    bool playable = m == MOVE_NULL ? !p.is_check() : is_legal_move(p, m);
    if (!playable)
      break;

    std::string san = move_to_san(p, m);
    length += int(san.size()) + 1;
    // Each move costs its length plus one blank. Example: at 47, Nxe5+ brings the count to 53 >
    // 50, so it opens a new line and the count restarts at 6.
    if (length > LineWidth) {
      s << '\n' << std::string(PvColumn, ' ');
      length = int(san.size()) + 1;
    }
    s << san << ' ';

    if (m == MOVE_NULL)
      p.do_null_move(u);
    else
      p.do_move(m, u);
  }
  return s.str();
}

std::string pretty_pv(const Position& pos, int time, int depth, uint64_t nodes, Value score, const Move pv[]) {
  std::ostringstream s;

  // These take 2 + 2 + 8 + 8 + 1 = 21 columns, and the node field takes 8 more. With the blank
  // before the line, the variation starts at column 30, the PvColumn used for wrapped lines.
  s << std::setw(2) << depth << "  " << std::setw(8) << score_string(score) << std::setw(8) << time_string(time) << ' ';

  // Larger counts show in 7 columns plus a suffix, for example 2,500,000 as 2500k.
  if (nodes < 1000000ULL)
    s << std::setw(8) << nodes;
  else if (nodes < 1000000000ULL)
    s << std::setw(7) << nodes / 1000 << 'k';
  else
    s << std::setw(7) << nodes / 1000000 << 'M';

  s << ' ' << line_to_san(pos, pv);
  return s.str();
}

std::string score_string(Value v) {
  std::ostringstream s;
  int                x    = int(v);
  int                mate = int(VALUE_MATE);

  // Scores within 200 of VALUE_MATE print as moves to mate: mate - 5 gives (5 + 1) / 2 = 3, shown
  // as #3, and -mate + 4 gives -#2.
  if (x >= mate - 200)
    s << '#' << (mate - x + 1) / 2;
  else if (x <= -mate + 200)
    s << "-#" << (mate + x) / 2;
  else {
    s << std::fixed << std::setprecision(2);
    if (x >= 0)
      s << '+';
    s << double(x) / double(PawnValueMidgame);
  }
  return s.str();
}

std::string time_string(int millisecs) {
  std::ostringstream s;
  // Example: 3,725,000 ms is 1 hour, 2 minutes and 5 seconds, printed as 1:02:05; under an hour
  // the hours are left out.
  int                hours   = millisecs / 3600000;
  int                minutes = millisecs % 3600000 / 60000;
  int                seconds = millisecs % 3600000 % 60000 / 1000;

  if (hours)
    s << hours << ':';
  s << std::setfill('0') << std::setw(2) << minutes << ':' << std::setw(2) << seconds;
  return s.str();
}
