// Bit helpers over any unsigned mask type: the search engines hold values,
// cells and pairs as masks of 8, 16 or 64 bits, and every loop over the bits
// of a mask goes through these (ForEachBit, or LowestBit with DropLowestBit /
// PopLowestBit); nobody clears a lowest bit by hand.
#pragma once

#include <bit>
#include <concepts>

namespace odls {

template <std::unsigned_integral T>
constexpr int CountBits(T x) {
  return std::popcount(x);
}

// Index of the lowest set bit; x must not be 0.
template <std::unsigned_integral T>
constexpr int LowestBit(T x) {
  return std::countr_zero(x);
}

// x without its lowest set bit (of x's own type: no promotion to int).
template <std::unsigned_integral T>
constexpr T DropLowestBit(T x) {
  return static_cast<T>(x & (x - 1));
}

// The lowest set bit of x, which is dropped from x; x must not be 0.
template <std::unsigned_integral T>
constexpr int PopLowestBit(T& x) {
  const int bit = LowestBit(x);
  x = DropLowestBit(x);
  return bit;
}

// True when x has exactly one set bit.
template <std::unsigned_integral T>
constexpr bool IsSingleBit(T x) {
  return x != 0 && DropLowestBit(x) == 0;
}

// f(b) for every set bit b of x, lowest first.
template <std::unsigned_integral T, class F>
constexpr void ForEachBit(T x, F&& f) {
  for (; x != 0; x = DropLowestBit(x)) f(LowestBit(x));
}

}  // namespace odls
