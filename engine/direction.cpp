#include "direction.h"

#include "distance.h"

uint8_t SignedDirectionTable[64][64];
uint8_t DirectionTable[64][64];

void init_direction_table() {
  for (Square s1 = SQ_A1; s1 <= SQ_H8; ++s1)
    for (Square s2 = SQ_A1; s2 <= SQ_H8; ++s2) {
      SignedDirectionTable[s1][s2] = SIGNED_DIR_NONE;
      DirectionTable[s1][s2]       = DIR_NONE;
      if (s1 == s2)
        continue;

      // Walk from s1 in each direction until the step wraps across an edge
      // (it then moves more than one king step) or leaves the board.
      for (int d = SIGNED_DIR_E; d < SIGNED_DIR_NONE; ++d) {
        Square s = s1;
        while (true) {
          Square next = s + SignedDirectionStep[d];
          if (!square_is_ok(next) || square_distance(s, next) != 1)
            break;
          s = next;
          if (s == s2) {
            SignedDirectionTable[s1][s2] = uint8_t(d);
            DirectionTable[s1][s2]       = uint8_t(d / 2);
            break;
          }
        }
        if (SignedDirectionTable[s1][s2] != SIGNED_DIR_NONE)
          break;
      }
    }
}
