// The helpers on squares: diagonal Latin, normalising, moving,
// orthogonality, main classes and their canonical forms.
#include "squares/squares.h"

#include <algorithm>
#include <array>

namespace odls::census {

bool IsDiagonalLatin(const TSquare& a) {
  const int n = a.Order;
  if (!IsValidOrder(n)) return false;
  // Equality and ordering of squares compare the whole array, so a stray value past the grid would
  // make equal squares differ.
  for (int x = n * n; x < kMaxCells; ++x) {
    if (a.Cells[x] != 0) return false;
  }
  // One bit per symbol, 0x3FF at n = 10. A line has n cells, so its mask fills only if no symbol
  // repeats.
  const unsigned all = (1u << n) - 1;
  unsigned diag = 0, anti = 0;
  for (int i = 0; i < n; ++i) {
    unsigned row = 0, col = 0;
    for (int j = 0; j < n; ++j) {
      // Checked before the shifts below, which a symbol as large as 255 would take past the width
      // of unsigned.
      if (a.Cells[i * n + j] >= n || a.Cells[j * n + i] >= n) return false;
      row |= 1u << a.Cells[i * n + j];
      col |= 1u << a.Cells[j * n + i];
    }
    if (row != all || col != all) return false;
    diag |= 1u << a.Cells[i * n + i];
    anti |= 1u << a.Cells[i * n + (n - 1 - i)];
  }
  return diag == all && anti == all;
}

TSquare Normalised(const TSquare& a) {
  // Inverts the first row: 2 0 1 gives rename[2] = 0, rename[0] = 1, rename[1] = 2.
  std::array<std::uint8_t, kMaxOrder> rename{};
  for (int c = 0; c < a.Order; ++c) rename[a.Cells[c]] = static_cast<std::uint8_t>(c);
  TSquare b;
  b.Order = a.Order;
  for (int x = 0; x < a.Order * a.Order; ++x) b.Cells[x] = rename[a.Cells[x]];
  return b;
}

TSquare Moved(const TSquare& a, const TScheme& p) {
  TSquare b;
  b.Order = a.Order;
  for (int x = 0; x < a.Order * a.Order; ++x) b.Cells[x] = a.Cells[p.To[x]];
  return b;
}

bool Orthogonal(const TSquare& a, const TSquare& b) {
  const int n = a.Order;
  std::array<bool, kMaxCells> seen{};
  for (int x = 0; x < n * n; ++x) {
    // The pair as a two-digit number in base n, so below n^2 and distinct for distinct pairs: (2,
    // 1) at n = 3 gives 7.
    const int pair = a.Cells[x] * n + b.Cells[x];
    if (seen[pair]) return false;
    seen[pair] = true;
  }
  return true;
}

TSquare CanonicalForm(const TSquare& a) {
  const int n = a.Order;
  const int cells = n * n;
  TSquare best = Normalised(a);
  std::array<std::uint8_t, kMaxOrder> rename{};
  for (const TScheme& g : LineKeepingSchemes(n)) {
    // Normalised(a o g) cell by cell, compared with the best as it goes:
    // most images lose at the first cells of row 1.
    for (int c = 0; c < n; ++c) rename[a.Cells[g.To[c]]] = static_cast<std::uint8_t>(c);
    // Row 0 reads 0..n-1 in both squares after renaming, so the first difference can only come
    // later.
    int x = n;
    for (; x < cells; ++x) {
      const std::uint8_t v = rename[a.Cells[g.To[x]]];
      if (v != best.Cells[x]) {
        // Pushes x past the end so that the check after the loop skips the copy; a smaller v
        // leaves x at the cell where the copy must start.
        if (v > best.Cells[x]) x = cells + 1;  // loses
        break;
      }
    }
    if (x >= cells) continue;  // equal or loses
    // Cells before x already agree with best, so only the tail is rewritten.
    for (; x < cells; ++x) best.Cells[x] = rename[a.Cells[g.To[x]]];
  }
  return best;
}

std::uint64_t MainClassSize(const TSquare& a) {
  const int n = a.Order;
  const int cells = n * n;
  const TSquare base = Normalised(a);
  std::array<std::uint8_t, kMaxOrder> rename{};
  std::uint64_t automorphisms = 0;
  const auto& maps = LineKeepingSchemes(n);
  for (const TScheme& g : maps) {
    for (int c = 0; c < n; ++c) rename[a.Cells[g.To[c]]] = static_cast<std::uint8_t>(c);
    int x = n;
    while (x < cells && rename[a.Cells[g.To[x]]] == base.Cells[x]) ++x;
    // The identity always matches, so the divisor is at least 1; by orbit-stabiliser the division
    // is exact.
    automorphisms += x == cells;
  }
  return maps.size() / automorphisms;
}

std::string SquareDigits(const TSquare& a) {
  std::string digits(static_cast<std::size_t>(a.Order * a.Order), '0');
  for (int x = 0; x < a.Order * a.Order; ++x) digits[x] = static_cast<char>('0' + a.Cells[x]);
  return digits;
}

bool SquareFromDigits(int n, std::string_view digits, TSquare& a) {
  if (!IsValidOrder(n) || digits.size() != static_cast<std::size_t>(n * n)) return false;
  // Filled aside so that a bad digit midway leaves the caller's square as it was.
  TSquare b;
  b.Order = n;
  for (int x = 0; x < n * n; ++x) {
    if (digits[x] < '0' || digits[x] >= '0' + n) return false;
    b.Cells[x] = static_cast<std::uint8_t>(digits[x] - '0');
  }
  a = b;
  return true;
}

}  // namespace odls::census
