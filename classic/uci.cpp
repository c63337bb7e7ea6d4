#include "uci.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "eval.h"
#include "move.h"
#include "movegen.h"
#include "see.h"
#include "zobrist.h"

namespace {

// ---------------------------------------------------------------------------
// FEN reading
// ---------------------------------------------------------------------------

constexpr int MAX_MEN   = 16;
constexpr int MAX_PAWNS = 8;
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
  default:  return 0;
  }
}

// The board field, from a8 on; false for a character that does not fit, a
// rank of more than eight squares, a ninth rank, or a text that ends early.
bool read_board(position_t* pos, const char** text) {
  const char* s = *text;
  int rank = 7, file = 0;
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

// The men make a position this engine can play: one king a side, at most 16
// men and 8 pawns a side, no pawn on the first or last rank, and the side
// that has just moved not in check.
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
  return !is_attacked(pos, king_square(pos, pos->xside), pos->side);
}

// An en-passant square counts only when a pawn of the side to move can take
// on it, as make_move would have set it after the double step.
bool ep_square_is_usable(const position_t* pos, int ep) {
  const int side = pos->side;
  if (ep < 0 || PawnRank[side][ep] != 5 || pos->board(ep) != EMPTY || pos->board(ep + PawnPush[side]) != EMPTY)
    return false;
  const int stepped = ep + PawnPush[side ^ 1];
  const int own_pawn = make_piece(side, PAWN);
  return pos->board(stepped) == make_piece(side ^ 1, PAWN)
      && (pos->board(stepped + 1) == own_pawn || pos->board(stepped - 1) == own_pawn);
}

void print_error() {
  std::fputs("Error!\n", stdout);
  std::fflush(stdout);
}

}  // namespace

// The FEN is read into a scratch position and copied over pos only when the
// whole text is sound; the Chess960 starting files change only then too.
bool set_position(position_t* pos, const char* fen) {
  position_t p{};
  const char* s = fen;

  // Board and side to move.
  init_position(&p);
  if (!read_board(&p, &s)) {
    print_error();
    return false;
  }
  s = skip_blanks(s);
  const char side = char(std::tolower(static_cast<unsigned char>(*s)));
  if ((side != 'w' && side != 'b') || (s[1] && !is_blank(s[1]))) {
    print_error();
    return false;
  }
  p.side = side == 'w' ? WHITE : BLACK;
  p.xside = p.side ^ 1;
  s = skip_blanks(s + 1);

  init_piece_lists(&p);
  compute_pawn_files(&p);
  if (!men_are_sound(&p)) {
    print_error();
    return false;
  }

  // Castling: every letter toggles one right (15 = none).  Chess960 letters
  // name the rook's file; the starting files are taken as files 0-7 whatever
  // square the king stands on, and castling itself checks that king and rook
  // are at home.
  int ksq = InitialKSQ, krsq = InitialKRSQ, qrsq = InitialQRSQ;
  const int wk_file = file_of(king_square(&p, WHITE));
  const int bk_file = file_of(king_square(&p, BLACK));
  p.castle_flags = 15;
  for (; *s && !is_blank(*s); s++) {
    const char c = *s;
    if (c == 'K' || c == 'k') {
      p.castle_flags ^= c == 'K' ? 1 : 4;
      ksq = 4;
      krsq = 7;
    } else if (c == 'Q' || c == 'q') {
      p.castle_flags ^= c == 'Q' ? 2 : 8;
      ksq = 4;
      qrsq = 0;
    } else if (c >= 'A' && c <= 'H') {
      const int f = c - 'A';
      ksq = wk_file;
      if (f > wk_file) {
        p.castle_flags ^= 1;
        krsq = f;
      } else {
        p.castle_flags ^= 2;
        qrsq = f;
      }
    } else if (c >= 'a' && c <= 'h') {
      const int f = c - 'a';
      ksq = wk_file;
      if (f > bk_file) {
        p.castle_flags ^= 4;
        krsq = f;
      } else {
        p.castle_flags ^= 8;
        qrsq = f;
      }
    }
  }
  s = skip_blanks(s);

  // En passant and the fifty-move counter; the move number is not read.
  if (*s) {
    if (*s != '-') {
      const int ep = parse_square(s);
      p.ep_square = ep_square_is_usable(&p, ep) ? ep : 0;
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
  InitialKSQ = ksq;
  InitialKRSQ = krsq;
  InitialQRSQ = qrsq;
  p.last_move = MOVE_END;
  for (int c = WHITE; c <= BLACK; c++) {
    p.material[c] = compute_material(&p, c);
    p.psq[c] = compute_psq(&p, c);
  }
  p.check = find_checkers(&p, p.check_sqs);
  init_piece_counts(&p);
  p.key = compute_hash_key(&p);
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
  case 'q': case 'Q': promotion = QUEEN;  break;
  case 'r': case 'R': promotion = ROOK;   break;
  case 'b': case 'B': promotion = BISHOP; break;
  case 'n': case 'N': promotion = KNIGHT; break;
  default: break;
  }

  move_stack_t moves[MAX_MOVES];
  move_stack_t* end = generate_moves(pos, moves);
  const int base = pos->side * 0x70;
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
