#pragma once

enum Color : int { WHITE = 0, BLACK = 1, COLOR_NONE = 2 };

constexpr Color opposite_color(Color c) { return Color(c ^ 1); }

// Colour loops run from WHITE to BLACK.
constexpr Color& operator++(Color& c) { return c = Color(c + 1); }
constexpr Color  operator++(Color& c, int) {
   Color old = c;
   ++c;
   return old;
}
