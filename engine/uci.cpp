#include "uci.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "bitboard.h"
#include "direction.h"
#include "distance.h"
#include "endgame.h"
#include "evaluate.h"
#include "material.h"
#include "mersenne.h"
#include "misc.h"
#include "movegen.h"
#include "movepick.h"
#include "psqtab.h"
#include "test.h"
#include "think.h"
#include "tt.h"
#include "ucioption.h"

Position RootPosition;

namespace {

constexpr const char* AuthorName = "the Tarnwick developers";

// The value of a number token as atoi reads it (optional sign, leading
// digits, 0 without digits), clamped to the int range instead of overflowing.
int token_to_int(const std::string& token) {
  size_t i        = 0;
  bool   negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-'))
    negative = token[i++] == '-';
  int64_t n = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; i++)
    n = std::min<int64_t>(n * 10 + (token[i] - '0'), int64_t(INT_MAX) + 1);
  n = negative ? -n : n;
  return static_cast<int>(std::clamp<int64_t>(n, INT_MIN, INT_MAX));
}

void print_key() {
  print_line("key: " + std::to_string(RootPosition.get_key())
             + " material key: " + std::to_string(RootPosition.get_material_key())
             + " pawn key: " + std::to_string(RootPosition.get_pawn_key()));
}

// "eval": the root position's incremental sums and its full static
// evaluation (thread 0's tables), from the side to move's point of view.
void eval_command() {
  EvalInfo ei;
  print_line("Incremental mg: " + std::to_string(int(RootPosition.mg_value())));
  print_line("Incremental eg: " + std::to_string(int(RootPosition.eg_value())));
  print_line("Full eval: " + std::to_string(int(evaluate(RootPosition, ei, 0))));
}

// "perft N": one line per depth 1..N with the count and the elapsed time.
void perft_command(UCIInputParser& parser) {
  if (parser.at_end_of_line())
    return;
  int depth = token_to_int(parser.get_next_token());
  for (int i = 1; i <= depth; i++) {
    int64_t  start = get_system_time();
    uint64_t count = Test::perft(RootPosition, i);
    print_line("perft(" + std::to_string(i) + ") = " + std::to_string(count)
               + ", time = " + std::to_string(get_system_time() - start));
  }
}

// "divide N": a depth below 1 has no subtree to split, so nothing is printed.
void divide_command(UCIInputParser& parser) {
  if (parser.at_end_of_line())
    return;
  int depth = token_to_int(parser.get_next_token());
  if (depth >= 1)
    Test::divide_perft(RootPosition, depth);
}

// Unknown command: the whole line, then each further token on a line of its
// own. The echo is put together before any of it is printed, so a line too
// long to echo prints nothing of it.
void echo_unknown(const std::string& line, UCIInputParser& parser) {
  std::string echo = "Unknown command: " + line + "\n";
  while (!parser.at_end_of_line())
    echo += parser.get_next_token() + "\n";
  print_text(echo);
}

}  // namespace


void init_tables(int cpuCount) {
  // The transposition table first, here and not in a constructor before main:
  // a table the memory cannot hold is then reported as any other failure.
  TT.set_size(TTStartSizeMB);
  // No step between init_mersenne and init_zobrist draws a number, so the
  // Zobrist keys are the same in every run.
  init_mersenne();
  init_direction_table();
  init_bitboards();
  init_uci_options(cpuCount);  // before the piece-square tables, which read "Randomness"
  Position::init_zobrist();
  init_piece_square_tables();
  MaterialInfo::init();  // reads the Zobrist material keys
  MovePicker::init_phase_table();
  init_eval(1);
  init_bitbases();
}

UCIInputParser::UCIInputParser(const std::string& l) : line(l), lineLength(l.size()), cursor(0) {}

void UCIInputParser::skip_whitespace() {
  while (cursor < lineLength && is_whitespace(line[cursor]))
    cursor++;
}

std::string UCIInputParser::get_next_token() {
  skip_whitespace();
  size_t begin = cursor;
  while (cursor < lineLength && !is_whitespace(line[cursor]))
    cursor++;
  size_t end = cursor;
  skip_whitespace();
  return line.substr(begin, end - begin);
}

std::string UCIInputParser::get_rest_of_line() {
  skip_whitespace();
  return line.substr(cursor);
}

bool UCIInputParser::at_end_of_line() const { return cursor == lineLength; }


void uci_main_loop() {
  RootPosition.from_fen(StartPosition);
  for (;;) {
    std::string line;  // lives for one command: a long line's memory goes back when it is handled
    if (!read_input_line(line))
      line = "quit";  // end of input or a read error
    uci_handle_command(line);
  }
}

namespace {

void dispatch_command(const std::string& line) {
  UCIInputParser parser(line);
  std::string    command = parser.get_next_token();

  if (command == "quit")
    quit_engine();
  else if (command == "uci") {
    print_line("id name " + engine_name());
    print_line(std::string("id author ") + AuthorName);
    print_uci_options();
    print_line("uciok");
  } else if (command == "ucinewgame") {
    TT.clear();
    init_piece_square_tables();
    RootPosition.from_fen(StartPosition);
  } else if (command == "isready")
    print_line("readyok");
  else if (command == "position")
    uci_set_position(parser);
  else if (command == "setoption") {
    // A new "Hash" size is made now, while the GUI waits for "readyok", and
    // not inside the next move's time.
    uci_set_option(parser);
    apply_hash_option();
  } else if (command == "go")
    uci_go(parser);
  else if (command == "d")
    RootPosition.print();
  else if (command == "flip") {
    Position original(RootPosition);
    RootPosition.flipped_copy(original);
  } else if (command == "eval")
    eval_command();
  else if (command == "key")
    print_key();
  else if (command == "perft")
    perft_command(parser);
  else if (command == "divide")
    divide_command(parser);
  else if (command == "random")
    Test::random_position(RootPosition);
  else if (command == "randmove")
    print_line(move_to_string(Test::random_legal_move(RootPosition)));
  else
    echo_unknown(line, parser);
}

}  // namespace

// A command that runs out of memory while it is handled (a long line's
// tokens, FEN, option value or echo are copies of it) is dropped with one
// line, and the loop reads on. Every handler changes the engine's state only
// once nothing can fail any more, so a dropped command leaves it as it was.
// think is noexcept: a search is never unwound here while helper threads
// work in it; one that runs out of memory ends the program with one line
// (init_memory).
void uci_handle_command(const std::string& line) {
  try {
    dispatch_command(line);
  } catch (const std::bad_alloc&) {
    report_line_without_memory();
  }
}

// "position [startpos | fen <fen>] [moves <move>...]". A FEN that fails
// validation leaves the root position as it was and its moves are not
// played. Each move must be legal where it is made: at the first text that
// is not, one line names it and the rest of the list is ignored, so the root
// position is never one the GUI did not mean. The position is built on a
// copy and put in place at the end: a command dropped half-way for want of
// memory changes nothing.
void uci_set_position(UCIInputParser& parser) {
  Position    pos(RootPosition);
  std::string token = parser.get_next_token();

  if (token == "startpos")
    pos.from_fen(StartPosition);
  else if (token == "fen") {
    std::string fen;
    while (token != "moves" && !parser.at_end_of_line()) {
      token = parser.get_next_token();
      fen += token + " ";
    }
    if (!pos.from_fen(fen))
      return;
  }

  if (!parser.at_end_of_line() && token != "moves")
    token = parser.get_next_token();

  if (token == "moves") {
    UndoInfo u;
    while (!parser.at_end_of_line()) {
      std::string text = parser.get_next_token();
      Move        m    = legal_move_from_string(pos, text);
      if (m == MOVE_NONE) {
        std::string illegal = "Illegal move: " + text;
        RootPosition        = pos;
        print_line(illegal);
        return;
      }
      pos.do_move(m, u);
      // The repetition history restarts at every irreversible move.
      if (pos.rule_50_counter() == 0)
        pos.reset_game_ply();
    }
  }
  RootPosition = pos;
}

// "setoption name <words> [value <text>]": the name's words are joined by one
// blank; the value is the rest of the line verbatim. Without "value" the
// option is pushed like a button, whatever its kind.
void uci_set_option(UCIInputParser& parser) {
  if (parser.at_end_of_line() || parser.get_next_token() != "name" || parser.at_end_of_line())
    return;

  std::string name = parser.get_next_token();
  while (!parser.at_end_of_line()) {
    std::string token = parser.get_next_token();
    if (token == "value") {
      set_option_value(name, parser.get_rest_of_line());
      return;
    }
    name += " " + token;
  }
  push_button(name);
}

// Decodes coordinate text against pos without testing legality.  Castling is
// read in both forms: the king's two-square move and king-takes-own-rook.
// Text that does not start with two square names gives MOVE_NONE.
Move move_from_string(const Position& pos, const std::string& text) {
  if (text.size() < 4)
    return MOVE_NONE;

  Square from = square_from_string(text.substr(0, 2));
  Square to   = square_from_string(text.substr(2, 2));
  if (from == SQ_NONE || to == SQ_NONE)
    return MOVE_NONE;

  Piece p = pos.piece_on(from);
  if (type_of_piece(p) == PAWN && p != EMPTY && text.size() >= 5) {
    switch (text[4]) {
    case 'q':
    case 'Q': return make_promotion_move(from, to, QUEEN);
    case 'r':
    case 'R': return make_promotion_move(from, to, ROOK);
    case 'b':
    case 'B': return make_promotion_move(from, to, BISHOP);
    case 'n':
    case 'N': return make_promotion_move(from, to, KNIGHT);
    default: break;
    }
  }

  Color us   = pos.side_to_move();
  Piece rook = rook_of_color(us);

  if (p == piece_of_color_and_type(us, KING)) {
    if (pos.piece_on(to) == rook)
      return make_castle_move(from, to);
    if (square_distance(from, to) <= 1)
      return make_move(from, to);

    // The two-square form: walk from the king towards `to` along the first
    // rank; the first own rook met is the castling rook.
    int step = (to > from ? 1 : -1);
    for (int s = from + step; s >= 0 && s < 64 && ((s ^ (us * 56)) >> 3) == 0; s += step)
      if (pos.piece_on(Square(s)) == rook)
        return make_castle_move(from, Square(s));
    return make_move(from, to);
  }

  if (p == pawn_of_color(us) && to == pos.ep_square())
    return make_ep_move(from, to);

  return make_move(from, to);
}

Move legal_move_from_string(const Position& pos, const std::string& text) {
  Move m = move_from_string(pos, text);
  return m != MOVE_NONE && is_legal_move(pos, m) ? m : MOVE_NONE;
}

void parse_go(UCIInputParser& parser, const Position& pos, GoLimits& limits) {
  limits = GoLimits();
  while (!parser.at_end_of_line()) {
    std::string token = parser.get_next_token();
    int*        value = nullptr;

    if (token == "infinite")
      limits.infinite = limits.untilStop = true;
    else if (token == "ponder")
      limits.ponder = true;
    else if (token == "wtime")
      value = &limits.time[WHITE];
    else if (token == "btime")
      value = &limits.time[BLACK];
    else if (token == "winc")
      value = &limits.inc[WHITE];
    else if (token == "binc")
      value = &limits.inc[BLACK];
    else if (token == "movestogo")
      value = &limits.movesToGo;
    else if (token == "depth")
      value = &limits.depth;
    else if (token == "nodes")
      value = &limits.nodes;
    else if (token == "movetime")
      value = &limits.moveTime;
    else if (token == "searchmoves") {
      // Texts that name no move are left out; the list keeps room for its MOVE_NONE.
      int n = 0;
      while (!parser.at_end_of_line()) {
        Move m = move_from_string(pos, parser.get_next_token());
        if (m != MOVE_NONE && n < GoLimits::MaxSearchMoves - 1)
          limits.searchMoves[n++] = m;
      }
      limits.searchMoves[n] = MOVE_NONE;
    }

    // A keyword that takes a value always consumes the next token as it.
    if (value && !parser.at_end_of_line())
      *value = token_to_int(parser.get_next_token());
  }
  if (limits.moveTime != 0)
    limits.infinite = true;
}

// "go": one search of the root position; only the side to move's clock and
// increment reach the search.
void uci_go(UCIInputParser& parser) {
  GoLimits limits;
  parse_go(parser, RootPosition, limits);
  Color        us = RootPosition.side_to_move();
  SearchLimits searchLimits;
  searchLimits.infinite    = limits.infinite;
  searchLimits.untilStop   = limits.untilStop;
  searchLimits.ponder      = limits.ponder;
  searchLimits.time        = limits.time[us];
  searchLimits.increment   = limits.inc[us];
  searchLimits.movesToGo   = limits.movesToGo;
  searchLimits.maxDepth    = limits.depth;
  searchLimits.maxNodes    = limits.nodes;
  searchLimits.maxTime     = limits.moveTime;
  searchLimits.searchMoves = limits.searchMoves;
  think(RootPosition, searchLimits);
}
