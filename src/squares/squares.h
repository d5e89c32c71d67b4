// The squares of the census and the maps that move them, without the
// search: the line-keeping schemes of an order n (1..10) and their
// conjugacy classes, diagonal Latin squares, orthogonality, main classes
// and canonical forms.  Library odls_squares, which the census engine
// (census.h) and any other program on the same squares link.
//
// Cells.  Cell x = r * n + c of the n x n grid, numbered row by row.  A
// scheme (any permutation p of the n^2 cells) moves a square A to A o p with
// (A o p)[x] = A[p(x)].  Schemes compose as maps: (p * q)(x) = p(q(x)), so
// A o (p * q) = (A o p) o q.
//
// The group G of order n: the cell maps (r, c) -> (s(r), s(c)) for the
// permutations s of 0..n-1 with s(n-1-i) = n-1-s(i), each composed with the
// transpose (r, c) -> (c, r) and/or the mirror (r, c) -> (r, n-1-c), each map
// once.  These are the maps that keep the rows, the columns and both
// diagonals as lines.  |G| = 4 * 2^m * m! for m = n / 2 (rounded down) when
// n >= 2 (8 at n = 2 and 3, 192 at n = 7, 1536 at n = 8 and 9, 15360 at
// n = 10); 1 at n = 1, where the four forms are one map.
//
// Squares.  A normalised square: a diagonal Latin square (each row, column
// and both diagonals hold 0..n-1 once) whose first row reads 0, 1, ..., n-1.
// The squares of a scheme p: the normalised A orthogonal to A o p (the n^2
// ordered pairs (A[x], A[p(x)]) all different) with A o p diagonal Latin
// (automatic when p is in G).
//
// Main classes.  G acts on normalised squares by A -> Normalised(A o g).  A
// main class is an orbit; its canonical form is its least member, squares
// compared cell by cell in cell order.  The squares of g^-1 * p * g are the
// Normalised(A o g) for the squares A of p, so conjugate schemes hold the
// same number of squares in the same main classes; the squares of p are
// closed under p's centraliser in G.
//
// Threads.  Every function may be called from any thread at once; the
// tables of an order are built on first use and kept.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace odls::census {

constexpr int kMinOrder = 1;
constexpr int kMaxOrder = 10;
constexpr int kMaxCells = kMaxOrder * kMaxOrder;

constexpr bool IsValidOrder(int n) { return n >= kMinOrder && n <= kMaxOrder; }

// A cell map of the grid of order `Order`: cell x goes to To[x] for
// x < Order^2.  Entries from Order^2 on are 0, so that == compares maps.
struct TScheme {
  int Order = 0;
  std::array<std::uint8_t, kMaxCells> To{};
  friend bool operator==(const TScheme&, const TScheme&) = default;
};

// A square of order `Order`: Cells[x] is the symbol (0..Order-1) at cell x
// for x < Order^2; entries from Order^2 on are 0.  Ordered (operator<) by
// the cells in cell order, which is the order of canonical forms.
struct TSquare {
  int Order = 0;
  std::array<std::uint8_t, kMaxCells> Cells{};
  friend bool operator==(const TSquare&, const TSquare&) = default;
  friend bool operator<(const TSquare& a, const TSquare& b) {
    return a.Order != b.Order ? a.Order < b.Order : a.Cells < b.Cells;
  }
};

// ---- Schemes ----------------------------------------------------------------

TScheme IdentityScheme(int n);
TScheme TransposeScheme(int n);      // (r, c) -> (c, r)
TScheme AntiTransposeScheme(int n);  // (r, c) -> (n-1-c, n-1-r)
TScheme MirrorScheme(int n);         // (r, c) -> (r, n-1-c), below

// True when To[0..n^2-1] is a permutation of 0..n^2-1 (n a valid order) and
// the entries past n^2 are 0.
bool IsPermutation(const TScheme& p);

// p * q: x -> p(q(x)).  Both of one order.
TScheme Compose(const TScheme& p, const TScheme& q);
TScheme Inverse(const TScheme& p);

// True when p is in G: for n >= 3 exactly when p sends every row, column
// and diagonal onto a row, column or diagonal.  (At n = 2 any two cells
// form a line, so every permutation keeps the lines; G is the 8 maps of the
// construction.)  p must be a permutation.
bool KeepsLines(const TScheme& p);

// Cells with p(x) = x.
int FixedCells(const TScheme& p);

// The cycle type: the cycle lengths ascending, each with its count,
// "1^8 2^28"; a length that occurs once has no exponent ("1 3^2 4").
std::string CycleType(const TScheme& p);

// G, each map once, sorted by the maps (To compared as sequences), so the
// identity comes first.  The reference stays valid for the whole run.
const std::vector<TScheme>& LineKeepingSchemes(int n);

// The position of p in LineKeepingSchemes(n), or -1 when p is not in G.
int SchemeIndex(const TScheme& p);

// A conjugacy class of G (classes under g^-1 * p * g, g in G).
struct TSchemeClass {
  int Index = 0;                  // 0, 1, ... in the order below
  TScheme Representative;         // the class's least member (in the order of G)
  std::uint64_t Size = 0;         // members
  int Fixed = 0;                  // fixed cells of every member
  std::string CycleType;          // of every member
  std::uint64_t Centraliser = 0;  // |G| / Size
};

// The classes of G, indexed by their representatives' order in
// LineKeepingSchemes(n): class 0 is the identity's, and the representative
// of each class is its first member in that list.  The reference stays
// valid for the whole run.
const std::vector<TSchemeClass>& SchemeClasses(int n);

// The index of p's class, or -1 when p is not in G.
int SchemeClassOf(const TScheme& p);

// ---- Squares ----------------------------------------------------------------

// Every row, column and both diagonals hold each of 0..n-1 once (n a valid
// order; the cells past n^2 are 0).
bool IsDiagonalLatin(const TSquare& a);

// First row 0, 1, ..., n-1 (and diagonal Latin).
bool IsNormalised(const TSquare& a);  // below

// The symbols renamed so that the first row reads 0..n-1.  The first row of
// a must hold each symbol once.
TSquare Normalised(const TSquare& a);

// A o p: cell x holds a[p(x)].  Same order.
TSquare Moved(const TSquare& a, const TScheme& p);

// The n^2 ordered pairs (a[x], b[x]) are all different.  Same order.
bool Orthogonal(const TSquare& a, const TSquare& b);

// a and a o p are diagonal Latin and orthogonal; a need not be normalised.
bool IsSquareOf(const TSquare& a, const TScheme& p);  // below

// The positions in LineKeepingSchemes(n) of the schemes p with
// IsSquareOf(a, p), increasing.  a must be diagonal Latin.
std::vector<int> SchemesOf(const TSquare& a);

// The least Normalised(a o g) over g in G.  a must be diagonal Latin (not
// necessarily normalised); the result is the same for every member of a's
// main class.
TSquare CanonicalForm(const TSquare& a);

// The number of normalised squares in a's main class: |G| / the number of g
// with Normalised(a o g) = Normalised(a).  a must be diagonal Latin.
std::uint64_t MainClassSize(const TSquare& a);

// The n^2 symbols as decimal digits, cell order ("0123...").
std::string SquareDigits(const TSquare& a);

// The inverse of SquareDigits for an order n: exactly n^2 digits 0..n-1.
// False (a untouched) otherwise; no check of Latin-ness.
bool SquareFromDigits(int n, std::string_view digits, TSquare& a);

// ---- Inline ------------------------------------------------------------------
//
// The helpers that the census program does not run, inline so that a
// program carries only those it calls.

inline TScheme MirrorScheme(int n) {
  TScheme p;
  p.Order = n;
  for (int x = 0; x < n * n; ++x) p.To[x] = static_cast<std::uint8_t>(x - x % n + n - 1 - x % n);
  return p;
}

inline bool IsNormalised(const TSquare& a) {
  if (!IsDiagonalLatin(a)) return false;
  for (int c = 0; c < a.Order; ++c) {
    if (a.Cells[c] != c) return false;
  }
  return true;
}

inline bool IsSquareOf(const TSquare& a, const TScheme& p) {
  if (p.Order != a.Order || !IsDiagonalLatin(a)) return false;
  const TSquare b = Moved(a, p);
  return IsDiagonalLatin(b) && Orthogonal(a, b);
}

}  // namespace odls::census
