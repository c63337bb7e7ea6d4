// Writes "kpk.bin", the king-and-pawn-against-king bitbase of the classic
// engine, by retrograde analysis: a position is won for White when White to
// move has a move to a won position, or Black to move has moves and all of
// them lead to won positions; repeated until nothing changes.  What is not
// won then is a draw.  The build runs this program.
// Usage: kpk_generate <output file>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "endgame.h"

namespace {

struct kpk_position_t {
  int wk, wp, bk, side;  // 0x88 squares; side 0 White to move
};

int square_from_64(int s) { return make_square(s & 7, s >> 3); }

int king_distance(int a, int b) {
  int df = std::abs(file_of(a) - file_of(b)), dr = std::abs(rank_of(a) - rank_of(b));
  return df > dr ? df : dr;
}

bool pawn_attacks(int wp, int sq) { return sq == wp + 15 || sq == wp + 17; }

kpk_position_t from_index(int index) {
  int p = index / 8192;
  return { square_from_64(index / 128 % 64), make_square(p % 4, p / 4 + 1), square_from_64(index / 2 % 64), index % 2 };
}

// Distinct squares, kings apart, and with White to move Black not in check.
// With Black to move the pawn may give check (it has just moved).
bool is_legal(const kpk_position_t& k) {
  if (k.wk == k.wp || k.bk == k.wp || king_distance(k.wk, k.bk) <= 1)
    return false;
  return k.side == BLACK || !pawn_attacks(k.wp, k.bk);
}

// White has just promoted on q to a queen or a rook, Black to move: won
// unless Black takes the new piece or has no move without being in check.
// King and queen or rook against king is won with White to move from any
// position, so nothing else decides.
bool promotion_wins(int wk, int q, int bk, bool queen) {
  if (king_distance(bk, q) == 1 && king_distance(wk, q) > 1)
    return false;

  // Squares the new piece attacks, its lines blocked by the White king.
  const std::span<const int> lines = queen ? std::span<const int>(QueenLines) : std::span<const int>(RookLines);
  auto                       attacked_by_piece = [&](int sq) {
    for (int d : lines) {
      for (int t = q + d; square_is_ok(t); t += d) {
        if (t == sq)
          return true;
        if (t == wk)
          break;
      }
    }
    return false;
  };
  bool in_check = attacked_by_piece(bk);
  for (int d : KingSteps) {
    int t = bk + d;
    if (square_is_ok(t) && king_distance(t, wk) > 1 && (t == q || !attacked_by_piece(t)))
      return true;  // Black can move (a capture of q was excluded above)
  }
  return in_check;  // checkmate wins, stalemate draws
}

bool white_to_move_wins(const kpk_position_t& k, const std::vector<bool>& won) {
  for (int d : KingSteps) {
    int t = k.wk + d;
    if (square_is_ok(t) && t != k.wp && king_distance(t, k.bk) > 1 && won[kpk_index(t, k.wp, k.bk, BLACK)])
      return true;
  }
  int one = k.wp + 16;
  if (one == k.wk || one == k.bk)
    return false;
  if (rank_of(one) == 7)
    return promotion_wins(k.wk, one, k.bk, true) || promotion_wins(k.wk, one, k.bk, false);
  if (won[kpk_index(k.wk, one, k.bk, BLACK)])
    return true;
  int two = k.wp + 32;
  return rank_of(k.wp) == 1 && two != k.wk && two != k.bk && won[kpk_index(k.wk, two, k.bk, BLACK)];
}

bool black_to_move_loses(const kpk_position_t& k, const std::vector<bool>& won) {
  bool has_move = false;
  for (int d : KingSteps) {
    int t = k.bk + d;
    if (!square_is_ok(t) || king_distance(t, k.wk) <= 1 || pawn_attacks(k.wp, t))
      continue;
    if (t == k.wp || !won[kpk_index(k.wk, k.wp, t, WHITE)])
      return false;  // takes the pawn, or escapes to a draw
    has_move = true;
  }
  return has_move || pawn_attacks(k.wp, k.bk);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: kpk_generate <output file>\n");
    return 2;
  }

  std::vector<kpk_position_t> positions(KPK_POSITIONS);
  std::vector<bool>           legal(KPK_POSITIONS), won(KPK_POSITIONS);
  for (int i = 0; i < KPK_POSITIONS; i++) {
    positions[i] = from_index(i);
    legal[i]     = is_legal(positions[i]);
  }

  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < KPK_POSITIONS; i++) {
      if (!legal[i] || won[i])
        continue;
      const kpk_position_t& k = positions[i];
      if (k.side == WHITE ? white_to_move_wins(k, won) : black_to_move_loses(k, won)) {
        won[i]  = true;
        changed = true;
      }
    }
  }

  std::vector<unsigned char> bytes(KPK_BITBASE_BYTES);
  for (int i = 0; i < KPK_POSITIONS; i++)
    if (won[i])
      bytes[i / 8] |= static_cast<unsigned char>(1 << (i % 8));

  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::fprintf(stderr, "kpk_generate: cannot write %s\n", argv[1]);
    return 1;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok      = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "kpk_generate: cannot write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
