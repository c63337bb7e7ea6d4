#include "bitboard.h"
#include "direction.h"
#include "endgame.h"
#include "evaluate.h"
#include "material.h"
#include "mersenne.h"
#include "movepick.h"
#include "position.h"
#include "psqtab.h"
#include "search.h"
#include "ucioption.h"

int main() {
  // Fixed seed first: the Zobrist keys drawn next must be the same every run.
  init_mersenne();
  init_direction_table();
  init_bitboards();
  // The option registry comes before the piece-square tables, which read "Randomness".
  init_uci_options();
  Position::init_zobrist();
  Position::init_piece_square_tables();
  MaterialInfo::init();          // reads the Zobrist material keys
  MovePicker::init_phase_table();
  init_eval(1);
  init_bitbases();
  init_threads();                // last: the helpers start once every table exists
  return 0;
}
