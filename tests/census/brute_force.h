// Brute force for the census tests: every normalised diagonal Latin square
// of a small order, found by a plain backtracking of its own (not the
// census search), kept for the run; the squares of a scheme among them,
// checked one by one; and their main classes, as the least normalised
// image over the group, written out as loops.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <vector>

#include "census/census.h"
#include "census/checker.h"

namespace odls::census::testing {

using TPlain = std::vector<int>;

// Orders the brute force serves: 171,200 squares at 7, a fifth of a second
// in Release; order 8 is out of reach.
constexpr int kMaxBruteOrder = 7;

namespace brute_detail {

// The cells filled in a fixed order: both diagonals first, row by row,
// then always the cell with the most filled cells on its lines (7.9
// million nodes at order 7, against 28 million with the rest row by row
// and 1.3 billion row by row alone); a cell takes the values absent from
// its row, its column and its diagonals.
struct TEnumeration {
  int N = 0;
  std::vector<int> Order;  // the cells after the first row
  std::vector<int> A;      // the square being filled, cell order
  std::vector<unsigned> Row, Col;
  unsigned Diag = 0, Anti = 0;
  std::vector<TPlain>* Out = nullptr;
  std::size_t Limit = 0;  // stop after this many squares (0: all)

  // Places v at x, or takes it back: the same XORs.
  void Toggle(int x, int v) {
    const int r = x / N, c = x % N;
    const unsigned bit = 1u << v;
    A[x] = v;
    Row[r] ^= bit;
    Col[c] ^= bit;
    if (r == c) Diag ^= bit;
    if (r + c == N - 1) Anti ^= bit;
  }

  void Fill(std::size_t k) {
    if (Limit != 0 && Out->size() == Limit) return;
    if (k == Order.size()) {
      Out->push_back(A);
      return;
    }
    const int x = Order[k];
    const int r = x / N, c = x % N;
    unsigned used = Row[r] | Col[c];
    if (r == c) used |= Diag;
    if (r + c == N - 1) used |= Anti;
    for (int v = 0; v < N; ++v) {
      if (used >> v & 1u) continue;
      Toggle(x, v);
      Fill(k + 1);
      Toggle(x, v);
    }
  }
};

inline std::vector<TPlain> Enumerate(int n, std::size_t limit) {
  std::vector<TPlain> out;
  TEnumeration e;
  e.N = n;
  e.Limit = limit;
  e.A.assign(static_cast<std::size_t>(n * n), 0);
  e.Row.assign(static_cast<std::size_t>(n), 0);
  e.Col.assign(static_cast<std::size_t>(n), 0);
  e.Out = &out;
  for (int c = 0; c < n; ++c) e.Toggle(c, c);  // the first row reads 0..n-1
  std::vector<bool> queued(static_cast<std::size_t>(n * n), false);
  for (int c = 0; c < n; ++c) queued[c] = true;
  auto add = [&](int x) {
    if (!queued[x]) e.Order.push_back(x);
    queued[x] = true;
  };
  for (int r = 1; r < n; ++r) {
    add(r * n + r);
    add(r * n + n - 1 - r);
  }
  auto shareLine = [n](int y, int z) {
    const int r = y / n, c = y % n, zr = z / n, zc = z % n;
    return (zr == r) + (zc == c) + (r == c && zr == zc) + (r + c == n - 1 && zr + zc == n - 1);
  };
  while (static_cast<int>(e.Order.size()) < n * n - n) {
    int best = -1, bestScore = -1;
    for (int y = 0; y < n * n; ++y) {
      if (queued[y]) continue;
      int score = 0;
      for (int z = 0; z < n * n; ++z) score += queued[z] && z != y ? shareLine(y, z) : 0;
      if (score > bestScore) {
        best = y;
        bestScore = score;
      }
    }
    add(best);
  }
  e.Fill(0);
  return out;
}

}  // namespace brute_detail

// Every normalised diagonal Latin square of order n (1..kMaxBruteOrder),
// in cell order; built once per order and kept.
inline const std::vector<TPlain>& AllDiagonalLatin(int n) {
  static std::mutex lock;
  static std::map<int, std::vector<TPlain>> cache;
  const std::lock_guard<std::mutex> hold(lock);
  auto it = cache.find(n);
  if (it == cache.end()) it = cache.emplace(n, brute_detail::Enumerate(n, 0)).first;
  return it->second;
}

// The first `count` normalised diagonal Latin squares of order n (1 or
// 4..10) in the order of the enumeration above, found at once for a few
// thousand at every order.
inline std::vector<TPlain> FirstDiagonalLatin(int n, std::size_t count) {
  return brute_detail::Enumerate(n, count);
}

inline TSquare ToSquare(const TPlain& a, int n) {
  TSquare s;
  s.Order = n;
  std::copy(a.begin(), a.end(), s.Cells.begin());
  return s;
}

// The symbols renamed so that the first row reads 0..n-1.
inline TPlain PlainNormalised(const TPlain& a, int n) {
  std::vector<int> rename(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c) rename[a[c]] = c;
  TPlain b(a.size());
  for (std::size_t x = 0; x < a.size(); ++x) b[x] = rename[a[x]];
  return b;
}

// a o p: cell x holds a[p(x)].
inline TPlain PlainMoved(const TPlain& a, const std::vector<int>& p) {
  TPlain b(a.size());
  for (std::size_t x = 0; x < a.size(); ++x) b[x] = a[p[x]];
  return b;
}

// A and A o p hold the n^2 pairs (A[x], A[p(x)]) once each: a quick first
// filter (most squares fail at the first few cells).
inline bool OrthogonalToMoved(const TPlain& a, const std::vector<int>& p, int n) {
  std::array<bool, kMaxCells> pairs{};
  for (int x = 0; x < n * n; ++x) {
    const int pair = a[x] * n + a[p[x]];
    if (pairs[pair]) return false;
    pairs[pair] = true;
  }
  return true;
}

// The main class of a: its normalised images over G (the members of
// LineKeepingSchemes, which the group tests check keep the lines), the
// least of them and how many there are.
struct TPlainClass {
  TPlain Canonical;
  std::uint64_t Size = 0;
};

inline TPlainClass MainClassOf(const TPlain& a, int n) {
  std::vector<TPlain> images;
  for (const TScheme& g : LineKeepingSchemes(n)) {
    images.push_back(PlainNormalised(PlainMoved(a, PlainMap(g)), n));
  }
  std::sort(images.begin(), images.end());
  images.erase(std::unique(images.begin(), images.end()), images.end());
  return {images.front(), images.size()};
}

// What brute force says of the squares of a scheme, per main class.
struct TBruteClass {
  std::uint64_t Squares = 0;
  std::uint64_t Size = 0;
  std::uint64_t Second = 0;  // of them, squares of the second scheme
  friend bool operator==(const TBruteClass&, const TBruteClass&) = default;
  friend std::ostream& operator<<(std::ostream& out, const TBruteClass& cls) {
    return out << "{squares " << cls.Squares << ", size " << cls.Size << ", second " << cls.Second
               << "}";
  }
};

struct TBruteCount {
  std::vector<TPlain> Squares;                // the squares of p, in enumeration order
  std::uint64_t Second = 0;                   // of them, squares of the second scheme
  std::map<TPlain, TBruteClass> MainClasses;  // by canonical form
};

// The squares of p among all normalised diagonal Latin squares of order n,
// each checked with CheckSquareOf; with `second`, those that are squares of
// it too.
inline TBruteCount BruteSquaresOf(const TScheme& p, const TScheme* second = nullptr) {
  const int n = p.Order;
  const std::vector<int> map = PlainMap(p);
  const std::vector<int> secondMap = second != nullptr ? PlainMap(*second) : std::vector<int>{};
  TBruteCount count;
  for (const TPlain& a : AllDiagonalLatin(n)) {
    if (!OrthogonalToMoved(a, map, n) || !CheckSquareOf(a, map, n)) continue;
    count.Squares.push_back(a);
    const TPlainClass cls = MainClassOf(a, n);
    TBruteClass& tally = count.MainClasses[cls.Canonical];
    tally.Size = cls.Size;
    ++tally.Squares;
    if (second != nullptr && OrthogonalToMoved(a, secondMap, n) && CheckSquareOf(a, secondMap, n)) {
      ++tally.Second;
      ++count.Second;
    }
  }
  return count;
}

// A and B = A o p orthogonal, with B's rows and columns Latin but its
// diagonals free: what a search that forgot B's diagonals would accept.
inline bool CheckMateIgnoringImageDiagonals(const TPlain& a, const std::vector<int>& p, int n) {
  if (!OrthogonalToMoved(a, p, n)) return false;
  const TPlain b = PlainMoved(a, p);
  for (int i = 0; i < n; ++i) {
    unsigned row = 0, col = 0;
    for (int j = 0; j < n; ++j) {
      row |= 1u << b[i * n + j];
      col |= 1u << b[j * n + i];
    }
    if (row != (1u << n) - 1 || col != (1u << n) - 1) return false;
  }
  return true;
}

}  // namespace odls::census::testing
