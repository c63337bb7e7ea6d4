#include "bitboard.h"
#include "direction.h"
#include "mersenne.h"
#include "movepick.h"
#include "position.h"
#include "psqtab.h"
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
  MovePicker::init_phase_table();
  return 0;
}
