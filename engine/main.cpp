#include "bitboard.h"
#include "direction.h"
#include "mersenne.h"
#include "psqtab.h"
#include "ucioption.h"

int main() {
  // Fixed seed first: the Zobrist keys drawn next must be the same every run.
  init_mersenne();
  init_direction_table();
  init_bitboards();
  // The option registry comes before the piece-square tables, which read "Randomness".
  init_uci_options();
  init_piece_square_tables();
  return 0;
}
