/*
 * Self tests of the engine. perft counts the leaves of the legal move tree by making and unmaking
 * moves recursively, and divide_perft prints that count for each root move. random_position and
 * the random move helpers draw from the Mersenne Twister to feed the evaluation-symmetry,
 * move-picker and exchange tests. run_all_tests sets GrainSize to 1 for the symmetry test and
 * restores it afterwards. move_ordering_test runs full searches over a file of FEN lines and
 * totals their node counts.
 */
#include "test.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bitboard.h"
#include "evaluate.h"
#include "mersenne.h"
#include "misc.h"
#include "movegen.h"
#include "movepick.h"
#include "thread.h"
#include "think.h"

namespace {

// Size of every move array here; captures and noncaptures are generated into the same array, one
// after the other.
constexpr int MaxMoves          = 256;
constexpr int OrderingTestDepth = 12;  // iterations of the move-ordering test

// Divide's order: alphabetical by coordinate text.
int compare(const void* a, const void* b) {
  std::string ta = move_to_string(static_cast<const MoveStack*>(a)->move);
  std::string tb = move_to_string(static_cast<const MoveStack*>(b)->move);
  return ta.compare(tb);
}

// One line built with the stream operators (moves, numbers), written whole
// through the output lock.
template <typename... Parts>
void say(const Parts&... parts) {
  // The fold expression streams every part in order into one string, so concurrent output cannot
  // interleave inside a line.
  std::ostringstream line;
  (line << ... << parts);
  print_line(line.str());
}

Square    random_square() { return Square(genrand_int32() & 63); }
Color     random_color() { return Color(genrand_int32() & 1); }
// The masked value 0..3 plus 2 gives piece types 2 through 5.
PieceType random_promoted_piece_type() { return PieceType((genrand_int32() & 3) + 2); }

// Loops until it finds an empty square. random_position places at most 16 pawn-slot pieces, 12
// minor and rook pieces, 2 queens and 2 kings, which is 32 of 64 squares, so the loop always ends.
Square random_empty_square(const Position& pos) {
  Square s;
  do
    s = random_square();
  while (!pos.square_is_empty(s));
  return s;
}

}  // namespace


uint64_t Test::perft(Position& pos, int depth) {
  // A depth-0 node counts itself as one leaf, which is what ends the recursion.
  if (depth <= 0)
    return 1;

  MoveStack moves[MaxMoves];
  UndoInfo  u;
  uint64_t  sum = 0;

  // In check the evasions are legal already.
  if (pos.is_check()) {
    int n = generate_evasions(pos, moves);
    // Bulk count: at the last ply the number of evasions is the leaf count, with no moves made.
    if (depth == 1)
      return uint64_t(n);
    Bitboard dc = pos.discovered_check_candidates(pos.side_to_move());
    for (int i = 0; i < n; i++) {
      pos.do_move(moves[i].move, u, dc);
      sum += perft(pos, depth - 1);
      pos.undo_move(moves[i].move, u);
    }
    return sum;
  }

  Bitboard pinned = pos.pinned_pieces(pos.side_to_move());
  // Discovered-check candidates are only passed to do_move, so depth 1, which makes no moves,
  // skips computing them.
  Bitboard dc     = depth > 1 ? pos.discovered_check_candidates(pos.side_to_move()) : 0;
  int      n      = generate_captures(pos, moves);
  n += generate_noncaptures(pos, moves + n);

  for (int i = 0; i < n; i++) {
    Move m = moves[i].move;
    // Captures and noncaptures are pseudo-legal; the pinned set lets move_is_legal reject moves
    // that expose the king.
    if (!pos.move_is_legal(m, pinned))
      continue;
    if (depth == 1)
      sum++;
    else {
      pos.do_move(m, u, dc);
      sum += perft(pos, depth - 1);
      pos.undo_move(m, u);
    }
  }
  return sum;
}

void Test::divide_perft(Position& pos, int depth) {
  if (depth < 1)
    return;

  MoveStack moves[MaxMoves];
  int       n;
  if (pos.is_check())
    n = generate_evasions(pos, moves);
  else {
    MoveStack all[MaxMoves];
    int       total = generate_captures(pos, all);
    total += generate_noncaptures(pos, all + total);
    n = 0;
    for (int i = 0; i < total; i++)
      if (pos.move_is_legal(all[i].move))
        moves[n++] = all[i];
  }
  // Sorting by coordinate text gives a fixed order that can be compared line by line with another
  // engine's divide output.
  std::qsort(moves, size_t(n), sizeof(MoveStack), compare);

  uint64_t total = 0;
  UndoInfo u;
  for (int i = 0; i < n; i++) {
    // The move shows before its subtree is counted: a count that never ends
    // names its move.
    print_text(move_to_string(moves[i].move) + " ");
    pos.do_move(moves[i].move, u);
    uint64_t count = perft(pos, depth - 1);
    pos.undo_move(moves[i].move, u);
    total += count;
    // Finishes the line begun above with this move's count and the running sum; for example,
    // counts 20 and 22 print "20 20" and then "22 42".
    say(count, " ", total);
  }
}

void Test::random_position(Position& pos) {
  for (;;) {
    // Each retry starts from an empty board, because a rejected draw must leave no pieces behind.
    pos.clear();

    // Pawn slots: a pawn, or now and then a promoted piece, on a random square.
    for (Color c = WHITE; c <= BLACK; c++)
      for (int i = 0; i < 8; i++) {
        if (!(genrand_int32() & 1))
          continue;
        Square s = random_empty_square(pos);
        // One pawn slot in 16 holds a promoted piece. A pawn that draws the first or last rank is
        // dropped, so its slot stays empty.
        if ((genrand_int32() & 15) == 0)
          pos.put_piece(piece_of_color_and_type(c, random_promoted_piece_type()), s);
        else if (square_rank(s) != RANK_1 && square_rank(s) != RANK_8)
          pos.put_piece(pawn_of_color(c), s);
      }

    // Piece slots: two tries for knights, bishops and rooks, one for the queen.
    for (PieceType pt = KNIGHT; pt <= QUEEN; pt++)
      for (Color c = WHITE; c <= BLACK; c++)
        for (int i = 0; i < (pt == QUEEN ? 1 : 2); i++)
          if (genrand_int32() & 1)
            pos.put_piece(piece_of_color_and_type(c, pt), random_empty_square(pos));

    // The side to move is drawn before the kings so that the check test below can judge it.
    Color stm = random_color();
    pos.put_piece(WK, random_empty_square(pos));
    pos.put_piece(BK, random_empty_square(pos));
    pos.sideToMove = stm;

    pos.find_checkers();
    Color them = opposite_color(stm);
    // Rejected: a position where the side to move could capture the enemy king, or where more than
    // two pieces give check.
    if (pos.attacks_to(pos.king_square(them), stm) || count_1s(pos.checkers()) > 2)
      continue;

    // The keys, scores and non-pawn material are computed from the finished board so that evaluate
    // and do_move start from values that match it.
    pos.st.key            = pos.compute_key();
    pos.st.pawnKey        = pos.compute_pawn_key();
    pos.st.materialKey    = pos.compute_material_key();
    pos.st.mgValue        = pos.compute_mg_value();
    pos.st.egValue        = pos.compute_eg_value();
    pos.npMaterial[WHITE] = pos.compute_non_pawn_material(WHITE);
    pos.npMaterial[BLACK] = pos.compute_non_pawn_material(BLACK);
    return;
  }
}

Move Test::random_legal_move(const Position& pos) {
  MoveStack moves[MaxMoves];
  int       n = generate_legal_moves(pos, moves);
  if (n == 0)
    return MOVE_NONE;
  // n is at least 1 here, so the modulo yields an index from 0 to n-1.
  return moves[genrand_int32() % unsigned(n)].move;
}

Move Test::random_pseudo_move() {
  // From and to are independent, possibly the same square, so the move is usually illegal.
  Square from = random_square();
  Square to   = random_square();
  return make_move(from, to);
}

Move Test::random_maybe_legal_move(const Position& pos) {
  // d takes values 0..7: half the draws give a legal move, a quarter a random pseudo move and a
  // quarter MOVE_NONE.
  unsigned d = genrand_int32() & 7;
  if (d < 4)
    return random_legal_move(pos);
  if (d < 6)
    return random_pseudo_move();
  return MOVE_NONE;
}

// ---- Evaluation symmetry ------------------------------------------------------

void Test::flip_position(Position& pos, const Position& orig) { pos.flipped_copy(orig); }

bool Test::test_eval_symmetry(int positions) {
  Position p1, p2;
  EvalInfo ei;
  for (int i = 0; i < positions; i++) {
    random_position(p1);
    flip_position(p2, p1);
    // Any difference between the two evaluations fails the test. The same EvalInfo is reused for
    // both calls.
    if (evaluate(p1, ei, 0) != evaluate(p2, ei, 0)) {
      print_line("");
      p1.print();
      p2.print();
      print_line("In Test::test_eval_symmetry: Symmetry test failed.");
      // Both positions are evaluated again only to print their values with the report.
      const int v1 = evaluate(p1, ei, 0);
      const int v2 = evaluate(p2, ei, 0);
      say("evaluate(p1) = ", v1, ", evaluate(p2) = ", v2);
      return false;
    }
  }
  return true;
}

bool Test::run_all_tests() {
  print_text("Testing evaluation symmetry... ");

  // Rounding to the grain alone makes a position and its mirror differ
  // (6 -> 4 but -6 -> -8), so the terms are compared unrounded.
  const int grain   = GrainSize;
  GrainSize         = 1;
  const bool passed = test_eval_symmetry();
  // GrainSize is restored before either return, so later searches round as before.
  GrainSize         = grain;

  if (passed) {
    print_text("Success!\nAlles gute\n");
    return true;
  }
  print_text("***FAILED***\nDid you remember to set GrainSize to 1 in evaluate?\nSome tests failed.\n");
  return false;
}

// ---- Move ordering -----------------------------------------------------------

// Nothing is reset between the positions: the transposition table, the
// history and the options stay as the previous search left them, so the
// totals measure the ordering of one run over the whole list.
bool Test::move_ordering_test() {
  // Read from the working directory.
  std::ifstream in("fen-list.txt");
  if (!in) {
    std::cerr << "fen-list.txt not found." << std::endl;
    return false;
  }

  int      count       = 0;
  uint64_t nodeSum     = 0;
  // Product of node counts in millions: 2,000,000 and 500,000 nodes give 2.0 * 0.5 = 1.0.
  double   nodeProduct = 1.0;
  Position pos;

  for (std::string line; std::getline(in, line);) {
    // A blank or bad line gets from_fen's one line of text and is skipped:
    // a half-read position must never reach the search.
    if (!pos.from_fen(line))
      continue;
    pos.print();
    SearchLimits limits;
    limits.infinite   = true;
    limits.maxDepth   = OrderingTestDepth;
    limits.readsInput = false;  // runs to its end whatever standard input is
    think(pos, limits);
    // think resets the per-thread node counters at its start, so this count covers only the search
    // just run.
    uint64_t n = nodes_searched();
    count++;
    say(count, "positions finished.");
    nodeSum += n;
    nodeProduct *= n / 1000000.0;
    say("nodeSum = ", nodeSum, ", nodeProduct = ", nodeProduct);
  }
  say("sum: ", nodeSum, " product: ", nodeProduct);
  return true;
}

// ---- Move picker and exchanges -------------------------------------------------

bool Test::test_move_picker(int positions) {
  Position  p;
  MoveStack legal[MaxMoves];
  // picked[j] holds the 1-based order in which legal move j came out, or 0 if it has not yet come
  // out.
  int       picked[MaxMoves];

  for (int i = 0; i < positions; i++) {
    random_position(p);
    int n = generate_legal_moves(p, legal);
    if (n == 0)
      continue;
    for (int j = 0; j < n; j++)
      picked[j] = 0;

    // The TT move is legal half the time; the killers may be illegal or MOVE_NONE, which tests
    // that the picker filters its hints.
    Move ttMove     = (genrand_int32() & 1) ? random_legal_move(p) : MOVE_NONE;
    Move mateKiller = random_maybe_legal_move(p);
    Move killer1    = random_maybe_legal_move(p);
    Move killer2    = random_maybe_legal_move(p);
    bool pvNode     = genrand_int32() & 1;

    MovePicker mp(p, pvNode, ttMove, mateKiller, killer1, killer2, Depth(1));
    int        k = 0;
    for (Move m; (m = mp.get_next_move()) != MOVE_NONE;) {
      k++;
      int j = 0;
      while (j < n && legal[j].move != m)
        j++;
      if (j == n) {
        p.print();
        say("In Test::test_move_picker: mp.get_next_move() returned ", m, ", which is not a legal move.");
        return false;
      }
      if (picked[j] > 0) {
        p.print();
        say("In Test::test_move_picker: The move ", m, " was picked more than once.");
        return false;
      }
      picked[j] = k;
      // With a TT move given, the first move picked (k == 1) must be that move.
      if (ttMove != MOVE_NONE && k == 1 && m != ttMove) {
        p.print();
        say("In Test::test_move_picker: TT move was ", ttMove, ", but first move picked was ", m);
        return false;
      }
    }
    // With no move unknown and none repeated, k == n means each legal move came out exactly once.
    if (k != n) {
      p.print();
      say("In Test::test_move_picker: mp.get_next_move() returned ", k, " moves, but there are ", n, " legal moves.");
      return false;
    }
  }
  return true;
}

void Test::test_see(int samples) {
  // Each run replaces the previous file.
  std::ofstream out("see.txt", std::ios::trunc);
  Position      p;

  for (int i = 0; i < samples; i++) {
    random_position(p);
    Move m = random_legal_move(p);
    if (m == MOVE_NONE)
      continue;
    // One line per sample, "<fen>; <move>; <value>". Positions with no legal move are skipped, so
    // there can be fewer lines than samples.
    out << p.to_fen() << "; " << m << "; " << p.see(m) << "\n";
  }
  out.close();
  // The stream state after close reports any write or close failure.
  if (!out)
    print_line("Failed to write see.txt");
}
