#pragma once

#include <cstdint>

// Retrograde generator of the king-and-pawn-versus-king bitbase.
//
// A position is White king, White pawn (files a-d, ranks 2-7) and Black king
// with either side to move; its index is
//   side to move + 2 * black king + 128 * white king + 8192 * pawn index,
// pawn index = file + 4 * (rank - 1).  Bit (i mod 8) of byte i / 8 is set
// when White wins position i; draws and impossible positions read 0.

constexpr int KPKIndexCount   = 24 * 8192;
constexpr int KPKBitbaseBytes = KPKIndexCount / 8;

void generate_kpk_bitbase(std::uint8_t* bitbase);  // writes KPKBitbaseBytes bytes
