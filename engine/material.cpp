#include "material.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "bitboard.h"
#include "misc.h"

Key KNNKMaterialKey, KKNNMaterialKey;
Key KPKMaterialKey, KKPMaterialKey;
Key KBNKMaterialKey, KKBNMaterialKey;
Key KRKPMaterialKey, KPKRMaterialKey;
Key KRKBMaterialKey, KBKRMaterialKey;
Key KRKNMaterialKey, KNKRMaterialKey;
Key KQKRMaterialKey, KRKQMaterialKey;
Key KBBKNMaterialKey, KNKBBMaterialKey;
Key KRPKRMaterialKey, KRKRPMaterialKey;
Key KRPPKRPMaterialKey, KRPKRPPMaterialKey;
Key KBPKBMaterialKey, KBKBPMaterialKey;
Key KBPKNMaterialKey, KNKBPMaterialKey;
Key KNPKMaterialKey, KKNPMaterialKey;

namespace {

static_assert(std::is_trivially_copyable_v<MaterialInfo>, "entries are zeroed bytewise");

// Space is weighed only with this much non-pawn material on the board:
// two queens, four rooks and two minor pieces.
constexpr int SpaceMaterialThreshold = 2 * QueenValueMidgame + 4 * RookValueMidgame + 2 * KnightValueMidgame;

// Imbalance terms.
constexpr int BishopPairBonus       = 100;
constexpr int KnightPawnBonus       = 16;  // per knight and pawn beyond five
constexpr int KnightPawnBase        = 5;
constexpr int RedundantRookPenalty  = 32;  // per rook, the first one free
constexpr int RedundantQueenPenalty = 16;  // per queen, with rooks on the board

// Pawnless endings a minor piece or less ahead: factors by the bishops
// of the side that is ahead.
constexpr int PawnlessTwoBishops = 32;
constexpr int PawnlessOneBishop  = 12;
constexpr int PawnlessNoBishop   = 6;

// The key of a position with exactly the pieces named (letters P, N, B, R
// and Q; kings add nothing), computed as Position::compute_material_key.
Key material_key(const char* white, const char* black) {
  constexpr char Letters[] = " PNBRQ";
  Key            k         = 0;
  const char*    pieces[2] = { white, black };

  for (Color c = WHITE; c <= BLACK; ++c) {
    int count[8] = {};
    for (const char* p = pieces[c]; *p; p++)
      count[std::strchr(Letters, *p) - Letters]++;

    for (int pt = PAWN; pt <= QUEEN; pt++)
      for (int n = 1; n <= count[pt]; n++)
        k ^= Position::zobMaterial[c][pt][n];
  }
  return k;
}

// The key of an ending (White has `white`, Black `black`) and the key of
// its colour mirror.
void key_pair(Key& key, Key& mirrorKey, const char* white, const char* black) {
  key       = material_key(white, black);
  mirrorKey = material_key(black, white);
}

int minor_count(const Position& pos, Color c) { return pos.piece_count(c, KNIGHT) + pos.bishop_count(c); }

}  // namespace


// ---------------------------------------------------------------------------
// MaterialInfo

void MaterialInfo::init() {

  // Each ending and its colour mirror: White's pieces, then Black's.
  key_pair(KNNKMaterialKey, KKNNMaterialKey, "NN", "");
  key_pair(KPKMaterialKey, KKPMaterialKey, "P", "");
  key_pair(KBNKMaterialKey, KKBNMaterialKey, "BN", "");
  key_pair(KRKPMaterialKey, KPKRMaterialKey, "R", "P");
  key_pair(KRKBMaterialKey, KBKRMaterialKey, "R", "B");
  key_pair(KRKNMaterialKey, KNKRMaterialKey, "R", "N");
  key_pair(KQKRMaterialKey, KRKQMaterialKey, "Q", "R");
  key_pair(KBBKNMaterialKey, KNKBBMaterialKey, "BB", "N");
  key_pair(KRPKRMaterialKey, KRKRPMaterialKey, "RP", "R");
  key_pair(KRPPKRPMaterialKey, KRPKRPPMaterialKey, "RPP", "RP");
  key_pair(KBPKBMaterialKey, KBKBPMaterialKey, "BP", "B");
  key_pair(KBPKNMaterialKey, KNKBPMaterialKey, "BP", "N");
  key_pair(KNPKMaterialKey, KKNPMaterialKey, "NP", "");
}


void MaterialInfo::clear() {
  mgValue = egValue = 0;
  spaceWeight       = 0;
  factor[WHITE] = factor[BLACK] = SCALE_FACTOR_NORMAL;
  evaluationFunction            = nullptr;
  scalingFunction[WHITE] = scalingFunction[BLACK] = nullptr;
}


Value MaterialInfo::evaluate(const Position& pos) const {
  assert(evaluationFunction);
  return evaluationFunction->apply(pos);
}


ScaleFactor MaterialInfo::scale_factor(const Position& pos, Color c) const {

  if (scalingFunction[c]) {
    ScaleFactor sf = scalingFunction[c]->apply(pos);
    if (sf != SCALE_FACTOR_NONE)
      return sf;
  }
  return ScaleFactor(factor[c]);
}


// ---------------------------------------------------------------------------
// MaterialInfoTable

MaterialInfoTable::MaterialInfoTable(unsigned n) : numOfEntries(n) {

  assert(n > 0 && (n & (n - 1)) == 0);

  static_assert(std::is_trivially_destructible_v<MaterialInfo>, "freed without destroying");
  entries = static_cast<MaterialInfo*>(allocate_large_table(std::size_t(n) * sizeof(MaterialInfo)));
  if (!entries)
    fatal("Failed to allocate " + std::to_string(std::size_t(n) * sizeof(MaterialInfo))
          + " bytes for material hash table.");
  std::uninitialized_value_construct_n(entries, n);
  clear();
}


MaterialInfoTable::~MaterialInfoTable() { free_large_table(entries); }


void MaterialInfoTable::clear() {
  std::memset(static_cast<void*>(entries), 0, std::size_t(numOfEntries) * sizeof(MaterialInfo));
}


// Fills mi for the material of pos.  Special endings are recognised first,
// by exact key or by piece counts, and return at once; the rest gets the
// imbalance and the default scale factors.
void MaterialInfoTable::fill(MaterialInfo* mi, const Position& pos) const {

  Key key = pos.get_material_key();

  // Step 1. Start afresh.
  mi->clear();
  mi->key = key;

  // Step 2. Two knights cannot force mate.
  if (key == KNNKMaterialKey || key == KKNNMaterialKey) {
    mi->factor[WHITE] = mi->factor[BLACK] = SCALE_FACTOR_ZERO;
    return;
  }

  // Step 3. Endings with their own evaluation function, by exact key.
  struct KeyedEval {
    const Key*                       key;
    const EndgameEvaluationFunction* function;
  };
  // clang-format off
  static constexpr KeyedEval KeyedEvals[] = {
    { &KPKMaterialKey,   &evaluate_kpk   }, { &KKPMaterialKey,   &evaluate_kkp   },
    { &KBNKMaterialKey,  &evaluate_kbnk  }, { &KKBNMaterialKey,  &evaluate_kkbn  },
    { &KRKPMaterialKey,  &evaluate_krkp  }, { &KPKRMaterialKey,  &evaluate_kpkr  },
    { &KRKBMaterialKey,  &evaluate_krkb  }, { &KBKRMaterialKey,  &evaluate_kbkr  },
    { &KRKNMaterialKey,  &evaluate_krkn  }, { &KNKRMaterialKey,  &evaluate_knkr  },
    { &KQKRMaterialKey,  &evaluate_kqkr  }, { &KRKQMaterialKey,  &evaluate_krkq  },
    { &KBBKNMaterialKey, &evaluate_kbbkn }, { &KNKBBMaterialKey, &evaluate_knkbb }
  };
  // clang-format on
  for (const KeyedEval& e : KeyedEvals)
    if (key == *e.key) {
      mi->evaluationFunction = e.function;
      return;
    }

  // Step 4. A lone king against at least a rook's worth of pieces.
  int npm[2] = { pos.non_pawn_material(WHITE), pos.non_pawn_material(BLACK) };

  if (npm[BLACK] == 0 && pos.pawn_count(BLACK) == 0 && npm[WHITE] >= RookValueMidgame) {
    mi->evaluationFunction = &evaluate_kxk;
    return;
  }
  if (npm[WHITE] == 0 && pos.pawn_count(WHITE) == 0 && npm[BLACK] >= RookValueMidgame) {
    mi->evaluationFunction = &evaluate_kkx;
    return;
  }

  // Step 5. At most two minor pieces a side and nothing else: a draw.
  if (!pos.pawns() && !pos.rooks() && !pos.queens() && minor_count(pos, WHITE) <= 2 && minor_count(pos, BLACK) <= 2) {
    mi->evaluationFunction = &evaluate_kmmkm;
    return;
  }

  // Step 6. Endings with a scaling function for one side, by exact key.
  struct KeyedScale {
    const Key*             key;
    Color                  side;
    const ScalingFunction* function;
  };
  // clang-format off
  static constexpr KeyedScale KeyedScales[] = {
    { &KRPKRMaterialKey,   WHITE, &scale_krpkr   }, { &KRKRPMaterialKey,   BLACK, &scale_krkrp   },
    { &KRPPKRPMaterialKey, WHITE, &scale_krppkrp }, { &KRPKRPPMaterialKey, BLACK, &scale_krpkrpp },
    { &KBPKBMaterialKey,   WHITE, &scale_kbpkb   }, { &KBKBPMaterialKey,   BLACK, &scale_kbkbp   },
    { &KBPKNMaterialKey,   WHITE, &scale_kbpkn   }, { &KNKBPMaterialKey,   BLACK, &scale_knkbp   },
    { &KNPKMaterialKey,    WHITE, &scale_knpk    }, { &KKNPMaterialKey,    BLACK, &scale_kknp    }
  };
  // clang-format on
  for (const KeyedScale& e : KeyedScales)
    if (key == *e.key) {
      mi->scalingFunction[e.side] = e.function;
      return;
    }

  // Step 7. A lone bishop with pawns may have the wrong rook pawns.
  if (npm[WHITE] == BishopValueMidgame && pos.bishop_count(WHITE) == 1 && pos.pawn_count(WHITE) >= 1)
    mi->scalingFunction[WHITE] = &scale_kbpk;

  if (npm[BLACK] == BishopValueMidgame && pos.bishop_count(BLACK) == 1 && pos.pawn_count(BLACK) >= 1)
    mi->scalingFunction[BLACK] = &scale_kkbp;

  // Step 8. A queen against a rook and pawns may meet a fortress.
  if (pos.pawn_count(WHITE) == 0 && npm[WHITE] == QueenValueMidgame && pos.queen_count(WHITE) == 1
      && pos.rook_count(BLACK) == 1 && pos.pawn_count(BLACK) >= 1)
    mi->scalingFunction[WHITE] = &scale_kqkrp;

  else if (pos.pawn_count(BLACK) == 0 && npm[BLACK] == QueenValueMidgame && pos.queen_count(BLACK) == 1
           && pos.rook_count(WHITE) == 1 && pos.pawn_count(WHITE) >= 1)
    mi->scalingFunction[BLACK] = &scale_krpkq;

  // Step 9. Pawns only.
  if (npm[WHITE] == 0 && npm[BLACK] == 0) {
    if (pos.pawn_count(BLACK) == 0)
      mi->scalingFunction[WHITE] = &scale_kpsk;

    else if (pos.pawn_count(WHITE) == 0)
      mi->scalingFunction[BLACK] = &scale_kkps;

    else if (pos.pawn_count(WHITE) == 1 && pos.pawn_count(BLACK) == 1) {
      mi->scalingFunction[WHITE] = &scale_kpkp_white;
      mi->scalingFunction[BLACK] = &scale_kpkp_black;
    }
  }

  // Step 10. Space counts in the middle game, more with many minor pieces.
  // The weight saturates rather than wrapping round with promoted minors.
  if (npm[WHITE] + npm[BLACK] >= SpaceMaterialThreshold) {
    int minors      = minor_count(pos, WHITE) + minor_count(pos, BLACK);
    mi->spaceWeight = std::uint8_t(std::min(minors * minors, 255));
  }

  // Step 11. Pawnless scale factors and the imbalance, White counted plus.
  int b = 0;
  for (Color c = WHITE; c <= BLACK; ++c) {
    Color them    = opposite_color(c);
    int   sign    = c == WHITE ? 1 : -1;
    int   knights = pos.piece_count(c, KNIGHT);
    int   bishops = pos.bishop_count(c);
    int   rooks   = pos.rook_count(c);
    int   pawns   = pos.pawn_count(c);

    // Without pawns, a minor piece or less ahead is hard to convert.
    if (pawns == 0 && npm[c] - npm[them] <= BishopValueMidgame) {
      if (npm[c] == npm[them] || npm[c] < RookValueMidgame)
        mi->factor[c] = SCALE_FACTOR_ZERO;
      else if (bishops == 2)
        mi->factor[c] = PawnlessTwoBishops;
      else if (bishops == 1)
        mi->factor[c] = PawnlessOneBishop;
      else if (bishops == 0)
        mi->factor[c] = PawnlessNoBishop;
    }

    if (bishops >= 2)
      b += sign * BishopPairBonus;

    // Knights gain with many pawns and lose with few.
    b += sign * KnightPawnBonus * knights * (pawns - KnightPawnBase);

    // Extra major pieces are worth less.
    if (rooks >= 1)
      b -= sign * (RedundantRookPenalty * rooks + RedundantQueenPenalty * pos.queen_count(c) - RedundantRookPenalty);
  }

  // Step 12. The imbalance counts alike in both phases.
  mi->mgValue = mi->egValue = std::int16_t(b);
}
