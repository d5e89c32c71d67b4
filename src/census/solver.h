// The solver of the search of one scheme p: the backtracking over the cells
// in the plan's key order, on a state of bit masks (see search.cpp for the
// search as a whole).  A template over the order and the kind of scheme, so
// that no mode is tested in the loop; no allocation below the tasks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bits.h"
#include "base/contract.h"
#include "census/plan.h"
#include "census/tally.h"

namespace odls::census::detail {

// kInvolution: p * p is the identity.  Then the cells pair off as x, p(x)
// (or stay put), each pair of cells completes the pairs (v, w) and (w, v)
// at once, and the pairs held are a symmetric relation: one mask per value
// holds it, and the second cell of a pair reads its partner's value alone.
template <int N, bool kLatin, bool kCheckImage, bool kInvolution>
class TSolver {
 public:
  static constexpr int kCells = N * N;
  static constexpr int kFull = 2 * N + 2;  // a slot always all free (cells off a diagonal)
  static constexpr int kSink = 2 * N + 3;  // written in its place
  static constexpr int kSlots = 2 * N + 4;
  using TMask = std::uint16_t;
  static constexpr TMask kAll = static_cast<TMask>((1u << N) - 1);
  // Used rows with kInvolution: 0..N-1, N (kept 0), then 0 up to 16 for
  // NoRoom's loads.
  static constexpr int kUsedRows = 16;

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
    for (int v = 0; v < N; ++v) none |= static_cast<unsigned>((base & ~used[v]) == 0) << v;
    return none;
#endif
  }

  // Line slots: rows 0..N-1, columns N..2N-1, the diagonal 2N, the
  // anti-diagonal 2N+1, then kFull and kSink.  A bit v of a line slot is set
  // while v is absent from that line.
  struct TState {
    TMask Line[kSlots];
    TMask LineB[kCheckImage ? kSlots : 1];  // the lines of B = A o p
    // Bit b of Used[a]: the pair (a, b) is held.  With kInvolution, also
    // bit a of Used[a] (no two cells of a pair hold one value), and Used[N]
    // stays 0: the value read where the partner comes later (A[kCells]).
    TMask Used[kInvolution ? kUsedRows : N];
    TMask UsedBy[kInvolution ? 1 : N];  // bit a of UsedBy[b]: the pair (a, b) is held
    TMask SelfUsed;                     // bit a: (a, a) is held
    std::uint8_t A[kInvolution ? kCells + 1 : kCells];
  };

  TSolver(const TShared& shared, const TScheme& p) : shared_(shared) {
    const TPlan& plan = *shared.Plan;
    std::array<int, kMaxCells> position{};
    for (int k = 0; k < kCells; ++k) position[plan.Cell[k]] = k;
    const TScheme inverse = Inverse(p);
    for (int k = 0; k < kCells; ++k) {
      TStep& step = steps_[k];
      const int x = plan.Cell[k];
      step.Cell = static_cast<std::uint8_t>(x);
      step.Fwd = p.To[x];
      step.Bwd = inverse.To[x];
      step.Kind = 0;
      if (!kLatin) {
        if (step.Fwd == x) {
          step.Kind = kSelf;
        } else if (kInvolution) {
          // The partner's value, or N from A[kCells] while it is empty.
          if (position[step.Fwd] < k) {
            step.Kind = kFwd;
          } else {
            step.Kind = kAhead;
            Slots(step.Fwd, step.Ahead, step.AheadWrite);
            // The next cell after x on a line of x, the partner aside.
            const int z = NextOnLines(plan, position, k, step.Fwd);
            if (z >= 0) {
              std::uint8_t unused[4];
              Slots(z, step.Next, unused);
            } else {
              for (std::uint8_t& slot : step.Next) slot = kFull;
            }
            step.AheadForce =
                step.Fwd % (N + 1) == 0 ? static_cast<TMask>(1u << (step.Fwd / (N + 1))) : kAll;
            step.Fwd = kCells;
          }
        } else {
          if (position[step.Fwd] < k) step.Kind |= kFwd;
          if (position[step.Bwd] < k) step.Kind |= kBwd;
        }
      }
      Slots(x, step.Read, step.Write);
      Slots(step.Bwd, step.ReadB, step.WriteB);
      // The diagonal reads 0..N-1 (see the normalisation above).
      step.Force = x % (N + 1) == 0 ? static_cast<TMask>(1u << (x / (N + 1))) : kAll;
    }
    for (int k = 0; k <= kCells; ++k) test_[k] = k < kCells && !plan.TestAt[k].empty();
  }

  void Seed(TState& s) const {
    for (TMask& line : s.Line) line = kAll;
    for (TMask& line : s.LineB) line = kAll;
    for (TMask& used : s.Used) used = 0;
    for (TMask& used : s.UsedBy) used = 0;
    s.SelfUsed = 0;
    for (std::uint8_t& cell : s.A) cell = 0;
    if (kInvolution) {
      for (int v = 0; v < N; ++v) s.Used[v] = static_cast<TMask>(1u << v);
      s.A[kCells] = N;
    }
  }

  // Every square below the state at depth k (tests at k done); with
  // `collect` set, the states at depth `split` go to `tasks` instead.
  void Below(TState& s, int k) {
    if (collect_ && k == split_) {
      tasks_->push_back(s);
      return;
    }
    if (k == kCells) {
      Complete(shared_, s.A, tally_);
      return;
    }
    const TStep& step = steps_[k];
    int w = -1, u = -1;
    TMask free = Candidates(s, step, w, u);
    const bool test = test_[k + 1];
    std::uint64_t nodes = 0;
    while (free != 0) {
      const int v = PopLowestBit(free);
      ++nodes;
      Toggle(s, step, v, w, u);
      s.A[step.Cell] = static_cast<std::uint8_t>(v);
      if (!test || Least(s, k + 1)) Below(s, k + 1);
      Toggle(s, step, v, w, u);
    }
    tally_.Nodes += nodes;
  }

  // Below without the collection, as a loop over an explicit stack: the
  // same nodes in the same order, about a tenth less CPU than the recursion
  // on the census of order 8.
  void Walk(TState& s, int start) {
    TMask freeAt[kCells + 1];
    std::int8_t wAt[kCells + 1], uAt[kCells + 1], vAt[kCells + 1];
    std::uint64_t nodes = 0;
    int k = start;
    bool enter = true;
    for (;;) {
      if (enter) {
        if (k == kCells) {
          Complete(shared_, s.A, tally_);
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
      Toggle(s, step, v, wAt[k], uAt[k]);
      s.A[step.Cell] = static_cast<std::uint8_t>(v);
      if (test_[k + 1] && !Least(s, k + 1)) {
        Toggle(s, step, v, wAt[k], uAt[k]);
        enter = false;
        continue;
      }
      vAt[k] = static_cast<std::int8_t>(v);
      ++k;
      enter = true;
    }
    tally_.Nodes += nodes;
  }

  // One random path from the root (Knuth's estimate of the tree size): the
  // product of the numbers of children that pass the tests, summed over the
  // depths.  s is left as it was.
  double Probe(TState& s, std::uint64_t& random) {
    struct TUndo {
      int V, W, U;
    };
    TUndo undo[kCells];
    int depth = 0;
    double weight = 1, estimate = 0;
    for (int k = 0; k < kCells; ++k) {
      const TStep& step = steps_[k];
      int w = -1, u = -1;
      const TMask free = Candidates(s, step, w, u);
      int children[16];
      int count = 0;
      ForEachBit(free, [&](int v) {
        Toggle(s, step, v, w, u);
        s.A[step.Cell] = static_cast<std::uint8_t>(v);
        if (!test_[k + 1] || Least(s, k + 1)) children[count++] = v;
        Toggle(s, step, v, w, u);
      });
      estimate += weight * CountBits(free);
      if (count == 0) break;
      weight *= count;
      random ^= random << 13;
      random ^= random >> 7;
      random ^= random << 17;
      const int v = children[random % static_cast<std::uint64_t>(count)];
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

  // The states at depth `split` below s (at depth k), into `tasks`.
  void Collect(TState& s, int k, int split, std::vector<TState>& tasks) {
    collect_ = true;
    split_ = split;
    tasks_ = &tasks;
    Below(s, k);
    collect_ = false;
  }

  TTally& Tally() { return tally_; }

 private:
  static constexpr std::uint8_t kSelf = 1, kFwd = 2, kBwd = 4, kAhead = 8;
  // One depth of the order: its cell x, which of the pairs it completes are
  // known there (the order is fixed), and the slots it reads and writes.
  struct TStep {
    std::uint8_t Cell, Fwd, Bwd, Kind;  // Fwd = p(x), Bwd = p^-1(x)
    std::uint8_t Read[4], Write[4], ReadB[4], WriteB[4];
    TMask Force;
    // kAhead (kInvolution): the partner p(x) comes later; its slots in A's
    // lines.
    std::uint8_t Ahead[4], AheadWrite[4], Next[4];
    TMask AheadForce;
  };

  // The first cell after depth k in the order on a line of the cell at
  // depth k, other than `partner`; -1 when none.
  static int NextOnLines(const TPlan& plan, const std::array<int, kMaxCells>& position, int k,
                         int partner) {
    const int x = plan.Cell[k];
    const int r = x / N, c = x % N;
    int best = -1;
    for (int z = 0; z < kCells; ++z) {
      if (z == partner || position[z] <= k) continue;
      const int zr = z / N, zc = z % N;
      const bool shares =
          zr == r || zc == c || (zr == zc && r == c) || (zr + zc == N - 1 && r + c == N - 1);
      if (shares && (best < 0 || position[z] < position[best])) best = z;
    }
    return best;
  }

  static void Slots(int x, std::uint8_t* read, std::uint8_t* write) {
    const int r = x / N, c = x % N;
    read[0] = write[0] = static_cast<std::uint8_t>(r);
    read[1] = write[1] = static_cast<std::uint8_t>(N + c);
    read[2] = r == c ? 2 * N : kFull;
    write[2] = r == c ? 2 * N : kSink;
    read[3] = r + c == N - 1 ? 2 * N + 1 : kFull;
    write[3] = r + c == N - 1 ? 2 * N + 1 : kSink;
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
        // The next cell z on x's lines loses only v by x: v is no value
        // for x when z holds v alone (none, for z holding none).
        const std::uint8_t* z = step.Next;
        const TMask next = s.Line[z[0]] & s.Line[z[1]] & s.Line[z[2]] & s.Line[z[3]];
        const TMask kill = DropLowestBit(next) == 0 ? (next == 0 ? kAll : next) : 0;
        free &= static_cast<TMask>(~kill);
      }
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
      // w = N (the partner to come): no pair, Used[N] kept 0.
      const auto other = static_cast<TMask>((1u << w) & kAll);
      s.Used[v] ^= other;
      s.Used[w] ^= static_cast<TMask>(other != 0 ? bit : 0);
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

  // The prefix test at depth k: no member of H_k gives the first k cells a
  // smaller image.
  bool Least(const TState& s, int k) const {
    for (int i : shared_.Plan->TestAt[k]) {
      if (CompareImage(*shared_.Plan, i, s.A, k) < 0) return false;
    }
    return true;
  }

  const TShared& shared_;
  TStep steps_[kCells];    // by depth
  bool test_[kCells + 1];  // a prefix test at this depth
  TTally tally_;
  bool collect_ = false;
  int split_ = 0;
  std::vector<TState>* tasks_ = nullptr;
};

}  // namespace odls::census::detail
