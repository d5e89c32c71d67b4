// An independent check of one found square, written from the definition of
// what the search must find and sharing no code with it.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace odls::test {

using TCells = std::array<std::int32_t, 64>;  // row-major, [r * 8 + c]

// The lines of an 8 x 8 grid: 8 rows, 8 columns, the two diagonals.
inline std::array<std::array<int, 8>, 18> GridLines() {
  std::array<std::array<int, 8>, 18> lines{};
  for (int k = 0; k < 8; ++k) {
    for (int t = 0; t < 8; ++t) {
      lines[k][t] = k * 8 + t;      // row k
      lines[8 + k][t] = t * 8 + k;  // column k
    }
    lines[16][k] = k * 9;          // main diagonal
    lines[17][k] = k * 8 + 7 - k;  // anti-diagonal
  }
  return lines;
}

// "" when the grid is a diagonal Latin square over 0..7, else what is wrong.
inline std::string CheckDiagonalLatin(const TCells& g, const char* name) {
  for (int x = 0; x < 64; ++x) {
    if (g[x] < 0 || g[x] > 7)
      return std::string(name) + ": cell " + std::to_string(x) + " holds " + std::to_string(g[x]);
  }
  const auto lines = GridLines();
  for (int l = 0; l < 18; ++l) {
    unsigned seen = 0;
    for (int x : lines[l]) seen |= 1u << g[x];
    if (seen != 0xFFu)
      return std::string(name) + ": line " + std::to_string(l) + " repeats a value";
  }
  return "";
}

// "" when square a, with b[x] = a[schema[x]], is a mate pair of the search:
// both diagonal Latin, orthogonal, and the fixed cells of the schema holding
// 0, 1, ..., 7 in increasing cell order.
inline std::string CheckMatePair(const TCells& a, const std::array<std::int32_t, 64>& schema) {
  std::string err = CheckDiagonalLatin(a, "A");
  if (!err.empty()) return err;
  TCells b{};
  for (int x = 0; x < 64; ++x) b[x] = a[schema[x]];
  err = CheckDiagonalLatin(b, "B");
  if (!err.empty()) return err;
  std::set<int> pairs;
  for (int x = 0; x < 64; ++x) pairs.insert(a[x] * 8 + b[x]);
  if (pairs.size() != 64) return "A and B are not orthogonal";
  int k = 0;
  for (int x = 0; x < 64; ++x) {
    if (schema[x] != x) continue;
    if (a[x] != k)
      return "fixed cell " + std::to_string(x) + " holds " + std::to_string(a[x]) + ", not " +
             std::to_string(k);
    ++k;
  }
  if (k != 8) return "schema has " + std::to_string(k) + " fixed cells";
  return "";
}

inline std::string CellsText(const TCells& g) {
  std::string s;
  for (int x = 0; x < 64; ++x) {
    s += static_cast<char>('0' + g[x]);
    s += (x % 8 == 7) ? '\n' : ' ';
  }
  return s;
}

}  // namespace odls::test
