#include "uci.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "book.h"
#include "eval.h"
#include "init.h"
#include "io.h"
#include "move.h"
#include "movegen.h"
#include "root.h"
#include "see.h"
#include "think.h"
#include "ucioption.h"
#include "zobrist.h"

namespace {

// ---------------------------------------------------------------------------
// FEN reading
// ---------------------------------------------------------------------------

constexpr int MAX_MEN    = 16;
constexpr int MAX_PAWNS  = 8;
constexpr int MAX_RULE50 = 10000;  // any count above 100 is already a draw

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char* skip_blanks(const char* s) {
  while (is_blank(*s))
    s++;
  return s;
}

int piece_from_letter(char c) {
  switch (c) {
  case 'P': return WP;
  case 'N': return WN;
  case 'B': return WB;
  case 'R': return WR;
  case 'Q': return WQ;
  case 'K': return WK;
  case 'p': return BP;
  case 'n': return BN;
  case 'b': return BB;
  case 'r': return BR;
  case 'q': return BQ;
  case 'k': return BK;
  default: return 0;
  }
}

// The board field, from a8 on; false for a character that does not fit, a
// rank of more than eight squares, a ninth rank, or a text that ends early.
bool read_board(position_t* pos, const char** text) {
  const char* s    = *text;
  int         rank = 7, file = 0;
  for (; !is_blank(*s); s++) {
    const char c = *s;
    if (c == '\0')
      return false;
    if (c == '/') {
      if (--rank < 0)
        return false;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8)
        return false;
    } else if (int code = piece_from_letter(c)) {
      if (file >= 8)
        return false;
      pos->board(make_square(file++, rank)) = uint8_t(code);
    } else
      return false;
  }
  *text = s;
  return true;
}

// The men of side that attack square, all of them.
int count_attackers(const position_t* pos, int square, int side) {
  int n = 0;
  for (int sq = king_square(pos, side); sq != LIST_END; sq = pos->piece_list[sq].n)
    if (sq <= 0x77 && piece_attacks(pos, pos->board(sq), sq, square))
      n++;
  return n;
}

// The men make a position this engine can play: one king a side, at most 16
// men and 8 pawns a side, no pawn on the first or last rank, the side that
// has just moved not in check, and the side to move checked by at most two
// men. No move gives more than a double check (the man moved and the line it
// opened), and the checker squares the position keeps hold two.
bool men_are_sound(const position_t* pos) {
  int men[2] = {}, pawns[2] = {}, kings[2] = {};
  for (int sq = 0; sq < 120; sq++) {
    const int code = pos->board(sq);
    if (!square_is_ok(sq) || code == EMPTY)
      continue;
    const int c = colour_of(code);
    men[c]++;
    if (type_of(code) == KING)
      kings[c]++;
    if (type_of(code) == PAWN) {
      pawns[c]++;
      if (rank_of(sq) == 0 || rank_of(sq) == 7)
        return false;
    }
  }
  for (int c = WHITE; c <= BLACK; c++)
    if (kings[c] != 1 || men[c] > MAX_MEN || pawns[c] > MAX_PAWNS)
      return false;
  return !is_attacked(pos, king_square(pos, pos->xside), pos->side)
      && count_attackers(pos, king_square(pos, pos->side), pos->xside) <= 2;
}

// An en-passant square counts only when a pawn of the side to move can take
// on it, as make_move would have set it after the double step.
bool ep_square_is_usable(const position_t* pos, int ep) {
  const int side = pos->side;
  if (ep < 0 || PawnRank[side][ep] != 5 || pos->board(ep) != EMPTY || pos->board(ep + PawnPush[side]) != EMPTY)
    return false;
  const int stepped  = ep + PawnPush[side ^ 1];
  const int own_pawn = make_piece(side, PAWN);
  return pos->board(stepped) == make_piece(side ^ 1, PAWN)
      && (pos->board(stepped + 1) == own_pawn || pos->board(stepped - 1) == own_pawn);
}

// The file of the outermost rook of colour c on the given wing of its king,
// both on c's first rank; -1 when there is none.  GUIs write such a rook's
// Chess960 castling right as "K", "Q", "k" or "q".
int outermost_rook_file(const position_t* pos, int c, bool king_side) {
  const int ksq = king_square(pos, c);
  if (PawnRank[c][ksq] != 0)
    return -1;
  const int step = king_side ? -1 : 1;
  for (int f = king_side ? 7 : 0; f != file_of(ksq); f += step)
    if (pos->board(make_square(f, rank_of(ksq))) == make_piece(c, ROOK))
      return f;
  return -1;
}

void print_error() { print_line("Error!"); }

}  // namespace

// The FEN is read into a scratch position and copied over pos only when the
// whole text is sound; the Chess960 starting files change only then too.
bool set_position(position_t* pos, const char* fen) {
  position_t  p{};
  const char* s = fen;

  // Board and side to move.
  init_position(&p);
  if (!read_board(&p, &s)) {
    print_error();
    return false;
  }
  s               = skip_blanks(s);
  const char side = char(std::tolower(static_cast<unsigned char>(*s)));
  if (side != 'w' && side != 'b') {
    print_error();
    return false;
  }
  p.side  = side == 'w' ? WHITE : BLACK;
  p.xside = p.side ^ 1;
  // The side is its field's first letter: "white" and "black" read as "w"
  // and "b", and the rest of the word is not taken for castling letters.
  while (*s && !is_blank(*s))
    s++;
  s = skip_blanks(s);

  init_piece_lists(&p);
  compute_pawn_files(&p);
  if (!men_are_sound(&p)) {
    print_error();
    return false;
  }

  // Castling: from no right at all, every letter toggles one.  Chess960 letters
  // name the rook's file; the starting files are taken as files 0-7 whatever
  // square the king stands on, and castling itself checks that king and rook
  // are at home.  "KQkq" name the e-file king and the h- and a-file rooks;
  // in Chess960 mode they name the king where it stands and the outermost
  // rook on that side of it (the two readings agree in standard chess), and
  // a letter with no such rook leaves the files as they are.
  int        ksq = InitialKSQ, krsq = InitialKRSQ, qrsq = InitialQRSQ;
  const int  wk_file  = file_of(king_square(&p, WHITE));
  const int  bk_file  = file_of(king_square(&p, BLACK));
  const bool chess960 = get_option_value_bool("UCI_Chess960");
  p.castle_flags      = NO_CASTLING;
  for (; *s && !is_blank(*s); s++) {
    const char c = *s;
    if (c == 'K' || c == 'k' || c == 'Q' || c == 'q') {
      const int  colour    = c == 'K' || c == 'Q' ? WHITE : BLACK;
      const bool king_side = c == 'K' || c == 'k';
      p.castle_flags ^= castle_right(colour, king_side);
      const int rook = chess960 ? outermost_rook_file(&p, colour, king_side) : king_side ? 7 : 0;
      if (rook >= 0) {
        ksq                       = chess960 ? file_of(king_square(&p, colour)) : 4;
        (king_side ? krsq : qrsq) = rook;
      }
    } else if (c >= 'A' && c <= 'H') {
      const int f = c - 'A';
      ksq         = wk_file;
      if (f > wk_file) {
        p.castle_flags ^= WHITE_OO;
        krsq = f;
      } else {
        p.castle_flags ^= WHITE_OOO;
        qrsq = f;
      }
    } else if (c >= 'a' && c <= 'h') {
      const int f = c - 'a';
      ksq         = wk_file;
      if (f > bk_file) {
        p.castle_flags ^= BLACK_OO;
        krsq = f;
      } else {
        p.castle_flags ^= BLACK_OOO;
        qrsq = f;
      }
    }
  }
  s = skip_blanks(s);

  // En passant and the fifty-move counter; the move number is not read.
  if (*s) {
    if (*s != '-') {
      const int ep = parse_square(s);
      p.ep_square  = ep_square_is_usable(&p, ep) ? ep : 0;
    }
    while (*s && !is_blank(*s))
      s++;
    s = skip_blanks(s);
    while (std::isdigit(static_cast<unsigned char>(*s))) {
      if (p.rule50 < MAX_RULE50)
        p.rule50 = p.rule50 * 10 + (*s - '0');
      s++;
    }
    if (p.rule50 > MAX_RULE50)
      p.rule50 = MAX_RULE50;
  }

  // Sums, checkers and keys of the new position.
  InitialKSQ  = ksq;
  InitialKRSQ = krsq;
  InitialQRSQ = qrsq;
  p.last_move = MOVE_END;
  for (int c = WHITE; c <= BLACK; c++) {
    p.material[c] = compute_material(&p, c);
    p.psq[c]      = compute_psq(&p, c);
  }
  p.check = find_checkers(&p, p.check_sqs);
  init_piece_counts(&p);
  p.key  = compute_hash_key(&p);
  p.pkey = compute_phash_key(&p);
  p.gply = 0;
  assert(position_is_ok(&p));
  *pos = p;
  return true;
}

int parse_square(const char* s) {
  if (s[0] < 'a' || s[0] > 'h' || s[1] < '1' || s[1] > '8')
    return -1;
  return make_square(s[0] - 'a', s[1] - '1');
}

move_t parse_move(const position_t* pos, const char* s) {
  if (std::strlen(s) < 4)
    return 0;
  const int from = parse_square(s), to = parse_square(s + 2);
  if (from < 0 || to < 0)
    return 0;
  int promotion = 0;
  switch (s[4]) {
  case 'q':
  case 'Q': promotion = QUEEN; break;
  case 'r':
  case 'R': promotion = ROOK; break;
  case 'b':
  case 'B': promotion = BISHOP; break;
  case 'n':
  case 'N': promotion = KNIGHT; break;
  default: break;
  }

  move_stack_t  moves[MAX_MOVES];
  move_stack_t* end  = generate_moves(pos, moves);
  const int     base = pos->side * 0x70;
  for (move_stack_t* ms = moves; ms < end; ms++) {
    const move_t m = ms->move;
    if (move_from(m) != from)
      continue;
    if (move_to(m) == to && move_promotion(m) == promotion)
      return m;
    if (move_is_castle(m) && to == base + (file_of(move_to(m)) == 6 ? InitialKRSQ : InitialQRSQ))
      return m;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The command loop
// ---------------------------------------------------------------------------

position_t  RootPosition;
const char  StartPosition[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w AHah - 0 0";
std::string Command;

namespace {

const char* const EngineName    = "Tarnwick";
const char* const EngineVersion = "1.2.1";
const char* const EngineAuthor  = "the Tarnwick developers";

constexpr size_t MOVE_TOKEN_SIZE   = 16;  // a "position" move: 15 characters are read
constexpr size_t SEARCH_TOKEN_SIZE = 10;  // a "searchmoves" move: 9 characters

bool starts_with(const char* text, const char* word) { return win32_strncasecmp(text, word, std::strlen(word)) == 0; }

// The text behind a command word of n characters and one separator; the
// separator is skipped only when there is one.
const char* args_after(const char* line, size_t n) { return line + n + (line[n] != '\0' ? 1 : 0); }

bool is_file_letter(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank_digit(char c) { return c >= '1' && c <= '8'; }

// The digits at s as a number; UINT64_MAX when it is larger.
uint64_t read_digits(const char* s) {
  uint64_t n = 0;
  for (; std::isdigit(static_cast<unsigned char>(*s)); s++) {
    const unsigned digit = unsigned(*s - '0');
    if (n > (UINT64_MAX - digit) / 10)
      return UINT64_MAX;
    n = n * 10 + digit;
  }
  return n;
}

// The number at the start of s (blanks skipped, then an optional minus sign),
// held within lo..hi; 0 when no digit follows.
int64_t read_signed(const char* s, int64_t lo, int64_t hi) {
  s                       = skip_blanks(s);
  const bool     negative = *s == '-';
  const uint64_t n        = read_digits(negative ? s + 1 : s);
  if (negative)
    return n >= uint64_t(-(lo + 1)) + 1 ? lo : -int64_t(n);
  return n >= uint64_t(hi) ? hi : int64_t(n);
}

// Where the number of a keyword found anywhere in args (plain, case-sensitive
// search) starts: behind the keyword and one more character; nullptr when
// the keyword is not there.
const char* keyword_value(const char* args, const char* keyword) {
  const char* found = std::strstr(args, keyword);
  return found ? args_after(found, std::strlen(keyword)) : nullptr;
}

int64_t keyword_signed(const char* args, const char* keyword, int64_t lo, int64_t hi) {
  const char* value = keyword_value(args, keyword);
  return value ? read_signed(value, lo, hi) : 0;
}

int keyword_int(const char* args, const char* keyword) { return int(keyword_signed(args, keyword, INT_MIN, INT_MAX)); }

int64_t keyword_int64(const char* args, const char* keyword) {
  return keyword_signed(args, keyword, INT64_MIN, INT64_MAX);
}

}  // namespace

void uci_main_loop() {
  for (;;)
    wait_for_command();
}

void wait_for_command() {
  if (!read_input_line(Command))
    Command = "quit";
  dispatch_command(Command.c_str());
}

// The first match wins: "ucinewgame" before "uci"; any word that begins with
// "go" is "go".  Other lines ("stop", "ponderhit" and "debug" outside a
// search included) are ignored without an answer.
void dispatch_command(const char* line) {
  if (starts_with(line, "ucinewgame"))
    return;
  if (starts_with(line, "uci"))
    handle_uci_command();
  else if (starts_with(line, "isready"))
    print_line("readyok");
  else if (starts_with(line, "position"))
    handle_position_command(args_after(line, 8));
  else if (starts_with(line, "quit"))
    quit();
  else if (starts_with(line, "go"))
    handle_go_command(args_after(line, 2));
  else if (starts_with(line, "setoption name"))
    handle_setoption_command(args_after(line, 14));
}

void handle_uci_command() {
  RSI.thinking_status = THINKING_IDLE;
  set_position(&RootPosition, StartPosition);
  print_line("id name %s %s SMP", EngineName, EngineVersion);
  print_line("id author %s", EngineAuthor);
  print_uci_options();
  print_line("uciok");
}

// "startpos" or "fen <FEN>", then "moves" and the moves to play.  A rejected
// FEN leaves the position as it was and plays none of the moves after it.
// Each move is played only when it is legal (in check: one of the evasions,
// since move_is_legal passes every move there); an illegal one is reported
// and the list goes on.
void handle_position_command(const char* args) {
  const char* s = skip_blanks(args);
  if (starts_with(s, "startpos")) {
    s = skip_blanks(s + 8);
    set_position(&RootPosition, StartPosition);
  } else if (starts_with(s, "fen")) {
    s = skip_blanks(s + 3);
    if (!set_position(&RootPosition, s))
      return;
    while (*s && !starts_with(s, "moves"))
      s++;
  }
  s = skip_blanks(s);
  if (!starts_with(s, "moves"))
    return;
  s = skip_blanks(s + 5);
  while (*s) {
    char   token[MOVE_TOKEN_SIZE];
    size_t n = 0;
    for (; *s && !is_blank(*s); s++)
      if (n + 1 < sizeof token)
        token[n++] = *s;
    token[n] = '\0';
    move_t m = parse_move(&RootPosition, token);
    if (m)
      m = legal_move_matching(&RootPosition, m, MOVE_ID_AND_CASTLE);
    if (m) {
      undo_info_t u;
      make_move(&RootPosition, m, &u);
    } else
      print_line("Illegal move: %s", token);
    s = skip_blanks(s);
  }
}

void parse_move_list(const char* s, move_t* list) {
  int n = 0;
  s     = skip_blanks(s);
  while (*s && n < MAX_SEARCH_MOVES) {
    char   token[SEARCH_TOKEN_SIZE];
    size_t length = 0;
    for (; *s && !is_blank(*s) && length + 1 < sizeof token; s++)
      token[length++] = *s;
    token[length] = '\0';
    if (length < 4 || !is_file_letter(token[0]) || !is_rank_digit(token[1]) || !is_file_letter(token[2])
        || !is_rank_digit(token[3]))
      break;
    list[n++] = parse_move(&RootPosition, token);
    s         = skip_blanks(s);
  }
  list[n] = 0;
}

void parse_go_command(const char* args, go_command_t* go) {
  *go               = go_command_t{};
  go->infinite      = std::strstr(args, "infinite") != nullptr;
  go->ponder        = std::strstr(args, "ponder") != nullptr;
  go->wtime         = keyword_int64(args, "wtime");
  go->btime         = keyword_int64(args, "btime");
  go->winc          = keyword_int64(args, "winc");
  go->binc          = keyword_int64(args, "binc");
  go->movestogo     = keyword_int(args, "movestogo");
  go->depth         = keyword_int(args, "depth");
  const char* nodes = keyword_value(args, "nodes");
  go->nodes         = nodes ? read_digits(skip_blanks(nodes)) : 0;
  go->mate          = keyword_int(args, "mate");
  go->movetime      = keyword_int64(args, "movetime");
  const char* moves = std::strstr(args, "searchmoves");
  if (moves)
    parse_move_list(args_after(moves, 11), go->search_moves);
}

void handle_go_command(const char* args) {
  go_command_t go;
  parse_go_command(args, &go);
  think(&RootPosition, go.infinite, go.wtime, go.btime, go.winc, go.binc, go.movestogo, go.ponder, go.depth, go.nodes,
        go.movetime, go.search_moves);

  line_buffer_t line;
  line_start(&line);
  line_append(&line, "bestmove ");
  print_move(&line, RSI.bestmove);
  if (RSI.pondermove != MOVE_NULL && RSI.pondermove != MOVE_END) {
    line_append(&line, "ponder ");
    print_move(&line, RSI.pondermove);
  }
  emit_line(&line);
  RSI.thinking_status = THINKING_IDLE;
}

// args is the text after "setoption name ".  The name runs up to the blank
// before the first "value" and the value from one character after that word;
// without "value" the name is a button.  Names must match exactly, so a
// doubled blank, a trailing blank or another letter case finds nothing.
void handle_setoption_command(const char* args) {
  char name[OPTION_VALUE_SIZE];
  std::snprintf(name, sizeof name, "%s", args);
  char* value = std::strstr(name, "value");
  if (!value) {
    push_button(name);
    return;
  }
  const size_t at           = size_t(value - name);
  name[at > 0 ? at - 1 : 0] = '\0';
  set_option_value(name, args_after(args + at, 5));
  // A table an option sizes is made now, before the next "isready" is
  // answered, and not at the start of the next search, whose clock would pay
  // for it.
  if (std::strcmp(name, "Hash") == 0 || std::strcmp(name, "Static evaluation cache") == 0
      || std::strcmp(name, "Static evaluation cache size") == 0)
    init_option_tables();
}
