// The solver of the search of one scheme p: the backtracking over the cells
// in the plan's key order, on a state of bit masks (search.cpp describes the
// search as a whole).  A template over the kind of scheme, so that no mode
// is tested in the loop; no allocation below the tasks.
//
// One instance serves every order up to kMaxN, read at run time: the loop
// reads the order only through the steps (their slots and forced values),
// so only the bounds of the arrays depend on kMaxN.  One instance serves
// orders 1 to 7, and 8, 9 and 10 have one each (figures in search.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bits.h"
#include "base/contract.h"
#include "base/random.h"
#include "census/orders.h"
#include "census/plan.h"
#include "census/tally.h"

namespace odls::census::detail {

// The tree estimates: integers, so that every build chooses the same plan,
// saturating at the largest std::uint64_t.
inline std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return a > kMax - b ? kMax : a + b;
}
inline std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return b != 0 && a > kMax / b ? kMax : a * b;
}

// kLatin: the diagonal Latin squares (p unused, no pairs).  kCheckImage: p
// is not in G, so B = A o p's lines are checked too.  kInvolution: p * p is
// the identity.  Then the cells pair off as x, p(x) (or stay put), each
// pair of cells completes the pairs (v, w) and (w, v) at once, and the
// pairs held are a symmetric relation: one mask per value holds it, and the
// second cell of a pair reads its partner's value alone.
template <int kMaxN, bool kLatin, bool kCheckImage, bool kInvolution>
class TSolver {
 public:
  using TMask = std::uint16_t;
  // Values are the bits of a TMask, and NoRoom's 16 lanes hold the Used row
  // of every value and the sentinel's (kMaxN, kept 0).
  static_assert(kMaxN >= 1 && kMaxN <= kMaxOrder && kMaxN < 16,
                "the masks hold the values and the sentinel");
  static constexpr int kMaxCellsN = kMaxN * kMaxN;
  // Cells and the sentinel cell kMaxCellsN are std::uint8_t.
  static_assert(kMaxCellsN < 256, "cells are bytes");
  static constexpr int kFull = 2 * kMaxN + 2;     // a slot always all free (cells off a diagonal)
  static constexpr int kDiscard = 2 * kMaxN + 3;  // written in kFull's place, never read
  static constexpr int kSlots = 2 * kMaxN + 4;
  // Every value of any order up to kMaxN: where the lines allow only the
  // order's values, the bits above them are clear anyway.
  static constexpr TMask kAll = static_cast<TMask>((1u << kMaxN) - 1);
  // Used rows with kInvolution: the values, kMaxN (the sentinel, kept 0),
  // then 0 up to 16 for NoRoom's loads.
  static constexpr int kUsedRows = 16;
  // The sentinel cell (kInvolution): A[kSentinel] = kMaxN, the value read
  // where the partner comes later.
  static constexpr int kSentinel = kMaxCellsN;
  // The pair cover (Covered) with kInvolution, where the order's switches
  // have it (orders.h).
  static constexpr bool kCover = kInvolution && SwitchesAt(kMaxN).PairCover;

  // The pairs {a, b} of values a < b, as bits of a word: PairBit(a, b).
  static constexpr int PairBit(int a, int b) { return a * (2 * kMaxN - a - 1) / 2 + b - a - 1; }
  static_assert(PairBit(kMaxN - 2, kMaxN - 1) < 64, "a word holds the pairs");
  struct TOpenPairs {
    std::uint64_t Open;  // bit PairBit(a, b): {a, b} is not held yet
  };
  struct TNoPairs {};

  // Bit v set where base & ~used[v] is empty, v < 16.
  [[gnu::always_inline]] static unsigned NoRoom(const TMask* used, TMask base) {
#if defined(__SSE2__)
    const __m128i b = _mm_set1_epi16(static_cast<short>(base));
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(used));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(used + 8));
    const __m128i none = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_andnot_si128(lo, b), zero),
                                         _mm_cmpeq_epi16(_mm_andnot_si128(hi, b), zero));
    return static_cast<unsigned>(_mm_movemask_epi8(none));
#else
    unsigned none = 0;
    for (int v = 0; v < kMaxN; ++v) none |= static_cast<unsigned>((base & ~used[v]) == 0) << v;
    return none;
#endif
  }

  // Line slots: rows 0..n-1, columns kMaxN..kMaxN+n-1, the diagonal
  // 2 kMaxN, the anti-diagonal 2 kMaxN + 1, then kFull and kDiscard (the
  // slots between are unused).  A bit v of a line slot is set while v is
  // absent from that line.
  struct TState {
    TMask Line[kSlots];
    TMask LineB[kCheckImage ? kSlots : 1];  // the lines of B = A o p
    // Bit b of Used[a]: the pair (a, b) is held.  With kInvolution, also
    // bit a of Used[a] (no two cells of a pair hold one value), and
    // Used[kMaxN] stays 0.
    TMask Used[kInvolution ? kUsedRows : kMaxN];
    TMask UsedBy[kInvolution ? 1 : kMaxN];  // bit a of UsedBy[b]: the pair (a, b) is held
    TMask SelfUsed;                         // bit a: (a, a) is held
    std::uint8_t A[kInvolution ? kMaxCellsN + 1 : kMaxCellsN];  // the cells placed
    [[no_unique_address]] std::conditional_t<kCover, TOpenPairs, TNoPairs> Pairs;  // kCover
  };
  // Every task and every level of the walk's stack is a copy of a state,
  // so its size is the search's: its masks, its cells and (kCover) the
  // open pairs' word, with no padding but that word's alignment; at most
  // four cache lines (248 bytes for order 10's involutions outside G,
  // 140 for order 8's other schemes).
  static constexpr std::size_t kMaskBytes =
      sizeof(TMask) * (kSlots + (kCheckImage ? kSlots : 1) + (kInvolution ? kUsedRows : kMaxN) +
                       (kInvolution ? 1 : kMaxN) + 1);
  static constexpr std::size_t kCellBytes = kInvolution ? kMaxCellsN + 1 : kMaxCellsN;
  static constexpr std::size_t kStateBytes =
      kCover ? (kMaskBytes + kCellBytes + 7) / 8 * 8 + sizeof(std::uint64_t)
             : (kMaskBytes + kCellBytes + 1) / 2 * 2;
  static_assert(sizeof(TState) == kStateBytes, "a state holds its masks, cells and pairs alone");
  static_assert(sizeof(TState) <= 256, "a state fits four cache lines");

  // shared.Plan is the plan searched, of an order up to kMaxN.
  TSolver(const TShared& shared, const TScheme& p)
      : shared_(shared),
        p_(p),
        inverse_(Inverse(p)),
        n_(shared.Plan->N),
        cells_(shared.Plan->Cells),
        all_(static_cast<TMask>((1u << n_) - 1)) {
    const TPlan& plan = *shared.Plan;
    ODLS_ASSERT(n_ >= 1 && n_ <= kMaxN && p.Order == n_);
    for (int k = 0; k < cells_; ++k) {
      TStep& step = steps_[k];
      const int x = plan.Cell[k];
      step.Cell = static_cast<std::uint8_t>(x);
      step.Fwd = p.To[x];
      step.Bwd = inverse_.To[x];
      step.Kind = 0;
      if (!kLatin) {
        if (step.Fwd == x) {
          step.Kind = kSelf;
        } else if (kInvolution) {
          // The next cell after x on a line of x, the partner aside.
          const int z = NextOnLines(plan, k, step.Fwd);
          if (z >= 0) {
            std::uint8_t unused[4];
            Slots(z, step.Next, unused);
          } else {
            for (std::uint8_t& slot : step.Next) slot = kFull;
          }
          // The partner's value, or kMaxN from A[kSentinel] while it is empty.
          if (plan.Position[step.Fwd] < k) {
            step.Kind = kFwd;
          } else {
            step.Kind = kAhead;
            Slots(step.Fwd, step.Ahead, step.AheadWrite);
            step.AheadForce = ForcedAt(step.Fwd);
            step.Fwd = kSentinel;
          }
        } else {
          if (plan.Position[step.Fwd] < k) step.Kind |= kFwd;
          if (plan.Position[step.Bwd] < k) step.Kind |= kBwd;
        }
      }
      Slots(x, step.Read, step.Write);
      Slots(step.Bwd, step.ReadB, step.WriteB);
      step.Force = ForcedAt(x);
    }
    for (int k = 0; k <= cells_; ++k) {
      testAt_[k] = &plan.TestAt[k];
      test_[k] = k < cells_ && !plan.TestAt[k].empty();
      coverAt_[k] = false;
      coverPairs_[k] = 0;
    }
    if (kCover) PlanCover(plan);
  }

  // Below depth `from`, the prefix tests read only the members of TestAt
  // that are in `ties` (positions in Centraliser, ascending): the walks of a task
  // whose prefix up to `from` ties with its images under those members
  // alone, every other member giving it a larger image (TieOnPrefix).  A
  // depth left with none has no test.  Until the next call.
  void RestrictTests(int from, const std::vector<int>& ties) {
    const TPlan& plan = *shared_.Plan;
    if (restricted_.empty()) restricted_.resize(static_cast<std::size_t>(cells_) + 1);
    for (int k = from + 1; k <= cells_; ++k) {
      std::vector<int>& mine = restricted_[static_cast<std::size_t>(k)];
      mine.clear();
      for (int i : plan.TestAt[k]) {
        if (std::binary_search(ties.begin(), ties.end(), i)) mine.push_back(i);
      }
      testAt_[k] = &mine;
      test_[k] = k < cells_ && !mine.empty();
    }
  }

  // The root: no cell placed.
  void Seed(TState& s) const {
    for (TMask& line : s.Line) line = all_;
    for (TMask& line : s.LineB) line = all_;
    for (TMask& used : s.Used) used = 0;
    for (TMask& used : s.UsedBy) used = 0;
    s.SelfUsed = 0;
    for (std::uint8_t& cell : s.A) cell = 0;
    if (kInvolution) {
      for (int v = 0; v < n_; ++v) s.Used[v] = static_cast<TMask>(1u << v);
      s.A[kSentinel] = kMaxN;
    }
    if constexpr (kCover) s.Pairs.Open = kBoth[all_];
    CheckState(s, 0);
  }

  // Every square below s, a state at depth `start` whose prefix test is
  // passed, counted into the tally; s is left as it was.  With `tasks`,
  // the walk stops at depth `stop` instead (start <= stop <= the cells):
  // the states there, their prefix tests passed, go to `tasks` in the
  // search's order, and no square is counted.  Either way the nodes
  // (cells placed) of the walk are counted.  A loop over an explicit stack:
  // about a tenth less CPU than a recursion on the census of order 8.
  //
  // kLimited: the walk gives up at its limit'th node (limit >= 1) and
  // returns false, s restored but the tally holding the nodes and the
  // squares of the walk so far; true when it ended within the limit.  A
  // separate instance, so that the unlimited walk tests nothing more.
  template <bool kLimited = false>
  bool Walk(TState& s, int start, int stop, std::vector<TState>* tasks, std::uint64_t limit = 0) {
    return WalkInto<kLimited>(s, start, stop, tasks, limit);
  }

  // The number of states at depth `stop` below s (start <= stop <= the
  // cells), their prefix tests passed, as Walk would hand them on, none
  // kept; the nodes are counted.
  std::uint64_t CountAt(TState& s, int start, int stop) {
    TCount count;
    WalkInto<false>(s, start, stop, &count, 0);
    return count.States;
  }

 private:
  // What CountAt hands the states at the depth to.
  struct TCount {
    std::uint64_t States = 0;
    void push_back(const TState&) { ++States; }
  };

  // Walk, the states at `stop` handed to tasks->push_back.
  template <bool kLimited, class TOut>
  bool WalkInto(TState& s, int start, int stop, TOut* tasks, [[maybe_unused]] std::uint64_t limit) {
    ODLS_ASSERT(start <= stop && stop <= cells_ && (tasks != nullptr || stop == cells_));
    ODLS_ASSERT(!kLimited || limit >= 1);
    CheckState(s, start);
    TMask freeAt[kMaxCellsN + 1];
    std::int8_t wAt[kMaxCellsN + 1], uAt[kMaxCellsN + 1], vAt[kMaxCellsN + 1];
    std::uint64_t nodes = 0;
    int k = start;
    bool enter = true;
    for (;;) {
      if (enter) {
        if (k == stop) {
          if (tasks != nullptr) {
            tasks->push_back(s);
          } else {
            CheckState(s, k);
            Complete(shared_, s.A, tally_);
          }
          enter = false;
          if (k == start) break;
          --k;
          Toggle(s, steps_[k], vAt[k], wAt[k], uAt[k]);
          continue;
        }
        int w = -1, u = -1;
        freeAt[k] = Candidates(s, steps_[k], w, u);
        wAt[k] = static_cast<std::int8_t>(w);
        uAt[k] = static_cast<std::int8_t>(u);
      }
      // The next value at depth k, or back up.
      const TStep& step = steps_[k];
      TMask& free = freeAt[k];
      if (free == 0) {
        if (k == start) break;
        --k;
        Toggle(s, steps_[k], vAt[k], wAt[k], uAt[k]);
        enter = false;
        continue;
      }
      const int v = PopLowestBit(free);
      ++nodes;
      if constexpr (kLimited) {
        if (nodes == limit) [[unlikely]] {
          while (k > start) {
            --k;
            Toggle(s, steps_[k], vAt[k], wAt[k], uAt[k]);
          }
          tally_.Nodes += nodes;
          return false;
        }
      }
      Toggle(s, step, v, wAt[k], uAt[k]);
      s.A[step.Cell] = static_cast<std::uint8_t>(v);
      if ((test_[k + 1] && !Least(s, k + 1)) || (kCover && coverAt_[k + 1] && !Covered(s, k + 1))) {
        Toggle(s, step, v, wAt[k], uAt[k]);
        enter = false;
        continue;
      }
      if constexpr (kCheckInvariants) {
        if (++checks_ % kCheckEveryNodes == 0) CheckState(s, k + 1);
      }
      vAt[k] = static_cast<std::int8_t>(v);
      ++k;
      enter = true;
    }
    tally_.Nodes += nodes;
    return true;
  }

 public:
  // One random path from the root (Knuth's estimate of the tree size): the
  // product of the numbers of children that pass the tests, summed over the
  // depths, in integers that saturate at the largest std::uint64_t.  s is
  // left as it was.
  std::uint64_t Probe(TState& s, std::uint64_t& random) {
    struct TUndo {
      int V, W, U;
    };
    TUndo undo[kMaxCellsN];
    int depth = 0;
    std::uint64_t weight = 1, estimate = 0;
    for (int k = 0; k < cells_; ++k) {
      const TStep& step = steps_[k];
      int w = -1, u = -1;
      const TMask free = Candidates(s, step, w, u);
      int children[kMaxN];
      int count = 0;
      ForEachBit(free, [&](int v) {
        Toggle(s, step, v, w, u);
        s.A[step.Cell] = static_cast<std::uint8_t>(v);
        if ((!test_[k + 1] || Least(s, k + 1)) &&
            (!kCover || !coverAt_[k + 1] || Covered(s, k + 1))) {
          children[count++] = v;
        }
        Toggle(s, step, v, w, u);
      });
      estimate = SaturatingAdd(
          estimate, SaturatingMultiply(weight, static_cast<std::uint64_t>(CountBits(free))));
      if (count == 0) break;
      weight = SaturatingMultiply(weight, static_cast<std::uint64_t>(count));
      const int v = children[XorShift64(random) % static_cast<std::uint64_t>(count)];
      Toggle(s, step, v, w, u);
      s.A[step.Cell] = static_cast<std::uint8_t>(v);
      undo[depth++] = {v, w, u};
    }
    while (depth > 0) {
      --depth;
      Toggle(s, steps_[depth], undo[depth].V, undo[depth].W, undo[depth].U);
    }
    return estimate;
  }

  TTally& Tally() { return tally_; }

 private:
  static constexpr std::uint8_t kSelf = 1, kFwd = 2, kBwd = 4, kAhead = 8;
  // Checked builds: the whole state recomputed from the cells once in this
  // many nodes (and at every root and square), about a tenth more time.
  static constexpr std::uint64_t kCheckEveryNodes = 64;

  // One depth of the order: its cell x, which of the pairs it completes are
  // known there (the order is fixed), and the slots it reads and writes.
  struct TStep {
    std::uint8_t Cell, Fwd, Bwd, Kind;  // Fwd = p(x), Bwd = p^-1(x)
    std::uint8_t Read[4], Write[4], ReadB[4], WriteB[4];
    TMask Force;
    // kAhead (kInvolution): the partner p(x) comes later; its slots in A's
    // lines.  Next (kInvolution): the slots of the next cell on x's lines.
    std::uint8_t Ahead[4], AheadWrite[4], Next[4];
    TMask AheadForce;
  };

  // The values cell x may hold: the diagonal reads 0..n-1 (see the
  // normalisation in search.cpp).
  TMask ForcedAt(int x) const {
    return x % (n_ + 1) == 0 ? static_cast<TMask>(1u << (x / (n_ + 1))) : kAll;
  }

  // The first cell after depth k in the order on a line of the cell at
  // depth k, other than `partner`; -1 when none.
  int NextOnLines(const TPlan& plan, int k, int partner) const {
    const int x = plan.Cell[k];
    const int r = x / n_, c = x % n_;
    int best = -1;
    for (int z = 0; z < cells_; ++z) {
      if (z == partner || plan.Position[z] <= k) continue;
      const int zr = z / n_, zc = z % n_;
      const bool shares =
          zr == r || zc == c || (zr == zc && r == c) || (zr + zc == n_ - 1 && r + c == n_ - 1);
      if (shares && (best < 0 || plan.Position[z] < plan.Position[best])) best = z;
    }
    return best;
  }

  // The slots of cell x's lines: row, column, diagonal, anti-diagonal, read
  // as kFull and written as kDiscard off the diagonals.
  void Slots(int x, std::uint8_t* read, std::uint8_t* write) const {
    const int r = x / n_, c = x % n_;
    read[0] = write[0] = static_cast<std::uint8_t>(r);
    read[1] = write[1] = static_cast<std::uint8_t>(kMaxN + c);
    read[2] = r == c ? 2 * kMaxN : kFull;
    write[2] = r == c ? 2 * kMaxN : kDiscard;
    read[3] = r + c == n_ - 1 ? 2 * kMaxN + 1 : kFull;
    write[3] = r + c == n_ - 1 ? 2 * kMaxN + 1 : kDiscard;
  }

  // The values the step's cell x can take: free in A's lines (and in B's
  // lines at p^-1(x), where B gets it), and completing only unused pairs:
  // (v, w) with w = A[p(x)] and (u, v) with u = A[p^-1(x)] where those are
  // placed.  w and u are set to those values, or -1.
  [[gnu::always_inline]] static TMask Candidates(const TState& s, const TStep& step, int& w,
                                                 int& u) {
    const std::uint8_t* r = step.Read;
    TMask free = s.Line[r[0]] & s.Line[r[1]] & s.Line[r[2]] & s.Line[r[3]] & step.Force;
    if (kCheckImage) {
      const std::uint8_t* rb = step.ReadB;
      free &= s.LineB[rb[0]] & s.LineB[rb[1]] & s.LineB[rb[2]] & s.LineB[rb[3]];
    }
    if (kLatin) return free;
    if (step.Kind & kSelf) return free & static_cast<TMask>(~s.SelfUsed);
    if (kInvolution) {
      w = s.A[step.Fwd];
      free &= static_cast<TMask>(~s.Used[w]);
      if (step.Kind & kAhead) {
        // v at x leaves the partner y = p(x) the values free in its lines
        // now but v (its lines only lose v by x) and u with (v, u) unused;
        // the lines only shrink and the pairs only grow, so none there
        // now means none when y comes.
        const std::uint8_t* a = step.Ahead;
        const TMask base =
            s.Line[a[0]] & s.Line[a[1]] & s.Line[a[2]] & s.Line[a[3]] & step.AheadForce;
        free &= static_cast<TMask>(~NoRoom(s.Used, base));
      }
      // The next cell z on x's lines loses only v by x: v is no value for
      // x when z holds v alone (none, for z holding none).  Both cells of a
      // pair: on the second as well, 7.6% fewer nodes for the transpose of
      // order 9 and 2.2% for the census of order 8 (search.cpp).
      const std::uint8_t* z = step.Next;
      const TMask next = s.Line[z[0]] & s.Line[z[1]] & s.Line[z[2]] & s.Line[z[3]];
      // The values barred from x: z's one value, or all when z has none.
      const TMask barred = DropLowestBit(next) == 0 ? (next == 0 ? kAll : next) : 0;
      free &= static_cast<TMask>(~barred);
      return free;
    }
    if (step.Kind & kFwd) {
      w = s.A[step.Fwd];
      free &= static_cast<TMask>(~s.UsedBy[w]);
    }
    if (step.Kind & kBwd) {
      u = s.A[step.Bwd];
      free &= static_cast<TMask>(~s.Used[u]);
      if (u == w) free &= static_cast<TMask>(~(1u << u));  // (u, u) would come twice
    }
    return free;
  }

  // Places (or, the second time, takes back) value v at the step's cell:
  // the lines of A, of B at p^-1(x), and the pairs the cell completes.
  [[gnu::always_inline]] static void Toggle(TState& s, const TStep& step, int v, int w, int u) {
    const auto bit = static_cast<TMask>(1u << v);
    s.Line[step.Write[0]] ^= bit;
    s.Line[step.Write[1]] ^= bit;
    s.Line[step.Write[2]] ^= bit;
    s.Line[step.Write[3]] ^= bit;
    if (kCheckImage) {
      for (int q = 0; q < 4; ++q) s.LineB[step.WriteB[q]] ^= bit;
    }
    if (kLatin) return;
    if (step.Kind & kSelf) {
      TogglePair(s, v, v);
      return;
    }
    if (kInvolution) {
      // w = kMaxN (the partner to come): no pair, Used[kMaxN] kept 0.
      const auto other = static_cast<TMask>((1u << w) & kAll);
      s.Used[v] ^= other;
      s.Used[w] ^= static_cast<TMask>(other != 0 ? bit : 0);
      if constexpr (kCover) s.Pairs.Open ^= kPairs[v][w];
      return;
    }
    if (w >= 0) TogglePair(s, v, w);
    if (u >= 0) TogglePair(s, u, v);
  }

  [[gnu::always_inline]] static void TogglePair(TState& s, int a, int b) {
    if (a == b) {
      s.SelfUsed ^= static_cast<TMask>(1u << a);
      if (kInvolution) return;
    }
    s.Used[a] ^= static_cast<TMask>(1u << b);
    if (!kInvolution) s.UsedBy[b] ^= static_cast<TMask>(1u << a);
  }

  // The pair cover (kInvolution).  Each pair {a, b} of values a != b comes
  // from exactly one pair of cells {z, p(z)}, z != p(z): (a, b) and (b, a)
  // come once each in A and A o p, and such a pair of cells gives both.  So
  // at depth k every pair {a, b} not yet held must still fit one pair of
  // cells not yet filled, a in z's values and b in p(z)'s; and every such
  // pair of cells must still take a pair not yet held.  A cell's values
  // here are those free in its row and column, more than it may take (its
  // diagonals and its partner's pairs are left out), so the test cuts only
  // states without a square.  The pairs of cells, by the depth of their
  // later cell from the last, are cover_'s first coverPairs_[k] at depth k;
  // where only the earlier one is placed (holding a), z stands for a alone
  // and p(z) for its values not paired with a yet.  So too the pairs (a, a):
  // they come from the cells that p keeps alone, one each, so as many are
  // left to come as such cells are left (p has squares only where it keeps
  // n cells: those of four classes of order 9, 1 2^40, keep one).
  //
  // The pairs a cell pair fits are those of Dz | Dy that lie neither in Dz
  // alone nor in Dy alone: kBoth of each, three loads.  The pairs are read
  // from the nearest depth back, and the first that fits no open pair ends
  // the test: of the states tested on the transpose of order 9, 38% are
  // cut so and 19% by a pair that fits nowhere.  A sixteenth of that class
  // took 31 s of CPU so, 35 to 37 s read from the farthest to the end, and
  // 39 to 44 s with the pairs as bit-matrix products (two rows of values
  // per word, four multiplications a cell pair) in place of kBoth.
  struct TCoverPair {
    std::uint8_t Z, Earlier;  // the earlier cell and its depth
    std::uint8_t RowZ, ColumnZ, RowY, ColumnY;
  };
  // kBoth[m]: the pairs of values both in m.
  static constexpr std::array<std::uint64_t, std::size_t{1} << kMaxN> kBoth = [] {
    std::array<std::uint64_t, std::size_t{1} << kMaxN> both{};
    for (std::size_t m = 0; m < both.size(); ++m) {
      for (int a = 0; a < kMaxN; ++a) {
        for (int b = a + 1; b < kMaxN; ++b) {
          if ((m >> a) & (m >> b) & 1) both[m] |= std::uint64_t{1} << PairBit(a, b);
        }
      }
    }
    return both;
  }();
  // kPairs[v][w]: the bit of {v, w}, 0 for v = w or a value not below kMaxN
  // (the sentinel).
  static constexpr std::array<std::array<std::uint64_t, 16>, 16> kPairs = [] {
    std::array<std::array<std::uint64_t, 16>, 16> pairs{};
    for (int a = 0; a < kMaxN; ++a) {
      for (int b = a + 1; b < kMaxN; ++b) {
        pairs[a][b] = pairs[b][a] = std::uint64_t{1} << PairBit(a, b);
      }
    }
    return pairs;
  }();

  // The cover is tested at every kCoverEvery'th depth (figures in
  // search.cpp).
  static constexpr int kCoverEvery = 3;

  // cover_, coverPairs_, coverAt_ and fixedLeft_ for the plan's order.
  void PlanCover(const TPlan& plan) {
    int pairs = 0;
    for (int j = cells_ - 1; j >= 0; --j) {
      const int y = plan.Cell[j], z = p_.To[y];
      if (z == y || plan.Position[z] > j) continue;  // y is not the later cell of its pair
      TCoverPair& pair = cover_[pairs++];
      pair.Z = static_cast<std::uint8_t>(z);
      pair.Earlier = static_cast<std::uint8_t>(plan.Position[z]);
      pair.RowZ = static_cast<std::uint8_t>(z / n_);
      pair.ColumnZ = static_cast<std::uint8_t>(kMaxN + z % n_);
      pair.RowY = static_cast<std::uint8_t>(y / n_);
      pair.ColumnY = static_cast<std::uint8_t>(kMaxN + y % n_);
    }
    for (int k = 0; k <= cells_; ++k) {
      int count = 0;
      while (count < pairs && plan.Position[p_.To[cover_[count].Z]] >= k) ++count;
      coverPairs_[k] = static_cast<std::uint8_t>(count);
      coverAt_[k] = count > 0 && k % kCoverEvery == 0;
      fixedLeft_[k] = 0;
      for (int j = k; j < cells_; ++j) fixedLeft_[k] += p_.To[plan.Cell[j]] == plan.Cell[j];
    }
  }

  // False when s, at depth k, fails the cover: then no square lies below.
  bool Covered(const TState& s, int k) const {
    if constexpr (!kCover) {
      return true;
    } else {
      if (CountBits(static_cast<TMask>(~s.SelfUsed & all_)) != fixedLeft_[k]) return false;
      const std::uint64_t open = s.Pairs.Open;
      std::uint64_t fit = 0;
      for (int j = coverPairs_[k] - 1; j >= 0; --j) {
        const TCoverPair& pair = cover_[j];
        TMask dz = s.Line[pair.RowZ] & s.Line[pair.ColumnZ];
        TMask dy = s.Line[pair.RowY] & s.Line[pair.ColumnY];
        if (pair.Earlier < k) {
          const int a = s.A[pair.Z];
          dz = static_cast<TMask>(1u << a);
          dy &= static_cast<TMask>(~s.Used[a]);
        }
        const std::uint64_t fits = kBoth[dz | dy] & ~kBoth[dz & ~dy] & ~kBoth[dy & ~dz];
        if ((fits & open) == 0) return false;
        fit |= fits;
      }
      return (open & ~fit) == 0;
    }
  }

  // The prefix test at depth k: no member of H_k gives the first k cells a
  // smaller image.
  bool Least(const TState& s, int k) const {
    for (int i : *testAt_[k]) {
      if (CompareImage(*shared_.Plan, i, s.A, k) < 0) return false;
    }
    return true;
  }

  // Checked builds: s, at depth k, is what placing the first k cells of
  // the key order with their values in s.A gives: each line's mask and
  // each pair's bit recomputed from the cells, no value twice on a line of
  // A (or of B), the diagonal 0..n-1, no pair twice.
  void CheckState(const TState& s, int k) const {
    if constexpr (kCheckInvariants) {
      const TPlan& plan = *shared_.Plan;
      ODLS_ASSERT(k >= 0 && k <= cells_);
      std::array<bool, kMaxCells> placed{};
      for (int j = 0; j < k; ++j) placed[plan.Cell[j]] = true;
      TState t;
      for (TMask& line : t.Line) line = all_;
      for (TMask& line : t.LineB) line = all_;
      for (TMask& used : t.Used) used = 0;
      for (TMask& used : t.UsedBy) used = 0;
      t.SelfUsed = 0;
      if (kInvolution) {
        for (int v = 0; v < n_; ++v) t.Used[v] = static_cast<TMask>(1u << v);
        ODLS_ASSERT(s.A[kSentinel] == kMaxN);
      }
      const auto remove = [](TMask* lines, const std::uint8_t* write, int v) {
        const auto bit = static_cast<TMask>(1u << v);
        for (int q = 0; q < 4; ++q) {
          if (write[q] == kDiscard) continue;
          ODLS_ASSERT((lines[write[q]] & bit) != 0);  // v once on the line
          lines[write[q]] ^= bit;
        }
      };
      for (int x = 0; x < cells_; ++x) {
        if (!placed[x]) continue;
        const int v = s.A[x];
        ODLS_ASSERT(v < n_);
        ODLS_ASSERT((ForcedAt(x) >> v) & 1);
        std::uint8_t read[4], write[4];
        Slots(x, read, write);
        remove(t.Line, write, v);
        if (kCheckImage) {
          Slots(inverse_.To[x], read, write);  // B[p^-1(x)] = A[x]
          remove(t.LineB, write, v);
        }
        const int y = p_.To[x];
        if (kLatin || !placed[y]) continue;
        const int w = s.A[y];
        if (kInvolution && x != y) {
          if (x > y) continue;                       // the pair {x, y} once
          ODLS_ASSERT(((t.Used[v] >> w) & 1) == 0);  // also v != w
          t.Used[v] |= static_cast<TMask>(1u << w);
          t.Used[w] |= static_cast<TMask>(1u << v);
          continue;
        }
        ODLS_ASSERT(x == y || ((t.Used[v] >> w) & 1) == 0);  // (v, w) once
        if (v == w) {
          ODLS_ASSERT(((t.SelfUsed >> v) & 1) == 0);
          t.SelfUsed |= static_cast<TMask>(1u << v);
          if (kInvolution) continue;
        }
        t.Used[v] |= static_cast<TMask>(1u << w);
        if (!kInvolution) t.UsedBy[w] |= static_cast<TMask>(1u << v);
      }
      for (int slot = 0; slot < kSlots; ++slot) {
        if (slot == kDiscard) continue;
        ODLS_ASSERT(s.Line[slot] == t.Line[slot]);
        ODLS_ASSERT(!kCheckImage || s.LineB[slot] == t.LineB[slot]);
      }
      if (!kLatin) {
        for (int v = 0; v < (kInvolution ? kUsedRows : kMaxN); ++v) {
          ODLS_ASSERT(s.Used[v] == t.Used[v]);
          ODLS_ASSERT(kInvolution || s.UsedBy[v] == t.UsedBy[v]);
        }
        ODLS_ASSERT(s.SelfUsed == t.SelfUsed);
        if constexpr (kCover) {
          std::uint64_t open = 0;
          for (int a = 0; a < n_; ++a) {
            for (int b = a + 1; b < n_; ++b) {
              if (((t.Used[a] >> b) & 1) == 0) open |= std::uint64_t{1} << PairBit(a, b);
            }
          }
          ODLS_ASSERT(s.Pairs.Open == open);
        }
      }
    } else {
      static_cast<void>(s);
      static_cast<void>(k);
    }
  }

  const TShared& shared_;
  const TScheme p_, inverse_;
  const int n_;                // the order searched
  const int cells_;            // n_ * n_
  const TMask all_;            // the order's values
  TStep steps_[kMaxCellsN];    // by depth
  bool test_[kMaxCellsN + 1];  // a prefix test at this depth
  // The pair cover (kInvolution): tested at this depth, over so many pairs.
  bool coverAt_[kMaxCellsN + 1];
  std::uint8_t coverPairs_[kMaxCellsN + 1];
  std::uint8_t fixedLeft_[kMaxCellsN + 1];  // the cells p keeps, at this depth or later
  TCoverPair cover_[kMaxCellsN / 2];
  // The members each depth's test reads: the plan's TestAt, or those of
  // RestrictTests, held in restricted_.
  const std::vector<int>* testAt_[kMaxCellsN + 1];
  std::vector<std::vector<int>> restricted_;
  TTally tally_;
  std::uint64_t checks_ = 0;  // nodes, for CheckState's pace
};

}  // namespace odls::census::detail
