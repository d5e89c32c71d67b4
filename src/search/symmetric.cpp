// The reduced search: the fillings of the chosen cells, the least filling
// of every orbit as a root, and the orbits of the squares found.
#include "search/symmetric.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "search/order.h"
#include "search/pool.h"

namespace odls::engine {
namespace {

constexpr std::size_t kMaxOpen = 21;  // 3 bits a cell in a 64-bit key

// The listing gives up beyond these (the whole tree is then solved): a few
// tens of milliseconds of listing and 8 MiB of keys.  The cell sets chosen
// for the program's schemas stay far below (4752 fillings for the
// transpose's anti-diagonal).
constexpr std::size_t kMaxFillings = std::size_t{1} << 20;
constexpr std::uint64_t kMaxListingSteps = std::uint64_t{1} << 24;

struct TListing {
  const TEngineTables* Tables;
  std::vector<std::int8_t> Leaders;  // the smaller cell of every pair in R
  std::int8_t Position[64];          // of a cell in TReduction::Open, or -1
  std::uint8_t Digits[kMaxOpen];
  std::size_t Width;
  std::vector<std::uint64_t>* Keys;
  std::uint64_t Steps = 0;
};

std::uint64_t KeyOf(const std::uint8_t* digits, std::size_t width) {
  std::uint64_t key = 0;
  for (std::size_t q = 0; q < width; ++q) key = (key << 3) | digits[q];
  return key;
}

void DigitsOf(std::uint64_t key, std::size_t width, std::uint8_t* digits) {
  for (std::size_t q = width; q-- > 0; key >>= 3) digits[q] = static_cast<std::uint8_t>(key & 7);
}

// Every filling of the leaders from `next` on, as the plain step fills a
// cell pair (ForEachPlainPlacement).  The recursion is one level a leader of
// R, at most kMaxOpen / 2 + 1 deep.  False when the listing outgrows its
// bounds.
bool ListFillings(TListing& listing, const TEngineState& s, std::size_t next) {
  if (++listing.Steps > kMaxListingSteps) return false;
  if (next == listing.Leaders.size()) {
    listing.Keys->push_back(KeyOf(listing.Digits, listing.Width));
    return listing.Keys->size() <= kMaxFillings;
  }
  const TEngineTables& t = *listing.Tables;
  const int c = listing.Leaders[next];
  const int m = t.Image[c];
  bool within = true;
  ForEachPlainOption(t, s, c, [&](int i, TValueMask js) {
    for (; js != 0 && within;) {
      const int j = PopLowestValue(js);
      TEngineState filled = s;
      PlacePair(t, filled, c, i, j);
      listing.Digits[listing.Position[c]] = static_cast<std::uint8_t>(i);
      listing.Digits[listing.Position[m]] = static_cast<std::uint8_t>(j);
      within = ListFillings(listing, filled, next + 1);
    }
    return within;
  });
  return within;
}

std::uint64_t HashOf(const TSquare& square) {
  std::uint64_t words[8];
  std::memcpy(words, square.data(), sizeof words);
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t w : words) {
    h ^= w;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return h;
}

void Grow(TOrbitSet& set) {
  const std::size_t size = std::max<std::size_t>(1024, set.Slots.size() * 2);
  set.Slots.assign(size, 0);
  for (std::size_t k = 0; k < set.Squares.size(); ++k) {
    std::size_t slot = HashOf(set.Squares[k]) & (size - 1);
    while (set.Slots[slot] != 0) slot = (slot + 1) & (size - 1);
    set.Slots[slot] = static_cast<std::uint32_t>(k + 1);
  }
}

// False when the square is held already.
bool Insert(TOrbitSet& set, const TSquare& square) {
  if ((set.Squares.size() + 1) * 2 > set.Slots.size()) Grow(set);
  const std::size_t mask = set.Slots.size() - 1;
  for (std::size_t slot = HashOf(square) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = set.Slots[slot];
    if (held == 0) {
      set.Squares.push_back(square);
      set.Slots[slot] = static_cast<std::uint32_t>(set.Squares.size());
      return true;
    }
    if (set.Squares[held - 1] == square) return false;
  }
}

// Enough subtrees that the workers stay busy to the end: a subtree's work
// varies by orders of magnitude.
constexpr std::size_t kRootsPerWorker = 64;

struct TWorkerShare {
  TRootScratch Scratch;
  std::vector<TSquare> Found;
};

// RunTasks with the worker's share.
template <typename TTask>
void RunOnPool(int workers, std::size_t n, std::vector<TWorkerShare>& shares, const TTask& task) {
  RunTasks(workers, n, [&](std::size_t k, int worker) {
    return task(k, shares[static_cast<std::size_t>(worker)]);
  });
}

// The roots split for the workers, each root on a worker of its own, into
// kRootsPerWorker subtrees a worker in all.
void SplitForPool(const TEngineTables& t, int workers, std::vector<TWorkerShare>& shares,
                  std::vector<TRootNode>& roots) {
  if (workers <= 0 || roots.empty()) return;
  const std::size_t target = kRootsPerWorker * static_cast<std::size_t>(workers);
  const std::size_t each = (target + roots.size() - 1) / roots.size();
  std::vector<std::vector<TRootNode>> parts(roots.size());
  RunOnPool(workers, roots.size(), shares, [&](std::size_t k, TWorkerShare&) {
    parts[k].assign(1, roots[k]);
    SplitRoots(t, parts[k], each);
    return true;
  });
  roots.clear();
  for (const std::vector<TRootNode>& part : parts)
    roots.insert(roots.end(), part.begin(), part.end());
}

// Every completion below the roots, on `workers` threads (the caller for 0),
// in no particular order.  False when they number more than `limit`.
bool SolveAll(const TEngineTables& t, const std::vector<TRootNode>& roots, int workers,
              std::vector<TWorkerShare>& shares, std::size_t limit, std::vector<TSquare>& found,
              std::uint64_t& nodes) {
  std::atomic<std::size_t> total{0};
  RunOnPool(workers, roots.size(), shares, [&](std::size_t k, TWorkerShare& share) {
    SolveCompletions(t, roots[k].State, share.Scratch);
    share.Found.insert(share.Found.end(), share.Scratch.Found.begin(), share.Scratch.Found.end());
    const std::size_t n = share.Scratch.Found.size();
    return total.fetch_add(n, std::memory_order_relaxed) + n <= limit;
  });
  for (const TWorkerShare& share : shares) nodes += share.Scratch.SolverNodes;
  if (total.load(std::memory_order_relaxed) > limit) return false;
  for (const TWorkerShare& share : shares)
    found.insert(found.end(), share.Found.begin(), share.Found.end());
  return true;
}

// PlanReduction for the group already in the plan.
bool PlanCells(const Schema& schema, TCellMask cells, TReduction& plan) {
  plan.Cells = cells;
  plan.Open.clear();
  plan.Keep.clear();
  for (int c = 0; c < 64; ++c) {
    if ((cells & CellBit(c)) != 0 && schema[static_cast<std::size_t>(c)] != c)
      plan.Open.push_back(static_cast<std::int8_t>(c));
  }
  if (plan.Open.size() > kMaxOpen) return false;
  for (std::size_t k = 0; k < plan.Group.size(); ++k) {
    // A permutation that sends every cell of R into R sends R onto itself.
    TCellMask x = cells;
    while (x != 0 &&
           (cells & CellBit(plan.Group[k].To[static_cast<std::size_t>(LowestBit(x))])) != 0)
      x = DropLowestBit(x);
    if (x == 0) plan.Keep.push_back(static_cast<std::uint16_t>(k));
  }
  return true;
}

}  // namespace

void HandOnInPlainOrder(const TEngineTables& t, const TEngineState& seeded,
                        const std::vector<TSquare>& squares, TSquareSink sink, void* context) {
  TRootScratch scratch;
  std::vector<TSquare> sorted;
  sorted.reserve(squares.size());
  // The plain search takes its first step at the start cell without choosing it.
  AppendInPlainOrder(t, seeded, kStartCell, squares, scratch, sorted);
  for (const TSquare& square : sorted) sink(square.data(), context);
}

TCellMask LineWithPartners(const Schema& schema, int line) {
  const TCellMask cells = line < 8     ? kRow0Cells << (8 * line)
                          : line < 16  ? kCol0Cells << (line - 8)
                          : line == 16 ? kDiagCells
                                       : kAntiDiagCells;
  TCellMask closed = cells;
  for (TCellMask x = cells; x != 0; x = DropLowestBit(x))
    closed |= CellBit(schema[static_cast<std::size_t>(LowestBit(x))]);
  return closed;
}

// The candidates are the 8 rows, the 8 columns and the 2 diagonals, each
// closed under the schema.  Measured on the transpose's whole tree, one
// thread (bench_fast_search --choices):
//   R                      open  stabilizer  fillings  roots  solver nodes  time
//   row 0 + column 0         14          96    659640   6939        367472  0.43 s
//   row 3 + column 3         14          96    659640   6939        364097  0.47 s
//   anti-diagonal             8         768      4752     20         74627  0.031 s
// (the row's time is mostly the listing of its fillings).  The
// anti-diagonal is kept by the whole group, every p keeping the pairs
// {i, 7 - i}, so its roots stand for whole classes of the 768 maps, where a
// row's stand for classes of the 96 maps that keep it; and its fillings are
// few.  Hence the rule: the largest stabilizer wins, on a tie the fewer
// open cells (fewer fillings to list), then the first line.
bool ChooseReduction(const Schema& schema, std::vector<TSymmetry> group, TReduction& plan) {
  plan.Group = std::move(group);
  int best = -1;
  std::size_t bestKeep = 1;
  std::size_t bestOpen = 0;
  for (int line = 0; line < 18; ++line) {
    if (!PlanCells(schema, LineWithPartners(schema, line), plan)) continue;
    if (plan.Open.empty() || plan.Keep.size() < bestKeep) continue;
    if (plan.Keep.size() == bestKeep && (best < 0 || plan.Open.size() >= bestOpen)) continue;
    best = line;
    bestKeep = plan.Keep.size();
    bestOpen = plan.Open.size();
  }
  return best >= 0 && PlanCells(schema, LineWithPartners(schema, best), plan);
}

bool PlanReduction(const Schema& schema, std::vector<TSymmetry> group, TCellMask cells,
                   TReduction& plan) {
  plan.Group = std::move(group);
  return PlanCells(schema, cells, plan);
}

bool ReducedRoots(const TEngineTables& t, const TEngineState& seeded, const TReduction& plan,
                  std::vector<TRootNode>& roots, TReductionStats* stats) {
  roots.clear();
  TListing listing;
  listing.Tables = &t;
  std::memset(listing.Position, -1, sizeof listing.Position);
  listing.Width = plan.Open.size();
  for (std::size_t q = 0; q < plan.Open.size(); ++q) {
    const int c = plan.Open[q];
    listing.Position[c] = static_cast<std::int8_t>(q);
    if (t.Image[c] > c) listing.Leaders.push_back(static_cast<std::int8_t>(c));
  }
  std::vector<std::uint64_t> keys;
  listing.Keys = &keys;
  if (!ListFillings(listing, seeded, 0)) return false;
  std::sort(keys.begin(), keys.end());

  // For every kept symmetry h, the position in Open of the cell that h
  // sends to each position: h(A) at Open[q] is Rename[A at Open[From[q]]].
  const std::size_t width = listing.Width;
  std::vector<std::uint8_t> from(plan.Keep.size() * width);
  for (std::size_t k = 0; k < plan.Keep.size(); ++k) {
    const TSymmetry& h = plan.Group[plan.Keep[k]];
    for (std::size_t q = 0; q < width; ++q) {
      const int target = listing.Position[h.To[static_cast<std::size_t>(plan.Open[q])]];
      from[k * width + static_cast<std::size_t>(target)] = static_cast<std::uint8_t>(q);
    }
  }
  std::vector<bool> reached(keys.size(), false);
  std::size_t least = 0;
  std::uint8_t digits[kMaxOpen];
  std::uint8_t moved[kMaxOpen];
  for (std::size_t n = 0; n < keys.size(); ++n) {
    if (reached[n]) continue;
    ++least;
    DigitsOf(keys[n], width, digits);
    for (std::size_t k = 0; k < plan.Keep.size(); ++k) {
      const TSymmetry& h = plan.Group[plan.Keep[k]];
      for (std::size_t q = 0; q < width; ++q)
        moved[q] = static_cast<std::uint8_t>(h.Rename[digits[from[k * width + q]]]);
      const std::uint64_t image = KeyOf(moved, width);
      const auto at = std::lower_bound(keys.begin(), keys.end(), image);
      if (at == keys.end() || *at != image) return false;
      reached[static_cast<std::size_t>(at - keys.begin())] = true;
    }
    TRootNode root{seeded, -1, false};
    for (const std::int8_t c : listing.Leaders) {
      const int m = t.Image[c];
      PlacePair(t, root.State, c, digits[listing.Position[c]], digits[listing.Position[m]]);
    }
    if (ProvedDead(t, root.State)) continue;
    root.Cell = static_cast<std::int8_t>(ChooseCellAsPlain(t, root.State));
    roots.push_back(root);
  }
  if (stats != nullptr) {
    stats->Fillings = keys.size();
    stats->Least = least;
    stats->Roots = roots.size();
  }
  return true;
}

void AddOrbitOf(TOrbitSet& set, const TSquare& square) {
  if (!Insert(set, square)) return;
  TSquare moved;
  for (const TSymmetry& g : *set.Group) {
    MoveSquare(g, square.data(), moved.data());
    Insert(set, moved);
  }
}

bool RunReducedSearch(const TEngineTables& t, const TEngineState& seeded, const TReduction& plan,
                      int workers, TSquareSink sink, void* context, TSearchPath* path) {
  TSearchPath local;
  TSearchPath& report = path != nullptr ? *path : local;
  report.Reduced = false;
  std::vector<TRootNode> roots;
  if (!ReducedRoots(t, seeded, plan, roots, &report.Listing)) return false;
  std::vector<TWorkerShare> shares(static_cast<std::size_t>(std::max(1, workers)));
  SplitForPool(t, workers, shares, roots);
  report.GroupSize = plan.Group.size();
  report.Stabilizer = plan.Keep.size();
  report.Solved = roots.size();

  std::vector<TSquare> found;
  if (!SolveAll(t, roots, workers, shares, plan.MaxSquares, found, report.SolverNodes))
    return false;
  report.Found = found.size();
  std::vector<TRootNode>().swap(roots);

  TOrbitSet orbits;
  orbits.Group = &plan.Group;
  for (const TSquare& square : found) {
    AddOrbitOf(orbits, square);
    if (orbits.Squares.size() > plan.MaxSquares) return false;
  }
  std::vector<TSquare>().swap(found);

  report.Reduced = true;
  HandOnInPlainOrder(t, seeded, orbits.Squares, sink, context);
  return true;
}

bool SearchReduced(const Schema& schema, const TEngineTables& t, const TEngineState& seeded,
                   int workers, TSquareSink sink, void* context, TSearchPath* path) {
  // The plain step stops where a free pair (i, j) has its mirror (j, i)
  // used.  Placements mark pairs in mirrored couples, so a table that starts
  // symmetric stays so on every path and the stop never comes.
  for (int a = 0; a < 8; ++a) {
    for (int b = 0; b < 8; ++b) {
      if (((seeded.Pairs[a] >> b) & 1) != ((seeded.Pairs[b] >> a) & 1)) return false;
    }
  }
  std::vector<TSymmetry> group = SchemaSymmetries(schema);
  if (path != nullptr) path->GroupSize = group.size();
  if (group.size() < 2) return false;
  TReduction plan;
  if (!ChooseReduction(schema, std::move(group), plan)) return false;
  return RunReducedSearch(t, seeded, plan, workers, sink, context, path);
}

}  // namespace odls::engine
