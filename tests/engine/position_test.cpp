/*
 * Tests the Position class through its public interface with GoogleTest. The areas covered are FEN
 * parsing and printing, keys and incremental scores, making and unmaking moves, legality and check
 * detection, draw rules and static exchange. The fixture calls init_engine_tables once per suite.
 * The helpers in the unnamed namespace build a comparable text snapshot of a position, look a move
 * up in the legal move list, and play moves given as text. Many tests compare snapshots taken
 * before and after an operation, so snapshot decides what "unchanged" means. Randomised tests draw
 * from genrand_int32 and the Test helpers, so their counts are checked against bounds rather than
 * exact values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine_setup.h"
#include "distance.h"
#include "mersenne.h"
#include "movegen.h"
#include "test.h"

namespace {

class PositionTest : public ::testing::Test {
protected:
  // SetUpTestSuite runs once before the first test of the suite, so each test can use the tables
  // without repeating the call.
  static void SetUpTestSuite() { init_engine_tables(); }
};

// A middlegame position where both sides can castle both ways. It serves as the reference position
// in the FEN-error tests and as a start in the random games, and BadFenLeavesPositionUntouched
// expects 2039 nodes from it at depth 2.
const char* Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Everything a position shows through its interface, piece lists as sets
// (undoing a capture puts the piece back at the end of its list).
std::string snapshot(const Position& pos) {
  // Fields are joined with '|' so a change in any one of them makes the strings differ; keys and
  // bitboards are written as integers.
  std::ostringstream out;
  out << pos.to_fen() << '|' << pos.get_key() << '|' << pos.get_pawn_key() << '|' << pos.get_material_key() << '|'
      << pos.mg_value() << '|' << pos.eg_value() << '|' << pos.non_pawn_material(WHITE) << '|'
      << pos.non_pawn_material(BLACK) << '|' << pos.checkers() << '|' << pos.rule_50_counter() << '|' << pos.game_ply()
      << '|' << pos.occupied_squares();
  // For each colour: its pieces bitboard and king square, then for each piece type the
  // pieces_of_type bitboard followed by this colour's list squares.
  for (Color c = WHITE; c <= BLACK; c++) {
    out << '|' << pos.pieces_of_color(c) << '|' << pos.king_square(c);
    for (PieceType pt = PAWN; pt <= KING; pt++) {
      std::vector<int> squares;
      for (int i = 0; i < pos.piece_count(c, pt); i++)
        squares.push_back(pos.piece_list(c, pt, i));
      std::sort(squares.begin(), squares.end());
      out << '|' << pos.pieces_of_type(pt);
      for (int s : squares)
        out << ',' << s;
    }
  }
  return out.str();
}

bool contains_move(const Position& pos, Move m) {
  // The generator writes into this buffer and returns how many moves it wrote, and only that many
  // entries are searched.
  MoveStack list[256];
  int       n = generate_legal_moves(pos, list);
  return std::any_of(list, list + n, [m](const MoveStack& ms) { return ms.move == m; });
}

// Each text move is parsed against the position left by the moves before it, so the list must be
// legal in sequence. Nothing is undone, so one UndoInfo is reused for every move.
void play(Position& pos, const std::vector<std::string>& moves) {
  UndoInfo u;
  for (const std::string& text : moves) {
    Move m = move_from_string(pos, text);
    // A failed ASSERT inside this void helper returns from play only, so the remaining moves are
    // skipped while the test goes on with the failure recorded.
    ASSERT_NE(m, MOVE_NONE) << text;
    pos.do_move(m, u);
  }
}

}  // namespace

TEST_F(PositionTest, StartPosition) {
  // Reseeding the generator and rebuilding the Zobrist table makes the key constants below
  // reproducible. The first table entry is checked so that a change in the generator shows up
  // here, not only as every key differing.
  init_mersenne();
  Position::init_zobrist();
  EXPECT_EQ(Position::zobrist[WHITE][0][SQ_A1], 0x3FA2362338FA935FULL);

  // In the start position both sides keep all castling rights, there is no en-passant square, the
  // counters are zero and there are no checkers; to_fen prints only the first four FEN fields.
  Position pos = position(StartPosition);
  EXPECT_EQ(pos.get_key(), 0x9A4C71F4DB317C16ULL);
  EXPECT_EQ(pos.get_pawn_key(), 0x4E335125733611D4ULL);
  EXPECT_EQ(pos.get_material_key(), 0x49A991CB03F60922ULL);
  EXPECT_EQ(pos.mg_value(), 25);
  EXPECT_EQ(pos.eg_value(), 10);
  EXPECT_EQ(pos.non_pawn_material(WHITE), 8458);
  EXPECT_EQ(pos.non_pawn_material(BLACK), 8458);
  EXPECT_TRUE(pos.can_castle_kingside(WHITE) && pos.can_castle_queenside(WHITE));
  EXPECT_TRUE(pos.can_castle_kingside(BLACK) && pos.can_castle_queenside(BLACK));
  EXPECT_EQ(pos.ep_square(), SQ_NONE);
  EXPECT_EQ(pos.rule_50_counter(), 0);
  EXPECT_EQ(pos.game_ply(), 0);
  EXPECT_EQ(pos.checkers(), 0u);
  EXPECT_EQ(pos.to_fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  EXPECT_TRUE(pos.is_ok());

  // Same board with black to move and counters 37 and 80. The key differs only by the side-to-move
  // key, mg goes 25 to -25 and eg 10 to -10, the pawn and material keys stay equal, and both
  // counters read back as 0.
  Position black = position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 37 80");
  EXPECT_EQ(black.get_key(), pos.get_key() ^ Position::zobSideToMove);
  EXPECT_EQ(black.mg_value(), pos.mg_value() - 50);
  EXPECT_EQ(black.eg_value(), pos.eg_value() - 20);
  EXPECT_EQ(black.get_pawn_key(), pos.get_pawn_key());
  EXPECT_EQ(black.get_material_key(), pos.get_material_key());
  EXPECT_EQ(black.rule_50_counter(), 0);
  EXPECT_EQ(black.game_ply(), 0);
}

TEST_F(PositionTest, Chess960CastlingField) {
  // Chess960 letters naming rook files are accepted. HAha on a standard setup gives the outer rook
  // files, prints as KQkq and hashes the same as KQkq.
  Position pos = position("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1");
  EXPECT_EQ(pos.to_fen(), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  EXPECT_EQ(pos.initial_kr_file(), FILE_H);
  EXPECT_EQ(pos.initial_qr_file(), FILE_A);
  EXPECT_EQ(pos.get_key(), position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1").get_key());

  // GBgb with the king on f records king file f and rooks on g and b, and still prints KQkq.
  pos = position("1r3kr1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1");
  EXPECT_EQ(pos.to_fen(), "1r3kr1/8/8/8/8/8/8/1R3KR1 w KQkq -");
  EXPECT_EQ(pos.initial_king_file(), FILE_F);
  EXPECT_EQ(pos.initial_kr_file(), FILE_G);
  EXPECT_EQ(pos.initial_qr_file(), FILE_B);
}

// Rights without their king and rook at home, and en-passant squares no
// pawn can take, are dropped, so keys agree however a position was reached.
// The board field is read square by square: "/" starts the next rank at file
// a whatever was left of the one before, so a short rank, or a field with
// fewer than eight ranks, leaves the rest empty (only running past the board
// is refused, see BadFenLeavesPositionUntouched).
TEST_F(PositionTest, AcceptedFensAreSanitised) {
  struct Case {
    const char* fen;
    const char* expected;
  };
  // The cases in order. A short first rank leaves h1 empty, which drops K. Short and empty ranks
  // are padded, and rights whose king or rook is away are removed. d6 is kept only with the black
  // pawn on d5 and a white pawn beside it on e5. Dropped are d3 (wrong rank for white to move),
  // e4, the off-board i3, d6 with the pawn still on d6, and the valid d6 when the counter fields
  // are left off.
  const Case cases[] = {
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w Qkq -" },
    { "4k/8/8/8/8/8/8/4K w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - -" },
    { "4k3/8/8/3K w - - 0 1", "4k3/8/8/3K4/8/8/8/8 w - -" },
    { "4k3//8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - -" },
    { "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3 w - -" },
    { "r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "r3k3/8/8/8/8/8/8/4K2R w Kq -" },
    { "r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R4K1R w kq -" },
    { "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - d6" },
    { "4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3p4/8/8/8/4K3 w - -" },
    { "4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - -" },
    { "4k3/8/3p4/4P3/8/8/8/4K3 w - d6 0 1", "4k3/8/3p4/4P3/8/8/8/4K3 w - -" },
    { "4k3/8/8/3pP3/8/8/8/4K3 w - e4 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - -" },
    { "4k3/8/8/3pP3/8/8/8/4K3 w - i3 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - -" },
    { "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "4k3/8/8/3pP3/8/8/8/4K3 w - -" },
  };
  // Every accepted FEN must print back as expected and pass is_ok, so sanitising never yields a
  // position that fails its own checks.
  for (const Case& c : cases) {
    Position pos = position(c.fen);
    EXPECT_EQ(pos.to_fen(), c.expected) << c.fen;
    EXPECT_TRUE(pos.is_ok()) << c.fen;
  }

  // 1. e4 reached by a move and by a FEN claiming e3 have one key.
  Position played = position(StartPosition);
  // After 1. e4 no black pawn stands beside e4, so no en-passant square is set. The FEN claiming
  // e3 is sanitised to match, and its counters do not enter the key.
  play(played, { "e2e4" });
  EXPECT_EQ(played.ep_square(), SQ_NONE);
  Position fromFen = position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  EXPECT_EQ(fromFen.get_key(), played.get_key());
}

// Every bad FEN prints one line and leaves the previous position untouched.
TEST_F(PositionTest, BadFenLeavesPositionUntouched) {
  struct Case {
    std::string fen;
    std::string message;
  };
  const std::string empty   = "8/8/8/8/8/8/8/8";
  // Character offsets count from 0 over the whole text. The empty board is 15 characters, so a
  // missing side field is reported at 15 and the bad 'x' at 16. The start board is 43 characters,
  // which puts a missing side at 43, a '-' side at 44 and a missing en-passant field after "w
  // KQkq" at 50. Errors found after parsing (king counts, pawn ranks, piece totals) print a
  // message without an offset.
  const Case        cases[] = {
           { empty + " x - -", "Error in FEN at character 16" },
           { empty + " w ", "Error in FEN at character 18" },
           { empty, "Error in FEN at character 15" },
           { "", "Error in FEN at character 0" },
           { "rnbqkbnr/ppXppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Error in FEN at character 11" },
           { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", "Error in FEN at character 50" },
           { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "Error in FEN at character 45" },
           { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "Error in FEN at character 43" },
           { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR - KQkq - 0 1", "Error in FEN at character 44" },
           { "4k3/8/8/8/8/8/8/K6R w H - 0 1", "Error in FEN at character 22" },
           { "rnbqkbnr1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Error in FEN at character 8" },
           { "ppppppppp/8/8/8/8/8/8/4K2k w - - 0 1", "Error in FEN at character 8" },
           { "9/8/8/8/8/8/8/4K2k w - - 0 1", "Error in FEN at character 0" },
           { "8/8/8/8/8/8/8/4K2k/8 w - - 0 1", "Error in FEN at character 18" },
           { empty + " w - - 0 1", "Error in FEN: white must have exactly one king" },
           { empty + " w K" + '\0' + " - 0 1", "Error in FEN: white must have exactly one king" },
           { "4k3/8/8/8/8/8/8/8 w - - 0 1", "Error in FEN: white must have exactly one king" },
           { "4k3/8/8/8/8/8/8/K3K3 w - - 0 1", "Error in FEN: white must have exactly one king" },
           { "4k2k/8/8/8/8/8/8/4K3 w - - 0 1", "Error in FEN: black must have exactly one king" },
           { "P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "Error in FEN: pawn on the first or last rank" },
           { "4k3/8/8/8/8/8/8/p3K3 b - - 0 1", "Error in FEN: pawn on the first or last rank" },
           { "4k3/8/8/8/8/8/8/4RK2 w - - 0 1", "Error in FEN: the side not to move is in check" },
           { "4k3/8/8/8/P7/8/PPPPPPPP/4K3 w - - 0 1", "Error in FEN: white has more than 8 pawns" },
           { "rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Error in FEN: more than 16 men of one colour" },
           { "NNNNNNNN/NNNNNNNN/NNNNNNNN/8/8/8/8/4K2k w - - 0 1", "Error in FEN: more than 16 men of one colour" },
  };
  // Each case starts from a fresh Kiwipete so one case cannot affect the next. The depth-2 perft
  // count shows that the untouched position still generates and makes moves as before.
  for (const Case& c : cases) {
    Position    pos    = position(Kiwipete);
    std::string before = snapshot(pos);
    // The error message goes to standard output, so it is captured and must be exactly one line
    // ending in a newline.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(pos.from_fen(c.fen)) << c.fen;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message + "\n") << c.fen;
    EXPECT_EQ(snapshot(pos), before) << c.fen;
    EXPECT_EQ(::Test::perft(pos, 2), 2039u) << c.fen;
  }
}

TEST_F(PositionTest, Print) {
  Position pos = position(StartPosition);
  testing::internal::CaptureStdout();
  pos.print();
  std::istringstream       out(testing::internal::GetCapturedStdout());
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);)
    lines.push_back(line);
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[0], "+---+---+---+---+---+---+---+---+");
  EXPECT_EQ(lines[1], "|=R=|=N=|=B=|=Q=|=K=|=B=|=N=|=R=|");
  EXPECT_EQ(lines[5], "| . |   | . |   | . |   | . |   |");
  EXPECT_EQ(lines[11], "|   | . |   | . |   | . |   | . |");
  EXPECT_EQ(lines[15], "| R | N | B | Q | K | B | N | R |");
  EXPECT_EQ(lines[16], "+---+---+---+---+---+---+---+---+");
  EXPECT_EQ(lines[17], "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  EXPECT_EQ(lines[18], "11118386876534324246");
}

TEST_F(PositionTest, FlippedCopy) {
  Position start = position(StartPosition), flipped;
  // Mirroring the start position and swapping colours gives the same board with black to move.
  flipped.flipped_copy(start);
  EXPECT_EQ(flipped.to_fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");

  const char* fens[] = { Kiwipete, "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
                         "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1" };
  for (const char* fen : fens) {
    // once and twice start default-constructed and are filled by flipped_copy. The mirror must
    // pass is_ok and have exactly the negated middlegame score. Mirroring twice must restore every
    // snapshot field, including the d3 en-passant case.
    Position pos = position(fen), once, twice;
    once.flipped_copy(pos);
    EXPECT_TRUE(once.is_ok()) << fen;
    EXPECT_EQ(once.mg_value(), -pos.mg_value()) << fen;
    twice.flipped_copy(once);
    EXPECT_EQ(snapshot(twice), snapshot(pos)) << fen;
  }
  Position pos = position(Kiwipete);
  // Source and destination may be the same object: flipping Kiwipete in place still gives its full
  // mirror.
  pos.flipped_copy(pos);
  EXPECT_EQ(pos.to_fen(), "r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b KQkq -");
}

// Random games from random and perft positions, with null moves: after each
// move every incremental field equals its from-scratch value and the move
// gave check exactly when move_is_check said so; undoing the moves restores
// each earlier position exactly.
TEST_F(PositionTest, MakeUnmakeRestoresEverything) {
  std::vector<Position> starts;
  for (const char* fen : { StartPosition, Kiwipete, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                           "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                           "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
                           "1r3kr1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1", "6kr/8/8/8/8/8/8/6KR w Hh - 0 1" })
    for (int game = 0; game < 30; game++)
      starts.push_back(position(fen));
  for (int i = 0; i < 300; i++) {
    Position pos;
    ::Test::random_position(pos);
    starts.push_back(pos);
  }

  constexpr int Plies = 60;
  for (Position& pos : starts) {
    std::vector<std::string> before;
    std::vector<Move>        made;
    // One UndoInfo per ply is kept until that move is undone, because undo_move is given the one
    // its do_move filled.
    std::vector<UndoInfo>    undos(Plies);
    for (int ply = 0; ply < Plies; ply++) {
      // When not in check, a ply whose random low three bits are zero (about one in eight) is a
      // null move; otherwise a random legal move is played. MOVE_NONE means there is no legal move
      // and ends that game early.
      Move m = (!pos.is_check() && (genrand_int32() & 7) == 0) ? MOVE_NULL : ::Test::random_legal_move(pos);
      if (m == MOVE_NONE)
        break;
      // The snapshot is taken before the move for the undo loop to compare against. move_is_check
      // is asked before do_move because it judges the move from the current position.
      before.push_back(snapshot(pos));
      made.push_back(m);
      bool givesCheck = m != MOVE_NULL && pos.move_is_check(m);
      if (m == MOVE_NULL)
        pos.do_null_move(undos[ply]);
      else
        pos.do_move(m, undos[ply]);
      ASSERT_EQ(pos.is_check(), givesCheck) << move_to_string(m) << ": " << pos.to_fen();
      std::string failure;
      ASSERT_TRUE(pos.is_ok(&failure)) << failure << " after " << move_to_string(m) << ": " << pos.to_fen();
    }
    // Moves are undone newest first, each with the UndoInfo of its own ply, and each step must
    // restore the snapshot taken just before that move.
    while (!made.empty()) {
      int ply = int(made.size()) - 1;
      if (made.back() == MOVE_NULL)
        pos.undo_null_move(undos[ply]);
      else
        pos.undo_move(made.back(), undos[ply]);
      ASSERT_EQ(snapshot(pos), before.back()) << "undoing " << move_to_string(made.back());
      made.pop_back();
      before.pop_back();
    }
  }
}

TEST_F(PositionTest, MakeMoveCases) {
  // A double step sets the en-passant square only when it can be taken.
  Position pos = position(StartPosition), single = position(StartPosition);
  // After e4-e5 the black double step d7d5 lands beside the white pawn, so d6 becomes the
  // en-passant square.
  play(pos, { "e2e4", "g8f6", "e4e5", "d7d5" });
  EXPECT_EQ(pos.ep_square(), SQ_D6);
  pos = position(StartPosition);
  play(pos, { "a2a4" });
  // a2a4 has no black pawn next to a4, so no square is set. single reaches the same board in four
  // plies with white to move, and the keys agree once the side-to-move key is toggled.
  play(single, { "a2a3", "g8f6", "a3a4", "f6g8" });
  EXPECT_EQ(pos.ep_square(), SQ_NONE);
  EXPECT_EQ(pos.get_key() ^ Position::zobSideToMove, single.get_key());

  // Capturing a rook at home, also by promotion, removes that right.
  pos = position("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1");
  // Ra1xa8 costs white Q because its a1 rook left home, and costs black q because the a8 rook is
  // gone. The promotion capture on a8 removes only black's q.
  play(pos, { "a1a8" });
  EXPECT_EQ(pos.to_fen(), "R3k2r/1P6/8/8/8/8/8/4K2R b Kk -");
  pos = position("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1");
  play(pos, { "b7a8q" });
  EXPECT_EQ(pos.to_fen(), "Q3k2r/8/8/8/8/8/8/R3K2R b KQk -");

  // Castling and en passant reset the fifty-move counter; quiet king and
  // rook moves do not.
  pos = position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  // h1h2 costs white K and the black king move costs both black rights, yet the counter still
  // reaches 2. Castling e1c1 then resets it to 0.
  play(pos, { "h1h2", "e8e7" });
  EXPECT_EQ(pos.rule_50_counter(), 2);
  play(pos, { "e1c1" });
  EXPECT_EQ(pos.rule_50_counter(), 0);
  EXPECT_EQ(pos.to_fen(), "r6r/4k3/8/8/8/8/7R/2KR4 b - -");

  // Chess960: the king lands on the rook's square and the rook on the king's.
  pos = position("rk5r/8/8/8/8/8/8/RK5R w AHah - 0 1");
  UndoInfo    u;
  // A castle is encoded from the king's square to its rook's square. Here king b1 and rook a1 end
  // on c1 and d1, and undo restores the exact snapshot.
  Move        castle = make_castle_move(SQ_B1, SQ_A1);
  std::string before = snapshot(pos);
  pos.do_move(castle, u);
  EXPECT_EQ(pos.to_fen(), "rk5r/8/8/8/8/8/8/2KR3R b kq -");
  EXPECT_TRUE(pos.is_ok());
  pos.undo_move(castle, u);
  EXPECT_EQ(snapshot(pos), before);
  pos = position("1r4kr/8/8/8/8/8/8/1R4KR w Hh - 0 1");
  // With king g1 and rook h1, the text g1h1 is played as castling: the king stays on g1 and the
  // rook goes to f1.
  play(pos, { "g1h1" });
  EXPECT_EQ(pos.to_fen(), "1r4kr/8/8/8/8/8/8/1R3RK1 b k -");
  pos    = position("4k3/8/8/8/8/8/8/5KR1 w G - 0 1");
  before = snapshot(pos);
  castle = make_castle_move(SQ_F1, SQ_G1);
  pos.do_move(castle, u);
  EXPECT_EQ(pos.to_fen(), "4k3/8/8/8/8/8/8/5RK1 b - -");
  // pos has already castled, so a fresh copy is used to check that the generator emits this same
  // encoded f1-to-g1 castle.
  EXPECT_TRUE(contains_move(position("4k3/8/8/8/8/8/8/5KR1 w G - 0 1"), castle));
  EXPECT_TRUE(pos.is_ok());
  pos.undo_move(castle, u);
  EXPECT_EQ(snapshot(pos), before);

  // En passant resets the fifty-move counter too.
  pos = position("4k3/3p4/8/4P3/8/8/8/4K2R b K - 0 1");
  // d7d5 lands beside the e5 pawn, and exd6 en passant then resets the counter to 0.
  play(pos, { "d7d5", "e5d6" });
  EXPECT_EQ(pos.rule_50_counter(), 0);
  EXPECT_EQ(pos.to_fen(), "4k3/8/3P4/8/8/8/8/4K2R b K -");

  // Discovered and double checks.
  pos = position("4k3/8/8/8/8/8/4B3/4RK2 w - - 0 1");
  // Be2-b5 checks from b5 and uncovers the e1 rook, so both squares are checkers.
  play(pos, { "e2b5" });
  EXPECT_EQ(pos.checkers(), set_mask_bb(SQ_E1) | set_mask_bb(SQ_B5));
  pos = position("7k/8/8/8/3R4/8/1B6/K7 w - - 0 1");
  // Rd4-d1 opens the b2 bishop's diagonal to h8; only the bishop gives check.
  play(pos, { "d4d1" });
  EXPECT_EQ(pos.checkers(), set_mask_bb(SQ_B2));

  // A captured piece comes back at the end of its list.
  pos = position("4k3/8/8/8/8/8/r1r1r3/R5K1 w - - 0 1");
  // a2 is the first of three black rooks before the capture and the last after capture and undo.
  // The count, material key and non-pawn material (three rooks) all come back.
  ASSERT_EQ(pos.rook_list(BLACK, 0), SQ_A2);
  Key  material = pos.get_material_key();
  Move capture  = make_move(SQ_A1, SQ_A2);
  pos.do_move(capture, u);
  pos.undo_move(capture, u);
  EXPECT_EQ(pos.rook_count(BLACK), 3);
  EXPECT_EQ(pos.rook_list(BLACK, 2), SQ_A2);
  EXPECT_EQ(pos.get_material_key(), material);
  EXPECT_EQ(pos.non_pawn_material(BLACK), 3 * RookValueMidgame);

  // A null move hides and restores the en-passant square.
  pos     = position("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  before  = snapshot(pos);
  Key key = pos.get_key();
  // The null move clears d6 and adds one to both counters; undoing it restores the key, with its
  // en-passant part, and the whole snapshot.
  pos.do_null_move(u);
  EXPECT_EQ(pos.ep_square(), SQ_NONE);
  EXPECT_EQ(pos.rule_50_counter(), 1);
  EXPECT_EQ(pos.game_ply(), 1);
  EXPECT_TRUE(pos.is_ok());
  pos.undo_null_move(u);
  EXPECT_EQ(pos.get_key(), key);
  EXPECT_EQ(snapshot(pos), before);
}

// Undoing a capture, a promotion or an en-passant capture puts the piece
// that comes back at the end of its list.  The generators walk the lists in
// stored order, so the order of the moves after the undo follows it.
TEST_F(PositionTest, UndoPutsTheRestoredPieceLast) {
  struct Case {
    const char*         fen;
    Move                m;
    Color               c;
    PieceType           pt;
    std::vector<Square> before, after;
  };
  // The expected orders show the removed entry filled by the list's last one and the restored
  // piece appended: a2,c2,e2 loses a2 to become e2,c2, and a2 returns at the end. A lone pawn
  // keeps its single slot, and the non-capturing a1a8 leaves the knights as they were.
  const Case cases[] = {
    { "4k3/8/8/8/8/8/r1r1r3/R5K1 w - - 0 1",
      make_move(SQ_A1, SQ_A2),
      BLACK,
      ROOK,
      { SQ_A2, SQ_C2, SQ_E2 },
      { SQ_E2, SQ_C2, SQ_A2 } },
    { "6k1/P1PP4/8/8/8/8/7P/4K3 w - - 0 1",
      make_promotion_move(SQ_A7, SQ_A8, QUEEN),
      WHITE,
      PAWN,
      { SQ_A7, SQ_C7, SQ_D7, SQ_H2 },
      { SQ_H2, SQ_C7, SQ_D7, SQ_A7 } },
    { "1n4k1/P7/8/8/8/8/8/1n2K3 w - - 0 1",
      make_promotion_move(SQ_A7, SQ_B8, ROOK),
      BLACK,
      KNIGHT,
      { SQ_B8, SQ_B1 },
      { SQ_B1, SQ_B8 } },
    { "1n4k1/P7/8/8/8/8/8/1n2K3 w - - 0 1",
      make_promotion_move(SQ_A7, SQ_B8, ROOK),
      WHITE,
      PAWN,
      { SQ_A7 },
      { SQ_A7 } },
    { "4k3/8/8/2pPp3/8/8/8/4K3 w - c6 0 1",
      make_ep_move(SQ_D5, SQ_C6),
      BLACK,
      PAWN,
      { SQ_C5, SQ_E5 },
      { SQ_E5, SQ_C5 } },
    { "8/8/4k3/8/8/8/2n1n3/R6K w - - 0 1", make_move(SQ_A1, SQ_A8), BLACK, KNIGHT, { SQ_C2, SQ_E2 }, { SQ_C2, SQ_E2 } },
  };
  // Unlike snapshot, this keeps the stored order, because order is what this test checks.
  auto list_of = [](const Position& pos, Color c, PieceType pt) {
    std::vector<Square> squares;
    for (int i = 0; i < pos.piece_count(c, pt); i++)
      squares.push_back(pos.piece_list(c, pt, i));
    return squares;
  };
  for (const Case& c : cases) {
    Position pos = position(c.fen);
    EXPECT_EQ(list_of(pos, c.c, c.pt), c.before) << c.fen;
    UndoInfo u;
    pos.do_move(c.m, u);
    pos.undo_move(c.m, u);
    EXPECT_EQ(list_of(pos, c.c, c.pt), c.after) << c.fen << " " << move_to_string(c.m);
    EXPECT_TRUE(pos.is_ok()) << c.fen;
  }

  // The knight that came back on a1 now moves after the one on c1.
  Position pos     = position("r3k3/8/8/8/8/8/8/N1N3K1 b - - 0 1");
  Move     capture = make_move(SQ_A8, SQ_A1);
  UndoInfo u, pass;
  pos.do_move(capture, u);
  pos.undo_move(capture, u);
  pos.do_null_move(pass);
  MoveStack                list[256];
  int                      n = generate_noncaptures(pos, list);
  std::vector<std::string> knightMoves;
  for (int i = 0; i < n; i++)
    if (pos.type_of_piece_on(move_from(list[i].move)) == KNIGHT)
      knightMoves.push_back(move_to_string(list[i].move));
  EXPECT_EQ(knightMoves, (std::vector<std::string>{ "c1a2", "c1e2", "c1b3", "c1d3", "a1c2", "a1b3" }));
}

TEST_F(PositionTest, Legality) {
  struct Case {
    const char* fen;
    Move        m;
    bool        legal;
    const char* why;
  };
  // The e7 rook pins the piece on e2 against e1: moving along the file or taking the pinner is
  // legal, leaving the file is not. The last pair differ only by the h5 rook, which sees the a5
  // king once exd6 empties both d5 and e5.
  const Case cases[] = {
    { "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", make_move(SQ_E2, SQ_E5), true, "pinned rook along the pin" },
    { "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", make_move(SQ_E2, SQ_E7), true, "pinned rook takes the pinner" },
    { "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", make_move(SQ_E2, SQ_D2), false, "pinned rook off the pin" },
    { "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", make_move(SQ_E2, SQ_C3), false, "pinned knight" },
    { "4k3/8/8/8/8/3q4/8/4K3 w - - 0 1", make_move(SQ_E1, SQ_F1), false, "king onto attacked square" },
    { "8/8/8/8/8/4k3/8/4K3 w - - 0 1", make_move(SQ_E1, SQ_E2), false, "king next to king" },
    { "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", make_ep_move(SQ_E5, SQ_D6), false, "en passant opens the rank" },
    { "8/8/8/K2pP3/8/8/8/7k w - d6 0 1", make_ep_move(SQ_E5, SQ_D6), true, "en passant without the rook" },
  };
  for (const Case& c : cases) {
    Position pos = position(c.fen);
    EXPECT_EQ(pos.move_is_legal(c.m), c.legal) << c.why;
  }
  Position inCheck = position("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
  EXPECT_TRUE(inCheck.move_is_legal(make_move(SQ_E1, SQ_D1)));
}

TEST_F(PositionTest, ChecksAndPins) {
  struct Case {
    const char* fen;
    Move        m;
    bool        check;
    const char* why;
  };
  // The e3 piece blocks the e1 rook from the e8 king. A push along the file keeps the block, while
  // a capture to f4 or a knight jump uncovers the rook. b8=N checks only a king on c6, bxc8=B
  // reaches a6 through the vacated b7, and short castling puts the rook on f1, facing f8 but not
  // e8.
  const Case cases[] = {
    { "4k3/8/8/8/8/4P3/8/4R1K1 w - - 0 1", make_move(SQ_E3, SQ_E4), false, "pawn advancing along the rook's file" },
    { "4k3/8/8/8/5p2/4P3/8/4R1K1 w - - 0 1", make_move(SQ_E3, SQ_F4), true, "pawn capturing off the file" },
    { "4k3/8/8/8/8/4N3/8/4R1K1 w - - 0 1", make_move(SQ_E3, SQ_G2), true, "candidate knight" },
    { "8/1P6/8/8/8/8/8/k1K5 w - - 0 1", make_promotion_move(SQ_B7, SQ_B8, KNIGHT), false, "knight promotion far away" },
    { "8/1P6/2k5/8/8/8/8/2K5 w - - 0 1", make_promotion_move(SQ_B7, SQ_B8, KNIGHT), true, "knight promotion checks" },
    { "2r5/1P6/k7/8/8/8/8/2K5 w - - 0 1", make_promotion_move(SQ_B7, SQ_C8, BISHOP), true,
      "bishop promotion through b7" },
    { "5k2/8/8/8/8/8/8/4K2R w K - 0 1", make_castle_move(SQ_E1, SQ_H1), true, "castling rook checks" },
    { "4k3/8/8/8/8/8/8/4K2R w K - 0 1", make_castle_move(SQ_E1, SQ_H1), false, "castling without check" },
  };
  for (const Case& c : cases) {
    Position pos = position(c.fen);
    EXPECT_EQ(pos.move_is_check(c.m), c.check) << c.why;
  }

  Position pos = position("4k3/4r3/8/8/b7/8/4R3/4K3 w - - 0 1");
  // The e7 rook pins the e2 rook against e1. The black bishop on a4 pins no white piece, so only
  // e2 is returned.
  EXPECT_EQ(pos.pinned_pieces(WHITE), set_mask_bb(SQ_E2));
  pos = position("4k3/8/8/8/8/4N3/8/4R1K1 w - - 0 1");
  // The e3 knight stands between the white rook on e1 and the black king on e8, so moving it can
  // give discovered check.
  EXPECT_EQ(pos.discovered_check_candidates(WHITE), set_mask_bb(SQ_E3));
}

TEST_F(PositionTest, Draws) {
  // A lone knight and bare kings are drawn material; two knights, a pawn or a rook are not.
  EXPECT_TRUE(position("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1").is_draw());
  EXPECT_TRUE(position("4k3/8/8/8/8/8/8/4K3 w - - 0 1").is_draw());
  EXPECT_FALSE(position("4k3/8/8/8/8/8/8/4KNN1 w - - 0 1").is_draw());
  EXPECT_FALSE(position("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1").is_draw());
  EXPECT_FALSE(position("4k3/8/8/8/8/8/8/4K2R w - - 0 1").is_draw());

  // A return to the position exactly rule50 plies back is not found; one
  // four plies back is once both counters exceed 4, and so is a second
  // return to the start.
  Position pos = position(StartPosition);
  play(pos, { "g1f3", "g8f6", "f3g1", "f6g8" });
  EXPECT_FALSE(pos.is_draw());
  play(pos, { "g1f3" });
  // After g1f3 the counter is 5 and the position equals the one four plies back, so it is found.
  EXPECT_TRUE(pos.is_draw());
  play(pos, { "g8f6", "f3g1", "f6g8" });
  EXPECT_TRUE(pos.is_draw());
}

// Fifty-move rule: walk 100 reversible plies without repeating a position,
// the last one a check or not; then one more ply.
TEST_F(PositionTest, FiftyMoveRule) {
  // Two runs: in one, ply 100 must give check; in the other it must not.
  for (bool checkAtHundred : { true, false }) {
    Position         pos  = position("r3k3/8/8/8/8/8/8/4K2R w - - 0 1");
    std::vector<Key> seen = { pos.get_key() };
    UndoInfo         u;
    for (int ply = 1; ply <= 101; ply++) {
      MoveStack list[256];
      int       n         = generate_legal_moves(pos, list);
      bool      wantCheck = (ply == 100 && checkAtHundred);
      bool      moved     = false;
      // Take the first legal move that captures nothing, gives check only when wanted, and reaches
      // an unseen position. A copy is moved to probe the key so that pos is touched only by the
      // chosen move.
      for (int i = 0; i < n && !moved; i++) {
        Move m = list[i].move;
        if (pos.move_is_capture(m) || pos.move_is_check(m) != wantCheck)
          continue;
        Position next = pos;
        next.do_move(m, u);
        if (std::find(seen.begin(), seen.end(), next.get_key()) != seen.end())
          continue;
        pos.do_move(m, u);
        seen.push_back(pos.get_key());
        moved = true;
      }
      ASSERT_TRUE(moved) << "ply " << ply << " " << pos.to_fen();
      // There are no pawns and no captures, so the counter must equal the ply number.
      ASSERT_EQ(pos.rule_50_counter(), ply);
      if (ply == 99) {
        EXPECT_FALSE(pos.is_draw());
      }
      // At 100 plies a check holds off the draw; at ply 101 both runs must be drawn.
      if (ply == 100) {
        ASSERT_EQ(pos.is_check(), checkAtHundred);
        EXPECT_EQ(pos.is_draw(), !checkAtHundred);
      }
    }
    EXPECT_TRUE(pos.is_draw());
  }
}

// Keys stay in bounds and repetitions are found however long the game: pawn
// moves keep the fifty-move counter low while the game ply runs past the
// size of the key history.
TEST_F(PositionTest, LongGamesKeepTheirHistory) {
  Position                       pos     = position("6nk/pppp4/8/8/8/8/4PPPP/KN6 w - - 0 1");
  const std::vector<std::string> shuffle = { "b1d2", "g8e7", "d2b1", "e7g8" };
  for (int cycle = 0; cycle < 16; cycle++) {
    // Cycle k moves the white pawn on file e+k%4 and the black pawn on file a+k%4 one rank each,
    // k/4 ranks along. White pawns end no higher than rank 6 and black ones no lower than rank 3,
    // and each cycle resets the counter.
    std::string white(1, char('e' + cycle % 4)), black(1, char('a' + cycle % 4));
    int         step = cycle / 4;
    play(pos,
         { white + char('2' + step) + white + char('3' + step), black + char('7' - step) + black + char('6' - step) });
    EXPECT_FALSE(pos.is_draw());
    play(pos, shuffle);
    EXPECT_FALSE(pos.is_draw()) << "the return exactly rule50 plies back";
    // Each of the 12 further shuffle plies repeats the position four plies back while the counter
    // exceeds 4, so each one is a draw.
    for (int round = 0; round < 3; round++)
      for (const std::string& m : shuffle) {
        play(pos, { m });
        EXPECT_TRUE(pos.is_draw()) << cycle << " " << m;
      }
    ASSERT_TRUE(pos.is_ok());
  }
  // Each cycle is 2 + 4 + 12 = 18 plies, so 16 cycles make 288.
  EXPECT_EQ(pos.game_ply(), 16 * 18);
  EXPECT_GT(pos.game_ply(), Position::HistorySize);
}

TEST_F(PositionTest, StaticExchange) {
  struct Case {
    const char* fen;
    Move        m;
    int         value;
    const char* why;
  };
  // In these cases the values act as pawn 1, minor 3, rook 5, queen 10. Nxd5 cxd5 gives 1 - 3 =
  // -2, and Rxd7 Rxd7 Qxd7 gives 5 - 5 + 5 = 5. exd4 Kxd4 gives 3 - 1 = 2, but with the d1 rook
  // able to take the king the recapture is off and the result is 3.
  const Case cases[] = {
    { "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", make_move(SQ_E4, SQ_D5), 10, "pawn takes undefended queen" },
    { "4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", make_move(SQ_E3, SQ_D5), -2, "knight takes defended pawn" },
    { "4k3/8/2p5/8/8/4N3/8/4K3 w - - 0 1", make_move(SQ_E3, SQ_D5), -3, "knight to a pawn-guarded square" },
    { "4k3/8/8/8/8/4N3/8/4K3 w - - 0 1", make_move(SQ_E3, SQ_D5), 0, "quiet and unattacked" },
    { "3r3k/3r4/8/8/8/8/3R4/3QK3 w - - 0 1", make_move(SQ_D2, SQ_D7), 5, "queen behind the rook joins" },
    // Nxd5 exd5 Bxd5 Rxd5 Qxd5: the queen behind the recapturing bishop
    // joins, so Black stops after exd5 Bxd5 (1 - 3 + 1); without her, Rxd5
    // would win the bishop and White stops after exd5 (1 - 3).
    { "3rk3/8/4p3/3p4/5N2/1B6/Q7/4K3 w - - 0 1", make_move(SQ_F4, SQ_D5), -1, "queen behind the bishop joins" },
    { "4k3/8/2n5/8/3p4/3K4/8/8 w - - 0 1", make_move(SQ_D3, SQ_D4), -99, "king takes a defended pawn" },
    { "8/8/8/2k5/3n4/4P3/8/3RK3 w - - 0 1", make_move(SQ_E3, SQ_D4), 3, "king's recapture into the rook" },
    { "8/8/8/2k5/3n4/4P3/8/4K3 w - - 0 1", make_move(SQ_E3, SQ_D4), 2, "king recaptures safely" },
    { "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", make_ep_move(SQ_E5, SQ_D6), 0, "en passant counts the empty square" },
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", make_castle_move(SQ_E1, SQ_H1), 0, "castling exchanges nothing" },
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", make_castle_move(SQ_E1, SQ_A1), 0, "long castling exchanges nothing" },
  };
  for (const Case& c : cases) {
    Position pos = position(c.fen);
    EXPECT_EQ(pos.see(c.m), c.value) << c.why;
  }
  // From the side not to move's point of view.
  Position pos = position("4k3/8/8/3q4/4P3/8/8/4K3 b - - 0 1");
  // With black to move, this overload still scores the piece on the from square: the e4 pawn
  // taking d5 gains the queen, and the queen taking the undefended e4 pawn gains 1.
  EXPECT_EQ(pos.see(SQ_E4, SQ_D5), 10);
  EXPECT_EQ(pos.see(SQ_D5, SQ_E4), 1);
}

// The sign test answers as the full exchange does, for every legal move of
// many random positions, captures and quiet moves alike (the victim-outweighs
// shortcut and the fallback both).
TEST_F(PositionTest, ExchangeSignTestAgreesWithTheExchange) {
  Position pos;
  int      shortcuts = 0;
  for (int i = 0; i < 2000; i++) {
    ::Test::random_position(pos);
    MoveStack list[256];
    int       n = generate_legal_moves(pos, list);
    for (int k = 0; k < n; k++) {
      Move m = list[k].move;
      // Castles are skipped because their to square holds the mover's own rook.
      if (move_is_castle(m))
        continue;
      Square from = move_from(m), to = move_to(m);
      ASSERT_EQ(pos.see_is_non_negative(from, to), pos.see(from, to) >= 0) << pos.to_fen() << " " << move_to_string(m);
      // Counts captures whose victim is worth at least the capturer in the middlegame, the
      // shortcut case; the bound after the loop makes sure it was reached often.
      shortcuts +=
          pos.piece_on(to) != EMPTY && piece_value_midgame(pos.piece_on(to)) >= piece_value_midgame(pos.piece_on(from));
    }
  }
  EXPECT_GT(shortcuts, 100);  // many captures of a victim at least as valuable
}

TEST_F(PositionTest, RandomPositionsAreLegal) {
  Position pos;
  int      inCheck = 0, withoutMoves = 0;
  for (int i = 0; i < 2000; i++) {
    ::Test::random_position(pos);
    std::string failure;
    ASSERT_TRUE(pos.is_ok(&failure)) << failure << " " << pos.to_fen();
    // Invariants each random position must keep: kings not adjacent, no pawns on ranks 1 or 8, at
    // most two checkers, no en-passant square and no castling rights.
    ASSERT_GT(square_distance(pos.king_square(WHITE), pos.king_square(BLACK)), 1);
    ASSERT_FALSE(pos.pawns() & (RankBB[RANK_1] | RankBB[RANK_8]));
    ASSERT_LE(count_1s(pos.checkers()), 2);
    EXPECT_EQ(pos.ep_square(), SQ_NONE);
    EXPECT_FALSE(pos.can_castle(WHITE) || pos.can_castle(BLACK));
    inCheck += pos.is_check();
    // A MOVE_NONE from random_legal_move marks a position with no legal move; the two totals must
    // show that both this and check occur.
    withoutMoves += (::Test::random_legal_move(pos) == MOVE_NONE);
  }
  EXPECT_GT(inCheck, 0);

  EXPECT_GT(withoutMoves, 0);

  // A quarter of the maybe-legal moves are MOVE_NONE, half are legal.
  Position  start = position(StartPosition);
  MoveStack list[256];
  int       n    = generate_legal_moves(start, list);
  int       none = 0, legal = 0;
  // 4000 draws are checked against the start position's legal list; the bounds allow 200 either
  // side of 1000 and of 2000.
  for (int i = 0; i < 4000; i++) {
    Move m = ::Test::random_maybe_legal_move(start);
    none += (m == MOVE_NONE);
    for (int j = 0; j < n; j++)
      legal += (list[j].move == m);
  }
  EXPECT_GT(none, 800);
  EXPECT_LT(none, 1200);
  EXPECT_GT(legal, 1800);
  EXPECT_LT(legal, 2200);
}

// Garbled FENs (characters replaced, dropped or inserted, text cut short)
// either give a position that satisfies every invariant or are refused with
// the old position untouched; nothing reads outside the text or the board.
TEST_F(PositionTest, GarbledFensNeverCorrupt) {
  const std::string fens[]   = { StartPosition, Kiwipete, "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
                                 "1r3kr1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1" };
  // Edits use characters that are valid in some FEN field, plus 'x', so garbled text can pass some
  // fields and fail in later ones.
  const std::string alphabet = "pnbrqkPNBRQKabcdefghABCDEFGH012345678 /-wx";
  Position          pos      = position(Kiwipete);
  std::string       before   = snapshot(pos);
  int               accepted = 0;
  for (int i = 0; i < 20000; i++) {
    std::string fen = fens[genrand_int32() % 4];
    // One to three edits are made, each a replace, delete, insert or cut at a point from 0 to the
    // length. Replace and delete do nothing at the end of the text, while insert there appends.
    for (int edits = 1 + genrand_int32() % 3; edits > 0; edits--) {
      size_t at = genrand_int32() % (fen.size() + 1);
      char   ch = alphabet[genrand_int32() % alphabet.size()];
      switch (genrand_int32() % 4) {
      case 0:
        if (at < fen.size())
          fen[at] = ch;
        break;
      case 1:
        if (at < fen.size())
          fen.erase(at, 1);
        break;
      case 2: fen.insert(at, 1, ch); break;
      default: fen.resize(at); break;
      }
    }
    // Each attempt parses into a copy of the Kiwipete position, so a refusal must leave that copy
    // equal to it.
    Position p = pos;
    testing::internal::CaptureStdout();
    bool        ok  = p.from_fen(fen);
    std::string out = testing::internal::GetCapturedStdout();
    // Accepted text must give a valid position, print nothing, and survive a depth-2 perft with
    // its FEN unchanged, which runs make and unmake on it.
    if (ok) {
      accepted++;
      std::string failure;
      ASSERT_TRUE(p.is_ok(&failure)) << failure << " " << fen;
      ASSERT_EQ(out, "") << fen;
      std::string fenBefore = p.to_fen();
      ::Test::perft(p, 2);
      ASSERT_EQ(p.to_fen(), fenBefore);
    } else {
      // Refused text must leave the snapshot untouched and print exactly one line.
      ASSERT_EQ(snapshot(p), before) << fen;
      ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
  }
  EXPECT_GT(accepted, 0);
}
