/*
 * Turns a score into UCI text, counting mate in moves: 29999 gives "mate 1" and -29998 gives "mate
 * -1".
 */
#include "value.h"

#include <sstream>

std::string value_to_string(Value v) {
  std::ostringstream s;
  if (v >= VALUE_MATE - 200)
    s << "mate " << (VALUE_MATE + 1 - v) / 2;
  else if (v <= -VALUE_MATE + 200)
    s << "mate " << -(VALUE_MATE + v) / 2;
  else
    s << "cp " << value_to_centipawns(v);
  return s.str();
}
