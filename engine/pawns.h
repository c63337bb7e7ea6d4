#pragma once

#include <cstdint>

#include "bitboard.h"
#include "position.h"

// Everything the evaluation derives from the pawns alone, computed once per
// pawn configuration: the structure score, the passed pawns, the files without
// pawns of each colour and the pawn-storm values of each colour on both wings.
//
// The storm sums are kept in 16 bits: their largest totals (open-file bonuses
// plus eight advanced pawns) do not fit in a signed byte, and a wrapped sum
// would turn a strong storm into a penalty.
struct PawnInfo {
  Value    mg_value() const { return Value(mgValue); }
  Value    eg_value() const { return Value(egValue); }
  Bitboard passed_pawns() const { return passedPawns; }
  int      kingside_storm_value(Color c) const { return kingsideStormValue[c]; }
  int      queenside_storm_value(Color c) const { return queensideStormValue[c]; }
  bool     file_is_half_open(Color c, File f) const { return halfOpenFiles[c] & (1 << f); }
  bool     has_open_file_to_left(Color c, File f) const { return halfOpenFiles[c] & ((1 << f) - 1); }
  bool     has_open_file_to_right(Color c, File f) const { return halfOpenFiles[c] & ~((1 << (f + 1)) - 1); }

  Key      key;
  Bitboard passedPawns;
  int16_t  mgValue;
  int16_t  egValue;
  int16_t  kingsideStormValue[2];
  int16_t  queensideStormValue[2];
  uint8_t  halfOpenFiles[2];
};

static_assert(sizeof(PawnInfo) == 32, "pawn hash entry layout changed");

// One pawn hash table per search thread.  An entry is chosen by the low bits
// of the pawn key and holds the full key; a probe whose key differs refills
// the entry in place (always replace).  The table starts zeroed, and the entry
// of the pawnless key 0 is computed at construction, so a position without
// pawns gets the same answer as from a fill instead of the zeroed contents.
class PawnInfoTable {
public:
  explicit PawnInfoTable(unsigned numOfEntries);
  ~PawnInfoTable();
  PawnInfoTable(const PawnInfoTable&)            = delete;
  PawnInfoTable& operator=(const PawnInfoTable&) = delete;

  void      clear();
  PawnInfo* get_pawn_info(const Position& pos);

private:
  unsigned  numOfEntries;
  PawnInfo* entries;
};
