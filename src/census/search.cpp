// The search of one scheme p: every normalised diagonal Latin square A with
// A orthogonal to A o p, by backtracking over the cells in a fixed order,
// reduced by the centraliser C of p in G.
//
// The search's normalisation.  Inside the search a square's symbols are
// named by its diagonal, which reads 0..n-1, not by its first row: renaming
// the symbols is a bijection between the two kinds (a diagonal Latin
// square holds n symbols on either line), it commutes with moving the
// cells, and orthogonality does not see it.  So the squares found, their
// orbits and their sizes are the same; the squares are handed on and
// classified in the first-row form.  Why the diagonal: every member of G
// sends the diagonal onto one of the two diagonals, so the cells of both
// diagonals are kept by all of C, and the first cut below, at the end of
// the anti-diagonal, uses the whole of C.  With row 0 in its place (which C
// sends to any of 2n lines) the cut used only the few members keeping row
// 0 and the lines after it: 919 million nodes for the census of order 8
// against 73.5 million now.
//
// The order.  The diagonal first (its values are forced), then whole lines
// (rows, columns, the anti-diagonal) one after the other: each time the
// line whose union with the cells so far has the largest stabiliser in C,
// among the lines whose cells see their pairs (see BuildPlan), and among
// those the one whose cells have the most partners (p(x) or p^-1(x))
// placed by then, so that the value pairs (A[x], A[p(x)]) are known early;
// then the remaining cells one by one, the cell with the most of its pairs
// known first.  Squares are compared cell by cell in this order (the key
// order).
//
// The reduction.  C acts on the squares of p by A -> D(A o g), D the
// renaming by the diagonal.  At the end of a line, with P the cells so far
// and H the members of C that send P onto P, a partial square is cut when
// some h in H gives its cells on P a smaller image in the key order.  The
// image on P is known: A o h on P reads A on h(P) = P, and the renaming
// reads A on h(diagonal), inside P.  Every orbit keeps its least member X
// under these cuts: were the image of X's prefix under h smaller, D(X o h)
// would be a smaller member of the orbit, as P comes first in the key
// order.  At a complete square the same comparison over all of C keeps only
// the least member of its orbit, which is counted with the orbit's size,
// |C| / |stabiliser|.  So every orbit is counted once, from its least
// member, and nothing but the per-class tallies is kept.
//
// The state.  Free values per line of A (and of B = A o p where p is not
// in G, which alone can break B's lines), the used pairs as masks, and A's
// cells; placed and undone with the same XORs.  No allocation below the
// tasks.
//
// Involutions (p * p the identity: the transpose, the anti-transpose and
// the heaviest classes of order 9).  The first cell x of a pair {x, p(x)}
// takes only the values v that leave its partner a value (free in the
// partner's lines, with (v, u) not yet held), and none that the next cell
// on its lines holds alone: a third fewer nodes for the transpose of order
// 9, the checks a few vector operations.
#include "census/search.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bits.h"
#include "census/group.h"
#include "census/pool.h"

namespace odls::census::detail {
namespace {

// Enough subtrees that 15 threads stay busy to the end of trees whose work
// is spread very unevenly.
constexpr std::size_t kTaskTarget = 16384;

// The whole order is fixed.  Tried and dropped, on the classes of order 8:
// the cell with the fewest candidates at every node after the cut (as many
// nodes, each several times dearer), and a check after every placement that
// the empty cells on its lines keep a candidate (half the nodes, more time).

// Cuts also between the lines of the fixed part, wherever the cells placed
// so far have a stabiliser in C.
constexpr bool kCutEverywhere = false;

// Lines of the fixed part after the diagonal, at most.
constexpr int kMaxStaticLines = 6;

struct TPlan {
  int N = 0;
  int Cells = 0;
  std::vector<std::uint8_t> Cell;                 // the key order
  std::vector<int> Sym;                           // C (group indices), identity first
  std::vector<std::vector<std::uint8_t>> KeyMap;  // KeyMap[i][j] = Sym[i](Cell[j])
  std::vector<std::vector<int>> TestAt;           // by depth: positions in Sym (no identity)
};

using TCellSet = std::array<bool, kMaxCells>;

// The positions in plan.Sym (identity left out) of the members that send
// the set onto itself.
std::vector<int> StabiliserOf(const TGroup& group, const TPlan& plan, const TCellSet& set) {
  std::vector<int> stab;
  std::vector<int> members;
  for (int x = 0; x < plan.Cells; ++x) {
    if (set[x]) members.push_back(x);
  }
  for (int i = 1; i < static_cast<int>(plan.Sym.size()); ++i) {
    const TScheme& g = group.Maps[plan.Sym[i]];
    bool keeps = true;
    for (std::size_t q = 0; q < members.size() && keeps; ++q) keeps = set[g.To[members[q]]];
    if (keeps) stab.push_back(i);
  }
  return stab;
}

// How BuildPlan picks the lines of the cut.
struct TPlanRule {
  bool NeedPairs = true;  // only lines whose cells see their pairs (below)
  int MaxLines = kMaxStaticLines;
  bool WithoutCut = false;  // lines also where they bring no cut (the unreduced search)
};

TPlan BuildPlan(const TGroup& group, const TScheme& p, bool latin, bool reduce,
                const TPlanRule& rule) {
  TPlan plan;
  const int n = group.Order;
  plan.N = n;
  plan.Cells = n * n;
  plan.Sym = reduce ? CentraliserOf(group, p) : std::vector<int>{0};
  const TScheme inverse = Inverse(p);

  std::vector<std::vector<int>> lines;
  for (int r = 0; r < n; ++r) {
    lines.emplace_back();
    for (int c = 0; c < n; ++c) lines.back().push_back(r * n + c);
  }
  for (int c = 0; c < n; ++c) {
    lines.emplace_back();
    for (int r = 0; r < n; ++r) lines.back().push_back(r * n + c);
  }
  lines.emplace_back();
  for (int i = 0; i < n; ++i) lines.back().push_back(i * n + i);
  lines.emplace_back();
  for (int i = 0; i < n; ++i) lines.back().push_back(i * n + n - 1 - i);

  plan.TestAt.assign(plan.Cells + 1, {});
  TCellSet placed{};
  for (int i = 0; i < n; ++i) {  // the diagonal, which the search fills with 0..n-1
    plan.Cell.push_back(static_cast<std::uint8_t>(i * (n + 1)));
    placed[i * (n + 1)] = true;
  }
  for (int lines_added = 0;
       static_cast<int>(plan.Cell.size()) < plan.Cells && lines_added < rule.MaxLines;
       ++lines_added) {
    int best = -1;
    std::size_t bestStab = 0;
    int bestPairs = -1;
    for (int l = 0; l < static_cast<int>(lines.size()); ++l) {
      TCellSet with = placed;
      int adds = 0;
      for (int x : lines[l]) {
        adds += !placed[x];
        with[x] = true;
      }
      if (adds == 0) continue;
      int pairs = 0;
      for (int x : lines[l]) {
        if (!placed[x]) pairs += with[p.To[x]] + with[inverse.To[x]];
      }
      // A line whose cells see few of their pairs is filled with little
      // more than the lines' constraints: often far more fillings than the
      // cut by its stabiliser saves (the rows first, for a scheme of
      // 8-cycles, took minutes instead of a tenth of a second), but not
      // always; RunSearch estimates the trees of both rules.
      if (rule.NeedPairs && !latin && pairs < adds) continue;
      const std::size_t stab = StabiliserOf(group, plan, with).size();
      if (best < 0 || stab > bestStab || (stab == bestStab && pairs > bestPairs)) {
        best = l;
        bestStab = stab;
        bestPairs = pairs;
      }
    }
    if (best < 0) break;
    if (bestStab == 0 && !rule.WithoutCut) break;  // no cut to be had
    for (int x : lines[best]) {
      if (placed[x]) continue;
      placed[x] = true;
      plan.Cell.push_back(static_cast<std::uint8_t>(x));
    }
    if (bestStab > 0) plan.TestAt[plan.Cell.size()] = StabiliserOf(group, plan, placed);
  }
  {
    // The rest, cell by cell: the cell with the most of its pairs known,
    // then the most placed cells on its lines.
    while (static_cast<int>(plan.Cell.size()) < plan.Cells) {
      int best = -1, bestScore = -1;
      for (int y = 0; y < plan.Cells; ++y) {
        if (placed[y]) continue;
        int score = latin ? 0 : 16 * (placed[p.To[y]] + placed[inverse.To[y]]);
        for (const auto& line : lines) {
          if (std::find(line.begin(), line.end(), y) == line.end()) continue;
          for (int z : line) score += placed[z];
        }
        if (score > bestScore) {
          best = y;
          bestScore = score;
        }
      }
      placed[best] = true;
      plan.Cell.push_back(static_cast<std::uint8_t>(best));
      // A cut wherever the cells so far have a stabiliser.
      if (kCutEverywhere && plan.Sym.size() > 1 &&
          static_cast<int>(plan.Cell.size()) < plan.Cells) {
        plan.TestAt[plan.Cell.size()] = StabiliserOf(group, plan, placed);
      }
    }
  }
  plan.KeyMap.resize(plan.Sym.size());
  for (std::size_t i = 0; i < plan.Sym.size(); ++i) {
    const TScheme& g = group.Maps[plan.Sym[i]];
    for (int j = 0; j < plan.Cells; ++j) plan.KeyMap[i].push_back(g.To[plan.Cell[j]]);
  }
  return plan;
}

// Compares D(A o g) (renamed so that its diagonal reads 0..n-1) with A on
// the first k cells of the key order, g = Sym[i]: -1 smaller, 0 equal, 1
// greater.  A must hold the cells KeyMap[i][0..k-1] (the diagonal's images
// among them: the first n of the key order are the diagonal).
int CompareImage(const TPlan& plan, int i, const std::uint8_t* a, int k) {
  const std::uint8_t* map = plan.KeyMap[i].data();
  std::uint8_t rename[kMaxOrder] = {};
  for (int c = 0; c < plan.N; ++c) rename[a[map[c]]] = static_cast<std::uint8_t>(c);
  for (int j = plan.N; j < k; ++j) {
    const std::uint8_t v = rename[a[map[j]]];
    const std::uint8_t w = a[plan.Cell[j]];
    if (v != w) return v < w ? -1 : 1;
  }
  return 0;
}

// Per-thread tallies.
struct TTally {
  std::uint64_t Squares = 0;
  std::uint64_t Second = 0;
  std::uint64_t Nodes = 0;
  std::map<TSquare, TClassTally> Classes;
};

// What every thread reads.
struct TShared {
  const TGroup* Group = nullptr;
  const TPlan* Plan = nullptr;
  const TSquareSink* Sink = nullptr;
  std::mutex* SinkLock = nullptr;
  bool CountSecond = false;
  std::vector<TScheme> SecondConjugates;  // c * q * c^-1 for every c in C
};

// A complete square A (cells in cell order, the diagonal 0..n-1): counted
// when it is the least member of its orbit, handed on in the first-row
// form.
void Complete(const TShared& shared, const std::uint8_t* a, TTally& tally) {
  const TPlan& plan = *shared.Plan;
  std::uint64_t stabiliser = 1;
  for (int i = 1; i < static_cast<int>(plan.Sym.size()); ++i) {
    const int order = CompareImage(plan, i, a, plan.Cells);
    if (order < 0) return;
    stabiliser += order == 0;
  }
  const std::uint64_t orbit = plan.Sym.size() / stabiliser;
  TSquare x;
  x.Order = plan.N;
  std::copy(a, a + plan.Cells, x.Cells.begin());
  tally.Squares += orbit;
  const TSquare canonical = CanonicalForm(x);
  auto [it, added] = tally.Classes.try_emplace(canonical);
  TClassTally& cls = it->second;
  if (added) {
    cls.Canonical = canonical;
    cls.ClassSize = MainClassSize(canonical);
  }
  cls.Squares += orbit;
  if (shared.CountSecond) {
    // Each member of the orbit is Normalised(X o c) for |stabiliser| of the
    // c in C; it is a square of q when X is a square of c * q * c^-1.
    std::uint64_t hits = 0;
    for (const TScheme& q : shared.SecondConjugates) hits += Orthogonal(x, Moved(x, q));
    ODLS_ASSERT(hits % stabiliser == 0);
    tally.Second += hits / stabiliser;
    cls.Second += hits / stabiliser;
  }
  if (*shared.Sink) {
    std::vector<TSquare> members;
    members.reserve(plan.Sym.size());
    for (int g : plan.Sym) members.push_back(Normalised(Moved(x, shared.Group->Maps[g])));
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    ODLS_ASSERT(members.size() == orbit);
    const std::lock_guard<std::mutex> hold(*shared.SinkLock);
    for (const TSquare& member : members) (*shared.Sink)(member);
  }
}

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

// Random paths per plan: enough to tell trees apart that differ a
// hundredfold, a few milliseconds.
constexpr int kProbes = 2000;

template <int N, bool kLatin, bool kCheckImage, bool kInvolution>
void Solve(TShared& shared, const std::vector<TPlan>& plans, const TScheme& p,
           const TSearchRequest& request, TSearchOutcome& outcome, std::vector<TTally>& tallies) {
  using TSolverN = TSolver<N, kLatin, kCheckImage, kInvolution>;
  using TState = typename TSolverN::TState;
  // The plan with the smallest estimated tree; the estimate is seeded, so
  // the choice depends on the scheme alone.
  std::vector<double> estimates(plans.size(), 0);
  if (plans.size() > 1 || request.EstimateOnly) {
    std::vector<TShared> views(plans.size(), shared);
    RunTasks(ThreadsFor(request.Options.Workers), plans.size(), [&](std::size_t k, int) {
      views[k].Plan = &plans[k];
      auto probe = std::make_unique<TSolverN>(views[k], p);
      TState s;
      probe->Seed(s);
      std::uint64_t random = 0x9E3779B97F4A7C15ull;
      for (int q = 0; q < kProbes; ++q) estimates[k] += probe->Probe(s, random);
    });
  }
  const auto chosen = std::min_element(estimates.begin(), estimates.end()) - estimates.begin();
  shared.Plan = &plans[static_cast<std::size_t>(chosen)];
  outcome.EstimatedNodes = estimates[static_cast<std::size_t>(chosen)] / kProbes;
  if (request.EstimateOnly) return;
  // The tasks: the states at the first depth with enough of them, found by
  // the caller; the same for every number of threads.
  auto first = std::make_unique<TSolverN>(shared, p);
  TState seed;
  first->Seed(seed);
  std::vector<TState> tasks{seed};
  int split = 0;
  while (!tasks.empty() && tasks.size() < kTaskTarget && split < N * N) {
    std::vector<TState> next;
    for (TState& task : tasks) first->Collect(task, split, split + 1, next);
    tasks.swap(next);
    ++split;
  }
  outcome.Tasks = tasks.size();
  std::vector<std::size_t> mine;
  for (std::size_t k = 0; k < tasks.size(); ++k) {
    if (k % static_cast<std::size_t>(request.Pieces) == static_cast<std::size_t>(request.Piece)) {
      mine.push_back(k);
    }
  }
  const int threads = ThreadsFor(request.Options.Workers);
  std::vector<std::unique_ptr<TSolverN>> solvers(static_cast<std::size_t>(threads));
  for (auto& solver : solvers) solver = std::make_unique<TSolverN>(shared, p);
  RunTasks(threads, mine.size(), [&](std::size_t k, int thread) {
    TState s = tasks[mine[k]];  // the prefix test of depth `split` is passed
    solvers[static_cast<std::size_t>(thread)]->Walk(s, split);
  });
  for (auto& solver : solvers) tallies.push_back(std::move(solver->Tally()));
  // The nodes above the tasks: counted by piece 0 alone.
  if (request.Piece == 0) tallies.push_back(std::move(first->Tally()));
}

template <int N>
void SolveOrder(TShared& shared, const std::vector<TPlan>& plans, const TScheme& p,
                const TSearchRequest& request, bool checkImage, TSearchOutcome& outcome,
                std::vector<TTally>& tallies) {
  const bool involution = Compose(p, p) == IdentityScheme(p.Order);
  if (request.Latin) {
    Solve<N, true, false, false>(shared, plans, p, request, outcome, tallies);
  } else if (checkImage) {
    if (involution) {
      Solve<N, false, true, true>(shared, plans, p, request, outcome, tallies);
    } else {
      Solve<N, false, true, false>(shared, plans, p, request, outcome, tallies);
    }
  } else if (involution) {
    Solve<N, false, false, true>(shared, plans, p, request, outcome, tallies);
  } else {
    Solve<N, false, false, false>(shared, plans, p, request, outcome, tallies);
  }
}

}  // namespace

bool RunSearch(const TSearchRequest& request, TSearchOutcome& outcome, const TSquareSink& sink) {
  const auto start = std::chrono::steady_clock::now();
  outcome = TSearchOutcome{};
  const int n = request.Latin ? request.Scheme.Order : request.Scheme.Order;
  if (!IsPermutation(request.Scheme) || request.Pieces < 1 || request.Piece < 0 ||
      request.Piece >= request.Pieces) {
    return false;
  }
  const TGroup& group = GroupOf(n);
  const TScheme p = request.Latin ? IdentityScheme(n) : request.Scheme;
  const bool inG = group.Find(p) >= 0;
  // The rules of the cut tried: lines that see their pairs, or up to k
  // lines by stabiliser alone.  Every plan has the same centraliser.
  std::vector<TPlan> plans;
  plans.push_back(BuildPlan(group, p, request.Latin, request.Options.Reduce, {}));
  if (!request.Latin && request.Options.Reduce && plans[0].Sym.size() > 1) {
    for (int lines = 0; lines <= kMaxStaticLines; ++lines) {
      plans.push_back(BuildPlan(group, p, false, true, {false, lines, false}));
    }
  } else if (!request.Latin) {
    // No cut: whole lines by their pairs alone, or cell by cell (the
    // latter alone took minutes on schemes of 8-cycles at order 8).
    for (bool needPairs : {true, false}) {
      plans.push_back(
          BuildPlan(group, p, false, request.Options.Reduce, {needPairs, 2 * n + 2, true}));
    }
  }
  const TPlan& plan = plans[0];
  std::mutex sinkLock;
  TShared shared;
  shared.Group = &group;
  shared.Plan = &plan;
  shared.Sink = &sink;
  shared.SinkLock = &sinkLock;
  if (request.Second != nullptr) {
    shared.CountSecond = true;
    for (int c : plan.Sym) {
      const TScheme& g = group.Maps[c];
      shared.SecondConjugates.push_back(
          Compose(Compose(g, *request.Second), group.Maps[group.Inverse[c]]));
    }
  }
  std::vector<TTally> tallies;
  switch (n) {
    case 1:
      SolveOrder<1>(shared, plans, p, request, !inG, outcome, tallies);
      break;
    case 2:
      SolveOrder<2>(shared, plans, p, request, !inG, outcome, tallies);
      break;
    case 3:
      SolveOrder<3>(shared, plans, p, request, !inG, outcome, tallies);
      break;
    case 4:
      SolveOrder<4>(shared, plans, p, request, !inG, outcome, tallies);
      break;
    case 5:
      SolveOrder<5>(shared, plans, p, request, !inG, outcome, tallies);
      break;
    case 6:
      SolveOrder<6>(shared, plans, p, request, !inG, outcome, tallies);
      break;
    case 7:
      SolveOrder<7>(shared, plans, p, request, !inG, outcome, tallies);
      break;
    case 8:
      SolveOrder<8>(shared, plans, p, request, !inG, outcome, tallies);
      break;
    case 9:
      SolveOrder<9>(shared, plans, p, request, !inG, outcome, tallies);
      break;
    default:
      SolveOrder<10>(shared, plans, p, request, !inG, outcome, tallies);
      break;
  }
  std::map<TSquare, TClassTally> classes;
  for (TTally& tally : tallies) {
    outcome.Squares += tally.Squares;
    outcome.Second += tally.Second;
    outcome.Nodes += tally.Nodes;
    for (auto& [canonical, cls] : tally.Classes) {
      auto [it, added] = classes.try_emplace(canonical, cls);
      if (!added) {
        it->second.Squares += cls.Squares;
        it->second.Second += cls.Second;
      }
    }
  }
  for (auto& [canonical, cls] : classes) outcome.Classes.push_back(cls);
  outcome.Symmetries = plan.Sym.size();
  outcome.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

}  // namespace odls::census::detail
