// A random diagonal Latin square for the mates' tests.
#pragma once

#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "squares/squares.h"

namespace odls::mates::test_squares {

// A random diagonal Latin square of order n (cells in order, symbols in a
// random order, a fresh start when stuck).
inline census::TSquare RandomSquare(int n, std::mt19937& random) {
  for (;;) {
    census::TSquare a;
    a.Order = n;
    std::vector<std::array<int, 10>> order(n * n);
    std::vector<int> at(n * n, 0);
    int x = 0;
    for (long steps = 0; x >= 0 && x < n * n && steps < 50000; ++steps) {
      if (at[x] == 0) {
        std::iota(order[x].begin(), order[x].begin() + n, 0);
        std::shuffle(order[x].begin(), order[x].begin() + n, random);
      }
      bool placed = false;
      while (at[x] < n && !placed) {
        const int v = order[x][at[x]++];
        const int r = x / n, c = x % n;
        placed = true;
        for (int y = 0; y < x && placed; ++y) {
          const int q = y / n, d = y % n;
          placed = a.Cells[y] != v ||
                   !(q == r || d == c || (q == d && r == c) || (q + d == n - 1 && r + c == n - 1));
        }
        if (placed) a.Cells[x] = static_cast<std::uint8_t>(v);
      }
      if (placed) {
        ++x;
      } else {
        at[x] = 0;
        --x;
      }
    }
    if (x == n * n) return a;
  }
}

}  // namespace odls::mates::test_squares
