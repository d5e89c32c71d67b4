#include "mates/mates.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>

#include "base/bits.h"
#include "base/contract.h"
#include "base/tasks.h"
#include "base/threads.h"

namespace odls::mates {
namespace {

// A set of columns (or rows) of one order: bit c for column c.
using TLineMask = std::uint16_t;

constexpr TLineMask Bit(int i) { return static_cast<TLineMask>(1u << i); }

// ---- The diagonal transversals ----------------------------------------------
//
// Every diagonal transversal has one cell (i, i) on the main diagonal and one
// cell (j, n-1-j) on the anti-diagonal, the same cell when i = j is the
// centre of an odd order.  The search places that cell (or those two) first
// and then fills the other rows with cells on neither diagonal, so that each
// transversal is met once and the diagonals cost no test below the top.
//
// Below the top a node is three masks: the open rows, the free columns and
// the free symbols.  The open cells of row q are the free columns whose
// symbol is free and that lie on no diagonal, read from two tables per row
// (the columns of each set of the low symbols, and of the high ones), so a
// node costs two look-ups a row and nothing is undone.  The node branches
// on the open row with the fewest open cells and ends when a row has none.
// (Ending also when a free column or symbol has no open cell left in any
// row cut the nodes but cost more than it saved: 7.9 and 8.8 against 7.5 us
// a square for the ESODLS of order 8.)
template <int N>
class TTransversalSearch {
 public:
  TTransversalSearch(const TSquare& a, std::vector<TTransversal>& out) : Out(out) {
    for (int r = 0; r < N; ++r) {
      std::array<std::uint8_t, N> columnOf{};
      for (int c = 0; c < N; ++c) {
        const int v = a.Cells[r * N + c];
        Symbol[r][c] = static_cast<std::uint8_t>(v);
        columnOf[v] = static_cast<std::uint8_t>(c);
      }
      const TLineMask offDiagonals = static_cast<TLineMask>(kAll & ~(Bit(r) | Bit(N - 1 - r)));
      // Each entry is the one without its lowest symbol plus that symbol's
      // column, when off the diagonals.
      for (int m = 1; m < (1 << kLow); ++m) {
        const int v = LowestBit(static_cast<unsigned>(m));
        LowColumns[r][m] =
            static_cast<TLineMask>(LowColumns[r][m & (m - 1)] | (Bit(columnOf[v]) & offDiagonals));
      }
      for (int m = 1; m < (1 << (N - kLow)); ++m) {
        const int v = kLow + LowestBit(static_cast<unsigned>(m));
        HighColumns[r][m] =
            static_cast<TLineMask>(HighColumns[r][m & (m - 1)] | (Bit(columnOf[v]) & offDiagonals));
      }
    }
  }

  void Run() {
    for (int i = 0; i < N; ++i) {
      const int v = Symbol[i][i];
      Columns[i] = static_cast<std::uint8_t>(i);
      if (2 * i == N - 1) {  // the centre: both diagonals at once
        Fill<N - 1>(static_cast<TLineMask>(kAll & ~Bit(i)), static_cast<TLineMask>(kAll & ~Bit(i)),
                    static_cast<TLineMask>(kAll & ~Bit(v)));
        continue;
      }
      for (int j = 0; j < N; ++j) {
        const int c = N - 1 - j;
        const int u = Symbol[j][c];
        if (j == i || c == i || 2 * j == N - 1 || u == v) continue;
        Columns[j] = static_cast<std::uint8_t>(c);
        Fill<(N > 2 ? N - 2 : 0)>(static_cast<TLineMask>(kAll & ~(Bit(i) | Bit(j))),
                                  static_cast<TLineMask>(kAll & ~(Bit(i) | Bit(c))),
                                  static_cast<TLineMask>(kAll & ~(Bit(v) | Bit(u))));
      }
    }
  }

 private:
  static constexpr TLineMask kAll = static_cast<TLineMask>((1u << N) - 1);
  static constexpr int kLow = N / 2;  // symbols (columns) 0..kLow-1 form the low half

  TLineMask OpenColumns(int q, TLineMask columns, TLineMask symbols) const {
    return static_cast<TLineMask>(
        columns & (LowColumns[q][symbols & ((1u << kLow) - 1)] | HighColumns[q][symbols >> kLow]));
  }

  // Fills the K open rows with the free columns and symbols (K of each).
  // K is known at compile time, so the loop over the rows unrolls and the
  // last row is a look-up: against one function for any number of rows,
  // 10 % fewer instructions and half the mispredicted branches at order 8
  // (cachegrind over the ESODLS).
  template <int K>
  void Fill(TLineMask rows, TLineMask columns, TLineMask symbols) {
    if constexpr (K == 0) {
      Emit();
    } else if constexpr (K == 1) {  // the last row takes what is left, if it can
      const int q = LowestBit(rows);
      const TLineMask open = OpenColumns(q, columns, symbols);
      if (open == 0) return;
      Columns[q] = static_cast<std::uint8_t>(LowestBit(open));
      Emit();
    } else {
      // The open row with the fewest open cells, as (count, row) in one key:
      // the minimum without a branch.
      int key = (N + 1) << 4;
      TLineMask left = rows;
      for (int k = 0; k < K; ++k) {
        const int q = PopLowestBit(left);
        key = std::min(key, CountBits(OpenColumns(q, columns, symbols)) << 4 | q);
      }
      if (key < 1 << 4) return;
      const int best = key & 15;
      const TLineMask others = static_cast<TLineMask>(rows & ~Bit(best));
      ForEachBit(OpenColumns(best, columns, symbols), [&](int c) {
        Columns[best] = static_cast<std::uint8_t>(c);
        Fill<K - 1>(others, static_cast<TLineMask>(columns & ~Bit(c)),
                    static_cast<TLineMask>(symbols & ~Bit(Symbol[best][c])));
      });
    }
  }

  void Emit() {
    TTransversal t;
    t.Order = N;
    std::copy(Columns.begin(), Columns.end(), t.Columns.begin());
    Out.push_back(t);
  }

  std::array<std::array<std::uint8_t, N>, N> Symbol{};  // [r][c]: the symbol of (r, c)
  // [r][set]: the columns of row r off the diagonals whose symbols are in
  // the set (of the low symbols 0..kLow-1, or of the high ones, shifted);
  // and the symbols of the columns in a set.
  std::array<std::array<TLineMask, 1 << kLow>, N> LowColumns{};
  std::array<std::array<TLineMask, 1 << (N - kLow)>, N> HighColumns{};
  std::array<std::uint8_t, N> Columns{};  // the column placed in each row of the path
  std::vector<TTransversal>& Out;
};

// ---- The exact cover ----------------------------------------------------------
//
// The transversals t = 0..T-1 as bit sets of Words 64-bit words: Through[x]
// holds the t that cover cell x.  A node holds the set Alive of the
// transversals disjoint from the cells covered so far; it branches on the
// open cell with the fewest of them (a cell with none ends the branch) and
// takes each in turn, the cells covered as a mask of the n^2 cells.  The
// word count is a template parameter up to 4 (256 transversals: every
// square of order 8 met so far, most of order 9), so that the loops over
// the words unroll; kAnyWords beyond.
template <int N>
constexpr int kCellWords = (N * N + 63) / 64;

template <int N>
using TCellMask = std::array<std::uint64_t, kCellWords<N>>;

constexpr int kAnyWords = 0;

}  // namespace

struct TMateFinder::TWorkspace {
  std::vector<TTransversal> Found;
  std::vector<std::uint8_t> Cells;     // per transversal its n cells, row by row
  std::vector<std::uint64_t> Masks;    // per transversal its cells, kCellWords words
  std::vector<std::uint64_t> Through;  // per cell Words words
  std::vector<std::uint64_t> Alive;    // per depth 0..n Words words
};

namespace {

// The words of a set of `count` transversals: the cover's template
// parameter up to 256, the count rounded up beyond.
int WordsFor(std::size_t count) {
  if (count <= 64) return 1;
  if (count <= 128) return 2;
  if (count <= 256) return 4;
  return static_cast<int>((count + 63) / 64);
}

// The transversals as the cover reads them (the buffers are the caller's):
// per transversal its n cells and its cells as a mask, per cell the set of
// the transversals through it.
struct TCoverTables {
  int Count = 0;  // transversals
  int Words = 0;  // words of a set of transversals (WordsFor)
  const std::uint8_t* Cells = nullptr;
  const std::uint64_t* Masks = nullptr;
  const std::uint64_t* Through = nullptr;
};

template <int N>
TCoverTables BuildTables(const std::vector<TTransversal>& found, std::vector<std::uint8_t>& cells,
                         std::vector<std::uint64_t>& masks, std::vector<std::uint64_t>& through) {
  TCoverTables tables;
  tables.Count = static_cast<int>(found.size());
  tables.Words = WordsFor(found.size());
  const int words = tables.Words;
  cells.resize(found.size() * N);
  masks.assign(found.size() * kCellWords<N>, 0);
  through.assign(static_cast<std::size_t>(N * N) * words, 0);
  for (int t = 0; t < tables.Count; ++t) {
    for (int r = 0; r < N; ++r) {
      const int x = r * N + found[t].Columns[r];
      cells[t * N + r] = static_cast<std::uint8_t>(x);
      masks[t * kCellWords<N> + x / 64] |= std::uint64_t{1} << (x % 64);
      through[x * words + t / 64] |= std::uint64_t{1} << (t % 64);
    }
  }
  tables.Cells = cells.data();
  tables.Masks = masks.data();
  tables.Through = through.data();
  return tables;
}

// The search over tables that it only reads, with the sets of the
// transversals alive at each depth in a buffer of its own, so that threads
// can search parts of one square's tree at once, each with its own buffer.
template <int N, bool kEmit, int kWords>
class TCover {
 public:
  // alive: (N + 1) * tables.Words words.
  TCover(const TSquare& a, const TCoverTables& tables, std::uint64_t* alive, const TMateSink& sink)
      : A(a),
        Sink(sink),
        Count(tables.Count),
        Words(kWords != kAnyWords ? kWords : tables.Words),
        Cells(tables.Cells),
        Masks(tables.Masks),
        Through(tables.Through),
        Alive(alive) {
    ODLS_ASSERT(Words == tables.Words && 64 * Words >= Count);
  }

  // The subtree below the path of `depth` transversals taken from the root
  // (branches the search takes, as Expand gives them): the whole tree for
  // depth 0.
  void RunBelow(const int* path, int depth) {
    const TCellMask<N> covered = Enter(path, depth);
    Search(depth, covered);
  }

  // The node at the end of `path` (depth transversals from the root):
  // each(t) for each transversal t it branches on, each one a node.
  template <class F>
  void Expand(const int* path, int depth, F each) {
    const TCellMask<N> covered = Enter(path, depth);
    const std::uint64_t* alive = Alive + static_cast<std::size_t>(depth) * SetWords();
    const int best = Branch(alive, covered);
    if (best < 0) return;
    const std::uint64_t* through = Through + static_cast<std::size_t>(best) * SetWords();
    for (int k = 0; k < SetWords(); ++k) {
      for (std::uint64_t choices = alive[k] & through[k]; choices != 0;) {
        ++Nodes;
        each(64 * k + PopLowestBit(choices));
      }
    }
  }

  std::uint64_t Mates = 0;
  std::uint64_t Nodes = 0;

 private:
  int SetWords() const { return kWords != kAnyWords ? kWords : Words; }

  // The open cells of word k of a cell mask.
  static constexpr std::uint64_t OpenWord(const TCellMask<N>& covered, int k) {
    constexpr int kLast = N * N - 64 * (kCellWords<N> - 1);  // cells in the last word
    constexpr std::uint64_t kLastValid = ~std::uint64_t{0} >> (64 - kLast);
    return ~covered[k] & (k + 1 < kCellWords<N> ? ~std::uint64_t{0} : kLastValid);
  }

  static constexpr TCellMask<N> Complement(const TCellMask<N>& covered) {
    TCellMask<N> open{};
    for (int k = 0; k < kCellWords<N>; ++k) open[k] = OpenWord(covered, k);
    return open;
  }

  int Alives(const std::uint64_t* alive, int x) const {
    const std::uint64_t* through = Through + static_cast<std::size_t>(x) * SetWords();
    int count = 0;
    for (int k = 0; k < SetWords(); ++k) count += CountBits(alive[k] & through[k]);
    return count;
  }

  // Every transversal alive at depth 0.
  void SetRoot() {
    for (int k = 0; k < SetWords(); ++k) {
      const int left = Count - 64 * k;
      Alive[k] = left >= 64 ? ~std::uint64_t{0} : left > 0 ? ~std::uint64_t{0} >> (64 - left) : 0;
    }
  }

  // The sets alive at depths 1..depth along the path, which is chosen; the
  // cells it covers.
  TCellMask<N> Enter(const int* path, int depth) {
    ODLS_ASSERT(depth >= 0 && depth <= N);
    SetRoot();
    TCellMask<N> covered{};
    for (int d = 0; d < depth; ++d) {
      const int t = path[d];
      ODLS_ASSERT(t >= 0 && t < Count);
      Take(Alive + static_cast<std::size_t>(d) * SetWords(),
           Alive + static_cast<std::size_t>(d + 1) * SetWords(), t);
      const std::uint64_t* mask = Masks + static_cast<std::size_t>(t) * kCellWords<N>;
      for (int j = 0; j < kCellWords<N>; ++j) covered[j] |= mask[j];
      Chosen[d] = t;
    }
    return covered;
  }

  // The open cell with the fewest transversals left, -1 when one has none
  // (the node ends).  With no transversals at all the first open cell ends
  // the search; a cell with one is taken at once.
  int Branch(const std::uint64_t* alive, const TCellMask<N>& covered) const {
    int best = -1;
    int fewest = Count + 2;
    for (int k = 0; k < kCellWords<N> && fewest > 1; ++k) {
      for (std::uint64_t open = OpenWord(covered, k); open != 0 && fewest > 1;) {
        const int x = 64 * k + PopLowestBit(open);
        const int count = Alives(alive, x);
        if (count < fewest) {
          if (count == 0) return -1;
          fewest = count;
          best = x;
        }
      }
    }
    ODLS_ASSERT(best >= 0);
    return best;
  }

  // next: the transversals of alive disjoint from transversal t.
  void Take(const std::uint64_t* alive, std::uint64_t* next, int t) const {
    const std::uint8_t* cells = Cells + static_cast<std::size_t>(t) * N;
    for (int j = 0; j < SetWords(); ++j) next[j] = alive[j];
    for (int r = 0; r < N; ++r) {
      const std::uint64_t* out = Through + static_cast<std::size_t>(cells[r]) * SetWords();
      for (int j = 0; j < SetWords(); ++j) next[j] &= ~out[j];
    }
  }

  void Search(int depth, const TCellMask<N>& covered) {
    if (depth == N) {
      ODLS_ASSERT(covered == Complement(TCellMask<N>{}));
      Found();
      return;
    }
    const int words = SetWords();
    const std::uint64_t* alive = Alive + static_cast<std::size_t>(depth) * words;
    const int best = Branch(alive, covered);
    if (best < 0) return;
    std::uint64_t* next = Alive + static_cast<std::size_t>(depth + 1) * words;
    const std::uint64_t* through = Through + static_cast<std::size_t>(best) * words;
    for (int k = 0; k < words; ++k) {
      for (std::uint64_t choices = alive[k] & through[k]; choices != 0;) {
        const int t = 64 * k + PopLowestBit(choices);
        const std::uint64_t* mask = Masks + static_cast<std::size_t>(t) * kCellWords<N>;
        Take(alive, next, t);
        TCellMask<N> more;
        for (int j = 0; j < kCellWords<N>; ++j) more[j] = covered[j] | mask[j];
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
  const int Words;  // words of a set of transversals
  const std::uint8_t* Cells;
  const std::uint64_t* Masks;
  const std::uint64_t* Through;
  std::uint64_t* Alive;
  std::array<int, N> Chosen{};
};

// Calls f.template operator()<kWords>() with the cover's word parameter for
// tables of `words` words.
template <class F>
void ForWords(int words, F&& f) {
  switch (words) {
    case 1:
      f.template operator()<1>();
      break;
    case 2:
      f.template operator()<2>();
      break;
    case 4:
      f.template operator()<4>();
      break;
    default:
      f.template operator()<kAnyWords>();
  }
}

template <int N>
void FindTransversals(const TSquare& a, std::vector<TTransversal>& out) {
  out.clear();
  // No diagonal Latin square has order 2 or 3, so no call reaches those
  // (Find's contract); without their instances mingw's g++ 12 no longer
  // reports a false overflow of the path at order 3, where it cannot see
  // that an open row is below 3.
  if constexpr (N != 2 && N != 3) TTransversalSearch<N>(a, out).Run();
}

// The cover of the subtree below `path` (depth transversals from the root;
// the whole tree for depth 0), its mates and nodes added to result.
template <int N, bool kEmit>
void CoverBelow(const TSquare& a, const TCoverTables& tables, std::vector<std::uint64_t>& alive,
                const TMateSink& sink, const int* path, int depth, TMatesCount& result) {
  alive.resize(static_cast<std::size_t>(N + 1) * tables.Words);
  ForWords(tables.Words, [&]<int kWords>() {
    TCover<N, kEmit, kWords> cover(a, tables, alive.data(), sink);
    cover.RunBelow(path, depth);
    result.Mates += cover.Mates;
    result.Nodes += cover.Nodes;
  });
}

template <int N>
TMatesCount FindOfOrder(const TSquare& a, TMateFinder::TWorkspace& w, const TMateSink& sink) {
  FindTransversals<N>(a, w.Found);
  TMatesCount result;
  result.Transversals = w.Found.size();
  const TCoverTables tables = BuildTables<N>(w.Found, w.Cells, w.Masks, w.Through);
  if (sink) {
    CoverBelow<N, true>(a, tables, w.Alive, sink, nullptr, 0, result);
  } else {
    CoverBelow<N, false>(a, tables, w.Alive, sink, nullptr, 0, result);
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

template <int N>
struct TSplitOp {
  static int Run(TMateSplit::TData& d, std::size_t wanted);
};

template <int N>
struct TSearchPartOp {
  static TMatesCount Run(const TMateSplit::TData& d, std::size_t part, TMateFinder::TWorkspace& w,
                         const TMateSink& sink);
};

}  // namespace

// ---- The split of one square ----------------------------------------------------
//
// The parts are the nodes of one depth of the search's tree, each as its
// path from the root (the transversals taken), found level by level by the
// search's own branching (TCover::Expand), so that the parts' subtrees and
// the nodes above them are the tree of Find, each node once.

struct TMateSplit::TData {
  TSquare A;
  TMateFinder::TWorkspace Work;  // the transversals and the tables, read by the parts
  TCoverTables Tables;
  int Depth = 0;           // of every part
  std::vector<int> Paths;  // Depth transversals a part
  std::size_t Parts = 0;
  TMatesCount Top;
};

namespace {

template <int N>
int TSplitOp<N>::Run(TMateSplit::TData& d, std::size_t wanted) {
  FindTransversals<N>(d.A, d.Work.Found);
  d.Top.Transversals = d.Work.Found.size();
  d.Tables = BuildTables<N>(d.Work.Found, d.Work.Cells, d.Work.Masks, d.Work.Through);
  d.Work.Alive.resize(static_cast<std::size_t>(N + 1) * d.Tables.Words);
  const TMateSink none;
  std::vector<int> level;  // the root: one part, no transversal taken
  std::size_t parts = 1;
  int depth = 0;
  ForWords(d.Tables.Words, [&]<int kWords>() {
    TCover<N, false, kWords> cover(d.A, d.Tables, d.Work.Alive.data(), none);
    while (parts > 0 && parts < wanted && depth < N - 1) {
      std::vector<int> next;
      for (std::size_t p = 0; p < parts; ++p) {
        const int* path = level.data() + p * depth;
        cover.Expand(path, depth, [&](int t) {
          next.insert(next.end(), path, path + depth);
          next.push_back(t);
        });
      }
      level.swap(next);
      ++depth;
      parts = level.size() / depth;
    }
    d.Top.Nodes = cover.Nodes;
  });
  d.Depth = depth;
  d.Paths = std::move(level);
  d.Parts = parts;
  return 0;
}

template <int N>
TMatesCount TSearchPartOp<N>::Run(const TMateSplit::TData& d, std::size_t part,
                                  TMateFinder::TWorkspace& w, const TMateSink& sink) {
  TMatesCount result;
  const int* path = d.Paths.data() + part * d.Depth;
  if (sink) {
    CoverBelow<N, true>(d.A, d.Tables, w.Alive, sink, path, d.Depth, result);
  } else {
    CoverBelow<N, false>(d.A, d.Tables, w.Alive, sink, path, d.Depth, result);
  }
  return result;
}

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

TMateSplit::TMateSplit(const TSquare& a, std::size_t parts) : Data(std::make_unique<TData>()) {
  ODLS_ASSERT(census::IsValidOrder(a.Order) && census::IsDiagonalLatin(a));
  ODLS_ASSERT(parts >= 1);
  Data->A = a;
  ForOrder<TSplitOp>(a.Order, *Data, parts);
}

TMateSplit::~TMateSplit() = default;

std::size_t TMateSplit::Parts() const { return Data->Parts; }

int TMateSplit::Depth() const { return Data->Depth; }

const TMatesCount& TMateSplit::Top() const { return Data->Top; }

TMatesCount TMateSplit::Search(std::size_t part, TMateFinder& finder, const TMateSink& sink) const {
  ODLS_ASSERT(part < Data->Parts);
  return ForOrder<TSearchPartOp>(Data->A.Order, *Data, part, *finder.Work, sink);
}

}  // namespace odls::mates
