#pragma once

#include <cstdint>

#include "bitboard.h"
#include "material.h"
#include "pawns.h"
#include "position.h"

// The scratch record of one evaluation.  Terms are middle-game and endgame
// pairs from White's point of view; the caller owns the record, `evaluate`
// zeroes it first.  `materialInfo` and `pawnInfo` point into the calling
// thread's tables and stay valid until that thread probes them again.
struct EvalInfo {
  Value         mgValue;
  Value         egValue;
  MaterialInfo* materialInfo;
  PawnInfo*     pawnInfo;
  Bitboard      attackedBy[2][8];  // [colour][piece type]; [c][0] is the union
  Bitboard      kingZone[2];       // [c]: the zone around the enemy king that c attacks
  int           kingAttackerCount[2];
  int           kingAttackerWeight[2];
  int           kingAdjacentAttacks[2];
  Move          mateThreat[2];  // [c]: a queen move of c that mates at once
  Value         mgMobility;
  Value         egMobility;
  Value         futilityMargin;  // king-safety penalty of the side to move
};

// A term in favour of colour c is added multiplied by Sign[c].
constexpr int Sign[2] = { 1, -1 };

// Every value `evaluate` blends is rounded down to a multiple of GrainSize (a
// power of two).  Play uses 4; the symmetry self test sets 1, because the
// rounding alone makes a position and its colour mirror differ (6 -> 4, -6 -> -8).
extern int GrainSize;

// Weights in 1/256 units (256 = the term at full strength) and the
// king-safety penalty table.  Written only by read_weights on the main thread
// before a search wakes its helpers.
extern int WeightMobilityMidgame, WeightMobilityEndgame;
extern int WeightPawnStructureMidgame, WeightPawnStructureEndgame;
extern int WeightPassedPawnsMidgame, WeightPassedPawnsEndgame;
extern int WeightKingSafety[2];
extern int KingSafetyTable[100];

// The space weight and the check bonuses (in king-danger units) have no
// option that sets them: they keep these values, and a space weight of 0
// leaves the space term out of the evaluation.
inline constexpr int WeightSpace            = 0;
inline constexpr int QueenContactCheckBonus = 3;
inline constexpr int QueenCheckBonus        = 2;
inline constexpr int RookCheckBonus         = 1;
inline constexpr int BishopCheckBonus       = 1;
inline constexpr int KnightCheckBonus       = 1;
inline constexpr int DiscoveredCheckBonus   = 3;
inline constexpr int MateThreatBonus        = 3;

// Per-thread caches, slot i for search thread i; filled by init_eval.
constexpr int             EvalThreadSlots = 8;
extern PawnInfoTable*     PawnTable[EvalThreadSlots];
extern MaterialInfoTable* MaterialTable[EvalThreadSlots];
extern uint8_t            BitCount8Bit[256];

// Start-up, per-search set-up and shutdown.
void init_eval(int threads);  // after MovePicker::init_phase_table()
void quit_eval();
void read_weights(Color sideToMove);
void read_king_safety_parameters();

// The static evaluation, from the side to move's point of view; never in
// the range of mate scores.
Value evaluate(const Position& pos, EvalInfo& ei, int threadID);
Value scale_by_game_phase(Value mg, Value eg, Phase ph, const ScaleFactor factor[2]);

// The terms `evaluate` runs, in its order.
void evaluate_knight(const Position& pos, Square s, Color us, EvalInfo& ei);
void evaluate_bishop(const Position& pos, Square s, Color us, EvalInfo& ei);
void evaluate_rook(const Position& pos, Square s, Color us, EvalInfo& ei);
void evaluate_queen(const Position& pos, Square s, Color us, EvalInfo& ei);
void evaluate_trapped_bishop_a7h7(const Position& pos, Square s, Color us, EvalInfo& ei);
void evaluate_trapped_bishop_a1h1(const Position& pos, Square s, Color us, EvalInfo& ei);
void evaluate_king(const Position& pos, Square ksq, Color us, EvalInfo& ei);
void evaluate_passed_pawns(const Position& pos, EvalInfo& ei);
void evaluate_space(const Position& pos, Color us, EvalInfo& ei);
