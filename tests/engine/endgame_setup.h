#pragma once

// Shared by the endgame and material tests: the colour mirror of a FEN.  The
// tables and position() come from engine_setup.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "engine_setup.h"
#include "position.h"

// The same position with colours exchanged: ranks in reverse order, piece
// letters in the other case, the other side to move, en passant mirrored.
inline std::string mirror_fen(const std::string& fen) {
  std::istringstream in(fen);
  std::string        board, side, castling = "-", ep = "-";
  in >> board >> side >> castling >> ep;

  std::vector<std::string> ranks;
  std::istringstream       rs(board);
  for (std::string r; std::getline(rs, r, '/');)
    ranks.push_back(r);
  std::reverse(ranks.begin(), ranks.end());

  std::string mirrored;
  for (std::size_t i = 0; i < ranks.size(); i++) {
    for (char c : ranks[i])
      mirrored += std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
    if (i + 1 < ranks.size())
      mirrored += '/';
  }

  std::string rights;
  for (char c : std::string("kqKQ"))
    if (castling.find(c) != std::string::npos)
      rights += std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
  std::sort(rights.begin(), rights.end(),
            [](char a, char b) { return std::string("KQkq").find(a) < std::string("KQkq").find(b); });

  if (ep != "-")
    ep[1] = ep[1] == '3' ? '6' : '3';

  return mirrored + (side == "w" ? " b " : " w ") + (rights.empty() ? "-" : rights) + " " + ep + " 0 1";
}
