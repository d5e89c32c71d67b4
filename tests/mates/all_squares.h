// Every normalised diagonal Latin square of a small order, from an
// enumerator of the tests' own (no code of the engines): the counts and
// classes the engines report are checked against it.
#pragma once

#include <algorithm>
#include <vector>

#include "squares/squares.h"

namespace odls::test {

using census::TSquare;

// Every normalised diagonal Latin square of order n, sorted: the first row
// 0..n-1, then both diagonals (so that they cut the tree early), then the
// other cells row by row, each taking every symbol free in its lines.
inline std::vector<TSquare> AllNormalised(int n) {
  std::vector<int> cells;
  for (int r = 1; r < n; ++r) {
    cells.push_back(r * n + r);
    if (2 * r != n - 1) cells.push_back(r * n + n - 1 - r);
  }
  for (int x = n; x < n * n; ++x) {
    const int r = x / n, c = x % n;
    if (r != c && r + c != n - 1) cells.push_back(x);
  }
  std::vector<TSquare> out;
  TSquare a;
  a.Order = n;
  std::vector<unsigned> row(n, 0), column(n, 0);
  unsigned main = 0, anti = 0;
  const auto flip = [&](int x, int v) {
    const int r = x / n, c = x % n;
    const unsigned bit = 1u << v;
    row[r] ^= bit, column[c] ^= bit;
    if (r == c) main ^= bit;
    if (r + c == n - 1) anti ^= bit;
  };
  for (int c = 0; c < n; ++c) {
    a.Cells[c] = static_cast<std::uint8_t>(c);
    flip(c, c);
  }
  const auto walk = [&](auto&& self, std::size_t k) -> void {
    if (k == cells.size()) {
      out.push_back(a);
      return;
    }
    const int x = cells[k], r = x / n, c = x % n;
    for (int v = 0; v < n; ++v) {
      const unsigned bit = 1u << v;
      if ((row[r] & bit) || (column[c] & bit) || (r == c && (main & bit)) ||
          (r + c == n - 1 && (anti & bit))) {
        continue;
      }
      a.Cells[x] = static_cast<std::uint8_t>(v);
      flip(x, v);
      self(self, k + 1);
      flip(x, v);
    }
  };
  walk(walk, 0);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace odls::test
