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
// Threads.  A TMateFinder serves one thread at a time; a TMateSplit, once
// made, any number at once (each with a finder of its own); the free
// functions may be called from any thread at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "squares/squares.h"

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
  friend class TMateSplit;  // searches its parts in a finder's buffers
  std::unique_ptr<TWorkspace> Work;
};

// One square's exact cover cut into parts that threads can search at once.
// The parts are the nodes of the search's tree at one depth, the first
// depth with at least the number of parts asked for (or depth n - 1, or
// fewer when the tree ends above): the depth grows with the parts wanted
// and the tree's own width, not with the threads that search them.  The
// transversals are found and the nodes above the parts placed when the
// split is made, one thread, so that
//   Top() + Search(0) + ... + Search(Parts() - 1) == Find(a)
// in Transversals, Mates and Nodes, and the parts' mates are those of Find,
// each once (in another order).
class TMateSplit {
 public:
  // a: as for TMateFinder::Find (copied).  parts >= 1.
  TMateSplit(const TSquare& a, std::size_t parts);
  ~TMateSplit();
  TMateSplit(const TMateSplit&) = delete;
  TMateSplit& operator=(const TMateSplit&) = delete;

  std::size_t Parts() const;
  int Depth() const;  // of every part: the transversals above it

  // The transversals of a and the nodes above the parts; Mates 0 (the
  // parts hold every mate, also for n = 1).
  const TMatesCount& Top() const;

  // The mates and nodes of part k < Parts() (Transversals 0), each mate
  // handed to the sink one call at a time on the calling thread.  finder:
  // the calling thread's own, whose buffers the search uses.
  TMatesCount Search(std::size_t part, TMateFinder& finder, const TMateSink& sink = {}) const;

  struct TData;  // opaque

 private:
  std::unique_ptr<TData> Data;
};

// The parts a thread that FindMatesSplit asks for: enough that a thread
// that drew heavy parts does not hold up the others.
constexpr std::size_t kSplitPartsPerThread = 16;

// The figures of FindMates(a) (the same Transversals, Mates and Nodes), the
// exact cover split (TMateSplit, threads * kSplitPartsPerThread parts) among
// up to `threads` threads (threads >= 1): the caller and threads - 1 of a
// team (base/threads.h), where a thread that cannot start is done without,
// down to the caller alone.  The mates are handed to the sink one call at a
// time on the calling thread once the search is over, in no particular
// order.  An exception from the search (std::bad_alloc) reaches the caller
// after every thread has been joined.  threadsRan, when given, receives the
// number of threads that searched.
TMatesCount FindMatesSplit(const TSquare& a, int threads, const TMateSink& sink = {},
                           int* threadsRan = nullptr);

// With a finder of the call's own.  These three are in odls_mates_sorted
// (sorted.cpp), which the tests link and odls-mates does not.
TMatesCount FindMates(const TSquare& a, const TMateSink& sink = {});

// The diagonal transversals of a, sorted.
std::vector<TTransversal> DiagonalTransversals(const TSquare& a);

// The diagonal mates of a, sorted (TSquare's order).
std::vector<TSquare> DiagonalMates(const TSquare& a);

// The cell of t in row r.
inline int TransversalCell(const TTransversal& t, int r) { return r * t.Order + t.Columns[r]; }

namespace detail {

// The stack of a started thread of the mates' tasks (RunTasks,
// base/tasks.h).  The deepest path, the transversal search and
// the exact cover (n + 1 levels each, a few hundred bytes a level), takes a
// few KiB; 1 MiB leaves room for the sanitizers' larger frames.
constexpr std::size_t kThreadStackBytes = std::size_t{1} << 20;

}  // namespace detail

}  // namespace odls::mates
