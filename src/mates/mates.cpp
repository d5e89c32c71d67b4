#include "mates/mates.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/bits.h"
#include "base/contract.h"

namespace odls::mates {
namespace {

// A set of columns (or rows) of one order: bit c for column c.
using TLineMask = std::uint16_t;

constexpr TLineMask Bit(int i) { return static_cast<TLineMask>(1u << i); }

// ---- The diagonal transversals ----------------------------------------------
//
// Every diagonal transversal has one cell (i, i) on the main diagonal and one
// cell (j, n-1-j) on the anti-diagonal, the same cell when i = j is the
// centre of an odd order.  The search chooses that cell (or those two) first
// and then fills the other n-2 rows (n-1 through the centre) with cells on
// neither diagonal, so that each transversal is met once and the diagonals
// cost no test below the top.  Each open row keeps the mask of its columns
// that are closed: by a column or a symbol already used, or by a diagonal.
// A placement updates the masks of the open rows and picks the one with the
// fewest open cells; a row with none ends the branch.
template <int N>
class TTransversalSearch {
 public:
  TTransversalSearch(const TSquare& a, std::vector<TTransversal>& out) : Out(out) {
    for (int r = 0; r < N; ++r) {
      for (int c = 0; c < N; ++c) {
        const int v = a.Cells[r * N + c];
        Symbol[r][c] = static_cast<std::uint8_t>(v);
        ColumnOf[r][v] = static_cast<std::uint8_t>(c);
      }
    }
  }

  void Run() {
    TState base;
    base.Open = kAll;
    for (int r = 0; r < N; ++r) base.Closed[r] = Bit(r) | Bit(N - 1 - r);
    for (int i = 0; i < N; ++i) {
      TState main;
      const int afterMain = Place(base, i, i, main);
      if (2 * i == N - 1) {  // the centre: both diagonals at once
        Continue(main, afterMain);
        continue;
      }
      // The rows' masks are exact for the rows other than the anti-diagonal
      // one, whose cell is placed here off its mask: afterMain is not used.
      for (int j = 0; j < N; ++j) {
        const int c = N - 1 - j;
        if (j == i || c == i || 2 * j == N - 1 || Symbol[j][c] == Symbol[i][i]) continue;
        TState both;
        Continue(both, Place(main, j, c, both));
      }
    }
  }

 private:
  static constexpr TLineMask kAll = static_cast<TLineMask>((1u << N) - 1);
  static constexpr int kDone = -1;  // Place: no open row left
  static constexpr int kDead = -2;  // Place: an open row has no open cell

  struct TState {
    std::array<TLineMask, N> Closed{};  // per open row: its closed columns
    std::array<std::uint8_t, N> Columns{};
    TLineMask Open = 0;  // the open rows
  };

  // next = s with the cell (r, c) placed.  Returns the open row with the
  // fewest open cells, kDone or kDead.
  int Place(const TState& s, int r, int c, TState& next) const {
    next = s;
    next.Open = static_cast<TLineMask>(s.Open & ~Bit(r));
    next.Columns[r] = static_cast<std::uint8_t>(c);
    const int v = Symbol[r][c];
    int best = kDone;
    int fewest = N + 1;
    ForEachBit(next.Open, [&](int q) {
      const TLineMask closed = next.Closed[q] | Bit(c) | Bit(ColumnOf[q][v]);
      next.Closed[q] = closed;
      const int open = N - CountBits(closed);
      if (open < fewest) {
        fewest = open;
        best = q;
      }
    });
    return fewest == 0 ? kDead : best;
  }

  void Continue(const TState& s, int row) {
    if (row == kDone) {
      Emit(s);
      return;
    }
    if (row == kDead) return;
    ForEachBit(static_cast<TLineMask>(kAll & ~s.Closed[row]), [&](int c) {
      TState next;
      Continue(next, Place(s, row, c, next));
    });
  }

  void Emit(const TState& s) {
    TTransversal t;
    t.Order = N;
    std::copy(s.Columns.begin(), s.Columns.end(), t.Columns.begin());
    Out.push_back(t);
  }

  std::array<std::array<std::uint8_t, N>, N> Symbol{};    // [r][c]: the symbol of (r, c)
  std::array<std::array<std::uint8_t, N>, N> ColumnOf{};  // [r][v]: the column of v in row r
  std::vector<TTransversal>& Out;
};

// ---- The exact cover ----------------------------------------------------------
//
// The transversals t = 0..T-1 as bit sets: Through[x] holds the t that
// cover cell x (TWords words of 64 bits).  A node holds the set Alive of
// the transversals disjoint from the cells covered so far; it branches on
// the open cell with the fewest of them (a cell with none ends the branch)
// and takes each in turn, the cells covered as a mask of the n^2 cells.
template <int N>
constexpr int kCellWords = (N * N + 63) / 64;

template <int N>
using TCellMask = std::array<std::uint64_t, kCellWords<N>>;

}  // namespace

struct TMateFinder::TWorkspace {
  std::vector<TTransversal> Found;
  std::vector<std::uint8_t> Cells;     // per transversal its n cells, row by row
  std::vector<std::uint64_t> Through;  // per cell TWords words
  std::vector<std::uint64_t> Alive;    // per depth 0..n TWords words
};

namespace {

template <int N, bool kEmit>
class TCover {
 public:
  TCover(const TSquare& a, TMateFinder::TWorkspace& w, const TMateSink& sink)
      : A(a), Sink(sink), Count(static_cast<int>(w.Found.size())) {
    Words = (Count + 63) / 64;
    w.Cells.resize(static_cast<std::size_t>(Count) * N);
    w.Through.assign(static_cast<std::size_t>(N * N) * Words, 0);
    w.Alive.assign(static_cast<std::size_t>(N + 1) * Words, 0);
    for (int t = 0; t < Count; ++t) {
      for (int r = 0; r < N; ++r) {
        const int x = r * N + w.Found[t].Columns[r];
        w.Cells[t * N + r] = static_cast<std::uint8_t>(x);
        w.Through[x * Words + t / 64] |= std::uint64_t{1} << (t % 64);
      }
      w.Alive[t / 64] |= std::uint64_t{1} << (t % 64);
    }
    Cells = w.Cells.data();
    Through = w.Through.data();
    Alive = w.Alive.data();
  }

  void Run() {
    TCellMask<N> covered{};
    Search(0, covered);
  }

  std::uint64_t Mates = 0;
  std::uint64_t Nodes = 0;

 private:
  // The open cells of word k of a cell mask.
  static constexpr std::uint64_t OpenWord(const TCellMask<N>& covered, int k) {
    constexpr int kLast = N * N - 64 * (kCellWords<N> - 1);  // cells in the last word
    constexpr std::uint64_t kLastValid = ~std::uint64_t{0} >> (64 - kLast);
    return ~covered[k] & (k + 1 < kCellWords<N> ? ~std::uint64_t{0} : kLastValid);
  }

  int Alives(const std::uint64_t* alive, int x) const {
    const std::uint64_t* through = Through + static_cast<std::size_t>(x) * Words;
    int count = 0;
    for (int k = 0; k < Words; ++k) count += CountBits(alive[k] & through[k]);
    return count;
  }

  void Search(int depth, const TCellMask<N>& covered) {
    if (depth == N) {
      Found();
      return;
    }
    const std::uint64_t* alive = Alive + static_cast<std::size_t>(depth) * Words;
    // The open cell with the fewest transversals left (n cells of every
    // transversal are open, and every open cell needs one).
    int best = -1;
    int fewest = Count + 1;
    for (int k = 0; k < kCellWords<N> && fewest > 1; ++k) {
      for (std::uint64_t open = OpenWord(covered, k); open != 0 && fewest > 1;) {
        const int x = 64 * k + PopLowestBit(open);
        const int count = Alives(alive, x);
        if (count < fewest) {
          if (count == 0) return;
          fewest = count;
          best = x;
        }
      }
    }
    std::uint64_t* next = Alive + static_cast<std::size_t>(depth + 1) * Words;
    const std::uint64_t* through = Through + static_cast<std::size_t>(best) * Words;
    for (int k = 0; k < Words; ++k) {
      for (std::uint64_t choices = alive[k] & through[k]; choices != 0;) {
        const int t = 64 * k + PopLowestBit(choices);
        const std::uint8_t* cells = Cells + static_cast<std::size_t>(t) * N;
        for (int j = 0; j < Words; ++j) next[j] = alive[j];
        TCellMask<N> more = covered;
        for (int r = 0; r < N; ++r) {
          const int x = cells[r];
          more[x / 64] |= std::uint64_t{1} << (x % 64);
          const std::uint64_t* out = Through + static_cast<std::size_t>(x) * Words;
          for (int j = 0; j < Words; ++j) next[j] &= ~out[j];
        }
        ++Nodes;
        Chosen[depth] = t;
        Search(depth + 1, more);
      }
    }
  }

  // The n chosen transversals split the cells: the mate takes v on the one
  // through (0, v).
  void Found() {
    ++Mates;
    if constexpr (kEmit || kCheckInvariants) {
      TSquare b;
      b.Order = N;
      for (int k = 0; k < N; ++k) {
        const std::uint8_t* cells = Cells + static_cast<std::size_t>(Chosen[k]) * N;
        const std::uint8_t v = cells[0];  // row 0: the cell number is the column
        for (int r = 0; r < N; ++r) b.Cells[cells[r]] = v;
      }
      ODLS_ASSERT(census::IsNormalised(b));
      ODLS_ASSERT(census::Orthogonal(A, b));
      if constexpr (kEmit) Sink(b);
    }
  }

  const TSquare& A;
  const TMateSink& Sink;
  const int Count;  // transversals
  int Words = 0;    // words of a set of transversals
  const std::uint8_t* Cells = nullptr;
  const std::uint64_t* Through = nullptr;
  std::uint64_t* Alive = nullptr;
  std::array<int, N> Chosen{};
};

template <int N>
void FindTransversals(const TSquare& a, std::vector<TTransversal>& out) {
  out.clear();
  TTransversalSearch<N>(a, out).Run();
}

template <int N>
TMatesCount FindOfOrder(const TSquare& a, TMateFinder::TWorkspace& w, const TMateSink& sink) {
  FindTransversals<N>(a, w.Found);
  TMatesCount result;
  result.Transversals = w.Found.size();
  if (sink) {
    TCover<N, true> cover(a, w, sink);
    cover.Run();
    result.Mates = cover.Mates;
    result.Nodes = cover.Nodes;
  } else {
    TCover<N, false> cover(a, w, sink);
    cover.Run();
    result.Mates = cover.Mates;
    result.Nodes = cover.Nodes;
  }
  return result;
}

template <template <int> class F, class... Args>
auto ForOrder(int n, Args&&... args) {
  switch (n) {
    case 1:
      return F<1>::Run(args...);
    case 2:
      return F<2>::Run(args...);
    case 3:
      return F<3>::Run(args...);
    case 4:
      return F<4>::Run(args...);
    case 5:
      return F<5>::Run(args...);
    case 6:
      return F<6>::Run(args...);
    case 7:
      return F<7>::Run(args...);
    case 8:
      return F<8>::Run(args...);
    case 9:
      return F<9>::Run(args...);
    default:
      return F<10>::Run(args...);
  }
}

template <int N>
struct TFindOp {
  static TMatesCount Run(const TSquare& a, TMateFinder::TWorkspace& w, const TMateSink& sink) {
    return FindOfOrder<N>(a, w, sink);
  }
};

template <int N>
struct TTransversalsOp {
  static int Run(const TSquare& a, std::vector<TTransversal>& out) {
    FindTransversals<N>(a, out);
    return 0;
  }
};

}  // namespace

TMateFinder::TMateFinder() : Work(std::make_unique<TWorkspace>()) {}
TMateFinder::~TMateFinder() = default;

TMatesCount TMateFinder::Find(const TSquare& a, const TMateSink& sink) {
  ODLS_ASSERT(census::IsValidOrder(a.Order) && census::IsDiagonalLatin(a));
  return ForOrder<TFindOp>(a.Order, a, *Work, sink);
}

const std::vector<TTransversal>& TMateFinder::Transversals(const TSquare& a) {
  ODLS_ASSERT(census::IsValidOrder(a.Order) && census::IsDiagonalLatin(a));
  ForOrder<TTransversalsOp>(a.Order, a, Work->Found);
  return Work->Found;
}

TMatesCount FindMates(const TSquare& a, const TMateSink& sink) {
  TMateFinder finder;
  return finder.Find(a, sink);
}

std::vector<TTransversal> DiagonalTransversals(const TSquare& a) {
  TMateFinder finder;
  std::vector<TTransversal> found = finder.Transversals(a);
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<TSquare> DiagonalMates(const TSquare& a) {
  std::vector<TSquare> mates;
  FindMates(a, [&](const TSquare& b) { mates.push_back(b); });
  std::sort(mates.begin(), mates.end());
  return mates;
}

}  // namespace odls::mates
