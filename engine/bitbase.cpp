#include "bitbase.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "bitboard.h"
#include "distance.h"
#include "misc.h"

namespace {

// The generator's verdict on one position; only WIN and LOSS end up as set
// bits.  A loss is always Black's (Black to move), a win always White's.
enum Result { RESULT_UNKNOWN = 0, RESULT_INVALID = 1, RESULT_WIN = 2, RESULT_LOSS = 3, RESULT_DRAW = 4 };

struct KPKPosition {
  Square whiteKingSquare, blackKingSquare, pawnSquare;
  Color  sideToMove;

  void     from_index(int index);
  Bitboard wk_attacks() const { return StepAttackBB[WK][whiteKingSquare]; }
  Bitboard bk_attacks() const { return StepAttackBB[BK][blackKingSquare]; }
  Bitboard pawn_attacks() const { return StepAttackBB[WP][pawnSquare]; }
  bool     is_legal() const;
  bool     is_immediate_draw() const;
  bool     is_immediate_win() const;
};

constexpr int PawnSquareCount      = 24;    // files a-d, ranks 2-7
constexpr int IndexesPerPawnSquare = 8192;  // 2 sides x 64 x 64 king squares

// Working array of the generation, one Result per index.
Result* Bitbase;
int     UnknownCount;

int compute_index(Square wksq, Square bksq, Square psq, Color stm) {
  int p = int(square_file(psq)) + 4 * (int(square_rank(psq)) - 1);
  return int(stm) + 2 * int(bksq) + 128 * int(wksq) + 8192 * p;
}

void KPKPosition::from_index(int index) {
  sideToMove      = Color(index % 2);
  blackKingSquare = Square((index / 2) % 64);
  whiteKingSquare = Square((index / 128) % 64);
  int p           = (index / 8192) % 24;
  pawnSquare      = make_square(File(p % 4), Rank(p / 4 + 1));
}

bool KPKPosition::is_legal() const {
  if (whiteKingSquare == pawnSquare || whiteKingSquare == blackKingSquare || blackKingSquare == pawnSquare)
    return false;

  // With White to move Black may not stand in check; with Black to move
  // only the kings' contact is impossible (a pawn check is legal).
  if (sideToMove == WHITE)
    return !bit_is_set(wk_attacks(), blackKingSquare) && !bit_is_set(pawn_attacks(), blackKingSquare);

  return !bit_is_set(wk_attacks(), blackKingSquare);
}

bool KPKPosition::is_immediate_draw() const {
  if (sideToMove == BLACK) {
    Bitboard wka  = wk_attacks();
    Bitboard free = bk_attacks() & ~(wka | pawn_attacks());

    // No square to go to: stalemate (a pawn check cannot be mate with
    // only the white king to help, so this is never a mate).
    if (!free)
      return true;

    // The pawn hangs.
    return bit_is_set(bk_attacks(), pawnSquare) && !bit_is_set(wka, pawnSquare);
  }

  // White's only stalemate with the pawn on files a-d.
  return whiteKingSquare == SQ_A8 && pawnSquare == SQ_A7 && (blackKingSquare == SQ_C8 || blackKingSquare == SQ_C7);
}

bool KPKPosition::is_immediate_win() const {
  // The pawn promotes at once and the new queen cannot be taken.
  if (sideToMove != WHITE || square_rank(pawnSquare) != RANK_7)
    return false;

  Square queeningSq = pawnSquare + 8;
  return square_distance(blackKingSquare, queeningSq) > 1 || bit_is_set(wk_attacks(), queeningSq);
}

// Looks at one successor: a lost (for White to move: LOSS; for Black to
// move: DRAW) successor decides at once; unknown successors are counted.
// Invalid successors (moves onto occupied or attacked squares) are ignored.
Result classify_wtm(const KPKPosition& pos) {
  bool unknownFound = false;

  auto look = [&](Square wk, Square p) {
    Result r = Bitbase[compute_index(wk, pos.blackKingSquare, p, BLACK)];
    if (r == RESULT_UNKNOWN)
      unknownFound = true;
    return r == RESULT_LOSS;
  };

  // King moves.
  Bitboard b = pos.wk_attacks();
  while (b)
    if (look(pop_1st_bit(&b), pos.pawnSquare))
      return RESULT_WIN;

  // Pawn pushes; promotions are the immediate wins of initialize().
  if (square_rank(pos.pawnSquare) < RANK_7) {
    Square s = pos.pawnSquare + 8;
    if (look(pos.whiteKingSquare, s))
      return RESULT_WIN;

    if (square_rank(s) == RANK_3 && s != pos.whiteKingSquare && s != pos.blackKingSquare
        && look(pos.whiteKingSquare, s + 8))
      return RESULT_WIN;
  }
  return unknownFound ? RESULT_UNKNOWN : RESULT_DRAW;
}

Result classify_btm(const KPKPosition& pos) {
  bool unknownFound = false;

  Bitboard b = pos.bk_attacks();
  while (b) {
    Square s = pop_1st_bit(&b);
    Result r = Bitbase[compute_index(pos.whiteKingSquare, s, pos.pawnSquare, WHITE)];
    if (r == RESULT_DRAW)
      return RESULT_DRAW;
    if (r == RESULT_UNKNOWN)
      unknownFound = true;
  }
  return unknownFound ? RESULT_UNKNOWN : RESULT_LOSS;
}

void initialize() {
  KPKPosition pos;
  for (int i = 0; i < KPKIndexCount; i++) {
    pos.from_index(i);
    if (!pos.is_legal())
      Bitbase[i] = RESULT_INVALID;
    else if (pos.is_immediate_draw())
      Bitbase[i] = RESULT_DRAW;
    else if (pos.is_immediate_win())
      Bitbase[i] = RESULT_WIN;
    else {
      Bitbase[i] = RESULT_UNKNOWN;
      UnknownCount++;
    }
  }
}

// One pass over the undecided positions of indexes first to last - 1, in
// increasing order; results are stored at once, so later positions of the
// same pass already see them.  True when the pass decided anything.
bool next_iteration(int first, int last) {
  int         previousUnknownCount = UnknownCount;
  KPKPosition pos;

  for (int i = first; i < last; i++) {
    if (Bitbase[i] != RESULT_UNKNOWN)
      continue;

    pos.from_index(i);
    Result r   = pos.sideToMove == WHITE ? classify_wtm(pos) : classify_btm(pos);
    Bitbase[i] = r;
    if (r != RESULT_UNKNOWN)
      UnknownCount--;
  }
  return UnknownCount != previousUnknownCount;
}

int compress_result(Result r) { return r == RESULT_WIN || r == RESULT_LOSS; }

}  // namespace


void generate_kpk_bitbase(std::uint8_t* bitbase) {

  std::unique_ptr<Result[]> work(new (std::nothrow) Result[KPKIndexCount]);
  if (!work)
    fatal("Failed to allocate " + std::to_string(sizeof(Result) * KPKIndexCount)
          + " bytes for KPK bitbase generation.");
  Bitbase      = work.get();
  UnknownCount = 0;

  initialize();

  // A pawn move always leads to a higher pawn index, so the positions of one
  // pawn square depend only on each other and on more advanced pawns.
  // Solving the slices from the seventh rank down, each until a pass decides
  // nothing more, gives exactly the results of passes over the whole table
  // (the won and lost positions are the same least fixed point either way)
  // in less than half the time.
  for (int p = PawnSquareCount - 1; p >= 0; p--)
    while (next_iteration(p * IndexesPerPawnSquare, (p + 1) * IndexesPerPawnSquare)) {
    }

  for (int k = 0; k < KPKBitbaseBytes; k++) {
    std::uint8_t byte = 0;
    for (int j = 0; j < 8; j++)
      byte |= std::uint8_t(compress_result(Bitbase[8 * k + j]) << j);
    bitbase[k] = byte;
  }
  Bitbase = nullptr;
}
