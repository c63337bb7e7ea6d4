// Material table: the special-ending keys, which function each material
// gets, the default scale factors, the imbalance and the space weight, and
// the direct-mapped cache.

#include <gtest/gtest.h>

#include <memory>

#include "endgame.h"
#include "endgame_setup.h"
#include "material.h"

namespace {

struct KeyCase {
  const Key*  white;  // key with the stronger side White
  const Key*  black;  // the colour mirror
  const char* fen;    // a position with the White key's material
};

const KeyCase KeyCases[] = {
  { &KNNKMaterialKey, &KKNNMaterialKey, "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1" },
  { &KPKMaterialKey, &KKPMaterialKey, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1" },
  { &KBNKMaterialKey, &KKBNMaterialKey, "4k3/8/8/8/8/8/8/1N2KB2 w - - 0 1" },
  { &KRKPMaterialKey, &KPKRMaterialKey, "4k3/4p3/8/8/8/8/8/R3K3 w - - 0 1" },
  { &KRKBMaterialKey, &KBKRMaterialKey, "4kb2/8/8/8/8/8/8/R3K3 w - - 0 1" },
  { &KRKNMaterialKey, &KNKRMaterialKey, "4kn2/8/8/8/8/8/8/R3K3 w - - 0 1" },
  { &KQKRMaterialKey, &KRKQMaterialKey, "r3k3/8/8/8/8/8/8/3QK3 w - - 0 1" },
  { &KBBKNMaterialKey, &KNKBBMaterialKey, "4kn2/8/8/8/8/8/8/2B1KB2 w - - 0 1" },
  { &KRPKRMaterialKey, &KRKRPMaterialKey, "r3k3/8/8/8/8/8/4P3/R3K3 w - - 0 1" },
  { &KRPPKRPMaterialKey, &KRPKRPPMaterialKey, "r3k3/4p3/8/8/8/8/3PP3/R3K3 w - - 0 1" },
  { &KBPKBMaterialKey, &KBKBPMaterialKey, "4kb2/8/8/8/8/8/4P3/2B1K3 w - - 0 1" },
  { &KBPKNMaterialKey, &KNKBPMaterialKey, "4kn2/8/8/8/8/8/4P3/2B1K3 w - - 0 1" },
  { &KNPKMaterialKey, &KKNPMaterialKey, "4k3/8/8/8/8/8/4P3/1N2K3 w - - 0 1" },
};

// What an entry answers for a position: the special evaluation (if any),
// each side's scale factor, the imbalance and the space weight.
struct Expected {
  const EndgameEvaluationFunction* eval;                      // nullptr: none
  int                              whiteFactor, blackFactor;  // as MaterialInfo::scale_factor answers
  int                              imbalance;                 // mg_value() == eg_value()
  int                              spaceWeight;
};

struct MaterialCase {
  const char* what;
  const char* fen;
  Expected    expected;
};

const MaterialCase MaterialCases[] = {
  { "two knights cannot mate", "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", { nullptr, 0, 0, 0, 0 } },
  { "exact key before lone king", "4k3/8/8/8/8/8/8/1N2KB2 w - - 0 1", { &evaluate_kbnk, 64, 64, 0, 0 } },
  { "rook and pawn vs bare king", "4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", { &evaluate_kxk, 64, 64, 0, 0 } },
  { "bare king vs queen", "3qk3/8/8/8/8/8/8/4K3 w - - 0 1", { &evaluate_kkx, 64, 64, 0, 0 } },
  { "knight vs bare king", "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", { &evaluate_kmmkm, 64, 64, 0, 0 } },
  { "bishop and knight vs bishop", "4kb2/8/8/8/8/8/8/1N2KB2 w - - 0 1", { &evaluate_kmmkm, 64, 64, 0, 0 } },
  { "two bishops vs knight", "4kn2/8/8/8/8/8/8/2B1KB2 w - - 0 1", { &evaluate_kbbkn, 64, 64, 0, 0 } },
  // Scaling functions by key: Philidor's draw scales White to 0.
  { "rook and pawn vs rook", "4k3/8/r7/4P3/4K3/8/8/7R w - - 0 1", { nullptr, 0, 64, 0, 0 } },
  // Queen vs the rook-and-pawns fortress: White scaled to 0, Black untouched.
  { "queen vs rook and two pawns", "6k1/5pp1/5r2/8/4K3/8/8/Q7 w - - 0 1", { nullptr, 0, 64, 0, 0 } },
  // Pawn against pawn: both sides get the KPKP function; the opposition draws.
  { "one pawn each", "8/3k3p/8/3K4/3P4/8/8/8 w - - 0 1", { nullptr, 0, 0, 0, 0 } },
  // Pawnless endings left to the general evaluation.
  { "rook and bishop vs rook", "r3k3/8/8/8/8/8/8/R1B1K3 w - - 0 1", { nullptr, 12, 6, 0, 0 } },
  { "rook vs rook", "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", { nullptr, 0, 0, 0, 0 } },
  { "rook vs bishop and pawn", "4kb2/4p3/8/8/8/8/8/R3K3 w - - 0 1", { nullptr, 6, 64, 0, 0 } },
  // Imbalance: the bishop pair; knights and pawns; redundant rooks.
  { "bishop pair", "rn1qkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", { nullptr, 64, 64, 100, 49 } },
  { "knight with eight pawns", "4k3/8/8/8/8/8/PPPPPPPP/1N2K3 w - - 0 1", { nullptr, 64, 0, 48, 0 } },
  { "knight without pawns", "4k2r/4p3/8/8/8/8/8/1N2K3 w - - 0 1", { nullptr, 0, 64, -80, 0 } },
  { "two rooks", "4k3/pppp4/8/8/8/8/P7/R3K2R w - - 0 1", { nullptr, 64, 64, -32, 0 } },
  // Space: all queens and rooks and two bishops, no knights; one bishop less.
  { "space weight", "r1bqk2r/pppppppp/8/8/8/8/PPPPPPPP/R2QKB1R w KQkq - 0 1", { nullptr, 64, 64, 0, 4 } },
  // Twenty knights square to 400: the weight saturates instead of wrapping to 144.
  { "space weight saturates", "rnnnkqnr/nnnnn3/8/8/8/8/NNNNN3/RNNNKQNR w - - 0 1", { nullptr, 0, 0, 0, 255 } },
  { "no space weight", "r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/R2QKB1R w KQkq - 0 1", { nullptr, 64, 64, 0, 0 } },
};

std::string describe(const MaterialCase& c, bool mirrored) {
  return std::string(c.what) + (mirrored ? " (mirrored)" : "");
}

void check_entry(MaterialInfoTable& table, const Position& pos, const Expected& e, const std::string& what) {
  MaterialInfo* mi = table.get_material_info(pos);

  EXPECT_EQ(mi->specialized_eval_exists(), e.eval != nullptr) << what;
  if (e.eval && mi->specialized_eval_exists()) {
    EXPECT_EQ(mi->evaluate(pos), e.eval->apply(pos)) << what;
  }

  EXPECT_EQ(int(mi->scale_factor(pos, WHITE)), e.whiteFactor) << what;
  EXPECT_EQ(int(mi->scale_factor(pos, BLACK)), e.blackFactor) << what;
  EXPECT_EQ(int(mi->mg_value()), e.imbalance) << what;
  EXPECT_EQ(int(mi->eg_value()), e.imbalance) << what;
  EXPECT_EQ(mi->space_weight(), e.spaceWeight) << what;
}

// The colour mirror of an expectation: the Black-stronger object of the
// same class, factors exchanged, imbalance negated.
const EndgameEvaluationFunction* mirror_eval(const EndgameEvaluationFunction* f) {
  const EndgameEvaluationFunction* pairs[][2] = {
    { &evaluate_kxk, &evaluate_kkx },
    { &evaluate_kbnk, &evaluate_kkbn },
    { &evaluate_kbbkn, &evaluate_knkbb },
    { &evaluate_kmmkm, &evaluate_kmmkm },
  };
  for (auto& p : pairs) {
    if (f == p[0])
      return p[1];
    if (f == p[1])
      return p[0];
  }
  return f;
}

}  // namespace


TEST(Material, SpecialKeysEqualTheKeysOfPositions) {
  init_engine_tables();
  for (const KeyCase& c : KeyCases) {
    EXPECT_EQ(*c.white, position(c.fen).get_material_key()) << c.fen;
    EXPECT_EQ(*c.black, position(mirror_fen(c.fen)).get_material_key()) << mirror_fen(c.fen);
    EXPECT_NE(*c.white, *c.black) << c.fen;
  }
}

TEST(Material, EntriesForMaterialAndItsMirror) {
  init_engine_tables();
  MaterialInfoTable table(1024);

  for (const MaterialCase& c : MaterialCases) {
    check_entry(table, position(c.fen), c.expected, describe(c, false));

    Expected m = c.expected;
    m.eval     = mirror_eval(m.eval);
    std::swap(m.whiteFactor, m.blackFactor);
    m.imbalance = -m.imbalance;
    check_entry(table, position(mirror_fen(c.fen)), m, describe(c, true));
  }
}

// A fresh table answers the same as one that has seen other material, and a
// slot shared by two keys is refilled for whichever is probed.
TEST(Material, DirectMappedSlotIsRefilledOnAnotherKey) {
  init_engine_tables();
  MaterialInfoTable oneSlot(1);
  Position          start = position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  Position          pair  = position("rn1qkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

  MaterialInfo* a = oneSlot.get_material_info(start);
  EXPECT_EQ(int(a->mg_value()), 0);
  MaterialInfo* b = oneSlot.get_material_info(pair);
  EXPECT_EQ(a, b);
  EXPECT_EQ(int(b->mg_value()), 100);
  EXPECT_EQ(int(oneSlot.get_material_info(start)->mg_value()), 0);
}

// Bare kings have material key 0, the key of a never-filled slot: the zeroed
// entry is used as it is (factors 0, no function), a draw either way.
TEST(Material, BareKingsOnAFreshTable) {
  init_engine_tables();
  MaterialInfoTable table(1024);
  Position          kk = position("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  ASSERT_EQ(kk.get_material_key(), Key(0));

  MaterialInfo* mi = table.get_material_info(kk);
  EXPECT_FALSE(mi->specialized_eval_exists());
  EXPECT_EQ(int(mi->scale_factor(kk, WHITE)), 0);
  EXPECT_EQ(int(mi->scale_factor(kk, BLACK)), 0);
}
