#pragma once

#include "position.h"

// Endgame knowledge shared by the material table and the evaluation:
// evaluation functions that replace the whole static evaluation for a few
// material signatures, scaling functions that damp the endgame part of the
// score in drawish patterns, and the KPK bitbase both kinds consult.
//
// Each function class is written once in terms of its stronger side; the
// global objects below fix that side.  Objects hold no state beyond it and
// never change, so every search thread calls them concurrently.

// ---------------------------------------------------------------------------
// Base classes

class EndgameEvaluationFunction {
public:
  constexpr explicit EndgameEvaluationFunction(Color c) : strongerSide(c), weakerSide(Color(c ^ 1)) {}
  virtual ~EndgameEvaluationFunction() = default;

  // The value of pos from the side to move's point of view.  Only called for
  // the material the material table matched: piece lists are read unchecked.
  virtual Value apply(const Position& pos) const = 0;

protected:
  Color strongerSide, weakerSide;
};

class ScalingFunction {
public:
  constexpr explicit ScalingFunction(Color c) : strongerSide(c), weakerSide(Color(c ^ 1)) {}
  virtual ~ScalingFunction() = default;

  // The factor (in 64ths) for the stronger side's endgame score, or
  // SCALE_FACTOR_NONE when the pattern gives no verdict.
  virtual ScaleFactor apply(const Position& pos) const = 0;

protected:
  Color strongerSide, weakerSide;
};

// ---------------------------------------------------------------------------
// Evaluation functions

// Lone king against mating material.
class KXKEvaluationFunction : public EndgameEvaluationFunction {
public:
  using EndgameEvaluationFunction::EndgameEvaluationFunction;
  Value apply(const Position& pos) const override;
};

// Bishop and knight against lone king.
class KBNKEvaluationFunction : public EndgameEvaluationFunction {
public:
  using EndgameEvaluationFunction::EndgameEvaluationFunction;
  Value apply(const Position& pos) const override;
};

// King and pawn against king, by the bitbase.
class KPKEvaluationFunction : public EndgameEvaluationFunction {
public:
  using EndgameEvaluationFunction::EndgameEvaluationFunction;
  Value apply(const Position& pos) const override;
};

// Rook against pawn.
class KRKPEvaluationFunction : public EndgameEvaluationFunction {
public:
  using EndgameEvaluationFunction::EndgameEvaluationFunction;
  Value apply(const Position& pos) const override;
};

// Rook against bishop.
class KRKBEvaluationFunction : public EndgameEvaluationFunction {
public:
  using EndgameEvaluationFunction::EndgameEvaluationFunction;
  Value apply(const Position& pos) const override;
};

// Rook against knight.
class KRKNEvaluationFunction : public EndgameEvaluationFunction {
public:
  using EndgameEvaluationFunction::EndgameEvaluationFunction;
  Value apply(const Position& pos) const override;
};

// Queen against rook.
class KQKREvaluationFunction : public EndgameEvaluationFunction {
public:
  using EndgameEvaluationFunction::EndgameEvaluationFunction;
  Value apply(const Position& pos) const override;
};

// Two bishops against knight.
class KBBKNEvaluationFunction : public EndgameEvaluationFunction {
public:
  using EndgameEvaluationFunction::EndgameEvaluationFunction;
  Value apply(const Position& pos) const override;
};

// Only minor pieces: always a draw.  White is its nominal stronger side.
class KmmKmEvaluationFunction : public EndgameEvaluationFunction {
public:
  constexpr KmmKmEvaluationFunction() : EndgameEvaluationFunction(WHITE) {}
  Value apply(const Position& pos) const override;
};

// ---------------------------------------------------------------------------
// Scaling functions

// Bishop and rook pawns of the wrong colour.
class KBPKScalingFunction : public ScalingFunction {
public:
  using ScalingFunction::ScalingFunction;
  ScaleFactor apply(const Position& pos) const override;
};

// Queen against a rook-and-pawn fortress.
class KQKRPScalingFunction : public ScalingFunction {
public:
  using ScalingFunction::ScalingFunction;
  ScaleFactor apply(const Position& pos) const override;
};

// Rook and pawn against rook.
class KRPKRScalingFunction : public ScalingFunction {
public:
  using ScalingFunction::ScalingFunction;
  ScaleFactor apply(const Position& pos) const override;
};

// Rook and two pawns against rook and pawn.
class KRPPKRPScalingFunction : public ScalingFunction {
public:
  using ScalingFunction::ScalingFunction;
  ScaleFactor apply(const Position& pos) const override;
};

// Rook pawns against lone king.
class KPsKScalingFunction : public ScalingFunction {
public:
  using ScalingFunction::ScalingFunction;
  ScaleFactor apply(const Position& pos) const override;
};

// Bishop and pawn against bishop.
class KBPKBScalingFunction : public ScalingFunction {
public:
  using ScalingFunction::ScalingFunction;
  ScaleFactor apply(const Position& pos) const override;
};

// Bishop and pawn against knight.
class KBPKNScalingFunction : public ScalingFunction {
public:
  using ScalingFunction::ScalingFunction;
  ScaleFactor apply(const Position& pos) const override;
};

// Knight and rook pawn against king.
class KNPKScalingFunction : public ScalingFunction {
public:
  using ScalingFunction::ScalingFunction;
  ScaleFactor apply(const Position& pos) const override;
};

// Pawn against pawn, by the bitbase.
class KPKPScalingFunction : public ScalingFunction {
public:
  using ScalingFunction::ScalingFunction;
  ScaleFactor apply(const Position& pos) const override;
};

// ---------------------------------------------------------------------------
// The function objects, named after the material they serve (stronger side
// first: evaluate_kbnk has White, evaluate_kkbn Black as the stronger side).

extern const KXKEvaluationFunction   evaluate_kxk, evaluate_kkx;
extern const KBNKEvaluationFunction  evaluate_kbnk, evaluate_kkbn;
extern const KPKEvaluationFunction   evaluate_kpk, evaluate_kkp;
extern const KRKPEvaluationFunction  evaluate_krkp, evaluate_kpkr;
extern const KRKBEvaluationFunction  evaluate_krkb, evaluate_kbkr;
extern const KRKNEvaluationFunction  evaluate_krkn, evaluate_knkr;
extern const KQKREvaluationFunction  evaluate_kqkr, evaluate_krkq;
extern const KBBKNEvaluationFunction evaluate_kbbkn, evaluate_knkbb;
extern const KmmKmEvaluationFunction evaluate_kmmkm;

extern const KBPKScalingFunction    scale_kbpk, scale_kkbp;
extern const KQKRPScalingFunction   scale_kqkrp, scale_krpkq;
extern const KRPKRScalingFunction   scale_krpkr, scale_krkrp;
extern const KRPPKRPScalingFunction scale_krppkrp, scale_krpkrpp;
extern const KPsKScalingFunction    scale_kpsk, scale_kkps;
extern const KBPKBScalingFunction   scale_kbpkb, scale_kbkbp;
extern const KBPKNScalingFunction   scale_kbpkn, scale_knkbp;
extern const KNPKScalingFunction    scale_knpk, scale_kknp;
extern const KPKPScalingFunction    scale_kpkp_white, scale_kpkp_black;

// ---------------------------------------------------------------------------
// KPK bitbase

void init_bitbases();  // once at start-up, after init_bitboards()

// Nonzero when White, with king wksq and pawn wpsq against the black king
// bksq, wins with stm to move.  The pawn must be on files a-d, ranks 2-7
// (callers mirror first); any other input, legal or not, reads as no win.
int probe_kpk(Square wksq, Square wpsq, Square bksq, Color stm);
