// An independent checker for the census tests: squares as plain vectors,
// the rules written out as loops, nothing shared with the engine.
#pragma once

#include <set>
#include <vector>

#include "census/census.h"

namespace odls::census::testing {

inline std::vector<int> Plain(const TSquare& a) {
  return std::vector<int>(a.Cells.begin(), a.Cells.begin() + a.Order * a.Order);
}

// Rows, columns and both diagonals hold each of 0..n-1 once.
inline bool CheckDiagonalLatin(const std::vector<int>& a, int n) {
  if (static_cast<int>(a.size()) != n * n) return false;
  for (int v : a) {
    if (v < 0 || v >= n) return false;
  }
  for (int i = 0; i < n; ++i) {
    std::set<int> row, col;
    for (int j = 0; j < n; ++j) {
      row.insert(a[i * n + j]);
      col.insert(a[j * n + i]);
    }
    if (static_cast<int>(row.size()) != n || static_cast<int>(col.size()) != n) return false;
  }
  std::set<int> diag, anti;
  for (int i = 0; i < n; ++i) {
    diag.insert(a[i * n + i]);
    anti.insert(a[i * n + n - 1 - i]);
  }
  return static_cast<int>(diag.size()) == n && static_cast<int>(anti.size()) == n;
}

// A is diagonal Latin, normalised, and orthogonal to B[x] = A[p[x]], which
// is diagonal Latin too.
inline bool CheckSquareOf(const std::vector<int>& a, const std::vector<int>& p, int n,
                          bool normalised = true) {
  if (!CheckDiagonalLatin(a, n)) return false;
  for (int c = 0; normalised && c < n; ++c) {
    if (a[c] != c) return false;
  }
  std::vector<int> b(a.size());
  for (int x = 0; x < n * n; ++x) b[x] = a[p[x]];
  if (!CheckDiagonalLatin(b, n)) return false;
  std::set<std::pair<int, int>> pairs;
  for (int x = 0; x < n * n; ++x) pairs.insert({a[x], b[x]});
  return static_cast<int>(pairs.size()) == n * n;
}

inline std::vector<int> PlainMap(const TScheme& p) {
  return std::vector<int>(p.To.begin(), p.To.begin() + p.Order * p.Order);
}

}  // namespace odls::census::testing
