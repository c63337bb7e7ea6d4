#include "pstruct.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <new>

namespace {

// ---------------------------------------------------------------------------
// Weights, 1/256 pawn
// ---------------------------------------------------------------------------

// Isolated, doubled and backward pawns, by file a to h.
constexpr int IpPenalty[8] = { 7, 10, 14, 20, 20, 14, 10, 7 };
constexpr int DpPenalty[8] = { 7, 10, 14, 20, 20, 14, 10, 7 };
constexpr int BpPenalty[8] = { 7, 10, 14, 20, 20, 14, 10, 7 };

// Extra penalty by the number of defects (doubled, isolated, backward) of one
// side; more than 8 defects cost what 8 cost.
constexpr int MdpPenalty[9] = { 0, 0, 3, 10, 25, 50, 60, 60, 60 };

// Candidate passed pawns, by relative rank 0 to 7.
constexpr int CandidateBonus[8] = { 0, 10, 10, 20, 33, 53, 0, 0 };

// Storm credits for the files a side has no pawn on.
constexpr int KStormOpenH = 30, KStormOpenG = 30, KStormOpenF = 20;
constexpr int QStormOpenA = 20, QStormOpenB = 30, QStormOpenC = 20;

constexpr int ChainBonus = 10;
constexpr int MaxSpace   = 24;

// Square tables by the square seen from the pawn's owner (sq64 of sq ^ 0x70
// for Black); one line per relative rank, rank 1 first, files a to h.
// clang-format off
constexpr int8_t KStormTable[64] = {
   0,  0,  0,  0,  0,   0,   0,   0,
   0,  0,  0, -3, -9, -15, -18, -18,
   0,  0,  0, -3, -6,  -9, -12, -12,
   0,  0,  0,  0,  6,   6,   6,   6,
   0,  0,  0,  0,  6,  12,  18,  18,
   0,  0,  0,  0,  6,  18,  27,  24,
   0,  0,  0,  0,  0,  21,  27,  21,
   0,  0,  0,  0,  0,   0,   0,   0,
};

constexpr int8_t QStormTable[64] = {
    0,   0,   0,  0,  0, 0, 0, 0,
  -15, -15, -15, -9, -3, 0, 0, 0,
   -3,  -6,  -6, -6, -3, 0, 0, 0,
    6,  12,  15, 12,  6, 0, 0, 0,
   15,  21,  21, 15,  0, 0, 0, 0,
   21,  27,  27, 21,  0, 0, 0, 0,
   21,  27,  27, 21,  0, 0, 0, 0,
    0,   0,   0,  0,  0, 0, 0, 0,
};

constexpr uint8_t SpaceBonus[64] = {
  0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 2, 2, 0, 0, 0,
  0, 0, 2, 4, 4, 2, 0, 0,
  0, 0, 2, 4, 4, 2, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

// ---------------------------------------------------------------------------
// The tables
// ---------------------------------------------------------------------------

// The key an empty entry holds: its low bits are not its index.
constexpr uint64_t empty_key(int index) { return uint64_t(index ^ 1); }

void clear_table(p_hashentry_t* table) {
  for (int i = 0; i < PAWN_HASH_SIZE; i++) {
    table[i]     = p_hashentry_t{};
    table[i].key = empty_key(i);
  }
}

// ---------------------------------------------------------------------------
// The analysis
// ---------------------------------------------------------------------------

bool beside(const position_t* pos, int sq, int code) {
  return pos->board(sq - 1) == code || pos->board(sq + 1) == code;
}

// A storm value grows when the pawn has an enemy pawn to open a file against
// on the file next to it.  The enemy pawn looked for stands on file
// look_file, from the rank in front of the pawn on; true when it is found and
// another enemy pawn stands beside it.
// The enemy pawn is found in the enemy's pawn-file byte rather than by a
// walk up the file: the nearest of the ranks ahead is the lowest bit for
// White, the highest for Black.
bool storm_target_supported(const position_t* pos, int c, int sq, int look_file) {
  unsigned ahead = pos->pawn_files(c ^ 1)[look_file] & unsigned(ranks_ahead(c, rank_of(sq)));
  if (ahead == 0)
    return false;
  int rank = c == WHITE ? std::countr_zero(ahead) : std::bit_width(ahead) - 1;
  return beside(pos, make_square(look_file, rank), make_piece(c ^ 1, PAWN));
}

int king_side_storm(const position_t* pos, int c, int sq, int v) {
  switch (file_of(sq)) {
  case 5: return storm_target_supported(pos, c, sq, 6) ? v + v / 4 : v + v / 2;
  case 6: return storm_target_supported(pos, c, sq, 7) ? v + v / 2 + v / 4 : v / 2 + 2 * v;
  case 7: return storm_target_supported(pos, c, sq, 6) ? v + v / 2 : 2 * v;
  default: return v;
  }
}

int queen_side_storm(const position_t* pos, int c, int sq, int v) {
  switch (file_of(sq)) {
  case 0: return storm_target_supported(pos, c, sq, 1) ? v + v / 2 : 2 * v;
  case 1: return storm_target_supported(pos, c, sq, 0) ? v + v / 2 + v / 4 : v / 2 + 2 * v;
  case 2: return storm_target_supported(pos, c, sq, 1) ? v + v / 4 : v + v / 2;
  default: return v;
  }
}

// A pawn that is neither isolated, passed nor part of a chain is backward
// unless a neighbour on an adjacent file stands level or behind, an enemy
// pawn attacks it, or it can advance to a square beside an own pawn before
// any square on its way is attacked by an enemy pawn.
bool is_backward(const position_t* pos, int c, int sq) {
  const uint8_t* own = pos->pawn_files(c);
  int            f = file_of(sq), r = rank_of(sq), push = PawnPush[c];
  int            own_pawn = make_piece(c, PAWN), enemy_pawn = make_piece(c ^ 1, PAWN);

  if ((own[f - 1] | own[f + 1]) & (ranks_behind(c, r) | 1 << r))
    return false;
  if (beside(pos, sq + push, enemy_pawn))
    return false;
  for (int t = sq + push; square_is_ok(t); t += push) {
    if (beside(pos, t + push, enemy_pawn))
      return true;
    if (beside(pos, t, own_pawn))
      return false;
  }
  return true;
}

// Centre type: 1 hardly any centre pawns, 2 a mobile centre, 3 and 4 blocked
// d- or e-pawns, 5 centre pawns in contact, 6 a full but fluid centre.
int centre_type(const position_t* pos) {
  const uint8_t* white = pos->pawn_files(WHITE);
  const uint8_t* black = pos->pawn_files(BLACK);
  int            n     = (white[3] != 0) + (white[4] != 0) + (black[3] != 0) + (black[4] != 0);
  if (n < 2)
    return 1;

  auto white_pawn_with = [&](int file, int last_rank, int offset) {
    for (int r = 1; r <= last_rank; r++) {
      int sq = make_square(file, r);
      if (pos->board(sq) == WP && pos->board(sq + offset) == BP)
        return true;
    }
    return false;
  };
  if (white_pawn_with(3, 5, 17) || white_pawn_with(4, 5, 15))
    return 5;
  if (n < 4)
    return white_pawn_with(3, 6, 16) || white_pawn_with(4, 6, 16) ? 4 : 2;
  int blocked = white_pawn_with(3, 5, 16) + white_pawn_with(4, 5, 16);
  return blocked == 0 ? 6 : blocked == 1 ? 4 : 3;
}

void analyse_colour(const position_t* pos, int c, p_hashentry_t* e) {
  const uint8_t* own   = pos->pawn_files(c);
  const uint8_t* enemy = pos->pawn_files(c ^ 1);
  int            push = PawnPush[c], own_pawn = make_piece(c, PAWN);
  int            k_storm = 0, q_storm = 0, space = 0, score = 0, e_score = 0;
  int            defects = 0, passed = 0;
  // The open files and the passed pawns are gathered in locals and stored
  // in the entry at the end: a byte stored into the entry may change the
  // board for all the compiler knows, so each store in the loop would make
  // it read the board and the piece list again.
  int     open_files = e->open_files[c];
  uint8_t passers[8] = {};

  for (int sq = first_square(pos, own_pawn); sq <= 0x77; sq = pos->piece_list[sq].n) {
    int     f = file_of(sq), r = rank_of(sq), rel = sq64(sq ^ (c * 0x70));
    int     relative_rank = PawnRank[c][sq];
    uint8_t ahead = uint8_t(ranks_ahead(c, r)), behind = uint8_t(ranks_behind(c, r));

    open_files &= ~(1 << f);

    if (int v = KStormTable[rel])
      k_storm += king_side_storm(pos, c, sq, v);
    if (int v = QStormTable[rel])
      q_storm += queen_side_storm(pos, c, sq, v);

    if (int v = SpaceBonus[rel]) {
      space += v;
      if (beside(pos, sq, own_pawn))
        space += v;
      else if (beside(pos, sq - push, own_pawn))
        space += v / 2;
    }

    bool is_passed = ((enemy[f - 1] | enemy[f] | enemy[f + 1]) & ahead) == 0;
    if (is_passed && passed < 8)
      passers[passed++] = uint8_t(sq);

    bool isolated  = (own[f - 1] | own[f + 1]) == 0;
    bool candidate = !is_passed && !isolated && ((own[f] | enemy[f]) & ahead) == 0
                  && BitCount[enemy[f - 1] & ahead] + BitCount[enemy[f + 1] & ahead] <= 1
                  && ((own[f - 1] | own[f + 1]) & (behind | 1 << r)) != 0;
    bool doubled  = (own[f] & behind) != 0;
    bool chain    = beside(pos, sq, own_pawn) || beside(pos, sq - push, own_pawn);
    bool backward = !isolated && !is_passed && !chain && is_backward(pos, c, sq);

    if (doubled) {
      score -= DpPenalty[f], e_score -= DpPenalty[f];
      defects++;
    }
    if (isolated) {
      score -= IpPenalty[f], e_score -= IpPenalty[f];
      defects++;
    }
    if (backward) {
      score -= BpPenalty[f], e_score -= BpPenalty[f];
      defects++;
    }
    if (chain)
      score += ChainBonus, e_score += ChainBonus;
    if (candidate) {
      score += CandidateBonus[relative_rank] / 2;
      e_score += CandidateBonus[relative_rank];
    }
  }
  // Ended by 0 when there are fewer than 8 (passers is zeroed beyond them).
  std::copy(passers, passers + 8, e->passed_pawn_squares[c]);
  e->open_files[c] = uint8_t(open_files);

  if (own[7] == 0)
    k_storm += KStormOpenH;
  if (own[6] == 0)
    k_storm += KStormOpenG;
  if (own[5] == 0)
    k_storm += KStormOpenF;
  if (own[0] == 0)
    q_storm += QStormOpenA;
  if (own[1] == 0)
    q_storm += QStormOpenB;
  if (own[2] == 0)
    q_storm += QStormOpenC;

  score -= MdpPenalty[std::min(defects, 8)];
  e_score -= MdpPenalty[std::min(defects, 8)];

  e->score[c]   = int16_t(score);
  e->e_score[c] = int16_t(e_score);
  e->k_storm[c] = int16_t(k_storm);
  e->q_storm[c] = int16_t(q_storm);
  e->space[c]   = uint8_t(std::min(space, MaxSpace));
}

}  // namespace

p_hashentry_t* PawnHashTable[PAWN_HASH_THREADS];
int            PawnHashTables = 0;

p_hashentry_t* (*PawnTableAllocator)() = [] { return new (std::nothrow) p_hashentry_t[PAWN_HASH_SIZE]; };

int init_pawn_hash_table(int num_of_threads) {
  const int n    = std::clamp(num_of_threads, 1, PAWN_HASH_THREADS);
  int       made = 0;
  for (; made < n; made++) {
    if (!PawnHashTable[made] && !(PawnHashTable[made] = PawnTableAllocator()))
      break;
    clear_table(PawnHashTable[made]);
  }
  for (int i = made; i < PAWN_HASH_THREADS; i++) {
    delete[] PawnHashTable[i];
    PawnHashTable[i] = nullptr;
  }
  PawnHashTables = made;
  return made;
}

void free_pawn_hash_table() {
  for (p_hashentry_t*& table : PawnHashTable) {
    delete[] table;
    table = nullptr;
  }
  PawnHashTables = 0;
}

p_hashentry_t* analyse_pawn_structure(const position_t* pos, int thread_id) {
  assert(thread_id >= 0 && thread_id < PAWN_HASH_THREADS && PawnHashTable[thread_id]);
  p_hashentry_t* e = &PawnHashTable[thread_id][pos->pkey & (PAWN_HASH_SIZE - 1)];
  if (e->key == pos->pkey)
    return e;

  *e               = p_hashentry_t{};
  e->key           = pos->pkey;
  e->open_files[0] = e->open_files[1] = 0xFF;
  analyse_colour(pos, WHITE, e);
  analyse_colour(pos, BLACK, e);
  e->centre = uint8_t(centre_type(pos));
  return e;
}
