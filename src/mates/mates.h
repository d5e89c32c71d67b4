// The diagonal mates of a diagonal Latin square, and its diagonal
// transversals, for the orders 1..10.
//
// Terms.  A is a diagonal Latin square of order n (every row, column and
// both diagonals hold 0..n-1 once; A need not be normalised).  Cells are
// numbered x = r * n + c, as in census.h.
//   - A diagonal transversal of A: n cells, one in each row and each column,
//     holding each symbol once, of which exactly one lies on the main
//     diagonal (r = c) and exactly one on the anti-diagonal (r + c = n - 1).
//     For odd n the centre cell lies on both: a transversal through it has
//     that one cell on each diagonal and no other diagonal cell.
//   - A diagonal mate of A: a normalised diagonal Latin square B (first row
//     0, 1, ..., n-1) orthogonal to A.  The cells where B holds v are a
//     diagonal transversal of A, and the n transversals of B split the n^2
//     cells; conversely every split of the cells into n disjoint diagonal
//     transversals is one mate, its symbol v the transversal through (0, v).
//
// Method.  The transversals are enumerated with one cell chosen per row, the
// rows and columns as bit masks (the cell on the main diagonal first, then
// the one on the anti-diagonal, then the rest off both diagonals, fewest
// open cells first); the mates are the exact covers of the n^2 cells by
// them, found on bit sets of the transversals, branching on the open cell
// that the fewest transversals still cover.
//
// Threads.  A TMateFinder serves one thread at a time; the free functions
// may be called from any thread at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "census/squares.h"

namespace odls::mates {

using census::TSquare;

constexpr int kMinOrder = census::kMinOrder;
constexpr int kMaxOrder = census::kMaxOrder;

// A diagonal transversal of a square of order `Order`: Columns[r] is the
// column of its cell in row r for r < Order; entries from Order on are 0.
// Ordered by the columns as a sequence.
struct TTransversal {
  int Order = 0;
  std::array<std::uint8_t, kMaxOrder> Columns{};
  friend bool operator==(const TTransversal&, const TTransversal&) = default;
  friend bool operator<(const TTransversal& a, const TTransversal& b) {
    return a.Order != b.Order ? a.Order < b.Order : a.Columns < b.Columns;
  }
};

// The figures of one square.
struct TMatesCount {
  std::uint64_t Transversals = 0;  // diagonal transversals
  std::uint64_t Mates = 0;         // diagonal mates
  std::uint64_t Nodes = 0;         // transversals placed by the exact cover
  friend bool operator==(const TMatesCount&, const TMatesCount&) = default;
};

// Receives the mates of one square, normalised, one call at a time on the
// calling thread, in the order the search meets them (no particular order).
using TMateSink = std::function<void(const TSquare&)>;

// The search with its buffers, which grow to the largest square met and are
// kept from call to call: after the first squares of an order a call
// allocates nothing.  One finder per thread.
class TMateFinder {
 public:
  TMateFinder();
  ~TMateFinder();
  TMateFinder(const TMateFinder&) = delete;
  TMateFinder& operator=(const TMateFinder&) = delete;

  // The diagonal transversals and the diagonal mates of a, each mate handed
  // to the sink when there is one.  a must be diagonal Latin (checked by
  // ODLS_ASSERT) of an order 1..10.  In checked builds every mate is
  // verified normalised, diagonal Latin and orthogonal to a.
  TMatesCount Find(const TSquare& a, const TMateSink& sink = {});

  // The diagonal transversals of a, in no particular order (the same
  // contract on a).
  const std::vector<TTransversal>& Transversals(const TSquare& a);

  struct TWorkspace;  // the buffers, opaque

 private:
  std::unique_ptr<TWorkspace> Work;
};

// With a finder of the call's own.  These three are in odls_mates_sorted
// (sorted.cpp), which the tests link and odls-mates does not.
TMatesCount FindMates(const TSquare& a, const TMateSink& sink = {});

// The diagonal transversals of a, sorted.
std::vector<TTransversal> DiagonalTransversals(const TSquare& a);

// The diagonal mates of a, sorted (TSquare's order).
std::vector<TSquare> DiagonalMates(const TSquare& a);

// The cell of t in row r.
inline int TransversalCell(const TTransversal& t, int r) { return r * t.Order + t.Columns[r]; }

}  // namespace odls::mates
