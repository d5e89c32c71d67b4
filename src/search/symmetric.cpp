// The reduced search: the fillings of the chosen cells, the least filling
// of every orbit as a root, and the orbits of the squares found.
#include "search/symmetric.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "search/order.h"
#include "search/pool.h"
#include "search/solver.h"

namespace odls::engine {
namespace {

struct TListing {
  const TEngineTables* Tables;
  const TReduction* Plan;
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
  if (++listing.Steps > listing.Plan->MaxListingSteps) return false;
  if (next == listing.Leaders.size()) {
    listing.Keys->push_back(KeyOf(listing.Digits, listing.Width));
    return listing.Keys->size() <= listing.Plan->MaxFillings;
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

// The squares' hash: the 64 cells as eight words, each folded in by
// xor, a multiply by an odd constant and an xor-shift (the multiplier and
// the shift of the SplitMix64 finalizer; the start is the golden-ratio
// constant 2^64 / phi).  Every bit of every cell reaches the low bits that
// pick the slot.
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

// The table's size is a power of two, at least kFirstSlots, and at least
// twice the squares held: open addressing with linear probing stays short
// at a load of one half or less.
constexpr std::size_t kFirstSlots = 1024;

void Grow(TOrbitSet& set) {
  const std::size_t size = std::max(kFirstSlots, set.Slots.size() * 2);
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
// varies by orders of magnitude.  Measured (bench_fast_search
// --no-reference, the transpose's reduced search, best of 10, two rounds,
// on a loaded 15-core machine): 16 a worker 8.3-13.4 ms on 2 workers and
// 8.0-12.1 ms on 15; 64: 12.3-13.4 ms and 8.4-9.4 ms; 256: 15.4-16.9 ms
// and 11.9-13.4 ms.
constexpr std::size_t kRootsPerWorker = 64;

struct TWorkerShare {
  TSolverScratch Scratch;
  std::vector<TSquare> Found;
};

// RunPool with the worker's share.
template <typename TTask>
void RunOnPool(const TSearch& search, std::size_t n, std::vector<TWorkerShare>& shares,
               const TTask& task) {
  RunPool(search.Workers, n, [&](std::size_t k, int worker) {
    return task(k, shares[static_cast<std::size_t>(worker)]);
  });
}

// The roots split for the workers, each root on a worker of its own, into
// kRootsPerWorker subtrees a worker in all.
void SplitForPool(const TSearch& search, std::vector<TWorkerShare>& shares,
                  std::vector<TRootNode>& roots) {
  if (search.Workers <= 0 || roots.empty()) return;
  const std::size_t target = kRootsPerWorker * static_cast<std::size_t>(search.Workers);
  const std::size_t each = (target + roots.size() - 1) / roots.size();
  std::vector<std::vector<TRootNode>> parts(roots.size());
  RunOnPool(search, roots.size(), shares, [&](std::size_t k, TWorkerShare&) {
    parts[k].assign(1, roots[k]);
    SplitRoots(search.Tables, parts[k], each);
    return true;
  });
  roots.clear();
  for (const std::vector<TRootNode>& part : parts) {
    for (const TRootNode& node : part) {
      // The seeded pair table is symmetric (SearchReduced), so the plain
      // step's stop never comes below it.
      ODLS_ASSERT(!node.Fails);
      roots.push_back(node);
    }
  }
}

// Every completion below the roots, on the search's workers (the caller for
// 0), in no particular order.  False when they number more than `limit`.
bool SolveAll(TSearch& search, const std::vector<TRootNode>& roots,
              std::vector<TWorkerShare>& shares, std::size_t limit, std::vector<TSquare>& found) {
  std::atomic<std::size_t> total{0};
  RunOnPool(search, roots.size(), shares, [&](std::size_t k, TWorkerShare& share) {
    SolveCompletions(search.Tables, roots[k].State, share.Scratch);
    share.Found.insert(share.Found.end(), share.Scratch.Found.begin(), share.Scratch.Found.end());
    const std::size_t n = share.Scratch.Found.size();
    return total.fetch_add(n, std::memory_order_relaxed) + n <= limit;
  });
  for (const TWorkerShare& share : shares) search.Report.SolverNodes += share.Scratch.SolverNodes;
  if (total.load(std::memory_order_relaxed) > limit) return false;
  for (const TWorkerShare& share : shares)
    found.insert(found.end(), share.Found.begin(), share.Found.end());
  return true;
}

// True when the permutation sends every cell of the set into the set, and
// so (being one to one) the set onto itself.
bool SendsOntoItself(const TSymmetry& g, TCellMask cells) {
  bool onto = true;
  ForEachCell(cells, [&](int c) {
    onto = onto && (cells & CellBit(g.To[static_cast<std::size_t>(c)])) != 0;
  });
  return onto;
}

// PlanReduction for the group already in the plan.
bool PlanCells(const Schema& schema, TCellMask cells, TReduction& plan) {
  plan.Cells = cells;
  plan.Open.clear();
  plan.Stabilizer.clear();
  ForEachCell(cells, [&](int c) {
    if (schema[static_cast<std::size_t>(c)] != c) plan.Open.push_back(static_cast<std::int8_t>(c));
  });
  if (plan.Open.size() > kMaxOpen) return false;
  for (std::size_t k = 0; k < plan.Group.size(); ++k) {
    if (SendsOntoItself(plan.Group[k], cells))
      plan.Stabilizer.push_back(static_cast<std::uint16_t>(k));
  }
  return true;
}

}  // namespace

void HandOnInPlainOrder(const TSearch& search, const std::vector<TSquare>& squares) {
  TOrderScratch scratch;
  std::vector<TSquare> sorted;
  sorted.reserve(squares.size());
  // The plain search takes its first step at the start cell without choosing it.
  AppendInPlainOrder(search.Tables, search.Seeded, kStartCell, squares, scratch, sorted);
  for (const TSquare& square : sorted) HandOn(search, square);
}

bool PlanReduction(const Schema& schema, std::vector<TSymmetry> group, TCellMask cells,
                   TReduction& plan) {
  plan.Group = std::move(group);
  plan.Line = -1;
  return PlanCells(schema, cells, plan);
}

TCellMask LineWithPartners(const Schema& schema, int line) {
  ODLS_ASSERT(line >= 0 && line < kGridLines);
  const TCellMask cells = line < 8            ? kRow0Cells << (8 * line)
                          : line < kDiagSlot  ? kCol0Cells << (line - 8)
                          : line == kDiagSlot ? kDiagCells
                                              : kAntiDiagCells;
  TCellMask closed = cells;
  ForEachCell(cells, [&](int c) { closed |= CellBit(schema[static_cast<std::size_t>(c)]); });
  return closed;
}

// The candidates are the kGridLines lines (8 rows, 8 columns, 2 diagonals),
// each closed under the schema.  Measured on the transpose's whole tree, one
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
  std::size_t bestStabilizer = 1;
  std::size_t bestOpen = 0;
  for (int line = 0; line < kGridLines; ++line) {
    if (!PlanCells(schema, LineWithPartners(schema, line), plan)) continue;
    const std::size_t stabilizer = plan.Stabilizer.size();
    if (plan.Open.empty() || stabilizer < bestStabilizer) continue;
    if (stabilizer == bestStabilizer && (best < 0 || plan.Open.size() >= bestOpen)) continue;
    best = line;
    bestStabilizer = stabilizer;
    bestOpen = plan.Open.size();
  }
  if (best < 0) {
    plan.Line = -1;
    return false;
  }
  const bool planned =
      PlanReduction(schema, std::move(plan.Group), LineWithPartners(schema, best), plan);
  plan.Line = best;
  return planned;
}

bool ReducedRoots(const TSearch& search, std::vector<TRootNode>& roots, TReductionStats* stats) {
  const TEngineTables& t = search.Tables;
  const TReduction& plan = *search.Plan;
  roots.clear();
  TListing listing;
  listing.Tables = &t;
  listing.Plan = &plan;
  std::memset(listing.Position, -1, sizeof listing.Position);
  listing.Width = plan.Open.size();
  ODLS_ASSERT(listing.Width <= kMaxOpen);
  for (std::size_t q = 0; q < plan.Open.size(); ++q) {
    const int c = plan.Open[q];
    listing.Position[c] = static_cast<std::int8_t>(q);
    if (t.Image[c] > c) listing.Leaders.push_back(static_cast<std::int8_t>(c));
  }
  std::vector<std::uint64_t> keys;
  listing.Keys = &keys;
  if (!ListFillings(listing, search.Seeded, 0)) return false;
  std::sort(keys.begin(), keys.end());

  // For every symmetry h of the stabilizer, the position in Open of the
  // cell that h sends to each position: h(A) at Open[q] is
  // Rename[A at Open[From[q]]].  h sends R onto R and fixed cells to fixed
  // cells, so the open cells of R onto themselves: every image position
  // lies inside R.
  const std::size_t width = listing.Width;
  const std::size_t kept = plan.Stabilizer.size();
  std::vector<std::uint8_t> from(kept * width);
  for (std::size_t k = 0; k < kept; ++k) {
    const TSymmetry& h = plan.Group[plan.Stabilizer[k]];
    for (std::size_t q = 0; q < width; ++q) {
      const int target = listing.Position[h.To[static_cast<std::size_t>(plan.Open[q])]];
      ODLS_ASSERT(target >= 0 && static_cast<std::size_t>(target) < width);
      from[k * width + static_cast<std::size_t>(target)] = static_cast<std::uint8_t>(q);
    }
  }
  std::vector<bool> reached(keys.size(), false);
  std::size_t orbits = 0;
  std::uint8_t digits[kMaxOpen];
  std::uint8_t moved[kMaxOpen];
  for (std::size_t n = 0; n < keys.size(); ++n) {
    if (reached[n]) continue;
    ++orbits;
    DigitsOf(keys[n], width, digits);
    for (std::size_t k = 0; k < kept; ++k) {
      const TSymmetry& h = plan.Group[plan.Stabilizer[k]];
      for (std::size_t q = 0; q < width; ++q)
        moved[q] = static_cast<std::uint8_t>(h.Rename[digits[from[k * width + q]]]);
      const std::uint64_t image = KeyOf(moved, width);
      const auto at = std::lower_bound(keys.begin(), keys.end(), image);
      // The symmetries keep the lines and the pairs: the image of a filling
      // is a filling.  A broken map or renaming fails here in checked
      // builds; elsewhere the search gives way to the whole tree.
      const bool isFilling = at != keys.end() && *at == image;
      ODLS_ASSERT(isFilling);
      if (!isFilling) return false;
      reached[static_cast<std::size_t>(at - keys.begin())] = true;
    }
    TRootNode root{search.Seeded, -1, false};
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
    stats->Orbits = orbits;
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

namespace {

// In checked builds: the square is a completion of the seeded state, every
// pair placed as the plain step allows it (PlacePair's contracts) and every
// mask of the complete state as its cells give it (CheckStateMasks).
void CheckCompletion(const TSearch& search, const TSquare& square) {
  if constexpr (kCheckInvariants) {
    const TEngineTables& t = search.Tables;
    for (int k = 0; k < t.Fixed.Count; ++k)
      ODLS_ASSERT(square[static_cast<std::size_t>(t.Fixed.Cells[k])] == k);
    TEngineState s = search.Seeded;
    ForEachCell(s.Empty & t.Leaders, [&](int c) {
      PlacePair(t, s, c, square[static_cast<std::size_t>(c)],
                square[static_cast<std::size_t>(t.Image[c])]);
    });
    ODLS_ASSERT(s.Empty == 0);
    CheckStateMasks(t, s, true);
  } else {
    static_cast<void>(search);
    static_cast<void>(square);
  }
}

}  // namespace

bool RunReducedSearch(TSearch& search) {
  const TReduction& plan = *search.Plan;
  TSearchReport& report = search.Report;
  report.Reduced = false;
  report.GroupSize = plan.Group.size();
  report.Stabilizer = plan.Stabilizer.size();
  report.Line = plan.Line;
  std::vector<TRootNode> roots;
  if (!ReducedRoots(search, roots, &report.Listing)) return false;
  std::vector<TWorkerShare> shares(static_cast<std::size_t>(std::max(1, search.Workers)));
  SplitForPool(search, shares, roots);
  report.Solved = roots.size();

  std::vector<TSquare> found;
  if (!SolveAll(search, roots, shares, plan.MaxSquares, found)) return false;
  report.Found = found.size();
  std::vector<TRootNode>().swap(roots);

  TOrbitSet orbits;
  orbits.Group = &plan.Group;
  for (const TSquare& square : found) {
    AddOrbitOf(orbits, square);
    if (orbits.Squares.size() > plan.MaxSquares) return false;
  }
  std::vector<TSquare>().swap(found);
  for (const TSquare& square : orbits.Squares) CheckCompletion(search, square);

  report.Reduced = true;
  HandOnInPlainOrder(search, orbits.Squares);
  return true;
}

bool SearchReduced(const Schema& schema, TSearch& search) {
  // Condition 1: the plain step stops where a free pair (i, j) has its
  // mirror (j, i) used.  Placements mark pairs in mirrored couples, so a
  // table that starts symmetric stays so on every path and the stop never
  // comes.
  const TEngineState& seeded = search.Seeded;
  for (int a = 0; a < 8; ++a) {
    for (int b = 0; b < 8; ++b) {
      if (((seeded.Pairs[a] >> b) & 1) != ((seeded.Pairs[b] >> a) & 1)) return false;
    }
  }
  std::vector<TSymmetry> group = SchemaSymmetries(schema);
  search.Report.GroupSize = group.size();
  if (group.size() < 2) return false;  // condition 2
  TReduction plan;
  if (!ChooseReduction(schema, std::move(group), plan)) return false;  // condition 3
  ODLS_ASSERT(plan.Stabilizer.size() > 1);
  search.Plan = &plan;
  const bool reduced = RunReducedSearch(search);  // conditions 4 and 5 give false
  search.Plan = nullptr;
  return reduced;
}

}  // namespace odls::engine
