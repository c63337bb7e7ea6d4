#include "endgame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "io.h"
#include "see.h"

namespace {

// ---------------------------------------------------------------------------
// Tables, 1/256 pawn
// ---------------------------------------------------------------------------

// Bonus for the winning king's closeness to the losing one, by distance.
constexpr int DistanceBonus[8] = { 0, 0, 100, 80, 60, 40, 20, 10 };

// Penalty for the losing king's distance from its knight.
constexpr int KNDistancePenalty[8] = { 0, 0, 4, 10, 20, 32, 48, 70 };

// Rook and pawn against rook: the defending king's file against the pawn's,
// by pawn file - king file + 7.
constexpr int KRPKRkingFileProximityBonus[11] = { -168, -144, -120, -96, -72, 0, 48, 128, 96, 24, -17 };

// By the losing king's square, one line per rank, rank 1 first, files a to
// h.  MateTable drives it to the edge; KBNKtable to a corner of the bishop's
// colour, here the dark corners a1 and h8.
// clang-format off
constexpr uint8_t MateTable[64] = {
  100, 90, 80, 70, 70, 80, 90, 100,
   90, 70, 60, 50, 50, 60, 70,  90,
   80, 60, 40, 30, 30, 40, 60,  80,
   70, 50, 30, 20, 20, 30, 50,  70,
   70, 50, 30, 20, 20, 30, 50,  70,
   80, 60, 40, 30, 30, 40, 60,  80,
   90, 70, 60, 50, 50, 60, 70,  90,
  100, 90, 80, 70, 70, 80, 90, 100,
};

constexpr uint8_t KBNKtable[64] = {
  200, 190, 180, 170, 160, 150, 140, 130,
  190, 180, 170, 160, 150, 140, 130, 140,
  180, 170, 155, 140, 140, 125, 140, 150,
  170, 160, 140, 120, 110, 140, 150, 160,
  160, 150, 140, 110, 120, 140, 160, 170,
  150, 140, 125, 140, 140, 155, 170, 180,
  140, 130, 140, 150, 160, 170, 180, 190,
  130, 140, 150, 160, 170, 180, 190, 200,
};
// clang-format on

// Base scores of the evaluators.
constexpr int MatingBonus     = 5120;  // a bare king against mating material
constexpr int MajorPieceLimit = 2047;  // more material than this mates like a rook
constexpr int KPKWinScore     = 5376;
constexpr int KQKRScore       = 1268;
constexpr int KRKPWinScore    = 1292;
constexpr int KRPKRWinScore   = 1292;

// Material sums that name configurations (kings excluded).
constexpr int PawnValue  = 256;
constexpr int MinorValue = 832;
constexpr int RookValue  = 1292;
constexpr int QueenValue = 2560;

// Without pawns, less extra material than this does not win.
constexpr int ExtraMaterialLimit = 833;

int distance(int a, int b) { return Distance[a - b]; }
int square_colour(int sq) { return (file_of(sq) + rank_of(sq)) & 1; }

int non_pawn_material(const position_t* pos, int c) { return pos->material[c] - PawnValue * pos->piece_count[c][PAWN]; }

// The side with more material (White when equal) is the one that wins.
int strong_side(const position_t* pos) { return pos->material[WHITE] >= pos->material[BLACK] ? WHITE : BLACK; }

// A score of the winning side's, made a score for the side to move.
int for_side_to_move(const position_t* pos, int winner, int score) { return pos->side == winner ? score : -score; }

// ---------------------------------------------------------------------------
// Drawish configurations of scale_endgame_eval
// ---------------------------------------------------------------------------

// Pawns of strong only on the a-file or only on the h-file with the weak
// king in front of the most advanced of them or next to the promotion
// corner: a draw unless the strong side has more than the pawns (and, with a
// bishop, one of the corner's colour).
bool rook_pawns_held(const position_t* pos, int strong, const p_hashentry_t* ph, bool need_wrong_bishop) {
  int file;
  if (ph->open_files[strong] == 0xFE)
    file = 0;
  else if (ph->open_files[strong] == 0x7F)
    file = 7;
  else
    return false;

  int q = make_square(file, strong == WHITE ? 7 : 0);
  if (need_wrong_bishop) {
    int bishop = first_square(pos, make_piece(strong, BISHOP));
    if (square_colour(q) == square_colour(bishop))
      return false;
  }

  int push = PawnPush[strong], pawn = q - push;
  while (square_is_ok(pawn) && pos->board(pawn) != make_piece(strong, PAWN))
    pawn -= push;
  int k = king_square(pos, strong ^ 1);
  return (PawnRank[strong][k] > PawnRank[strong][pawn] && std::abs(file_of(k) - file_of(pawn)) <= 1)
      || distance(k, q) <= 1;
}

// Rook and two pawns without a passed pawn against rook and pawn, with the
// defending king in front of both pawns: the further the pawns have come,
// the more of the winning chances remain.
void krppkrp_scale(const position_t* pos, int strong, int* scale, bool* decided) {
  int p1 = first_square(pos, make_piece(strong, PAWN));
  int p2 = pos->piece_list[p1].n;
  int k  = king_square(pos, strong ^ 1);
  int m  = std::max(PawnRank[strong][p1], PawnRank[strong][p2]);
  if (std::abs(file_of(k) - file_of(p1)) > 1 || std::abs(file_of(k) - file_of(p2)) > 1 || PawnRank[strong][k] < m)
    return;
  constexpr int ByRank[6] = { 0, 30, 30, 40, 70, 128 };
  if (m >= 1 && m <= 5)
    scale[strong] = ByRank[m];
  *decided = true;
}

// Queen against rook and pawns: a rook guarding its pawn beside the king on
// the second rank holds the queen off.
bool kqkrp_fortress(const position_t* pos, int strong) {
  int weak = strong ^ 1;
  int k    = king_square(pos, weak);
  if (PawnRank[weak][k] > 1 || PawnRank[strong][king_square(pos, strong)] <= 2)
    return false;
  int rook = make_piece(weak, ROOK), push = PawnPush[weak];
  for (int p = first_square(pos, make_piece(weak, PAWN)); p <= 0x77; p = pos->piece_list[p].n)
    if (PawnRank[weak][p] == 1 && distance(p, k) == 1 && file_of(p) != 0 && file_of(p) != 7
        && (pos->board(p + push - 1) == rook || pos->board(p + push + 1) == rook))
      return true;
  return false;
}

// Bishop and pawn against a minor piece: the defending king blocks the pawn,
// or a bishop of the other colour holds the promotion path.
bool kbpkm_draw(const position_t* pos, int strong) {
  int weak = strong ^ 1;
  int p    = first_square(pos, make_piece(strong, PAWN));
  int b    = first_square(pos, make_piece(strong, BISHOP));
  int k    = king_square(pos, weak);
  if (file_of(k) == file_of(p) && PawnRank[strong][k] > PawnRank[strong][p]
      && (square_colour(k) != square_colour(b) || PawnRank[strong][k] <= 5))
    return true;

  if (pos->material[weak] != MinorValue || pos->piece_count[weak][BISHOP] != 1)
    return false;
  int wb = first_square(pos, make_piece(weak, BISHOP));
  if (square_colour(wb) == square_colour(b))
    return false;
  if (PawnRank[strong][p] < 5)
    return true;
  for (int t = p + PawnPush[strong]; square_is_ok(t); t += PawnPush[strong])
    if (t == k || (attacked_by_non_king(pos, t, weak) && distance(wb, p) >= 3))
      return true;
  return false;
}

// ---------------------------------------------------------------------------
// Orientation of the evaluators
// ---------------------------------------------------------------------------

// Squares seen with the pawn side as White and its pawn on files a-d.
struct orientation_t {
  int flip;
  int operator()(int sq) const { return sq ^ flip; }
};

orientation_t pawn_side_as_white(int pawn_side, int pawn) {
  int flip = pawn_side == BLACK ? 0x70 : 0;
  if (file_of(pawn ^ flip) > 3)
    flip ^= 7;
  return { flip };
}

}  // namespace

// ---------------------------------------------------------------------------
// The bitbase
// ---------------------------------------------------------------------------

uint8_t KPK_bitbase[KPK_BITBASE_BYTES];

namespace {

// The file beside the running program, or "" where that is unknown.
std::string beside_program(const char* name) {
  std::error_code       ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty())
    return "";
  return (exe.parent_path() / name).string();
}

}  // namespace

bool init_kpk() {
  std::FILE* f = open_regular_file("kpk.bin");
  if (!f) {
    std::string path = beside_program("kpk.bin");
    if (!path.empty())
      f = open_regular_file(path.c_str());
  }
  if (!f) {
    print_line("kpk.bin not found!");
    return false;
  }

  // Read into a buffer first: the bitbase is filled only from a whole file.
  static uint8_t buffer[KPK_BITBASE_BYTES];
  size_t         n      = std::fread(buffer, 1, sizeof buffer, f);
  bool           longer = std::fgetc(f) != EOF;
  std::fclose(f);
  if (n != sizeof buffer || longer) {
    print_line("kpk.bin is damaged: it must hold exactly %d bytes", KPK_BITBASE_BYTES);
    return false;
  }
  std::memcpy(KPK_bitbase, buffer, sizeof buffer);
  return true;
}

int probe_kpk(int wksq, int wpsq, int bksq, int side) {
  assert(file_of(wpsq) <= 3 && rank_of(wpsq) >= 1 && rank_of(wpsq) <= 6);
  int index = kpk_index(wksq, wpsq, bksq, side);
  return KPK_bitbase[index / 8] & (1 << (index % 8));
}

// ---------------------------------------------------------------------------
// Scaling
// ---------------------------------------------------------------------------

int scale_endgame_eval(const position_t* pos, int* scale, const p_hashentry_t* ph) {
  int        W = pos->material[WHITE], B = pos->material[BLACK];
  int        strong = strong_side(pos), weak = strong ^ 1;
  int        S = pos->material[strong], w = pos->material[weak];
  int        np_strong    = non_pawn_material(pos, strong);
  const int* strong_count = pos->piece_count[strong];
  const int* weak_count   = pos->piece_count[weak];

  auto draw = [&] {
    scale[strong] = 0;
    return 0;
  };

  // Step 1. King and pawn against king: the bitbase.
  if (W + B == PawnValue)
    return 2;

  // Step 2. A bare king never wins.
  if (W == 0)
    scale[WHITE] = 0;
  if (B == 0)
    scale[BLACK] = 0;

  // Step 3. Mating material against a bare king.
  if (w == 0 && np_strong >= RookValue) {
    if (S != 2 * MinorValue)
      return 1;
    if (strong_count[KNIGHT] == 2)
      return draw();
    return strong_count[KNIGHT] == 1 ? 6 : 1;
  }

  // Step 4. A lone minor piece never wins.
  for (int c = WHITE; c <= BLACK; c++)
    if (pos->piece_count[c][PAWN] == 0 && pos->material[c] == MinorValue)
      scale[c] = 0;

  // Step 5. Piece endings with their own evaluators.
  if (S == QueenValue && w == RookValue)
    return 8;
  if (S == RookValue && w == PawnValue)
    return 5;
  if (S == RookValue + PawnValue && w == RookValue)
    return 7;
  if (S == RookValue && w == MinorValue)
    return weak_count[BISHOP] ? 3 : 4;

  // Step 6. Bishop and rook pawns with the wrong bishop.
  if (np_strong == MinorValue && strong_count[BISHOP] && rook_pawns_held(pos, strong, ph, true))
    return draw();

  // Step 7. Rook pawns alone.
  if (w == 0 && strong_count[PAWN] >= 2 && np_strong == 0 && rook_pawns_held(pos, strong, ph, false))
    return draw();

  // Step 8. Rook and two pawns against rook and pawn, nothing passed.
  if (S == RookValue + 2 * PawnValue && w == RookValue + PawnValue && ph->passed_pawn_squares[strong][0] == 0) {
    bool decided = false;
    krppkrp_scale(pos, strong, scale, &decided);
    if (decided)
      return 0;
  }

  // Step 9. Queen against rook and pawns: the fortress.
  if (S == QueenValue && strong_count[QUEEN] == 1 && weak_count[PAWN] > 0 && non_pawn_material(pos, weak) == RookValue
      && weak_count[ROOK] == 1 && kqkrp_fortress(pos, strong))
    scale[strong] = 0;

  // Step 10. Bishop and pawn against a minor piece.
  if (S == MinorValue + PawnValue && w >= MinorValue && strong_count[BISHOP] && kbpkm_draw(pos, strong))
    return draw();

  // Step 11. Too little extra material without pawns.
  if (strong_count[PAWN] == 0 && scale[strong] > 0 && S - w < ExtraMaterialLimit) {
    if (S == w)
      scale[strong] = 0;
    else if (S == RookValue + MinorValue && weak_count[ROOK]) {
      scale[strong] = strong_count[KNIGHT] ? 8 : 32;
      scale[weak]   = 0;
      return 0;
    } else
      scale[strong] = 64;
    if (weak_count[PAWN] == 0)
      scale[weak] = 0;
  }
  return 0;
}

bool pawn_endgame(const position_t* pos) {
  return non_pawn_material(pos, WHITE) == 0 && non_pawn_material(pos, BLACK) == 0;
}

// ---------------------------------------------------------------------------
// Evaluators
// ---------------------------------------------------------------------------

int kxk_eval(const position_t* pos) {
  int winner = strong_side(pos);
  int wk = king_square(pos, winner), lk = king_square(pos, winner ^ 1);
  int v = DistanceBonus[distance(wk, lk)] + MateTable[sq64(lk)] + pos->material[winner];
  if (pos->piece_count[winner][QUEEN] || pos->piece_count[winner][ROOK] || pos->material[winner] > MajorPieceLimit)
    v += MatingBonus;
  return for_side_to_move(pos, winner, v);
}

int kbnk_eval(const position_t* pos) {
  int winner = strong_side(pos);
  int wk = king_square(pos, winner), lk = king_square(pos, winner ^ 1);
  if (square_colour(first_square(pos, make_piece(winner, BISHOP))) == 1) {
    wk ^= 7;
    lk ^= 7;
  }
  return for_side_to_move(pos, winner, DistanceBonus[distance(wk, lk)] + MatingBonus + KBNKtable[sq64(lk)]);
}

int krkb_eval(const position_t* pos) {
  int winner = strong_side(pos);
  return for_side_to_move(pos, winner, MateTable[sq64(king_square(pos, winner ^ 1))]);
}

int krkn_eval(const position_t* pos) {
  int winner = strong_side(pos), loser = winner ^ 1;
  int lk = king_square(pos, loser), knight = first_square(pos, make_piece(loser, KNIGHT));
  return for_side_to_move(pos, winner, KNDistancePenalty[distance(lk, knight)] + 10 + MateTable[sq64(lk)]);
}

int kqkr_eval(const position_t* pos) {
  int winner = strong_side(pos);
  int wk = king_square(pos, winner), lk = king_square(pos, winner ^ 1);
  return for_side_to_move(pos, winner, DistanceBonus[distance(wk, lk)] + KQKRScore + MateTable[sq64(lk)]);
}

int kpk_eval(const position_t* pos) {
  int           winner = strong_side(pos);
  int           pawn   = first_square(pos, make_piece(winner, PAWN));
  orientation_t o      = pawn_side_as_white(winner, pawn);
  int           wk = o(king_square(pos, winner)), wp = o(pawn), bk = o(king_square(pos, winner ^ 1));
  // A pawn on the first or last rank is not a position of the bitbase.
  if (rank_of(wp) < 1 || rank_of(wp) > 6)
    return 0;
  if (!probe_kpk(wk, wp, bk, pos->side == winner ? 0 : 1))
    return 0;
  return for_side_to_move(pos, winner, KPKWinScore + rank_of(wp));
}

// Rook against pawn, the rook side seen as White: the pawn runs down the
// board to its promotion square q on the first rank.
int krkp_eval(const position_t* pos) {
  int winner = strong_side(pos), loser = winner ^ 1;
  int flip = winner == BLACK ? 0x70 : 0;
  int wk = king_square(pos, winner) ^ flip, lk = king_square(pos, loser) ^ flip;
  int r = first_square(pos, make_piece(winner, ROOK)) ^ flip;
  int p = first_square(pos, make_piece(loser, PAWN)) ^ flip;
  int q = file_of(p);
  int t = pos->side == winner ? 1 : 0;

  int v;
  if (file_of(wk) == file_of(p) && rank_of(wk) < rank_of(p))
    v = KRKPWinScore - distance(wk, p);
  else if (distance(lk, q) <= distance(wk, q) - t + 1) {
    if (distance(lk, p) - (1 - t) < 3 || distance(lk, r) < 3) {
      if (rank_of(p) < 3 && distance(lk, p) == 1 && rank_of(wk) >= 3 && distance(wk, p) - t > 2)
        v = 8 * (10 - distance(wk, p));
      else
        v = KingActivityBonus[p - wk] - KingActivityBonus[p - lk] + 200 + 8 * distance(p, q);
    } else
      v = KRKPWinScore - distance(wk, p);
  } else
    v = KRKPWinScore - distance(wk, p);
  return for_side_to_move(pos, winner, v);
}

// Rook and pawn against rook, the pawn side seen as White with its pawn on
// files a-d: K, P, R the winning king, pawn and rook, D and L the defending
// king and rook.  The first rule that decides returns.
int krpkr_eval(const position_t* pos) {
  int           winner = strong_side(pos), loser = winner ^ 1;
  int           pawn = first_square(pos, make_piece(winner, PAWN));
  orientation_t o    = pawn_side_as_white(winner, pawn);
  int           K = o(king_square(pos, winner)), P = o(pawn), R = o(first_square(pos, make_piece(winner, ROOK)));
  int           D = o(king_square(pos, loser)), L = o(first_square(pos, make_piece(loser, ROOK)));
  int           f = file_of(P), r = rank_of(P), q = make_square(f, 7);
  int           t      = pos->side == winner ? 1 : 0;
  auto          result = [&](int v) { return for_side_to_move(pos, winner, v); };

  // Rule 1. The defending king at the promotion square, the winning king
  // not far up: the third-rank defence, or a pawn not yet far enough.
  if (r < 5 && distance(D, q) < 2 && rank_of(K) <= 4) {
    if (rank_of(L) == 5)
      return 0;
    if (r < 3 && rank_of(R) != 5)
      return 0;
  }

  // Rule 2. Pawn on the sixth: the back-rank defence, or checks from the
  // side with the defending rook far away from the pawn's file.
  if (r == 5 && distance(D, q) < 2 && rank_of(K) + t < 6) {
    if (rank_of(L) == 0)
      return 0;
    if (t == 0 && std::abs(file_of(L) - f) > 2)
      return 0;
  }

  // Rule 3. The defending king on the promotion square, its rook on the
  // back rank.
  if (r >= 5 && D == q && rank_of(L) == 0 && (t == 0 || distance(K, P) > 1))
    return 0;

  // Rule 4. Rook in front of an a7-pawn, the defending king on g7 or h7.
  if (P == A7 && R == A8 && (D == G7 || D == H7)) {
    if (L == A1 || L == A2 || L == A3)
      return 0;
    if (file_of(L) == 0 && !(file_of(K) <= 2 && rank_of(K) >= 5))
      return 0;
  }

  bool rook_behind = f != 0 && file_of(R) == f && rank_of(R) < r;

  // Rule 5. Pawn on the seventh with the rook behind it, the winning king
  // in time.
  if (r == 6 && rook_behind) {
    int dKq = distance(K, q);
    if (dKq < distance(D, q) - 2 + t && dKq < distance(D, R) + t)
      return result(KRPKRWinScore + t - dKq);
  }

  // Rule 6. The rook behind the pawn, the winning king nearer to the
  // promotion path than the defending one.
  if (rook_behind) {
    int d1 = distance(K, q), d2 = distance(K, P + 16);
    if (d1 < distance(D, q) - 1 + t && d2 < distance(D, P + 16) - 1 + t) {
      int e = distance(D, R) + t;
      if (e > 2 || (e > d1 && e > d2))
        return result(4 * (16 * (r + 4) - d1));
    }
  }

  // Rule 7. The defending king blocks the pawn and neither the winning king
  // nor the defending rook is near.
  if (r <= 4 && D == P + 16 && distance(K, P) - t >= 2 && distance(K, L) - t >= 2)
    return 0;

  // Rule 8. Otherwise: by the pawn's progress and the pieces' places.
  int v = 256 + 16 * r;
  if (f == 0)
    v -= 60;
  v -= 6 * std::abs(file_of(L) - f);
  v -= 4 * distance(P, L);
  if (rank_of(D) < r)
    v += 40 * (r - rank_of(D));
  else
    v -= KRPKRkingFileProximityBonus[f - file_of(D) + 7];
  if (rank_of(K) < r)
    v += 16 * (rank_of(K) - r);
  if (file_of(L) == f && rank_of(L) < r)
    v -= 40;
  if (v > 256)
    v = 5 * v - 1024;
  return result(v);
}

const endgame_eval_t EndgameEvalFunction[9] = {
  nullptr, kxk_eval, kpk_eval, krkb_eval, krkn_eval, krkp_eval, kbnk_eval, krpkr_eval, kqkr_eval,
};
