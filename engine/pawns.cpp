#include "pawns.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "misc.h"

namespace {

// Pawn-structure terms, by file a..h or by relative rank (own first rank first).
constexpr int IsolatedPawnMidgamePenalty[8] = { 20, 30, 34, 34, 34, 34, 30, 20 };
constexpr int IsolatedPawnEndgamePenalty[8] = { 35, 40, 40, 40, 40, 40, 40, 35 };
constexpr int DoubledPawnMidgamePenalty[8]  = { 20, 30, 34, 34, 34, 34, 30, 20 };
constexpr int DoubledPawnEndgamePenalty[8]  = { 35, 40, 40, 40, 40, 40, 40, 35 };
constexpr int BackwardPawnMidgamePenalty[8] = { 16, 24, 27, 27, 27, 27, 24, 16 };
constexpr int BackwardPawnEndgamePenalty[8] = { 28, 32, 32, 32, 32, 32, 32, 28 };
constexpr int ChainMidgameBonus[8]          = { 14, 16, 17, 18, 18, 17, 16, 14 };
constexpr int ChainEndgameBonus[8]          = { 16, 16, 16, 16, 16, 16, 16, 16 };
constexpr int CandidateMidgameBonus[8]      = { 0, 12, 12, 20, 40, 90, 0, 0 };
constexpr int CandidateEndgameBonus[8]      = { 0, 24, 24, 40, 80, 180, 0, 0 };

// Storm bonus for a file without own pawns, by file.
constexpr int KStormOpenFileBonus[8] = { 45, 45, 30, 0, 0, 0, 0, 0 };
constexpr int QStormOpenFileBonus[8] = { 0, 0, 0, 0, 0, 30, 45, 30 };

// Storm value of a pawn by its relative square, one rank per line, rank 1 first.
constexpr int KStormTable[64] = { 0, 0, 0, 0,  0,  0,   0,   0,   0, 0, 0, -4, -13, -22, -27, -27,
                                  0, 0, 0, -4, -9, -13, -18, -18, 0, 0, 0, 0,  9,   9,   9,   9,
                                  0, 0, 0, 0,  9,  18,  27,  27,  0, 0, 0, 0,  9,   27,  40,  36,
                                  0, 0, 0, 0,  0,  31,  40,  31,  0, 0, 0, 0,  0,   0,   0,   0 };

constexpr int QStormTable[64] = { 0, 0, 0, 0,  0,  0,  0,  0,  -22, -22, -22, -13, -4, 0,  0, 0, -4, -9, -9, -9, -4, 0,
                                  0, 0, 9, 18, 22, 18, 9,  0,  0,   0,   22,  31,  31, 22, 0, 0, 0,  0,  31, 40, 40, 31,
                                  0, 0, 0, 0,  31, 40, 40, 31, 0,   0,   0,   0,   0,  0,  0, 0, 0,  0,  0,  0 };

// One rank toward the enemy side, for a set of squares of colour c.
Bitboard shift_forward(Bitboard b, Color c) { return c == WHITE ? b << 8 : b >> 8; }

// The squares a pawn of colour c on s attacks.
Bitboard pawn_attacks_from(Color c, Square s) { return StepAttackBB[pawn_of_color(c)][s]; }

// Fills e for the given pawns (by colour); the key is stored by the caller.
void fill_entry(PawnInfo* e, const Bitboard pawns[2]) {
  e->mgValue = e->egValue      = 0;
  e->passedPawns               = 0;
  e->kingsideStormValue[WHITE] = e->kingsideStormValue[BLACK] = 0;
  e->queensideStormValue[WHITE] = e->queensideStormValue[BLACK] = 0;
  e->halfOpenFiles[WHITE] = e->halfOpenFiles[BLACK] = 0xFF;

  const Bitboard allPawns = pawns[WHITE] | pawns[BLACK];
  int            mg[2] = { 0, 0 }, eg[2] = { 0, 0 };

  for (Color us = WHITE; us <= BLACK; ++us) {
    const Color    them   = opposite_color(us);
    const Bitboard ours   = pawns[us];
    const Bitboard theirs = pawns[them];

    // Files without own pawns open lines for a storm.
    for (int f = FILE_A; f <= FILE_H; f++)
      if (!(ours & FileBB[f])) {
        e->kingsideStormValue[us] += KStormOpenFileBonus[f];
        e->queensideStormValue[us] += QStormOpenFileBonus[f];
      }

    Bitboard b = ours;
    while (b) {
      const Square s  = pop_1st_bit(&b);
      const int    f  = square_file(s);
      const int    r  = square_rank(s);
      const int    rr = pawn_rank(us, s);
      const Square rs = relative_square(us, s);
      // The rank one step behind the pawn (none for a pawn on its own first
      // rank, which only a malformed position can hold).
      const int      behindRank   = us == WHITE ? r - 1 : r + 1;
      const Bitboard behindRankBB = behindRank >= 0 && behindRank <= 7 ? RankBB[behindRank] : 0;

      e->halfOpenFiles[us] &= ~(1 << f);

      bool       passed   = !(theirs & PassedPawnMask[us][s]);
      const bool isolated = !(ours & NeighboringFilesBB[f]);
      const bool doubled  = ours & squares_in_front_of(them, s);
      const bool chain    = ours & NeighboringFilesBB[f] & (RankBB[r] | behindRankBB);

      // Storm values.  An enemy pawn straight ahead counts for the queen side
      // only: the two masks differ on purpose.
      int k = KStormTable[rs];
      if (k > 0 && (theirs & OutpostMask[us][s])) {
        if (f == FILE_F)
          k += k / 4;
        else if (f == FILE_G)
          k += k / 2 + k / 4;
        else if (f == FILE_H)
          k += k / 2;
      }
      e->kingsideStormValue[us] += k;

      int q = QStormTable[rs];
      if (q > 0 && (theirs & PassedPawnMask[us][s])) {
        if (f == FILE_A)
          q += q / 2;
        else if (f == FILE_B)
          q += q / 2 + q / 4;
        else if (f == FILE_C)
          q += q / 2;
      }
      e->queensideStormValue[us] += q;

      // Backward: no neighbour beside or behind, cannot advance safely.
      bool backward = false;
      if (!(passed || isolated || chain) && !(theirs & pawn_attacks_from(us, s))
          && !(ours & NeighboringFilesBB[f] & InFrontBB[them][r])) {
        Bitboard a = pawn_attacks_from(us, s);
        // An own pawn stands ahead on a neighbouring file, so the walk ends
        // on the board; the emptiness test only guards against a bad board.
        while (a && !(a & allPawns))
          a = shift_forward(a, us);
        backward = (a | shift_forward(a, us)) & theirs;
      }

      bool candidate = false;
      if (!passed && !(theirs & FileBB[f])) {
        const int helpers  = count_1s_max_15(ours & NeighboringFilesBB[f] & (RankBB[r] | InFrontBB[them][r]));
        const int sentries = count_1s_max_15(theirs & NeighboringFilesBB[f] & InFrontBB[us][r]);
        candidate          = helpers >= sentries;
      }

      // The rear pawn of a doubled pair is not passed.
      if (ours & squares_in_front_of(us, s))
        passed = false;

      // Isolated and backward pawns on a file the enemy does not hold are
      // open to attack from the front: half the penalty again.
      int        mv = 0, ev = 0;
      const bool exposed  = !(theirs & FileBB[f]);
      auto       penalise = [&](const int mgTable[8], const int egTable[8], bool againIfExposed) {
        mv -= mgTable[f];
        ev -= egTable[f];
        if (againIfExposed && exposed) {
          mv -= mgTable[f] / 2;
          ev -= egTable[f] / 2;
        }
      };
      if (isolated)
        penalise(IsolatedPawnMidgamePenalty, IsolatedPawnEndgamePenalty, true);
      if (doubled)
        penalise(DoubledPawnMidgamePenalty, DoubledPawnEndgamePenalty, false);
      if (backward)
        penalise(BackwardPawnMidgamePenalty, BackwardPawnEndgamePenalty, true);
      if (chain) {
        mv += ChainMidgameBonus[f];
        ev += ChainEndgameBonus[f];
      }
      if (candidate) {
        mv += CandidateMidgameBonus[rr];
        ev += CandidateEndgameBonus[rr];
      }
      mg[us] += mv;
      eg[us] += ev;

      if (passed)
        e->passedPawns |= SetMaskBB[s];
    }
  }

  e->mgValue = int16_t(mg[WHITE] - mg[BLACK]);
  e->egValue = int16_t(eg[WHITE] - eg[BLACK]);
}

}  // namespace

PawnInfoTable::PawnInfoTable(unsigned entryCount) : numOfEntries(entryCount) {
  static_assert(std::is_trivially_destructible_v<PawnInfo>, "freed without destroying");
  entries = static_cast<PawnInfo*>(allocate_large_table(size_t(numOfEntries) * sizeof(PawnInfo)));
  if (!entries)
    fatal("Failed to allocate " + std::to_string(size_t(numOfEntries) * sizeof(PawnInfo))
          + " bytes for pawn hash table.");
  std::uninitialized_value_construct_n(entries, numOfEntries);
  clear();
}

PawnInfoTable::~PawnInfoTable() { free_large_table(entries); }

void PawnInfoTable::clear() {
  std::memset(static_cast<void*>(entries), 0, numOfEntries * sizeof(PawnInfo));

  // The zeroed slot 0 already carries key 0, the pawn key of every position
  // without pawns; give it the contents a fill would give (all files
  // half-open, open-file storm bonuses) so such positions are not judged by
  // an entry that was never filled.
  const Bitboard noPawns[2] = { 0, 0 };
  fill_entry(&entries[0], noPawns);
  entries[0].key = 0;
}

PawnInfo* PawnInfoTable::get_pawn_info(const Position& pos) {
  const Key key = pos.get_pawn_key();
  PawnInfo* e   = &entries[key & (numOfEntries - 1)];
  if (e->key == key)
    return e;

  const Bitboard pawns[2] = { pos.pawns_of_color(WHITE), pos.pawns_of_color(BLACK) };
  e->key                  = key;
  fill_entry(e, pawns);
  return e;
}
