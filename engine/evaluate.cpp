#include "evaluate.h"

#include <algorithm>
#include <bit>
#include <string>

#include "bitboard.h"
#include "distance.h"
#include "material.h"
#include "move.h"
#include "pawns.h"
#include "position.h"
#include "ucioption.h"

int GrainSize = 4;

int WeightMobilityMidgame      = 256;
int WeightMobilityEndgame      = 256;
int WeightPawnStructureMidgame = 256;
int WeightPawnStructureEndgame = 256;
int WeightPassedPawnsMidgame   = 256;
int WeightPassedPawnsEndgame   = 256;
int WeightKingSafety[2]        = { 256, 256 };

int KingSafetyTable[100];

PawnInfoTable*     PawnTable[EvalThreadSlots];
MaterialInfoTable* MaterialTable[EvalThreadSlots];
uint8_t            BitCount8Bit[256];

namespace {

// ---- Driver ----------------------------------------------------------------

// Non-pawn material of both sides at which the phase is pure middle game or
// pure endgame; their difference is 8192.
constexpr int MidgameLimit = 2 * QueenValueMidgame + 2 * RookValueMidgame + 6 * BishopValueMidgame + 325;
constexpr int EndgameLimit = 4 * RookValueMidgame - 325;
static_assert(MidgameLimit == 13007 && EndgameLimit == 4815 && MidgameLimit - EndgameLimit == 8192);

// Files c..f on ranks 2..4 for White and 5..7 for Black.
constexpr Bitboard SpaceMask[2] = { 0x000000003C3C3C00ULL, 0x003C3C3C00000000ULL };

// Returned for a side to move that has a queen mate in one.
constexpr int MateThreatValue = 8 * QueenValueMidgame;

// A static score must never read as a mate (29800 and beyond print as mate)
// nor reach the search's bounds; the largest static score, a multiple of 4.
constexpr int MaxStaticValue = 29796;

// ---- Pieces ----------------------------------------------------------------

constexpr int KnightAttackWeight = 2;
constexpr int BishopAttackWeight = 2;
constexpr int RookAttackWeight   = 3;
constexpr int QueenAttackWeight  = 5;

// Mobility bonus by the number of squares a piece reaches; knights and
// bishops count the same in both phases.
constexpr int MidgameKnightMobilityBonus[9]      = { -30, -20, -10, 0, 10, 20, 25, 30, 30 };
constexpr int MidgameBishopMobilityBonus[16]     = { -30, -15, 0, 15, 30, 45, 58, 66, 72, 76, 78, 80, 81, 82, 83, 83 };
constexpr const auto& EndgameKnightMobilityBonus = MidgameKnightMobilityBonus;
constexpr const auto& EndgameBishopMobilityBonus = MidgameBishopMobilityBonus;
constexpr int         MidgameRookMobilityBonus[16] = { -18, -12, -6, 0, 6, 12, 16, 21, 24, 27, 28, 29, 30, 31, 32, 33 };
constexpr int EndgameRookMobilityBonus[16]  = { -30, -18, -6, 6, 18, 30, 42, 54, 66, 74, 78, 80, 81, 82, 83, 83 };
constexpr int MidgameQueenMobilityBonus[32] = { -10, -8, -6, -4, -2, 0,  2,  4,  6,  8,  10, 12, 13, 14, 15, 16,
                                                16,  16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16 };
constexpr int EndgameQueenMobilityBonus[32] = { -20, -15, -10, -5, 0,  5,  10, 15, 19, 23, 27, 29, 30, 30, 30, 30,
                                                30,  30,  30,  30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30 };

// Outpost bonus by relative square, one rank per line, rank 1 first.
constexpr int KnightOutpostBonus[64] = { 0, 0,  0,  0,  0,  0,  0,  0, 0, 0, 0,  0,  0,  0,  0, 0,
                                         0, 0,  5,  10, 10, 5,  0,  0, 0, 5, 20, 30, 30, 20, 5, 0,
                                         0, 10, 30, 40, 40, 30, 10, 0, 0, 5, 20, 20, 20, 20, 5, 0,
                                         0, 0,  0,  0,  0,  0,  0,  0, 0, 0, 0,  0,  0,  0,  0, 0 };

constexpr int BishopOutpostBonus[64] = { 0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  0,  0,  0,  0,  0,  0, 5, 5, 5, 5,
                                         0, 0, 0, 5, 10, 10, 10, 10, 5, 0, 0, 10, 20, 20, 20, 20, 10, 0, 0, 5, 8, 8,
                                         8, 8, 5, 0, 0,  0,  0,  0,  0, 0, 0, 0,  0,  0,  0,  0,  0,  0, 0, 0 };

constexpr int RookOpenFileBonus        = 40;
constexpr int RookHalfOpenFileBonus    = 20;
constexpr int MidgameRookOn7thBonus    = 50;
constexpr int EndgameRookOn7thBonus    = 100;
constexpr int MidgameQueenOn7thBonus   = 25;
constexpr int EndgameQueenOn7thBonus   = 50;
constexpr int TrappedRookPenalty       = 180;
constexpr int TrappedRookMobilityStep  = 16;
constexpr int TrappedRookMaxMobility   = 6;
constexpr int TrappedBishopA7H7Penalty = 300;
constexpr int TrappedBishopA1H1Penalty = 100;

// a7/h7 for White, a2/h2 for Black; a1/h1 for White, a8/h8 for Black.
constexpr Bitboard MaskA7H7[2] = { 0x0081000000000000ULL, 0x0000000000008100ULL };
constexpr Bitboard MaskA1H1[2] = { 0x0000000000000081ULL, 0x8100000000000000ULL };

// ---- King safety -------------------------------------------------------------

// Starting king-danger index by the king's relative square, rank 1 first.
constexpr int KingSquareDanger[64] = { 2,  0,  2,  5,  5,  2,  0,  2,  2,  2,  4,  8,  8,  4,  2,  2,
                                       7,  10, 12, 12, 12, 12, 10, 7,  15, 15, 15, 15, 15, 15, 15, 15,
                                       15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                                       15, 15, 15, 15, 15, 15, 15, 15, 0,  0,  0,  0,  0,  0,  0,  0 };

constexpr int ShelterRank1Bonus = 64;
constexpr int ShelterRank2Bonus = 32;
constexpr int ShelterRank3Bonus = 16;
constexpr int MaxAttackerUnits  = 25;
constexpr int MaxDangerIndex    = 99;

// ---- Passed pawns ------------------------------------------------------------

// r is the pawn's rank counted from its own side (RANK_2 = 1 ... RANK_7 = 6);
// most bonuses scale with tr = (r - 1)(r - 2), which is 0 up to the third rank.
constexpr int PassedMidgamePerTr     = 20;  // middle-game bonus, × tr
constexpr int PassedEndgameBase      = 10;  // endgame bonus before the path and kings:
constexpr int PassedEndgamePerRankSq = 10;  //   base + this × (r - 1)²
constexpr int OwnKingToBlockPenalty  = 3;   // × tr per step of our king to the square in front
constexpr int OwnKingBeyondPenalty   = 1;   // × tr per step of our king to the square beyond it
constexpr int TheirKingToBlockBonus  = 6;   // × tr per step of their king to the square in front

// The path to promotion, × tr, when the square in front is empty.
constexpr int FreeDefendedPathBonus     = 17;  // nothing blocks or attacks it, and we defend all of it
constexpr int FreePathBonus             = 15;  // nothing blocks or attacks it
constexpr int DefendedAttackedPathBonus = 13;  // attacked, but every attacked square is defended
constexpr int AttackedPathBonus         = 8;   // attacked, with undefended squares
constexpr int DefendedBlockedPathBonus  = 6;   // blocked, every blocked or attacked square defended
constexpr int NoOwnPieceInFrontBonus    = 1;   // none of our pieces stands on the path

// Support by our own pawns, × (r - 1).
constexpr int SideBySideSupportBonus = 20;  // a neighbour on the same rank
constexpr int PawnProtectedBonus     = 12;  // a pawn defends it

// Rook pawns: a quarter more against a lone knight, a quarter less against
// rooks or queens.
constexpr int RookPawnShareDivisor = 4;

// Unstoppable pawns (the enemy has pawns only and its king cannot catch one):
// the side that queens first wins UnstoppablePawnValue less UnstoppablePerMove
// for each move it needs; when both have one, only a lead of at least
// UnstoppableLeadPlies plies counts.
constexpr int UnstoppablePawnValue = 1280;
constexpr int UnstoppablePerMove   = 64;
constexpr int UnstoppableLeadPlies = 3;
constexpr int NoUnstoppablePawn    = 100;  // moves to queen while none is found

// ---- Weights -----------------------------------------------------------------

constexpr int WeightScaleNormal     = 256;
constexpr int WeightScaleKingSafety = 272;

// ---- Helpers -----------------------------------------------------------------

Value apply_weight(int v, int weight) { return Value(v * weight / 256); }

void add(EvalInfo& ei, Color us, int mg, int eg) {
  ei.mgValue += Value(Sign[us] * mg);
  ei.egValue += Value(Sign[us] * eg);
}

// King steps from s to the square given by file and rank numbers, which may
// lie one rank beyond the board.
int distance_to(Square s, int file, int rank) {
  return std::max(abs_difference(square_file(s), file), abs_difference(square_rank(s), rank));
}

// A rook or queen on the seventh rank holding the enemy king on the eighth.
bool on_seventh_against_king(const Position& pos, Square s, Color us) {
  return pawn_rank(us, s) == RANK_7 && pawn_rank(us, pos.king_square(opposite_color(us))) == RANK_8;
}

// Step 1 of every piece: its attack set is recorded, its attacks on the enemy
// king's zone are counted, and it returns the mobility count.
int record_attacks(const Position& pos, Bitboard b, PieceType pt, int attackWeight, Color us, EvalInfo& ei) {
  const Color them = opposite_color(us);
  ei.attackedBy[us][pt] |= b;
  if (b & ei.kingZone[us]) {
    ei.kingAttackerCount[us]++;
    ei.kingAttackerWeight[us] += attackWeight;
    ei.kingAdjacentAttacks[us] += count_1s_max_15(b & ei.attackedBy[them][KING]);
  }
  const Bitboard targets = b & ~pos.pieces_of_color(us);
  return pt == QUEEN ? count_1s(targets) : count_1s_max_15(targets);
}

void add_mobility(EvalInfo& ei, Color us, int mg, int eg) {
  ei.mgMobility += Value(Sign[us] * mg);
  ei.egMobility += Value(Sign[us] * eg);
}

// Knights and bishops that no enemy pawn can ever attack.
void evaluate_outpost(const Position& pos, Square s, Color us, const int table[64], EvalInfo& ei) {
  const Color them = opposite_color(us);
  if (pos.pawns_of_color(them) & OutpostMask[us][s])
    return;

  const int base  = table[relative_square(us, s)];
  int       bonus = base;
  if (base != 0 && (pos.pawns_of_color(us) & pos.pawn_attacks(them, s))) {
    bonus                 = base + base / 2;
    const Bitboard minors = pos.pieces_of_color_and_type(them, KNIGHT) | pos.bishops_of_color(them);
    if (!(minors & SquaresByColorBB[square_color(s)]))
      bonus += base;
  }
  add(ei, us, bonus, bonus);
}

// Both colours' pawn-storm sums against kings on opposite wings.
void evaluate_pawn_storms(const Position& pos, EvalInfo& ei) {
  const File      wf = File(square_file(pos.king_square(WHITE)));
  const File      bf = File(square_file(pos.king_square(BLACK)));
  const PawnInfo* pi = ei.pawnInfo;
  if (wf <= FILE_D && bf >= FILE_E)
    ei.mgValue += Value(pi->kingside_storm_value(WHITE) - pi->queenside_storm_value(BLACK));
  else if (wf >= FILE_E && bf <= FILE_D)
    ei.mgValue += Value(pi->queenside_storm_value(WHITE) - pi->kingside_storm_value(BLACK));
}

// Weight conversion of a percentage option: (v * 256 / 100) * scale / 256.
int weight_option(const char* name, int scale) {
  const int v = get_option_value_spin(name);
  return (v * 256 / 100) * scale / 256;
}

Value clamp_static(int v) { return Value(std::clamp(v, -MaxStaticValue, MaxStaticValue)); }

// A field added to EvalInfo must be added to clear_eval_info too.
static_assert(sizeof(void*) != 8 || sizeof(EvalInfo) == 216, "clear_eval_info clears every field of EvalInfo");

// The record as EvalInfo() leaves it (all zero, no tables, no mate threats),
// written field by field: for a whole-record clear the compiler emits a string
// instruction whose start-up costs more than these stores, at every node.
void clear_eval_info(EvalInfo& ei) {
  ei.mgValue = ei.egValue = Value(0);
  ei.materialInfo         = nullptr;
  ei.pawnInfo             = nullptr;
  for (Color c = WHITE; c <= BLACK; ++c) {
    for (Bitboard& b : ei.attackedBy[c])
      b = EmptyBoardBB;
    ei.kingZone[c]          = EmptyBoardBB;
    ei.kingAttackerCount[c] = ei.kingAttackerWeight[c] = ei.kingAdjacentAttacks[c] = 0;
    ei.mateThreat[c]                                                               = MOVE_NONE;
  }
  ei.mgMobility = ei.egMobility = ei.futilityMargin = Value(0);
}

}  // namespace

// ---- Game phase ------------------------------------------------------------

Phase Position::game_phase() const {
  const int npm = non_pawn_material(WHITE) + non_pawn_material(BLACK);
  if (npm >= MidgameLimit)
    return PHASE_MIDGAME;
  if (npm <= EndgameLimit)
    return PHASE_ENDGAME;
  return Phase((npm - EndgameLimit) * 128 / (MidgameLimit - EndgameLimit));
}

// ---- Weights and king-safety table ------------------------------------------

void read_weights(Color sideToMove) {
  WeightMobilityMidgame                        = weight_option("Mobility (Middle Game)", WeightScaleNormal);
  WeightMobilityEndgame                        = weight_option("Mobility (Endgame)", WeightScaleNormal);
  WeightPawnStructureMidgame                   = weight_option("Pawn Structure (Middle Game)", WeightScaleNormal);
  WeightPawnStructureEndgame                   = weight_option("Pawn Structure (Endgame)", WeightScaleNormal);
  WeightPassedPawnsMidgame                     = weight_option("Passed Pawns (Middle Game)", WeightScaleNormal);
  WeightPassedPawnsEndgame                     = weight_option("Passed Pawns (Endgame)", WeightScaleNormal);
  WeightKingSafety[sideToMove]                 = weight_option("Cowardice", WeightScaleKingSafety);
  WeightKingSafety[opposite_color(sideToMove)] = weight_option("Aggressiveness", WeightScaleKingSafety);
  // "Space" is not a registered option: WeightSpace is a constant.
  read_king_safety_parameters();
}

void read_king_safety_parameters() {
  // The seven check bonuses have no registered options either: they are
  // constants.

  const double           a     = get_option_value_spin("King Safety Coefficient") / 100.0;
  const double           b     = get_option_value_spin("King Safety X Intercept");
  const int              m     = get_option_value_spin("King Safety Max Slope");
  const int              cap   = get_option_value_spin("King Safety Max Value") * 256 / 100;
  const std::string_view curve = get_option_value_string("King Safety Curve");

  int* t = KingSafetyTable;
  for (int i = 0; i < 100; i++) {
    if (i < b)
      t[i] = 0;
    else if (curve == "Quadratic")
      t[i] = int((a * (i - b)) * (i - b));
    else if (curve == "Linear")
      t[i] = int((100.0 * a) * (i - b));
    // any other curve name leaves the entry as it was
  }

  // Limit the slope: from the first step that is too steep, rise by m.
  for (int i = 0; i < 99; i++)
    if (t[i + 1] - t[i] > m) {
      for (int j = i + 1; j < 100; j++)
        t[j] = t[j - 1] + m;
      break;
    }

  for (int i = 0; i < 100; i++)
    t[i] = std::min(t[i], cap);
}

// ---- Per-thread tables -------------------------------------------------------

void init_eval(int threads) {
  // The slots bound the thread count; "Threads" values outside 1..8 end here.
  threads = std::clamp(threads, 1, EvalThreadSlots);

  for (int i = 0; i < threads; i++) {
    if (!PawnTable[i])
      PawnTable[i] = new PawnInfoTable(16384);
    if (!MaterialTable[i])
      MaterialTable[i] = new MaterialInfoTable(1024);
  }
  for (int i = threads; i < EvalThreadSlots; i++) {
    delete PawnTable[i];
    PawnTable[i] = nullptr;
    delete MaterialTable[i];
    MaterialTable[i] = nullptr;
  }
  for (int b = 0; b < 256; b++)
    BitCount8Bit[b] = uint8_t(std::popcount(unsigned(b)));
}

void quit_eval() {
  for (int i = 0; i < EvalThreadSlots; i++) {
    delete PawnTable[i];
    PawnTable[i] = nullptr;
    delete MaterialTable[i];
    MaterialTable[i] = nullptr;
  }
}

// ---- Static evaluation -------------------------------------------------------

// The terms below are functions of their own (the tests call them one by
// one); inside the evaluation, which runs at nearly every node, they are
// compiled in place (flatten), without a call per piece.
[[gnu::flatten]] Value evaluate(const Position& pos, EvalInfo& ei, int threadID) {
  // Step 1. A clean record; both scale factors normal.
  clear_eval_info(ei);
  ScaleFactor factor[2] = { SCALE_FACTOR_NORMAL, SCALE_FACTOR_NORMAL };

  // Step 2. Material and piece-square sums kept by the position.
  ei.mgValue = pos.mg_value();
  ei.egValue = pos.eg_value();

  // Step 3. Material imbalance from the thread's material cache.
  ei.materialInfo = MaterialTable[threadID]->get_material_info(pos);
  ei.mgValue += ei.materialInfo->mg_value();
  ei.egValue += ei.materialInfo->eg_value();

  // Step 4. Scale factors: a scaling function's verdict or the stored factor.
  factor[WHITE] = ei.materialInfo->scale_factor(pos, WHITE);
  factor[BLACK] = ei.materialInfo->scale_factor(pos, BLACK);

  // Step 5. A known ending has its own evaluation, used as it stands (but
  // kept out of the mate range like every static score).
  if (ei.materialInfo->specialized_eval_exists())
    return clamp_static(ei.materialInfo->evaluate(pos));

  // Step 6. Game phase.
  const Phase phase = pos.game_phase();

  // Step 7. Pawn structure from the thread's pawn cache.
  ei.pawnInfo = PawnTable[threadID]->get_pawn_info(pos);
  ei.mgValue += apply_weight(ei.pawnInfo->mg_value(), WeightPawnStructureMidgame);
  ei.egValue += apply_weight(ei.pawnInfo->eg_value(), WeightPawnStructureEndgame);

  // Step 8. King attack sets, and each side's target zone: the squares next
  // to the enemy king plus one rank further toward the attacker.
  ei.attackedBy[WHITE][KING] = pos.king_attacks(pos.king_square(WHITE));
  ei.attackedBy[BLACK][KING] = pos.king_attacks(pos.king_square(BLACK));
  ei.kingZone[WHITE]         = ei.attackedBy[BLACK][KING] | (ei.attackedBy[BLACK][KING] >> 8);
  ei.kingZone[BLACK]         = ei.attackedBy[WHITE][KING] | (ei.attackedBy[WHITE][KING] << 8);

  // Step 9. Pawn attacks; pawns next to the enemy king count as half an attacker each.
  const Bitboard wp          = pos.pawns_of_color(WHITE);
  const Bitboard bp          = pos.pawns_of_color(BLACK);
  ei.attackedBy[WHITE][PAWN] = ((wp << 9) & ~FileBB[FILE_A]) | ((wp << 7) & ~FileBB[FILE_H]);
  ei.attackedBy[BLACK][PAWN] = ((bp >> 7) & ~FileBB[FILE_A]) | ((bp >> 9) & ~FileBB[FILE_H]);
  ei.kingAttackerCount[WHITE] += count_1s_max_15(ei.attackedBy[WHITE][PAWN] & ei.attackedBy[BLACK][KING]) / 2;
  ei.kingAttackerCount[BLACK] += count_1s_max_15(ei.attackedBy[BLACK][PAWN] & ei.attackedBy[WHITE][KING]) / 2;

  // Step 10. Pieces of each colour; a colour's attack union exists only
  // after its own pass.
  for (Color us = WHITE; us <= BLACK; ++us) {
    Bitboard b = pos.pieces_of_color_and_type(us, KNIGHT);
    while (b)
      evaluate_knight(pos, pop_1st_bit(&b), us, ei);

    b = pos.bishops_of_color(us);
    while (b)
      evaluate_bishop(pos, pop_1st_bit(&b), us, ei);

    b = pos.pieces_of_color_and_type(us, ROOK);
    while (b)
      evaluate_rook(pos, pop_1st_bit(&b), us, ei);

    b = pos.pieces_of_color_and_type(us, QUEEN);
    while (b)
      evaluate_queen(pos, pop_1st_bit(&b), us, ei);

    b = pos.bishops_of_color(us) & MaskA7H7[us];
    while (b)
      evaluate_trapped_bishop_a7h7(pos, pop_1st_bit(&b), us, ei);

    if (Chess960) {
      b = pos.bishops_of_color(us) & MaskA1H1[us];
      while (b)
        evaluate_trapped_bishop_a1h1(pos, pop_1st_bit(&b), us, ei);
    }

    ei.attackedBy[us][0] = ei.attackedBy[us][PAWN] | ei.attackedBy[us][KNIGHT] | ei.attackedBy[us][BISHOP]
                         | ei.attackedBy[us][ROOK] | ei.attackedBy[us][QUEEN] | ei.attackedBy[us][KING];
  }

  // Step 11. Kings, after every attack set is complete.
  evaluate_king(pos, pos.king_square(WHITE), WHITE, ei);
  evaluate_king(pos, pos.king_square(BLACK), BLACK, ei);

  // Step 12. Passed pawns.
  if (ei.pawnInfo->passed_pawns())
    evaluate_passed_pawns(pos, ei);

  // Step 13. Pawn storms and space, which matter only while pieces remain.
  if (phase > PHASE_ENDGAME) {
    evaluate_pawn_storms(pos, ei);
    if (WeightSpace != 0 && ei.materialInfo->space_weight() > 0) {
      evaluate_space(pos, WHITE, ei);
      evaluate_space(pos, BLACK, ei);
    }
  }

  // Step 14. Mobility.
  ei.mgValue += apply_weight(ei.mgMobility, WeightMobilityMidgame);
  ei.egValue += apply_weight(ei.egMobility, WeightMobilityEndgame);

  // Step 15. Opposite-coloured bishops draw: scale down the stronger side's
  // endgame value unless the material entry already scaled it.
  if (phase < PHASE_MIDGAME && pos.bishop_count(WHITE) == 1 && pos.bishop_count(BLACK) == 1
      && square_color(pos.bishop_list(WHITE, 0)) != square_color(pos.bishop_list(BLACK, 0))
      && ((ei.egValue > 0 && factor[WHITE] == SCALE_FACTOR_NORMAL)
          || (ei.egValue < 0 && factor[BLACK] == SCALE_FACTOR_NORMAL))) {
    ScaleFactor sf;
    if (pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK) == 2 * BishopValueMidgame)
      sf = ScaleFactor(count_1s(pos.pawns()) == 1 ? 8 : 32);
    else
      sf = ScaleFactor(50);
    for (Color c = WHITE; c <= BLACK; ++c)
      if (factor[c] == SCALE_FACTOR_NORMAL)
        factor[c] = sf;
  }

  // Step 16. Blend the two halves by phase and round to the grain.
  const Value v = scale_by_game_phase(ei.mgValue, ei.egValue, phase, factor);

  // Step 17. Side to move's point of view; a mate in one for the side to
  // move outweighs everything else. 20480 - s alone would fall, and turn
  // negative, for a side to move already more than half of it ahead: such a
  // score stays as it is, so the result never drops below 10240.
  const Color stm = pos.side_to_move();
  const int   s   = Sign[stm] * int(v);
  if (ei.mateThreat[stm] != MOVE_NONE)
    return clamp_static(std::max(MateThreatValue - s, s));
  return clamp_static(s);
}

Value scale_by_game_phase(Value mg, Value eg, Phase ph, const ScaleFactor factor[2]) {
  const int egScaled = int(eg) > 0 ? int(eg) * int(factor[WHITE]) / 64 : int(eg) * int(factor[BLACK]) / 64;
  const int v        = (int(mg) * int(ph) + egScaled * (128 - int(ph))) / 128;
  return Value(v & ~(GrainSize - 1));
}

void evaluate_space(const Position& pos, Color us, EvalInfo& ei) {
  const Color    them = opposite_color(us);
  const Bitboard ours = pos.pawns_of_color(us);

  // Space squares without own pawns, out of reach of enemy pawns, and not
  // attacked by the enemy unless also covered by us.
  const Bitboard safe =
      SpaceMask[us] & ~ours & ~ei.attackedBy[them][PAWN] & (ei.attackedBy[us][0] | ~ei.attackedBy[them][0]);

  // Squares up to three ranks behind each own pawn count twice.
  Bitboard behind = ours;
  behind |= us == WHITE ? behind >> 8 : behind << 8;
  behind |= us == WHITE ? behind >> 16 : behind << 16;

  const int space = count_1s_max_15(safe) + count_1s_max_15(behind & safe);
  const int x     = space * ei.materialInfo->space_weight() * WeightSpace / 256;
  ei.mgValue += Value(Sign[us] * x);
}

// ---- Pieces --------------------------------------------------------------------

void evaluate_knight(const Position& pos, Square s, Color us, EvalInfo& ei) {
  const int m = record_attacks(pos, pos.knight_attacks(s), KNIGHT, KnightAttackWeight, us, ei);
  add_mobility(ei, us, MidgameKnightMobilityBonus[m], EndgameKnightMobilityBonus[m]);
  evaluate_outpost(pos, s, us, KnightOutpostBonus, ei);
}

void evaluate_bishop(const Position& pos, Square s, Color us, EvalInfo& ei) {
  // A bishop sees through its own queens.
  const Bitboard occ = pos.occupied_squares() & ~pos.pieces_of_color_and_type(us, QUEEN);
  const int      m   = record_attacks(pos, bishop_attacks_bb(s, occ), BISHOP, BishopAttackWeight, us, ei);
  add_mobility(ei, us, MidgameBishopMobilityBonus[m], EndgameBishopMobilityBonus[m]);
  evaluate_outpost(pos, s, us, BishopOutpostBonus, ei);
}

void evaluate_rook(const Position& pos, Square s, Color us, EvalInfo& ei) {
  const Color     them = opposite_color(us);
  const File      f    = File(square_file(s));
  const PawnInfo* pi   = ei.pawnInfo;

  // Open and half-open files.
  if (pi->file_is_half_open(us, f)) {
    const int bonus = pi->file_is_half_open(them, f) ? RookOpenFileBonus : RookHalfOpenFileBonus;
    add(ei, us, bonus, bonus);
  }

  // Seventh rank, against a king on the last rank.
  if (on_seventh_against_king(pos, s, us))
    add(ei, us, MidgameRookOn7thBonus, EndgameRookOn7thBonus);

  // A rook sees through its own rooks and queens.
  const Bitboard occ = pos.occupied_squares() & ~pos.rooks_and_queens_of_color(us);
  const int      m   = record_attacks(pos, rook_attacks_bb(s, occ), ROOK, RookAttackWeight, us, ei);
  add_mobility(ei, us, MidgameRookMobilityBonus[m], EndgameRookMobilityBonus[m]);

  // A rook shut in by its own uncastled king, on a file with an own pawn.
  if (m > TrappedRookMaxMobility || pi->file_is_half_open(us, f))
    return;

  const Square ksq        = pos.king_square(us);
  const File   kf         = File(square_file(ksq));
  const bool   kingOnRank = pawn_rank(us, ksq) == RANK_1 || square_rank(ksq) == square_rank(s);
  if (!kingOnRank)
    return;

  const bool trapped = (kf >= FILE_E && f > kf && !pi->has_open_file_to_right(us, kf))
                    || (kf <= FILE_D && f < kf && !pi->has_open_file_to_left(us, kf));
  if (trapped) {
    int penalty = TrappedRookPenalty - TrappedRookMobilityStep * m;
    if (pos.can_castle_kingside(us) || pos.can_castle_queenside(us))
      penalty /= 2;
    ei.mgValue -= Value(Sign[us] * penalty);
  }
}

void evaluate_queen(const Position& pos, Square s, Color us, EvalInfo& ei) {
  if (on_seventh_against_king(pos, s, us))
    add(ei, us, MidgameQueenOn7thBonus, EndgameQueenOn7thBonus);

  const Bitboard occ = pos.occupied_squares();
  const Bitboard b   = rook_attacks_bb(s, occ) | bishop_attacks_bb(s, occ);
  const int      m   = record_attacks(pos, b, QUEEN, QueenAttackWeight, us, ei);
  add_mobility(ei, us, MidgameQueenMobilityBonus[m], EndgameQueenMobilityBonus[m]);
}

void evaluate_trapped_bishop_a7h7(const Position& pos, Square s, Color us, EvalInfo& ei) {
  const Color  them  = opposite_color(us);
  const bool   aFile = square_file(s) == FILE_A;
  const Square p     = relative_square(us, aFile ? SQ_B6 : SQ_G6);
  const Square q     = relative_square(us, aFile ? SQ_B8 : SQ_G8);

  // Shut in behind an enemy pawn it can neither take nor retreat from.
  if (pos.piece_on(p) == pawn_of_color(them) && pos.see(s, p) < 0 && pos.see(s, q) < 0)
    add(ei, us, -TrappedBishopA7H7Penalty, -TrappedBishopA7H7Penalty);
}

void evaluate_trapped_bishop_a1h1(const Position& pos, Square s, Color us, EvalInfo& ei) {
  const bool   aFile = square_file(s) == FILE_A;
  const Square p     = relative_square(us, aFile ? SQ_B2 : SQ_G2);
  const Square q     = relative_square(us, aFile ? SQ_B3 : SQ_G3);
  const Square r     = relative_square(us, aFile ? SQ_C3 : SQ_F3);

  // A corner bishop behind its own pawn (Chess960 starting squares).
  if (pos.piece_on(p) != pawn_of_color(us))
    return;

  int penalty;
  if (!pos.square_is_empty(q))
    penalty = 2 * TrappedBishopA1H1Penalty;
  else if (pos.piece_on(r) == pawn_of_color(us))
    penalty = TrappedBishopA1H1Penalty;
  else
    penalty = TrappedBishopA1H1Penalty / 2;
  add(ei, us, -penalty, -penalty);
}

// ---- King safety -----------------------------------------------------------------

void evaluate_king(const Position& pos, Square ksq, Color us, EvalInfo& ei) {
  const Color    them  = opposite_color(us);
  const bool     sente = pos.side_to_move() == them;
  const Bitboard occ   = pos.occupied_squares();

  // Step 1. Pawn shelter on the three ranks in front of a king that is still
  // on its own half of the board.
  int shelter = 0;
  if (pawn_rank(us, ksq) <= RANK_4) {
    const Bitboard p    = pos.pawns_of_color(us) & ThisAndNeighboringFilesBB[square_file(ksq)];
    const int      r    = square_rank(ksq);
    const int      step = us == WHITE ? 1 : -1;
    shelter             = ShelterRank1Bonus * BitCount8Bit[(p >> (8 * (r + step))) & 0xFF]
            + ShelterRank2Bonus * BitCount8Bit[(p >> (8 * (r + 2 * step))) & 0xFF]
            + ShelterRank3Bonus * BitCount8Bit[(p >> (8 * (r + 3 * step))) & 0xFF];
    ei.mgValue += Value(Sign[us] * shelter);
  }

  // Step 2. Danger needs an enemy queen, two attackers, heavy material and
  // an attack next to the king.
  if (pos.queen_count(them) < 1 || ei.kingAttackerCount[them] < 2
      || pos.non_pawn_material(them) < QueenValueMidgame + RookValueMidgame || ei.kingAdjacentAttacks[them] == 0)
    return;

  // Step 3. Squares next to the king that only the king defends.
  const Bitboard defendedByPieces = ei.attackedBy[us][PAWN] | ei.attackedBy[us][KNIGHT] | ei.attackedBy[us][BISHOP]
                                  | ei.attackedBy[us][ROOK] | ei.attackedBy[us][QUEEN];
  const Bitboard undefended = ei.attackedBy[us][KING] & ei.attackedBy[them][0] & ~defendedByPieces;

  // Step 4. The danger index starts from the attackers and their weight, the
  // attacks next to the king, the squares only the king defends, the shelter
  // and the king's square.
  int units = std::min(ei.kingAttackerCount[them] * ei.kingAttackerWeight[them] / 2, MaxAttackerUnits)
            + 3 * (ei.kingAdjacentAttacks[them] + count_1s_max_15(undefended)) - shelter / 32
            + KingSquareDanger[relative_square(us, ksq)];

  // Step 5. Supported queen contact checks, and whether one of them mates.
  const Bitboard themMinorsAndRooks =
      ei.attackedBy[them][PAWN] | ei.attackedBy[them][KNIGHT] | ei.attackedBy[them][BISHOP] | ei.attackedBy[them][ROOK];
  Bitboard b = undefended & ei.attackedBy[them][QUEEN] & ~pos.pieces_of_color(them);
  if (b)
    b &= themMinorsAndRooks;
  if (b) {
    units += count_1s_max_15(b) * QueenContactCheckBonus * (sente ? 2 : 1);

    if (!pos.is_check()) {
      const Bitboard escapes   = pos.king_attacks(ksq) & ~pos.pieces_of_color(us) & ~themMinorsAndRooks;
      const Bitboard occNoKing = occ & ~SetMaskBB[ksq];
      const Bitboard pinned    = pos.pinned_pieces(them);
      const Bitboard queens    = pos.pieces_of_color_and_type(them, QUEEN);
      Bitboard       targets   = b;
      while (targets) {
        const Square   to      = pop_1st_bit(&targets);
        const Bitboard covered = rook_attacks_bb(to, occNoKing) | bishop_attacks_bb(to, occNoKing);
        if (escapes & ~covered)
          continue;
        Bitboard qs = queens;
        while (qs) {
          const Square   from       = pop_1st_bit(&qs);
          const Bitboard reach      = rook_attacks_bb(from, occ) | bishop_attacks_bb(from, occ);
          const Bitboard occNoQueen = occ & ~SetMaskBB[from];
          if ((reach & SetMaskBB[to]) && !(pinned & SetMaskBB[from])
              && !(pos.rooks_and_queens_of_color(us) & rook_attacks_bb(to, occNoQueen))
              && !(pos.bishops_and_queens_of_color(us) & bishop_attacks_bb(to, occNoQueen)))
            ei.mateThreat[them] = make_move(from, to);
        }
      }
    }
  }

  // Step 6. Safe checks: squares the enemy can check from that we do not attack.
  const Bitboard safe = ~pos.pieces_of_color(them) & ~ei.attackedBy[us][0];
  if (QueenCheckBonus > 0 || RookCheckBonus > 0) {
    const Bitboard r = rook_attacks_bb(ksq, occ) & safe;
    units += count_1s_max_15(r & ei.attackedBy[them][QUEEN]) * QueenCheckBonus
           + count_1s_max_15(r & ei.attackedBy[them][ROOK]) * RookCheckBonus;
  }
  if (QueenCheckBonus > 0 || BishopCheckBonus > 0) {
    const Bitboard d = bishop_attacks_bb(ksq, occ) & safe;
    units += count_1s_max_15(d & ei.attackedBy[them][QUEEN]) * QueenCheckBonus
           + count_1s_max_15(d & ei.attackedBy[them][BISHOP]) * BishopCheckBonus;
  }
  if (KnightCheckBonus > 0)
    units += count_1s_max_15(pos.knight_attacks(ksq) & safe & ei.attackedBy[them][KNIGHT]) * KnightCheckBonus;
  if (DiscoveredCheckBonus != 0) {
    const Bitboard dc = pos.discovered_check_candidates(them) & ~pos.pawns();
    units += count_1s_max_15(dc) * DiscoveredCheckBonus * (sente ? 2 : 1);
  }

  // Step 7. A mate in one found above.
  if (ei.mateThreat[them] != MOVE_NONE)
    units += MateThreatBonus;

  // Step 8. The penalty: the table at the clamped index, weighted for this
  // king's colour; for the side to move it also widens the futility margin.
  units             = std::clamp(units, 0, MaxDangerIndex);
  const int penalty = WeightKingSafety[us] * KingSafetyTable[units] / 256;
  ei.mgValue -= Value(Sign[us] * penalty);
  if (us == pos.side_to_move())
    ei.futilityMargin += Value(penalty);
}

// ---- Passed pawns ----------------------------------------------------------------

void evaluate_passed_pawns(const Position& pos, EvalInfo& ei) {
  bool           hasUnstoppable[2] = { false, false };
  int            movesToGo[2]      = { NoUnstoppablePawn, NoUnstoppablePawn };
  const Bitboard occ               = pos.occupied_squares();

  for (Color us = WHITE; us <= BLACK; ++us) {
    const Color  them      = opposite_color(us);
    const Square ourKing   = pos.king_square(us);
    const Square theirKing = pos.king_square(them);
    const int    push      = PawnPush[us];

    Bitboard b = ei.pawnInfo->passed_pawns() & pos.pawns_of_color(us);
    while (b) {
      const Square s = pop_1st_bit(&b);
      const int    r = pawn_rank(us, s);
      // A pawn on its last rank can only come from a malformed position:
      // there is no square in front of it.
      if (r == RANK_8)
        continue;

      const int tr     = std::max(0, (r - 1) * (r - 2));
      const int mbonus = PassedMidgamePerTr * tr;
      int       ebonus = PassedEndgameBase + PassedEndgamePerRankSq * (r - 1) * (r - 1);

      // King distances to the square in front of the pawn and the one
      // beyond it (which, from the seventh rank, lies off the board).
      const Square blockSq = Square(int(s) + push);
      const int    bf = square_file(blockSq), br = square_rank(blockSq);
      ebonus -= OwnKingToBlockPenalty * tr * square_distance(ourKing, blockSq);
      ebonus -= OwnKingBeyondPenalty * tr * distance_to(ourKing, bf, br + (us == WHITE ? 1 : -1));
      ebonus += TheirKingToBlockBonus * tr * square_distance(theirKing, blockSq);

      // The path to promotion.
      const Bitboard front = squares_in_front_of(us, s);
      if (pos.square_is_empty(blockSq)) {
        const Bitboard defended = front & ei.attackedBy[us][0];
        Bitboard       attacked = front & ei.attackedBy[them][0];

        // A rook or queen behind the pawn covers the whole path through it.
        if (((ei.attackedBy[them][ROOK] | ei.attackedBy[them][QUEEN]) & SetMaskBB[s])
            && (pos.rooks_and_queens_of_color(them) & squares_in_front_of(them, s)))
          attacked = front;

        const Bitboard blockers = front & pos.pieces_of_color(them);
        if (!blockers) {
          if (!attacked)
            ebonus += (defended == front ? FreeDefendedPathBonus : FreePathBonus) * tr;
          else
            ebonus += ((attacked & ~defended) == 0 ? DefendedAttackedPathBonus : AttackedPathBonus) * tr;
        } else if (((attacked | blockers) & ~defended) == 0)
          ebonus += DefendedBlockedPathBonus * tr;

        if (!(front & pos.pieces_of_color(us)))
          ebonus += NoOwnPieceInFrontBonus * tr;
      }

      // Support by a neighbouring pawn beside or behind it.
      const Bitboard neighbours = pos.pawns_of_color(us) & NeighboringFilesBB[square_file(s)];
      if (neighbours & RankBB[square_rank(s)])
        ebonus += SideBySideSupportBonus * (r - 1);
      else if (pos.pawns_of_color(us) & pos.pawn_attacks(them, s))
        ebonus += PawnProtectedBonus * (r - 1);

      // Against bare pawns: can the enemy king catch it?
      if (pos.non_pawn_material(them) == 0) {
        const Square q = make_square(File(square_file(s)), us == WHITE ? RANK_8 : RANK_1);
        const int    d = square_distance(s, q) - square_distance(theirKing, q) + (us != pos.side_to_move() ? 1 : 0);
        if (d < 0) {
          const int c = count_1s_max_15(front & occ);
          if (d + c < 0) {
            hasUnstoppable[us] = true;
            movesToGo[us]      = std::min(movesToGo[us], RANK_8 - r + c);
          }
        }
      }

      // Rook pawns: easier against a lone knight, harder against major pieces.
      if (square_file(s) == FILE_A || square_file(s) == FILE_H) {
        if (pos.non_pawn_material(them) == KnightValueMidgame && pos.piece_count(them, KNIGHT) == 1)
          ebonus += ebonus / RookPawnShareDivisor;
        else if (pos.rooks_and_queens_of_color(them))
          ebonus -= ebonus / RookPawnShareDivisor;
      }

      ei.mgValue += Value(Sign[us] * mbonus * WeightPassedPawnsMidgame / 256);
      ei.egValue += Value(Sign[us] * ebonus * WeightPassedPawnsEndgame / 256);
    }
  }

  // Unstoppable pawns: the side that queens first by at least one full move wins.
  if (hasUnstoppable[WHITE] && !hasUnstoppable[BLACK])
    ei.egValue += Value(UnstoppablePawnValue - UnstoppablePerMove * movesToGo[WHITE]);
  else if (hasUnstoppable[BLACK] && !hasUnstoppable[WHITE])
    ei.egValue -= Value(UnstoppablePawnValue - UnstoppablePerMove * movesToGo[BLACK]);
  else if (hasUnstoppable[WHITE] && hasUnstoppable[BLACK]) {
    // Plies to queen; the side to move is half a move ahead.
    int plies[2] = { 2 * movesToGo[WHITE], 2 * movesToGo[BLACK] };
    plies[pos.side_to_move()]--;
    if (plies[WHITE] <= plies[BLACK] - UnstoppableLeadPlies)
      ei.egValue += Value(UnstoppablePawnValue - UnstoppablePerMove * (plies[WHITE] / 2));
    else if (plies[BLACK] <= plies[WHITE] - UnstoppableLeadPlies)
      ei.egValue -= Value(UnstoppablePawnValue - UnstoppablePerMove * (plies[BLACK] / 2));
  }
}
