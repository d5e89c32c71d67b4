/*
 * Lists the diagonal transversals of a square by depth-first search over its rows, then counts
 * mates by choosing pairwise disjoint transversals, one for each symbol of the mate. CountMates
 * groups the transversals by their column in row 0, and level c of the cover walk picks from group
 * c. N disjoint transversals of N cells fill the whole grid, so reaching level N needs no further
 * test.
 */
#include "mates/plain/plain.h"

#include <array>

namespace odls::mates::plain {
namespace {

struct TCells128 {
  std::uint64_t Low = 0;
  std::uint64_t High = 0;
  // Shifting a 64-bit word by 64 or more is undefined, hence the two words: cell 99 becomes bit 35
  // of High.
  void Set(int x) {
    if (x < 64) {
      Low |= std::uint64_t{1} << x;
    } else {
      High |= std::uint64_t{1} << (x - 64);
    }
  }
  bool Meets(const TCells128& o) const { return (Low & o.Low) != 0 || (High & o.High) != 0; }
};

struct TTransversalWalk {
  const TSquare& A;
  int N;
  std::vector<std::vector<int>>& Out;
  std::vector<int> Columns;
  unsigned UsedColumns = 0;
  unsigned UsedSymbols = 0;
  int OnMain = 0;
  int OnAnti = 0;

  void Row(int r) {
    if (r == N) {
      // Counts above 1 were pruned on the way down, so this rejects only a diagonal never met.
      if (OnMain == 1 && OnAnti == 1) Out.push_back(Columns);
      return;
    }
    for (int c = 0; c < N; ++c) {
      const int v = A.Cells[r * N + c];
      // In odd orders the centre cell counts on both diagonals: N = 5, r = c = 2 sets both.
      const int main = c == r ? 1 : 0;
      const int anti = c == N - 1 - r ? 1 : 0;
      if ((UsedColumns >> c & 1) != 0 || (UsedSymbols >> v & 1) != 0) continue;
      if (OnMain + main > 1 || OnAnti + anti > 1) continue;
      UsedColumns |= 1u << c;
      UsedSymbols |= 1u << v;
      OnMain += main;
      OnAnti += anti;
      Columns[r] = c;
      Row(r + 1);
      // Columns[r] needs no undoing, since the next choice overwrites it.
      UsedColumns &= ~(1u << c);
      UsedSymbols &= ~(1u << v);
      OnMain -= main;
      OnAnti -= anti;
    }
  }
};

struct TCoverWalk {
  int N;
  // Through[c]: the transversals through cell (0, c), as their cell masks
  // and their cells.
  std::array<std::vector<TCells128>, 10> Masks;
  std::array<std::vector<const std::vector<int>*>, 10> Columns;
  std::array<const std::vector<int>*, 10> Chosen{};
  const std::function<void(const TSquare&)>& Sink;
  std::uint64_t Mates = 0;

  void Cell(int c, const TCells128& covered) {
    if (c == N) {
      ++Mates;
      if (Sink) {
        TSquare b;
        b.Order = N;
        // Symbol v fills the transversal through (0, v), so row 0 of b reads 0..N-1.
        for (int v = 0; v < N; ++v) {
          for (int r = 0; r < N; ++r)
            b.Cells[r * N + (*Chosen[v])[r]] = static_cast<std::uint8_t>(v);
        }
        Sink(b);
      }
      return;
    }
    for (std::size_t k = 0; k < Masks[c].size(); ++k) {
      const TCells128& m = Masks[c][k];
      if (covered.Meets(m)) continue;
      Chosen[c] = Columns[c][k];
      Cell(c + 1, TCells128{covered.Low | m.Low, covered.High | m.High});
    }
  }
};

}  // namespace

std::vector<std::vector<int>> Transversals(const TSquare& a) {
  std::vector<std::vector<int>> out;
  TTransversalWalk walk{a, a.Order, out, std::vector<int>(a.Order, 0)};
  walk.Row(0);
  return out;
}

TPlainCount CountMates(const TSquare& a, const std::function<void(const TSquare&)>& sink) {
  const int n = a.Order;
  const std::vector<std::vector<int>> all = Transversals(a);
  TCoverWalk walk{n, {}, {}, {}, sink};
  for (const std::vector<int>& t : all) {
    TCells128 mask;
    for (int r = 0; r < n; ++r) mask.Set(r * n + t[r]);
    walk.Masks[t[0]].push_back(mask);
    // The pointer stays valid because all is not changed before the walk ends.
    walk.Columns[t[0]].push_back(&t);
  }
  walk.Cell(0, TCells128{});
  return TPlainCount{all.size(), walk.Mates};
}

}  // namespace odls::mates::plain
