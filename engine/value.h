#pragma once

#include <string>

// Evaluation score in internal units: a pawn is worth 204 in the middle game.
enum Value : int {
  VALUE_DRAW      = 0,
  VALUE_KNOWN_WIN = 15000,
  VALUE_MATE      = 30000,
  VALUE_INFINITE  = 30001,
  VALUE_NONE      = 30002
};

constexpr Value  operator+(Value a, Value b) { return Value(int(a) + int(b)); }
constexpr Value  operator-(Value a, Value b) { return Value(int(a) - int(b)); }
constexpr Value  operator-(Value v) { return Value(-int(v)); }
constexpr Value  operator*(Value v, int i) { return Value(int(v) * i); }
constexpr Value  operator*(int i, Value v) { return Value(i * int(v)); }
constexpr Value  operator/(Value v, int i) { return Value(int(v) / i); }  // truncates toward zero
constexpr Value& operator+=(Value& a, Value b) { return a = a + b; }
constexpr Value& operator-=(Value& a, Value b) { return a = a - b; }

// Material values by phase.
constexpr Value PawnValueMidgame   = Value(204);
constexpr Value PawnValueEndgame   = Value(256);
constexpr Value KnightValueMidgame = Value(832);
constexpr Value KnightValueEndgame = Value(832);
constexpr Value BishopValueMidgame = Value(832);
constexpr Value BishopValueEndgame = Value(832);
constexpr Value RookValueMidgame   = Value(1285);
constexpr Value RookValueEndgame   = Value(1285);
constexpr Value QueenValueMidgame  = Value(2560);
constexpr Value QueenValueEndgame  = Value(2560);

// Mate scores count plies from the root: mating at ply n scores VALUE_MATE - n.
constexpr Value value_mate_in(int ply) { return Value(VALUE_MATE - ply); }
constexpr Value value_mated_in(int ply) { return Value(ply - VALUE_MATE); }

// Text for "info ... score": "cp N" in hundredths of a middle-game pawn, or
// "mate N" (moves to mate, negative when the side to move is mated) for every
// value within 200 of VALUE_MATE.
constexpr int value_to_centipawns(Value v) { return int(v) * 100 / int(PawnValueMidgame); }
std::string   value_to_string(Value v);
