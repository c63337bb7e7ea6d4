#pragma once

#include <cstdint>

#include "endgame.h"
#include "position.h"

// Material table: what the evaluation derives from the material alone (the
// imbalance, the weight of the space term, each side's default scale factor
// and the endgame evaluation or scaling functions that apply), computed once
// per material signature.
//
// One table per search thread, so it takes no lock.  Direct-mapped: the low
// bits of the material key choose the only slot a key can use; a probe that
// finds another key there refills the slot.  The table is never cleared
// after construction.  A zeroed slot holds key 0, the key of bare kings, and
// is taken as it is (no functions, both factors 0: a draw either way).

class MaterialInfo {

  friend class MaterialInfoTable;

public:
  static void init();  // the special-ending keys; after Position::init_zobrist()

  Value       mg_value() const { return Value(mgValue); }
  Value       eg_value() const { return Value(egValue); }
  int         space_weight() const { return spaceWeight; }
  bool        specialized_eval_exists() const { return evaluationFunction != nullptr; }
  Value       evaluate(const Position& pos) const;
  ScaleFactor scale_factor(const Position& pos, Color c) const;

private:
  void clear();

  Key                              key;
  std::int16_t                     mgValue;
  std::int16_t                     egValue;
  std::uint8_t                     spaceWeight;
  std::uint8_t                     factor[2];
  const EndgameEvaluationFunction* evaluationFunction;
  const ScalingFunction*           scalingFunction[2];
};

class MaterialInfoTable {
public:
  // Allocates and zeroes numOfEntries entries (a power of two); on failure
  // prints one line to stderr and ends the program with exit code 1.
  explicit MaterialInfoTable(unsigned numOfEntries);
  ~MaterialInfoTable();
  MaterialInfoTable(const MaterialInfoTable&)            = delete;
  MaterialInfoTable& operator=(const MaterialInfoTable&) = delete;

  void          clear();
  MaterialInfo* get_material_info(const Position& pos);  // the entry stays the table's

private:
  void fill(MaterialInfo* mi, const Position& pos) const;

  unsigned      numOfEntries;
  MaterialInfo* entries;
};


// Material keys of the special endings, stronger side's pieces first
// (KRKPMaterialKey: White rook against Black pawn).  Set by MaterialInfo::init.
extern Key KNNKMaterialKey, KKNNMaterialKey;
extern Key KPKMaterialKey, KKPMaterialKey;
extern Key KBNKMaterialKey, KKBNMaterialKey;
extern Key KRKPMaterialKey, KPKRMaterialKey;
extern Key KRKBMaterialKey, KBKRMaterialKey;
extern Key KRKNMaterialKey, KNKRMaterialKey;
extern Key KQKRMaterialKey, KRKQMaterialKey;
extern Key KBBKNMaterialKey, KNKBBMaterialKey;
extern Key KRPKRMaterialKey, KRKRPMaterialKey;
extern Key KRPPKRPMaterialKey, KRPKRPPMaterialKey;
extern Key KBPKBMaterialKey, KBKBPMaterialKey;
extern Key KBPKNMaterialKey, KNKBPMaterialKey;
extern Key KNPKMaterialKey, KKNPMaterialKey;


inline MaterialInfo* MaterialInfoTable::get_material_info(const Position& pos) {

  Key           key = pos.get_material_key();
  MaterialInfo* mi  = entries + unsigned(key & (numOfEntries - 1));

  if (mi->key != key)
    fill(mi, pos);
  return mi;
}
