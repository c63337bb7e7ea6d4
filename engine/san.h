#pragma once

#include <cstdint>
#include <string>

#include "move.h"
#include "value.h"

class Position;

// Standard algebraic notation and the lines of the search log. The UCI output
// never uses these: it prints coordinate notation.

// SAN of m in pos: "(none)" for MOVE_NONE, "(null)" for MOVE_NULL; "+" or "#"
// when the move checks or mates. pos is changed during the call and restored.
std::string move_to_san(Position& pos, Move m);

// SAN of a line ended by MOVE_NONE (MOVE_NULL passes the move), each move
// followed by one blank, wrapped before a line would pass 50 columns with the
// continuation indented by 30 blanks. The line stops at the first move that is
// not legal in its position. pos is not changed.
std::string line_to_san(const Position& pos, const Move line[]);

// One search-log line without the line end: depth, score, time, nodes and the
// principal variation pv (ended by MOVE_NONE) in SAN from pos. The fields
// before the variation take 30 columns.
std::string pretty_pv(const Position& pos, int time, int depth, uint64_t nodes, Value score, const Move pv[]);

// Score as pawns with two decimals ("+0.17", "-1.25") or as moves to mate
// ("#3", "-#2"), and time as [h:]mm:ss.
std::string score_string(Value v);
std::string time_string(int millisecs);
