#include "eval.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "endgame.h"
#include "io.h"
#include "move.h"
#include "options.h"
#include "pstruct.h"
#include "safety.h"
#include "see.h"

// ---------------------------------------------------------------------------
// Evaluation weights and tables, 1/256 pawn
// ---------------------------------------------------------------------------

namespace {

// Mobility by the number of squares a piece reaches (see MobilityIncrement).
constexpr int NMobBonus[9]         = { -10, -4, 2, 8, 14, 18, 22, 24, 25 };
constexpr int BMobBonus[16]        = { -20, -10, 0, 10, 20, 30, 38, 44, 48, 52, 54, 57, 58, 59, 60, 60 };
constexpr int RMobBonus[16]        = { -12, -8, -4, 0, 4, 8, 11, 14, 16, 18, 19, 20, 21, 22, 23, 24 };
constexpr int RMobBonusEndgame[16] = { -20, -12, -4, 4, 12, 20, 28, 36, 44, 50, 54, 56, 57, 58, 59, 60 };
// clang-format off
constexpr int QMobBonus[32] = {
  -10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10, 12, 13, 14, 15, 16,
   16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
};
// clang-format on
// clang-format off
constexpr int QMobBonusEndgame[32] = {
  -20, -15, -10, -5, 0, 5, 10, 15, 19, 23, 27, 29, 30, 30, 30, 30,
   30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,
};
// clang-format on

// By the development count (2 per minor piece on its first rank, 1 for a
// bishop there that still moves, 1 per rook shut in by its own king).
constexpr int DevelopmentPenalty[13]    = { 0, -4, -12, -20, -30, -40, -50, -60, -70, -80, -90, -100, -110 };
constexpr int MultiplePassivePenalty[8] = { 0, 2, 6, 20, 50, 80, 120, 120 };

// Passed pawns by relative rank 0 to 7.
constexpr int PpBonus[8] = { 0, 30, 30, 60, 100, 160, 256, 0 };

// By the seventh-rank count (2 per rook, 1 per queen on the 7th or 8th).
// clang-format off
constexpr int RooksOn7thBonus[32] = {
  0, 16, 32, 64, 110, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150,
  150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150,
};
// clang-format on

// By the centre type of the pawn structure (1 to 6).
constexpr int BishopPairBonus[7] = { 60, 100, 80, 0, 30, 70, 60 };
constexpr int ShieldFactor[7]    = { 12, 16, 12, 6, 10, 12, 12 };

// Single terms.
constexpr int BlockingKnightOrBishop = 45;   // on d3/e3 in front of an own pawn
constexpr int TrappedBishop          = 300;  // on a7/h7 behind an enemy pawn
constexpr int TrappedBishopA6        = 120;
constexpr int RookOnOpenFile         = 30;
constexpr int QueenEarlyPerDev       = 8;
constexpr int BishopPairNoMinors     = 30;
constexpr int MiddleGameTempo        = 40;
constexpr int EndgameTempo           = 10;
constexpr int UnstoppablePasser      = 1292;

// Phase limits by non-pawn material on the board, and material limits.
constexpr int OpeningMaterial    = 11032;  // at or above: middle game only
constexpr int EndgameMaterial    = 6832;   // at or below: endgame only
constexpr int EndgameRecognition = 4685;   // total material below: endgame rules
constexpr int PawnlessScaleLimit = 3417;
constexpr int SpaceMaterial      = 4684;
constexpr int ExtraMaterialLimit = 833;
constexpr int PawnlessScale      = 48;
constexpr int FullScale          = 128;

// King in the endgame, one table for both colours (h2 holds 1); one line per
// rank, rank 1 first, files a to h.
// clang-format off
constexpr int8_t KingEndgamePsq[64] = {
   0,  4,  8, 10, 10,  8,  4,  0,
   4, 10, 16, 24, 24, 16, 10,  1,
   8, 14, 28, 40, 40, 28, 14,  8,
  14, 24, 40, 56, 56, 40, 24, 14,
  14, 24, 40, 56, 56, 40, 24, 14,
   8, 14, 28, 40, 40, 28, 14,  8,
   4, 10, 16, 24, 24, 16, 10,  4,
   0,  4,  8, 10, 10,  8,  4,  0,
};

// Outposts by the square seen from the piece's owner; one line per relative
// rank, rank 1 first.
constexpr int8_t KnightOutpost[64] = {
  0,  0,  0,  0,  0,  0,  0, 0,
  0,  0,  0,  0,  0,  0,  0, 0,
  0,  2,  8,  8,  8,  8,  2, 0,
  0,  8, 15, 20, 20, 15,  8, 0,
  0, 12, 22, 25, 25, 22, 12, 0,
  0,  4, 12, 15, 15, 12,  4, 0,
  0,  0,  0,  0,  0,  0,  0, 0,
  0,  0,  0,  0,  0,  0,  0, 0,
};

constexpr int8_t BishopOutpost[64] = {
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0,
   4,  6,  6,  6,  6,  6,  6,  4,
   8, 10, 12, 14, 14, 12, 10,  8,
  10, 12, 14, 16, 16, 14, 12, 10,
   4,  6,  8,  8,  8,  8,  6,  4,
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0,
};

constexpr int8_t RookOutpost[64] = {
   0,  0, 0, 0, 0, 0,  0,  0,
   0,  0, 0, 0, 0, 0,  0,  0,
   0,  0, 0, 0, 0, 0,  0,  0,
   6,  6, 2, 2, 2, 2,  6,  6,
  10, 10, 4, 2, 2, 4, 10, 10,
   6,  6, 4, 4, 4, 4,  6,  6,
   0,  0, 0, 0, 0, 0,  0,  0,
   0,  0, 0, 0, 0, 0,  0,  0,
};
// clang-format on

// The outpost tables by colour and 0x88 square (0 off the board), so that a
// piece's entry is one load, without mirroring and packing its square.
constexpr auto outpost_by_square(const int8_t (&table)[64]) {
  std::array<std::array<int8_t, 128>, 2> t{};
  for (int c = WHITE; c <= BLACK; c++)
    for (int sq = 0; sq < 128; sq++)
      if (square_is_ok(sq))
        t[c][sq] = table[sq64(sq ^ (c * 0x70))];
  return t;
}

constexpr auto KnightOutpostBySquare = outpost_by_square(KnightOutpost);
constexpr auto BishopOutpostBySquare = outpost_by_square(BishopOutpost);
constexpr auto RookOutpostBySquare   = outpost_by_square(RookOutpost);

// Shelter of a king by what stands in front of it, by colour and board code
// (EMPTY and OUTSIDE included): own pawn 4, own knight 1, own bishop 2.
constexpr auto ShieldValue = [] {
  std::array<std::array<int, OUTSIDE + 1>, 2> t{};
  for (int c = WHITE; c <= BLACK; c++) {
    t[c][make_piece(c, PAWN)]   = 4;
    t[c][make_piece(c, KNIGHT)] = 1;
    t[c][make_piece(c, BISHOP)] = 2;
  }
  return t;
}();

// ShieldValue halved (rounded down; the values are not negative), for the
// second row in front of the king without a division per square.
constexpr auto ShieldHalfValue = [] {
  std::array<std::array<int, OUTSIDE + 1>, 2> t{};
  for (int c = WHITE; c <= BLACK; c++)
    for (int i = 0; i <= OUTSIDE; i++)
      t[c][i] = ShieldValue[c][i] / 2;
  return t;
}();

// What a square adds to a piece's mobility count, by colour and board code:
// empty or enemy 1, own pawn -1, own piece or off the board 0.
constexpr auto MobilityIncrement = [] {
  std::array<std::array<int, 64>, 2> t{};
  for (int c = WHITE; c <= BLACK; c++)
    for (int code = 0; code < 64; code++)
      if (code == EMPTY)
        t[c][code] = 1;
      else if (code >= WP && code <= BK && type_of(code) >= PAWN && type_of(code) <= KING)
        t[c][code] = colour_of(code) != c ? 1 : type_of(code) == PAWN ? -1 : 0;
  return t;
}();

// ---------------------------------------------------------------------------
// The evaluation, step by step
// ---------------------------------------------------------------------------

int square_colour(int sq) { return (file_of(sq) + rank_of(sq)) & 1; }
int relative(int sq, int c) { return sq ^ (c * 0x70); }

// The terms of one colour, each a sum in 1/256 pawn.
struct side_terms_t {
  int shield, ks_shield, qs_shield;
  int king_activity;
  int mobility, e_mobility;
  int misc, e_misc;
  int placement;
  int development;
  int king_safety, storm, space;
  int passed_pawns;
  int unstoppable, moves_to_go;
};

// The board from square sq on: squares_from(pos, sq)[d] is
// pos->board(sq + d).  The evaluation reads the squares around a piece or a
// king through one such pointer, so that each read is a load at a constant
// offset rather than an index computed and widened per square.
const uint8_t* squares_from(const position_t* pos, int sq) { return pos->board_ + 64 + sq; }

// A king's shelter from the pieces on the three squares in front of t and,
// at half weight, the three beyond.  The tables take the board code as it
// is, so a square costs a load and an add.
int shelter(const position_t* pos, int c, int t) {
  const auto&    sv   = ShieldValue[c];
  const auto&    half = ShieldHalfValue[c];
  int            push = PawnPush[c];
  const uint8_t* near = squares_from(pos, t + push);
  const uint8_t* far  = squares_from(pos, t + 2 * push);
  return sv[near[0]] + sv[near[-1]] + sv[near[1]] + half[far[0]] + half[far[-1]] + half[far[1]];
}

// Squares a slider on b[0] reaches along one line: the empty ones, and the
// blocking square counted by inc (MobilityIncrement of the slider's colour).
// With Attack the walk also ORs into hit the enemy king's zone bits (zone[d]
// for the square at b[d], 0 off the board) of the squares it reaches, the
// blocking one included: king safety asks exactly those squares of each
// attacker, so one walk serves both terms.
template <bool Attack>
inline int line_mobility(const uint8_t* b, const uint16_t* zone, const std::array<int, 64>& inc, int step, int* hit) {
  int count = 0, d = step;
  for (; b[d] == EMPTY; d += step) {
    count++;
    if (Attack)
      *hit |= zone[d];
  }
  if (Attack)
    *hit |= zone[d];
  return count + inc[b[d]];
}

// f(Steps[0]) + f(Steps[1]) + ... over a fixed step list, written out with
// each step a constant, so that the compiler unrolls the steps.  A mobility
// count is such a sum, and a sum does not depend on the order of the steps.
template <const auto& Steps, typename F>
inline int sum_over_steps(F f) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) { return (f(Steps[I]) + ...); }
  (std::make_index_sequence<std::size(Steps)>{});
}

// Mobility counts, never below 0.
int knight_mobility(const position_t* pos, int c, int sq) {
  const auto&    inc = MobilityIncrement[c];
  const uint8_t* b   = squares_from(pos, sq);
  return std::max(sum_over_steps<KnightSteps>([&](int d) { return inc[b[d]]; }), 0);
}

// A slider's count over its lines.  zone and hit as for line_mobility.
template <bool Attack, const auto& Lines>
int slider_walk(const position_t* pos, int c, int sq, const uint16_t* zone, int* hit) {
  const auto&    inc = MobilityIncrement[c];
  const uint8_t* b   = squares_from(pos, sq);
  return std::max(sum_over_steps<Lines>([&](int d) { return line_mobility<Attack>(b, zone, inc, d, hit); }), 0);
}

// The three sliders, with and without gathering (zone is the enemy king's
// zone board from the slider's square on; nullptr without).  The choice is
// made once per piece, so that each walk is a copy of its own.
template <const auto& Lines>
int slider_mobility(const position_t* pos, int c, int sq, const uint16_t* zone, int* hit) {
  return zone ? slider_walk<true, Lines>(pos, c, sq, zone, hit) : slider_walk<false, Lines>(pos, c, sq, zone, hit);
}
int bishop_mobility(const position_t* pos, int c, int sq, const uint16_t* zone, int* hit) {
  return slider_mobility<BishopLines>(pos, c, sq, zone, hit);
}
int rook_mobility(const position_t* pos, int c, int sq, const uint16_t* zone, int* hit) {
  return slider_mobility<RookLines>(pos, c, sq, zone, hit);
}
int queen_mobility(const position_t* pos, int c, int sq, const uint16_t* zone, int* hit) {
  return slider_mobility<QueenLines>(pos, c, sq, zone, hit);
}

// The zone bits a knight on sq hits around the enemy king on k (zone as for
// the sliders): only the steps that AttackDirections finds reaching the zone
// are looked at, none for most knights.
int knight_zone_hits(int code, int sq, int k, const uint16_t* zone) {
  int hit = 0;
  for (int dirs = AttackDirections[code][128 + sq - k]; dirs; dirs = StepInfo[code][dirs].next)
    hit |= zone[StepInfo[code][dirs].step];
  return hit;
}

enum outpost_piece_t { OUTPOST_KNIGHT, OUTPOST_BISHOP, OUTPOST_ROOK };

// A piece no enemy pawn can drive away: more when an own pawn defends it and
// the enemy has no minor piece that could exchange it.
// Both ways out give 0, so the table, which rules out most squares (all
// but four ranks, for rooks all but three), is read first.
template <outpost_piece_t kind>
int outpost(const position_t* pos, int c, int sq) {
  const auto& table = kind == OUTPOST_KNIGHT ? KnightOutpostBySquare
                    : kind == OUTPOST_BISHOP ? BishopOutpostBySquare
                                             : RookOutpostBySquare;
  int         ob    = table[c][sq];
  if (ob == 0)
    return 0;
  int            x = c ^ 1, f = file_of(sq);
  const uint8_t* enemy_pawns = pos->pawn_files(x);
  if ((enemy_pawns[f - 1] | enemy_pawns[f + 1]) & ranks_ahead(c, rank_of(sq)))
    return 0;

  int  own_pawn = make_piece(c, PAWN), behind = sq - PawnPush[c];
  bool defended = (kind != OUTPOST_BISHOP || (f != 0 && f != 7))
               && (pos->board(behind - 1) == own_pawn || pos->board(behind + 1) == own_pawn);
  int b = defended ? ob + ob / 4 : ob;

  int knights = pos->piece_count[x][KNIGHT], bishops = pos->piece_count[x][BISHOP];
  if (kind != OUTPOST_ROOK) {
    bool unchallenged = (knights == 0 && bishops == 0)
                     || (knights == 0 && bishops == 1
                         && square_colour(first_square(pos, make_piece(x, BISHOP))) != square_colour(sq));
    if (unchallenged)
      b += ob / 2 + (defended ? ob : 0);
  } else if (knights == 0 && bishops == 0) {
    if (pos->piece_count[x][ROOK] == 0)
      b += ob / 2 + (defended ? ob : 0);
    else
      b += ob / 4 + (defended ? ob / 2 : 0);
  }
  return b;
}

// A knight or bishop on d3/e3 (d6/e6) in front of an own pawn blocks it.
int blocking_penalty(const position_t* pos, int c, int sq) {
  int rs = relative(sq, c);
  return (rs == D3 || rs == E3) && pos->board(sq - PawnPush[c]) == make_piece(c, PAWN) ? BlockingKnightOrBishop : 0;
}

// A bishop shut in behind enemy pawns on a7/h7 or a6/h6 (mirrored for
// Black), and in Chess960 one in its corner behind an own pawn.  Every case
// is on the a- or h-file, so a bishop elsewhere is let go at once.
int trapped_bishop_penalty(const position_t* pos, int c, int sq) {
  if (file_of(sq) != 0 && file_of(sq) != 7)
    return 0;
  int  rs         = relative(sq, c);
  auto at         = [&](int white_sq) { return pos->board(relative(white_sq, c)); };
  auto see_to     = [&](int white_sq) { return see(pos, sq, relative(white_sq, c)); };
  int  enemy_pawn = make_piece(c ^ 1, PAWN), own_pawn = make_piece(c, PAWN);

  if (rs == A7 && at(B6) == enemy_pawn && (at(C7) == enemy_pawn || (see_to(B6) < 0 && see_to(B8) < 0)))
    return TrappedBishop;
  if (rs == H7 && at(G6) == enemy_pawn && (at(F7) == enemy_pawn || (see_to(G6) < 0 && see_to(G8) < 0)))
    return TrappedBishop;
  if (rs == A6 && at(B5) == enemy_pawn && see_to(B5) < 0)
    return TrappedBishopA6;
  if (rs == H6 && at(G5) == enemy_pawn && see_to(G5) < 0)
    return TrappedBishopA6;

  if (Options.frc) {
    auto corner = [&](int pawn_sq, int front_sq, int side_sq) {
      if (at(pawn_sq) != own_pawn)
        return 0;
      return at(front_sq) != EMPTY ? 200 : at(side_sq) == own_pawn ? 100 : 50;
    };
    if (rs == A1)
      return corner(B2, B3, C3);
    if (rs == H1)
      return corner(G2, G3, F3);
  }
  return 0;
}

// A rook with few moves beside its own king, on the side away from the
// centre with no open file there: it cannot get out.
bool rook_shut_in(const position_t* pos, int c, int sq, const p_hashentry_t* ph) {
  int k = king_square(pos, c), kf = file_of(k), f = file_of(sq);
  int files;
  if (kf > 3 && kf < f)
    files = 0xFF & (0xFF << (kf + 1));
  else if (kf < 4 && kf > f)
    files = (1 << kf) - 1;
  else
    return false;
  return (PawnRank[c][k] == 0 || rank_of(k) == rank_of(sq)) && (ph->open_files[c] & files) == 0;
}

bool may_castle(const position_t* pos, int c) { return (pos->castle_flags & castle_rights(c)) != castle_rights(c); }

// Step 7 and 8: the pieces of c.  With attack (the enemy king's safety is
// evaluated) the walks also gather what the pieces do against that king.
void evaluate_pieces(const position_t* pos, int c, const p_hashentry_t* ph, side_terms_t* t, king_attack_t* attack) {
  int x   = c ^ 1;
  int dev = 0, passive = 0, seventh = 0, bishop_colours = 0;
  // The sums are kept in locals and stored in t once at the end: a store
  // through t (an int) may change any byte of the board for all the
  // compiler knows, so storing as it goes would make it read the board and
  // the piece lists again after every term.
  int           mobility = 0, e_mobility = 0, misc = 0, e_misc = 0, placement = 0;
  king_attack_t gathered = {};
  // zone_at(code, sq): the enemy king's zone board from sq on, ready to be
  // indexed by a piece's steps; nullptr when nothing is gathered or when no
  // line of the piece can reach the zone even on an empty board (then the
  // piece's walk skips the zone look-ups altogether).
  int             ek   = king_square(pos, x);
  const uint16_t* zone = attack ? KingZoneBoard[x][ek] + 64 : nullptr;
  auto zone_at = [&](int code, int sq) { return zone && AttackDirections[code][128 + sq - ek] ? zone + sq : nullptr; };
  // A rook or queen on a file without c's pawns beside the enemy king's;
  // asked only of one whose lines miss the zone (else it counts anyway).
  auto beside_open_file = [&](int sq) {
    return (ph->open_files[c] & 1 << file_of(sq)) && std::abs(file_of(sq) - file_of(ek)) <= 1;
  };

  // Knights.
  int code = make_piece(c, KNIGHT);
  for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n) {
    if (PawnRank[c][sq] == 0)
      dev += 2;
    misc -= blocking_penalty(pos, c, sq);
    int count = knight_mobility(pos, c, sq);
    if (attack)
      add_king_attacker(&gathered, KNIGHT, knight_zone_hits(code, sq, ek, zone + sq), false);
    mobility += NMobBonus[count];
    e_mobility += NMobBonus[count];
    if (count < 3 && PSqTables[code][sq] < 10)
      passive++;
    int b = outpost<OUTPOST_KNIGHT>(pos, c, sq);
    misc += b, e_misc += b;
  }

  // Bishops.
  code = make_piece(c, BISHOP);
  for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n) {
    bishop_colours |= square_colour(sq) + 1;
    misc -= blocking_penalty(pos, c, sq);
    int hit   = 0;
    int count = bishop_mobility(pos, c, sq, zone_at(code, sq), &hit);
    if (attack)
      add_king_attacker(&gathered, BISHOP, hit, false);
    mobility += BMobBonus[count];
    e_mobility += BMobBonus[count];
    if (count < 3)
      passive++;
    if (PawnRank[c][sq] == 0)
      dev += count < 3 ? 2 : 1;
    if (count < 4)
      placement -= trapped_bishop_penalty(pos, c, sq);
    int b = outpost<OUTPOST_BISHOP>(pos, c, sq);
    misc += b, e_misc += b;
  }

  // Rooks.
  code = make_piece(c, ROOK);
  for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n) {
    int hit   = 0;
    int count = rook_mobility(pos, c, sq, zone_at(code, sq), &hit);
    if (attack)
      add_king_attacker(&gathered, ROOK, hit, !(hit & KING_ZONE_BIT) && beside_open_file(sq));
    mobility += RMobBonus[count];
    e_mobility += RMobBonusEndgame[count];
    bool open = ph->open_files[c] & (1 << file_of(sq));
    if (count < 4 && !open)
      passive++;
    if (PawnRank[c][sq] >= 6)
      seventh += 2;
    if (open)
      placement += RookOnOpenFile;
    else if (count < 5 && rook_shut_in(pos, c, sq, ph)) {
      dev++;
      int penalty = 180 - 16 * count;
      placement -= may_castle(pos, c) ? penalty / 2 : penalty;
    }
    int b = outpost<OUTPOST_ROOK>(pos, c, sq);
    misc += b, e_misc += b;
  }

  // Queens: out early while the minor pieces stay home costs.
  code = make_piece(c, QUEEN);
  for (int sq = first_square(pos, code); sq <= 0x77; sq = pos->piece_list[sq].n) {
    if (PawnRank[c][sq] >= 6)
      seventh++;
    if (PawnRank[c][sq] != 0)
      misc -= QueenEarlyPerDev * dev;
    int hit   = 0;
    int count = queen_mobility(pos, c, sq, zone_at(code, sq), &hit);
    if (attack)
      add_king_attacker(&gathered, QUEEN, hit, !(hit & KING_ZONE_BIT) && beside_open_file(sq));
    mobility += QMobBonus[count];
    e_mobility += QMobBonusEndgame[count];
  }

  t->development = DevelopmentPenalty[std::min(dev, 12)];

  // Step 8. Counts of the whole side.
  int on_7th = RooksOn7thBonus[std::min(seventh, 31)];
  misc += on_7th;
  if (PawnRank[x][king_square(pos, x)] == 0)
    e_misc += on_7th;
  misc -= MultiplePassivePenalty[std::min(passive, 7)];
  if (bishop_colours == 3) {
    int b = BishopPairBonus[ph->centre];
    if (pos->piece_count[x][KNIGHT] == 0 && pos->piece_count[x][BISHOP] == 0)
      b += BishopPairNoMinors;
    misc += b, e_misc += b;
  }
  int knights = pos->piece_count[c][KNIGHT], pawns = pos->piece_count[c][PAWN];
  int rooks = pos->piece_count[c][ROOK], queens = pos->piece_count[c][QUEEN];
  int balance = knights * (pawns - 6) * 16 + (5 - pawns) * rooks * 32;
  if (rooks)
    balance += (2 - 2 * rooks - queens) * 16;
  misc += balance, e_misc += balance;

  t->mobility += mobility, t->e_mobility += e_mobility;
  t->misc += misc, t->e_misc += e_misc;
  t->placement += placement;
  if (attack)
    *attack = gathered;
}

// Step 10: the passed pawns of c.
void evaluate_passed_pawns(const position_t* pos, int c, const p_hashentry_t* ph, side_terms_t* terms) {
  // Most positions have no passer: leave before the enemy's material is
  // looked at.
  if (ph->passed_pawn_squares[c][0] == 0)
    return;
  int        x = c ^ 1, push = PawnPush[c];
  int        own_pawn = make_piece(c, PAWN), own_rook = make_piece(c, ROOK), enemy_rook = make_piece(x, ROOK);
  int        ek                = king_square(pos, x);
  const int* enemy             = pos->piece_count[x];
  bool       enemy_has_pieces  = pos->material[x] != PieceValues[WP] * enemy[PAWN];
  bool       lone_enemy_knight = enemy[KNIGHT] == 1 && enemy[BISHOP] == 0 && enemy[ROOK] == 0 && enemy[QUEEN] == 0;
  auto       minor_or_king     = [&](int code) {
    return colour_of(code) == x && (type_of(code) == KNIGHT || type_of(code) == BISHOP || type_of(code) == KING);
  };

  for (int i = 0; i < 8 && ph->passed_pawn_squares[c][i]; i++) {
    int p = ph->passed_pawn_squares[c][i], front = p + push;
    int r = PawnRank[c][p], bonus = PpBonus[r], b = bonus;

    // Blocked, or free to advance safely on the sixth or seventh rank.
    if (colour_of(pos->board(front)) == x)
      b /= 2;
    else if (r > 4 && pos->board(front) == EMPTY && enemy[QUEEN] == 0 && see(pos, p, front) == 0)
      b += r == 6 ? (pos->side == c ? 200 : 100) : (pos->side == c ? 40 : 16);

    // Supported by a pawn beside it, or from behind.
    if (pos->board(p - 1) == own_pawn || pos->board(p + 1) == own_pawn)
      b += bonus;
    else
      for (int supporter : { p - push - 1, p - push + 1 })
        if (pos->board(supporter) == own_pawn)
          b += minor_or_king(pos->board(front)) || minor_or_king(pos->board(supporter + push)) ? bonus / 2 : bonus;

    // The enemy king in its way, a rook behind it, a lone knight against a
    // rook pawn.
    if (std::abs(file_of(ek) - file_of(p)) <= 1 && PawnRank[c][ek] >= r)
      b -= bonus / 4;
    int behind = p - push;
    while (pos->board(behind) == EMPTY)
      behind -= push;
    if (pos->board(behind) == own_rook)
      b += bonus / 4;
    else if (pos->board(behind) == enemy_rook)
      b -= bonus / 4;
    if (lone_enemy_knight && (file_of(p) == 0 || file_of(p) == 7))
      b += b / 2;
    terms[c].passed_pawns += b;

    // Against kings and pawns only: a pawn the enemy king cannot catch.
    if (!enemy_has_pieces) {
      int q = make_square(file_of(p), c == WHITE ? 7 : 0);
      int d = Distance[p - q] - Distance[ek - q] + (pos->side == x ? 1 : 0);
      if (d < 0) {
        int moves = 7 - r;
        for (int t = front; square_is_ok(t); t += push)
          if (pos->board(t) != EMPTY)
            moves++, d++;
        if (d < 0) {
          terms[c].unstoppable++;
          terms[c].moves_to_go = std::min(terms[c].moves_to_go, moves);
        }
      }
    }

    // Kings near the passer.
    int wk = king_square(pos, WHITE), bk = king_square(pos, BLACK);
    if (c == WHITE) {
      terms[WHITE].king_activity += 2 * KingActivityBonus[wk - p];
      terms[BLACK].king_activity += 2 * KingActivityBonus[bk - p];
    } else {
      terms[WHITE].king_activity += 2 * KingActivityBonus[p - wk];
      terms[BLACK].king_activity += 2 * KingActivityBonus[p - bk];
    }
  }
}

int evaluate_uncached(const position_t* pos, eval_vector_t* ev, int thread_id) {
  const engine_options_t& o = Options;
  int                     s = pos->side, x = pos->xside;
  int                     np[2] = { pos->material[WHITE] - PieceValues[WP] * pos->piece_count[WHITE][PAWN],
                                    pos->material[BLACK] - PieceValues[WP] * pos->piece_count[BLACK][PAWN] };
  int                     npt   = np[WHITE] + np[BLACK];

  // Step 2. Material and piece-square sums, the pawn structure.
  int                  mat      = pos->psq[s] - pos->psq[x] + pos->material[s] - pos->material[x];
  const p_hashentry_t* ph       = analyse_pawn_structure(pos, thread_id);
  int                  scale[2] = { FullScale, FullScale };

  // Step 3. Endgames: an evaluator of their own, or scaled winning chances.
  if (pos->material[WHITE] + pos->material[BLACK] < EndgameRecognition) {
    if (int r = scale_endgame_eval(pos, scale, ph))
      return EndgameEvalFunction[r](pos);
  } else {
    for (int c = WHITE; c <= BLACK; c++)
      if (pos->piece_count[c][PAWN] == 0 && pos->material[c] < PawnlessScaleLimit
          && np[c] - np[c ^ 1] < ExtraMaterialLimit)
        scale[c] = PawnlessScale;
  }

  // Step 4. Neither side can win.
  if (scale[WHITE] == 0 && scale[BLACK] == 0)
    return 0;

  side_terms_t t[2]    = {};
  t[WHITE].moves_to_go = t[BLACK].moves_to_go = 9;

  // Step 6. King activity towards the pawns, in the endgame; one walk over
  // the pawns serves both kings.
  if (npt < OpeningMaterial) {
    int wk = king_square(pos, WHITE), bk = king_square(pos, BLACK);
    int a[2] = { 0, 0 };
    for (int p = first_square(pos, WP); p <= 0x77; p = pos->piece_list[p].n)
      a[WHITE] += KingActivityBonus[wk - p], a[BLACK] += KingActivityBonus[bk - p];
    for (int p = first_square(pos, BP); p <= 0x77; p = pos->piece_list[p].n)
      a[WHITE] += KingActivityBonus[p - wk], a[BLACK] += KingActivityBonus[p - bk];
    t[WHITE].king_activity = a[WHITE] / 2;
    t[BLACK].king_activity = a[BLACK] / 2;
  }

  king_attack_t attack[2] = {};  // attack[c]: c's pieces against the enemy king
  for (int c = WHITE; c <= BLACK; c++) {
    int k = king_square(pos, c);

    // Step 5. King shelter, now and after castling.  Only the middle-game
    // score and king safety read it: with no more material than the endgame
    // limit the result is the endgame score alone and king safety is not
    // evaluated, so the shelter is left at 0 there.
    if (npt > EndgameMaterial) {
      t[c].shield = shelter(pos, c, k);
      t[c].ks_shield =
          (pos->castle_flags & castle_right(c, true)) == 0 ? shelter(pos, c, relative(G1, c)) : t[c].shield;
      t[c].qs_shield =
          (pos->castle_flags & castle_right(c, false)) == 0 ? shelter(pos, c, relative(C1, c)) : t[c].shield;
    }

    // Steps 7 and 8. The pieces; with the enemy king's safety to come (the
    // material is there and c has a queen), what they do against that
    // king is gathered on the way.
    bool gather = npt > EndgameMaterial && pos->piece_count[c][QUEEN] > 0;
    evaluate_pieces(pos, c, ph, &t[c], gather ? &attack[c] : nullptr);
  }

  // Step 9. King safety, pawn storms and space while there is material to
  // attack with.
  if (npt > EndgameMaterial)
    for (int c = WHITE; c <= BLACK; c++) {
      int own_file = file_of(king_square(pos, c)), enemy_file = file_of(king_square(pos, c ^ 1));
      t[c].king_safety = king_safety_penalty(pos, c, t[c].shield, &attack[c ^ 1]);
      t[c].storm       = own_file >= 5 && enemy_file <= 3 ? ph->q_storm[c]
                       : own_file <= 3 && enemy_file > 4  ? ph->k_storm[c]
                                                          : 0;
      t[c].space       = std::max(0, (np[c] - SpaceMaterial) * ph->space[c] / 256);
    }

  // Step 10. Passed pawns.
  for (int c = WHITE; c <= BLACK; c++)
    evaluate_passed_pawns(pos, c, ph, t);

  // Step 11. A passer only one side can stop wins outright.
  if ((t[WHITE].unstoppable > 0) != (t[BLACK].unstoppable > 0)) {
    side_terms_t& u = t[WHITE].unstoppable > 0 ? t[WHITE] : t[BLACK];
    u.passed_pawns += UnstoppablePasser - 64 * u.moves_to_go;
  }
  for (int c = WHITE; c <= BLACK; c++) {
    ev->king_safety[c]  = t[c].king_safety;
    ev->passed_pawns[c] = t[c].passed_pawns;
  }

  // The middle game and the endgame score, each worked out only when the
  // blend below uses it (most positions of a search take the middle-game
  // score alone).
  const side_terms_t& S      = t[s];
  const side_terms_t& X      = t[x];
  auto                middle = [&] {
    int sh_s = (S.shield + std::max(S.ks_shield, S.qs_shield)) / 2;
    int sh_x = (X.shield + std::max(X.ks_shield, X.qs_shield)) / 2;
    return mat + (S.development - X.development) * o.development_weight / 128
         + (S.space - X.space) * o.space_weight / 128 + (ph->score[s] - ph->score[x]) * o.ps_weight / 128
         + (S.mobility - X.mobility) * o.mob_weight / 128 + (S.passed_pawns - X.passed_pawns) * o.pp_weight / 128
         + S.misc - X.misc + S.placement - X.placement
         + (o.ks_weight[s] * S.king_safety - o.ks_weight[x] * X.king_safety) / 128
         + ShieldFactor[ph->centre] * (sh_s - sh_x) + S.storm - X.storm + MiddleGameTempo;
  };
  auto endgame = [&] {
    int ks = king_square(pos, s), kx = king_square(pos, x);
    int activity_s = S.king_activity - S.king_activity / 4, activity_x = X.king_activity - X.king_activity / 4;
    int e = mat + KingEndgamePsq[sq64(ks)] - KingEndgamePsq[sq64(kx)]
          - (PSqTables[make_piece(s, KING)][ks] - PSqTables[make_piece(x, KING)][kx])
          + (S.e_mobility - X.e_mobility) * o.e_mob_weight / 128
          + (ph->e_score[s] - ph->e_score[x]) * o.e_ps_weight / 128
          + (S.passed_pawns - X.passed_pawns) * o.e_pp_weight / 128 + S.e_misc - X.e_misc + activity_s - activity_x
          + S.placement - X.placement + EndgameTempo;

    // Bishops of opposite colours draw many endgames.
    if (pos->piece_count[WHITE][BISHOP] == 1 && pos->piece_count[BLACK][BISHOP] == 1
        && square_colour(first_square(pos, WB)) != square_colour(first_square(pos, BB)) && scale[WHITE] == FullScale
        && scale[BLACK] == FullScale)
      scale[WHITE] = scale[BLACK] = npt == 2 * 832 ? 64 : 96;
    return e * (e > 0 ? scale[s] : scale[x]) / FullScale;
  };

  // The blend by the material on the board, in steps of 4.
  int result;
  if (npt >= OpeningMaterial)
    result = middle();
  else if (npt <= EndgameMaterial)
    result = endgame();
  else
    result = (npt - EndgameMaterial) * middle() / (OpeningMaterial - EndgameMaterial)
           + (OpeningMaterial - npt) * endgame() / (OpeningMaterial - EndgameMaterial);
  return result & ~3;
}

// ---------------------------------------------------------------------------
// The evaluation cache
// ---------------------------------------------------------------------------

constexpr uint64_t CacheBusy       = 1;
constexpr uint64_t CacheFilled     = 2;
constexpr uint64_t CacheWrite      = 4;  // one step of the write count
constexpr uint64_t CacheState      = 0xFFFF;
constexpr uint64_t CacheKeyBits    = 0x0000FFFFFFFF0000;  // key bits 16-47
constexpr int      CacheScoreShift = 48;

static_assert(EVAL_CACHE_MIN_ENTRIES >= 65536, "the cache index must cover the key's low 16 bits");

bool fits_16_bits(int v) { return v >= INT16_MIN && v <= INT16_MAX; }

uint64_t pack_terms(const eval_vector_t* ev) {
  return uint64_t(uint16_t(ev->king_safety[0])) | uint64_t(uint16_t(ev->king_safety[1])) << 16
       | uint64_t(uint16_t(ev->passed_pawns[0])) << 32 | uint64_t(uint16_t(ev->passed_pawns[1])) << 48;
}

void unpack_terms(uint64_t terms, eval_vector_t* ev) {
  ev->king_safety[0]  = int16_t(uint16_t(terms));
  ev->king_safety[1]  = int16_t(uint16_t(terms >> 16));
  ev->passed_pawns[0] = int16_t(uint16_t(terms >> 32));
  ev->passed_pawns[1] = int16_t(uint16_t(terms >> 48));
}

bool cache_probe(eval_hashentry_t* e, hashkey_t key, int* score, eval_vector_t* ev) {
  uint64_t word = e->key_and_score.load(std::memory_order_acquire);
  if ((word & (CacheBusy | CacheFilled)) != CacheFilled || ((word ^ key) & CacheKeyBits))
    return false;
  // Terms stored by a later writer make that writer's busy mark visible to
  // the second look at the first word (acquire against its release).
  uint64_t terms = e->terms.load(std::memory_order_acquire);
  if (e->key_and_score.load(std::memory_order_relaxed) != word)
    return false;  // rewritten meanwhile: the terms may be another position's
  *score = int16_t(uint16_t(word >> CacheScoreShift));
  unpack_terms(terms, ev);
  return true;
}

void cache_store(eval_hashentry_t* e, hashkey_t key, int score, const eval_vector_t* ev) {
  if (!fits_16_bits(score) || !fits_16_bits(ev->king_safety[0]) || !fits_16_bits(ev->king_safety[1])
      || !fits_16_bits(ev->passed_pawns[0]) || !fits_16_bits(ev->passed_pawns[1]))
    return;
  uint64_t old = e->key_and_score.load(std::memory_order_relaxed);
  if ((old & CacheBusy) || !e->key_and_score.compare_exchange_strong(old, old | CacheBusy, std::memory_order_relaxed))
    return;  // another thread is writing this entry: leave it to that one
  e->terms.store(pack_terms(ev), std::memory_order_release);
  uint64_t writes = (old + CacheWrite) & CacheState & ~(CacheBusy | CacheFilled);
  uint64_t word   = uint64_t(uint16_t(score)) << CacheScoreShift | (key & CacheKeyBits) | writes | CacheFilled;
  e->key_and_score.store(word, std::memory_order_release);
}

static_assert(std::is_trivially_destructible_v<eval_hashentry_t>, "free_eval_cache frees without destroying");

// Entries start zeroed; nullptr when memory runs out.
eval_hashentry_t* allocate_cache(uint64_t n) {
  auto* cache = static_cast<eval_hashentry_t*>(allocate_table_memory(size_t(n) * sizeof(eval_hashentry_t)));
  if (cache)
    std::uninitialized_value_construct_n(cache, n);
  return cache;
}

}  // namespace

eval_hashentry_t* EvalCache     = nullptr;
uint64_t          EvalCacheSize = 0;

int evaluate(const position_t* pos, eval_vector_t* ev, int thread_id) {
  // Step 1. The cache.  The pawn entry a miss needs is asked for first, so
  // that its load and the cache entry's overlap.
  prefetch_pawn_entry(pos, thread_id);
  eval_hashentry_t* entry = nullptr;
  if (Options.use_eval_cache && EvalCache) {
    entry = &EvalCache[pos->key & (EvalCacheSize - 1)];
    int score;
    if (cache_probe(entry, pos->key, &score, ev))
      return score;
  }

  // Steps 2 to 11.
  int result = evaluate_uncached(pos, ev, thread_id);

  // Step 12. Into the cache, with the terms as ev holds them.
  if (entry)
    cache_store(entry, pos->key, result, ev);
  return result;
}

bool init_eval_cache() {
  if (!Options.use_eval_cache) {
    free_eval_cache();
    return true;
  }
  uint64_t wanted = uint64_t(std::max(Options.eval_cache_size, 0)) * EVAL_CACHE_MIN_ENTRIES;
  uint64_t n      = EVAL_CACHE_MIN_ENTRIES;
  while (n * 2 <= wanted)
    n *= 2;
  // A size that could not be had last time is not tried or reported again
  // (the next search after a "setoption" asks for it once more).
  static uint64_t failed = 0;
  if (n == EvalCacheSize || (n == failed && EvalCache))
    return true;

  eval_hashentry_t* cache = allocate_cache(n);
  if (!cache) {
    failed = n;
    print_line("info string Not enough memory for a static evaluation cache of %llu entries", (unsigned long long)n);
    return EvalCache != nullptr;
  }
  failed = 0;
  free_eval_cache();
  EvalCache     = cache;
  EvalCacheSize = n;
  return true;
}

void free_eval_cache() {
  free_table_memory(EvalCache);  // the entries are trivially destructible
  EvalCache     = nullptr;
  EvalCacheSize = 0;
}
