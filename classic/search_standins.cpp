// STAND-INS, to be deleted with search_standins.h once the real units land.
#include "search_standins.h"

#include "move.h"

int evaluate(const position_t* pos, eval_vector_t* ev, int) {
  *ev = {};
  const int s = pos->side, x = pos->xside;
  return (pos->material[s] - pos->material[x] + pos->psq[s] - pos->psq[x]) & ~3;
}

int approx_eval_delta(const position_t* pos, move_t m) {
  const int from = move_from(m), to = move_to(m);
  const int p = move_piece(m) + pos->side * 8;
  const int c = move_captured(m) ? move_captured(m) + pos->xside * 8 : 0;
  if (move_promotion(m)) {
    const int q = move_promotion(m) + pos->side * 8;
    return PSqTables[c][to] + PSqTables[q][to] + PieceValues[q] + PieceValues[c] - PSqTables[p][from] - 256;
  }
  return PSqTables[c][to] + PSqTables[p][to] + PieceValues[c] - PSqTables[p][from];
}

bool draw(const position_t* pos) {
  if (pos->rule50 > 100 || (pos->rule50 == 100 && !position_is_check(pos)))
    return true;
  if (pos->material[WHITE] == 0 && pos->material[BLACK] == 0)
    return true;
  if (!pos->piece_count[WHITE][PAWN] && !pos->piece_count[BLACK][PAWN]
      && pos->material[WHITE] + pos->material[BLACK] < 1292)
    return true;
  const int back = pos->rule50 < pos->gply ? pos->rule50 : pos->gply;
  for (int i = 2; i < back; i += 2)
    if (pos->previous_keys[pos->gply - i] == pos->key)
      return true;
  return false;
}

void init_eval_cache() {}
