#include "safety.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <initializer_list>
#include <iterator>


namespace {

// The king zone of a White king: its neighbours (KingSteps) and the three
// squares two ranks in front of it.  A Black king's zone is the same, negated.
constexpr int ZoneFront[3] = { 31, 32, 33 };

// Danger of the king's square alone, by the square seen from its owner; one
// line per rank, rank 1 first, files a to h.
// clang-format off
constexpr uint8_t InitKingDanger[64] = {
   2,  0,  2,  5,  5,  2,  0,  2,
   2,  2,  4,  8,  8,  4,  2,  2,
   7, 10, 12, 12, 12, 12, 10,  7,
  15, 15, 15, 15, 15, 15, 15, 15,
  15, 15, 15, 15, 15, 15, 15, 15,
  15, 15, 15, 15, 15, 15, 15, 15,
  15, 15, 15, 15, 15, 15, 15, 15,
   0,  0,  0,  0,  0,  0,  0,  0,
};

// Attacker-type set bits.
constexpr int PawnStormBit = 1, KnightBit = 2, BishopBit = 4, RookBit = 8, QueenBit = 16;

// Extra danger by the set of attacking piece types (row) and the number of
// attacking pieces (column, 0 to 7).
constexpr uint8_t AttackPatternBonus[32][8] = {
  {  0,  2,  6,  9, 10, 11, 11, 11 },  //  0
  {  0,  0,  0,  0,  0,  0,  0,  0 },  //  1 pawn
  {  0,  0,  2,  4,  4,  4,  4,  4 },  //  2 knight
  {  0,  0,  0,  0,  0,  0,  0,  0 },  //  3
  {  0,  0,  2,  4,  4,  4,  4,  4 },  //  4 bishop
  {  0,  0,  0,  0,  0,  0,  0,  0 },  //  5
  {  2,  2,  2,  4,  4,  4,  4,  4 },  //  6
  {  3,  3,  3,  3,  3,  3,  3,  3 },  //  7
  {  0,  0,  5,  5,  6,  7,  7,  7 },  //  8 rook
  {  2,  2,  2,  2,  2,  2,  2,  2 },  //  9
  {  5,  5,  5,  5,  5,  5,  5,  5 },  // 10
  {  5,  5,  5,  5,  5,  5,  5,  5 },  // 11
  {  5,  5,  5,  5,  5,  5,  5,  5 },  // 12
  {  5,  5,  5,  5,  5,  5,  5,  5 },  // 13
  {  5,  5,  5,  5,  5,  5,  5,  5 },  // 14
  {  5,  5,  5,  5,  5,  5,  5,  5 },  // 15
  {  2,  2,  6,  9, 10, 11, 11, 11 },  // 16 queen
  {  3,  3,  3,  3,  3,  3,  3,  3 },  // 17
  {  5,  5,  5,  8, 10, 10, 10, 10 },  // 18
  {  7,  7,  7,  7,  7,  7,  7,  7 },  // 19
  {  5,  5,  5,  8, 10, 10, 10, 10 },  // 20
  {  7,  7,  7,  7,  7,  7,  7,  7 },  // 21
  {  8,  8,  8,  8, 10, 10, 10, 10 },  // 22
  {  8,  8,  8,  8,  8,  8,  8,  8 },  // 23
  {  6,  6,  6,  9, 10, 11, 11, 11 },  // 24
  {  7,  7,  7,  7,  7,  7,  7,  7 },  // 25
  {  9,  9,  9,  9, 10, 11, 11, 11 },  // 26
  {  9,  9,  9,  9,  9,  9,  9,  9 },  // 27
  {  9,  9,  9,  9, 10, 11, 11, 11 },  // 28
  {  9,  9,  9,  9,  9,  9,  9,  9 },  // 29
  { 10, 10, 10, 10, 10, 11, 11, 11 },  // 30
  { 10, 10, 10, 10, 10, 10, 10, 10 },  // 31
};
// clang-format on

// Penalty per 4096 of the attacker's non-pawn material, by danger index:
// listed up to 24, then rising by 10 from 100 at 25 to 650 at 80, flat after.
constexpr int SafetyTableSize = 100;

constexpr auto SafetyTable = [] {
  std::array<int, SafetyTableSize> t{};
  constexpr int head[25] = { 0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 8, 10, 13, 16, 20, 25, 30, 36, 42, 48, 55, 62, 70, 80, 90 };
  for (int i = 0; i < SafetyTableSize; i++)
    t[i] = i < 25 ? head[i] : std::min(100 + 10 * (i - 25), 650);
  return t;
}();

static_assert(KingAttackerBit[KNIGHT] == KnightBit && KingAttackerBit[BISHOP] == BishopBit
                  && KingAttackerBit[ROOK] == RookBit && KingAttackerBit[QUEEN] == QueenBit,
              "the attacker-type bits of the header and of the pattern table agree");

}  // namespace

uint16_t    KingZoneBoard[2][120][256];
uint8_t     AttackDeltaMask[2][256];
uint8_t     AttackDirections[15][256];
step_info_t StepInfo[14][256];

void init_safety() {
  auto in_zone = [](int d) {
    AttackDeltaMask[WHITE][128 + d] = 1;
    AttackDeltaMask[BLACK][128 - d] = 1;
  };
  for (int d : KingSteps)
    in_zone(d);
  for (int d : ZoneFront)
    in_zone(d);
  for (int c = WHITE; c <= BLACK; c++)
    for (int k = 0; k < 120; k++)
      for (int t = -64; t < 192; t++) {
        int bits = 0;
        if (square_is_ok(k) && square_is_ok(t)) {
          if (AttackDeltaMask[c][128 + t - k])
            bits |= KING_ZONE_BIT;
          for (int n = 0; n < 8; n++)
            if (t - k == KingSteps[n])
              bits |= 1 << n;
        }
        KingZoneBoard[c][k][64 + t] = uint16_t(bits);
      }

  for (int code = 1; code <= 13; code++)
    for (int mask = 1; mask < 256; mask++)
      StepInfo[code][mask] = { Directions[code][std::countr_zero(unsigned(mask))], mask & (mask - 1) };

  // A piece's directions towards every king square at the same difference;
  // pieces on the board are ignored, sliders run to the edge.
  for (auto& row : AttackDirections)
    std::fill(std::begin(row), std::end(row), uint8_t(0));
  for (int k = 0; k < 128; k++) {
    if (!square_is_ok(k))
      continue;
    for (int attacker = WHITE; attacker <= BLACK; attacker++)
      for (int type = PAWN; type <= QUEEN; type++) {
        int code = make_piece(attacker, type);
        for (int s = 0; s < 128; s++) {
          if (!square_is_ok(s) || s == k)
            continue;
          for (int j = 0; Directions[code][j]; j++)
            for (int t = s + Directions[code][j]; square_is_ok(t); t += Directions[code][j]) {
              if (AttackDeltaMask[attacker ^ 1][128 + t - k])
                AttackDirections[code][128 + s - k] |= uint8_t(1 << j);
              if (!SlidingArray[code])
                break;
            }
        }
      }
  }
}

bool defended_by_non_king(const position_t* pos, int square, int side) {
  int pawn = make_piece(side, PAWN), behind = square - PawnPush[side];
  if (pos->board(behind - 1) == pawn || pos->board(behind + 1) == pawn)
    return true;
  for (int sq = first_square(pos, make_piece(side, KNIGHT)); sq <= 0x77; sq = pos->piece_list[sq].n)
    if (AttackData[sq - square].may_attack & KNIGHT_BIT)
      return true;
  auto slider_reaches = [&](int sq, int bit) {
    const attack_data_t& ad = AttackData[sq - square];
    if (!(ad.may_attack & bit))
      return false;
    int t = sq + ad.step;
    while (t != square && pos->board(t) == EMPTY)
      t += ad.step;
    return t == square;
  };
  for (int sq = first_square(pos, make_piece(side, BISHOP)); sq <= 0x77; sq = pos->piece_list[sq].n)
    if (slider_reaches(sq, BISHOP_BIT))
      return true;
  for (int sq = first_square(pos, make_piece(side, ROOK)); sq <= 0x77; sq = pos->piece_list[sq].n)
    if (slider_reaches(sq, ROOK_BIT))
      return true;
  for (int sq = first_square(pos, make_piece(side, QUEEN)); sq <= 0x77; sq = pos->piece_list[sq].n)
    if (slider_reaches(sq, QUEEN_BIT))
      return true;
  return false;
}

int evaluate_king_safety(const position_t* pos, int side, int shield, int open_files) {
  int x = side ^ 1;
  if (pos->piece_count[x][QUEEN] == 0)
    return 0;

  // Enemy pieces whose lines reach the king zone, one piece type at a time,
  // so that the code and whether it slides are constants in each copy of
  // the walk; each walks only its directions that can reach the zone.
  int             k         = king_square(pos, side);
  const uint16_t* zone      = KingZoneBoard[side][k] + 64;  // zone[t] for a square t
  king_attack_t   attack    = {};
  auto            attackers = [&](int type) {
    int            code    = make_piece(x, type);
    bool           sliding = type != KNIGHT;
    bool           heavy   = type == QUEEN || type == ROOK;
    const uint8_t* reach   = AttackDirections[code] + 128 - k;  // reach[s] for a piece on s
    for (int s = first_square(pos, code); s <= 0x77; s = pos->piece_list[s].n) {
      int hit = 0;
      for (int dirs = reach[s]; dirs; dirs = StepInfo[code][dirs].next) {
        int step = StepInfo[code][dirs].step;
        for (int t = s + step; square_is_ok(t); t += step) {
          hit |= zone[t];
          if (!sliding || pos->board(t) != EMPTY)
            break;
        }
      }
      bool beside_open_file = heavy && (open_files & 1 << file_of(s)) && std::abs(file_of(s) - file_of(k)) <= 1;
      add_king_attacker(&attack, type, hit, beside_open_file);
    }
  };
  attackers(QUEEN);
  attackers(ROOK);
  attackers(BISHOP);
  attackers(KNIGHT);
  return king_safety_penalty(pos, side, shield, &attack);
}

int king_safety_penalty(const position_t* pos, int side, int shield, const king_attack_t* attack) {
  int x = side ^ 1;
  if (pos->piece_count[x][QUEEN] == 0)
    return 0;

  // Step 1. Every hit of an enemy piece on a square next to the king counts,
  // twice when the defender has no piece on that square.  The counts per
  // square sit in the bytes of attack->hits (their sum is below 256), so
  // each square hit is asked about once however many pieces hit it.
  int k      = king_square(pos, side);
  int number = attack->number, types = attack->types;
  int attacked = int((attack->hits * 0x0101010101010101) >> 56), undefended = 0;
  for (uint64_t h = attack->hits; h;) {
    int byte = std::countr_zero(h) / 8;
    int n    = int(h >> (8 * byte)) & 0xFF;
    h &= ~(uint64_t(0xFF) << (8 * byte));
    if (!defended_by_non_king(pos, k + KingSteps[byte], side))
      undefended += n;
  }

  // Step 2. Enemy pawns storming the squares in front of the king, only when
  // pieces already hit its neighbours.
  if (attacked > 0) {
    int up         = side == WHITE ? 1 : -1;
    int enemy_pawn = make_piece(x, PAWN);
    // A square beside the king or in front of it that no defending piece
    // covers counts, the holes of the 0x88 board beyond the a- and h-files
    // included (they are within a file of the board, where the attack
    // tables and the board's margin are defined), so a king on the edge
    // counts as the more exposed to a storm.
    auto cover = [&](int t) {
      if (!defended_by_non_king(pos, t, side))
        undefended++;
    };
    auto storm = [&](int offset, int weight, std::initializer_list<int> covered) {
      if (pos->board(k + up * offset) != enemy_pawn)
        return;
      attacked += weight;
      for (int d : covered)
        cover(k + up * d);
      types |= PawnStormBit;
    };
    storm(16, 2, { 1, -1 });
    storm(32, 2, { 17, 15 });
    storm(31, 1, { 16 });
    storm(33, 1, { 16 });
    storm(30, 1, { 15 });
    storm(34, 1, { 17 });
  }

  // Step 3. The danger index, bounded to the table, and the penalty in
  // proportion to the attacker's pieces.
  number    = std::min(number, 7);
  int index = InitKingDanger[sq64(k ^ (side * 0x70))] + 2 * AttackPatternBonus[types][number]
            + 3 * (undefended + attacked) - shield / 2;
  index               = std::clamp(index, 0, SafetyTableSize - 1);
  int attacker_pieces = pos->material[x] - 256 * pos->piece_count[x][PAWN];
  return -(attacker_pieces * SafetyTable[index]) / 4096;
}
