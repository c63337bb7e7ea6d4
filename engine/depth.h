/*
 * Arithmetic on Depth values that keeps results typed as Depth, where one ply counts as two units.
 */
#pragma once

// Search depth in half plies.
enum Depth : int { DEPTH_ZERO = 0, DEPTH_ONE_PLY = 2, DEPTH_MAX = 1200 };

constexpr Depth  operator+(Depth a, Depth b) { return Depth(int(a) + int(b)); }
constexpr Depth  operator-(Depth a, Depth b) { return Depth(int(a) - int(b)); }
constexpr Depth  operator*(Depth d, int i) { return Depth(int(d) * i); }
constexpr Depth  operator*(int i, Depth d) { return Depth(i * int(d)); }
// Division truncates toward zero, so three half plies divided by 2 gives one.
constexpr Depth  operator/(Depth d, int i) { return Depth(int(d) / i); }
constexpr Depth& operator+=(Depth& a, Depth b) { return a = a + b; }
constexpr Depth& operator-=(Depth& a, Depth b) { return a = a - b; }
