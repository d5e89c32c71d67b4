// The solver of the fast mate search: forced choices followed to a
// fixpoint by named rules, then a branch on the smallest choice left.
#include "search/solver.h"

#include <algorithm>
#include <vector>

namespace odls::engine {
namespace {

// With the transpose, B's lines through a cell are read as A's lines
// through its image (FreeInBOf) and LineB is not kept by the solver
// (measured on the whole transpose tree, one thread: 5.73-5.78 s keeping
// LineB, 5.64-5.68 s reading A's lines).

// One placement of a branch: PlacePair(Cell, First, Second).
struct TPlacement {
  std::int8_t Cell;
  std::int8_t First;   // A at Cell
  std::int8_t Second;  // A at Schema[Cell]
};

// What the rules leave to branch on.
struct TBranch {
  enum class TKind : std::uint8_t {
    Complete,   // nothing: the square pair is complete
    CellPair,   // every (i, j) left for the cell pair of leader Cell
    ValuePair,  // First at x and Second at Schema[x], for every x of Cells
    LoneValue,  // First at Cell, and at Schema[Cell] one of SecondValues
  };
  TKind Kind = TKind::Complete;
  int Cell = -1;
  int First = 0;
  int Second = 0;
  TCellMask Cells = 0;
  TValueMask SecondValues = 0;
};

// The best branch offered so far: the one with the fewest placements.  A
// later offer wins only with strictly fewer, so among equals the first rule
// (and within it the first candidate) keeps the branch.
struct TBestBranch {
  // No offer yet: above every count offered (at most 64 placements) and
  // every key of TOpenValuePairs::FewestKey (at most 64 * 32 + 27).
  static constexpr int kNone = 1 << 20;
  static_assert(kNone > 64 * 32 + 27);
  int Least = kNone;
  TBranch Branch;

  void Offer(int placements, const TBranch& branch) {
    if (placements < Least) {
      Least = placements;
      Branch = branch;
    }
  }
  // Below 3 no rule can offer better: 2 is the least a branch has (1 is
  // forced and placed at once).
  bool WantsMore() const { return Least > 2; }
};

// The outcome of one rule on the state.
enum class TRule : std::uint8_t {
  Dead,    // no completion exists
  Placed,  // forced placements were made: the rules start over
  Open,    // nothing forced; the rule may have offered a branch
};

// The number of placements left for the cell pair of leader c (the plain
// step's options, ForEachPlainOption), and the last of them in (onlyI, onlyJ).
template <bool kTranspose>
inline int CellOptions(const TEngineTables& t, const TEngineState& s, int c, int& onlyI,
                       int& onlyJ) {
  int options = 0;
  ForEachPlainOption<kTranspose>(t, s, c, [&](int i, TValueMask js) {
    if (js != 0) {
      options += CountValues(js);
      onlyI = i;
      onlyJ = LowestValue(js);
    }
    return true;
  });
  return options;
}

// Rule 1: every value lies once on every line of A and of B, so it must
// still have a place on each.  With the transpose the lines of B are those
// of A, and the columns of Able[v] are the rows of AbleImage[v], so only
// byte-wise row tests remain (measured on the whole transpose tree, one
// thread: 6.80-6.85 s with column folds, 6.63-6.68 s with row tests).
template <bool kTranspose>
inline bool EveryValueMeetsEveryLine(const TEngineState& s) {
  for (int v = 0; v < 8; ++v) {
    const TCellMask all = s.Able[v];
    const bool meets = kTranspose ? HitsEveryRow(all) && HitsEveryRow(s.AbleImage[v]) &&
                                        (all & kDiagCells) != 0 && (all & kAntiDiagCells) != 0
                                  : HitsEveryLine(all) && HitsEveryLine(s.AbleImage[v]);
    if (!meets) return false;
  }
  return true;
}

// The unused value pairs (a, b), a < b, with the cells x where A[x] = a and
// A[Schema[x]] = b are allowed (a filled cell never shows for an unused
// pair).
struct TOpenValuePairs {
  int Count = 0;
  bool AnySingle = false;              // some pair has one cell left
  int FewestKey = TBestBranch::kNone;  // least of (cells of pair k) * 32 + k
  TCellMask Cells[28];
  std::uint8_t First[28];
  std::uint8_t Second[28];
};

// Rule 2: every value pair (a, b), a != b, is held by exactly one cell pair.
// Lists the unused pairs; a pair with no cell left is dead.  The pair table
// is read as one word, its unused upper half scanned bit by bit (measured
// on the whole transpose tree, one thread: 6.63-6.68 s with a loop over all
// (a, b), 6.18-6.60 s on a loaded machine so), and every pair is listed
// before any is placed, without early branches (7.17-7.29 s placing as
// found, 6.80-6.85 s listing first).
inline bool ListOpenValuePairs(const TEngineState& s, TOpenValuePairs& pairs) {
  for (std::uint64_t open = ~PairWord(s.Pairs) & kUpperPairs; open != 0;) {
    const int bit = PopLowestBit(open);
    const int a = bit >> 3;
    const int b = bit & 7;
    const TCellMask cells = s.Able[a] & s.AbleImage[b];
    if (cells == 0) return false;
    pairs.AnySingle |= IsSingleBit(cells);
    pairs.FewestKey = std::min(pairs.FewestKey, CountBits(cells) * 32 + pairs.Count);
    pairs.Cells[pairs.Count] = cells;
    pairs.First[pairs.Count] = static_cast<std::uint8_t>(a);
    pairs.Second[pairs.Count] = static_cast<std::uint8_t>(b);
    ++pairs.Count;
  }
  return true;
}

// Rule 2, forcing: places every listed pair with one cell left, in one
// sweep.  Every listed pair stays unused until it is placed itself; its
// cells are read afresh after the placements before it.
template <bool kTranspose>
inline TRule PlaceSingleValuePairs(const TEngineTables& t, TEngineState& s,
                                   const TOpenValuePairs& pairs) {
  for (int k = 0; k < pairs.Count; ++k) {
    const TCellMask cells = s.Able[pairs.First[k]] & s.AbleImage[pairs.Second[k]];
    if (cells == 0) return TRule::Dead;
    if (IsSingleBit(cells))
      PlacePair<!kTranspose>(t, s, LowestBit(cells), pairs.First[k], pairs.Second[k]);
  }
  return TRule::Placed;
}

// Rule 2, choice: the value pair with the fewest cells (the first among
// equals) is offered as a branch.
inline void OfferFewestValuePair(const TOpenValuePairs& pairs, TBestBranch& best) {
  if (pairs.Count == 0) return;
  const int k = pairs.FewestKey % 32;
  TBranch branch;
  branch.Kind = TBranch::TKind::ValuePair;
  branch.First = pairs.First[k];
  branch.Second = pairs.Second[k];
  branch.Cells = pairs.Cells[k];
  best.Offer(pairs.FewestKey / 32, branch);
}

// Rule 3: a cell pair takes exactly one (i, j).  The value-pair masks
// count the placements of every cell pair, bit-sliced: at least one, at
// least two, at least three.  A cell pair of leader c is placed by (a, b)
// when c shows for (a, b) or for (b, a); with the transpose, c shows for
// (b, a) exactly when Schema[c] shows for (a, b), so each mask is taken
// once and the lower triangle folded onto the leaders by a transposition.
// A cell pair with none is dead, one with a single placement is placed, and
// the first with two is offered.
template <bool kTranspose>
inline TRule ApplyCellPairCounts(const TEngineTables& t, TEngineState& s,
                                 const TOpenValuePairs& pairs, TBestBranch& best) {
  const TCellMask open = s.Empty & t.Leaders;
  TCellMask once = 0;
  TCellMask twice = 0;
  TCellMask thrice = 0;
  for (int k = 0; k < pairs.Count; ++k) {
    const TCellMask cells = pairs.Cells[k];
    thrice |= twice & cells;
    twice |= once & cells;
    once |= cells;
    if (!kTranspose) {
      const TCellMask back = s.Able[pairs.Second[k]] & s.AbleImage[pairs.First[k]];
      thrice |= twice & back;
      twice |= once & back;
      once |= back;
    }
  }
  if (kTranspose) {
    const TCellMask once2 = TransposeCells(once);
    const TCellMask twice2 = TransposeCells(twice);
    const TCellMask thrice2 = TransposeCells(thrice);
    thrice = thrice | thrice2 | (twice & once2) | (once & twice2);
    twice = twice | twice2 | (once & once2);
    once = once | once2;
  }
  once &= open;
  twice &= open;
  thrice &= open;
  if ((open & ~once) != 0) return TRule::Dead;
  const TCellMask lone = open & ~twice;
  if (lone != 0) {
    int i = 0;
    int j = 0;
    const int c = LowestBit(lone);
    CellOptions<kTranspose>(t, s, c, i, j);
    PlacePair<!kTranspose>(t, s, c, i, j);
    return TRule::Placed;
  }
  const TCellMask two = twice & ~thrice;
  if (two != 0) {
    TBranch branch;
    branch.Kind = TBranch::TKind::CellPair;
    branch.Cell = LowestBit(two);
    best.Offer(2, branch);
  }
  return TRule::Open;
}

// Rule 4: a value missing from a line of A (of B) with one cell left for it
// there: A at that cell is the value, A at its image one of the values
// allowed there whose pair with it is unused.  None is dead, one is placed,
// more are offered.  Applied only while no choice of two is at hand: it then
// rarely forces or cuts enough to repay the search for such values
// (measured on the whole transpose tree, one thread: 6.05-6.11 s applied
// always, 5.70-5.76 s so).
template <bool kTranspose>
inline TRule ApplyLoneValues(const TEngineTables& t, TEngineState& s, TBestBranch& best) {
  for (int v = 0; v < 8 && best.WantsMore(); ++v) {
    for (int side = 0; side < (kTranspose ? 1 : 2); ++side) {
      const TCellMask all = side == 0 ? s.Able[v] : s.AbleImage[v];
      TCellMask singles;
      if (kTranspose) {
        // The empty cells are symmetric under the transpose, and the
        // columns of Able[v] are the rows of AbleImage[v].
        const TCellMask allT = s.AbleImage[v];
        singles = LoneCellsOfMissingRows(all & s.Empty, all & ~s.Empty) |
                  LoneCellsOfMissingDiagonals(all & s.Empty, all & ~s.Empty);
        const TCellMask columns = LoneCellsOfMissingRows(allT & s.Empty, allT & ~s.Empty);
        if (columns != 0) singles |= TransposeCells(columns);
      } else {
        singles = LoneCellsOfMissingLines(all & s.Empty, all & ~s.Empty);
      }
      if (singles == 0) continue;
      int x = LowestBit(singles);
      if (side == 1) x = t.Image[x];
      const int y = t.Image[x];
      const auto seconds =
          static_cast<TValueMask>(FreeInA(t, s, y) & FreeInBOf<kTranspose>(t, s, x) & ~s.Pairs[v]);
      const int options = CountValues(seconds);
      if (options == 0) return TRule::Dead;
      if (options == 1) {
        PlacePair<!kTranspose>(t, s, x, v, LowestValue(seconds));
        return TRule::Placed;
      }
      TBranch branch;
      branch.Kind = TBranch::TKind::LoneValue;
      branch.Cell = x;
      branch.First = v;
      branch.SecondValues = seconds;
      best.Offer(options, branch);
    }
  }
  return TRule::Open;
}

// Rule 5, the last resort while no choice of two is at hand: the cell pair
// with the fewest placements, if it beats the offers so far.
template <bool kTranspose>
inline void OfferFewestCellPair(const TEngineTables& t, const TEngineState& s, TBestBranch& best) {
  if (!best.WantsMore()) return;
  ForEachCell(s.Empty & t.Leaders, [&](int c) {
    int i = 0;
    int j = 0;
    TBranch branch;
    branch.Kind = TBranch::TKind::CellPair;
    branch.Cell = c;
    best.Offer(CellOptions<kTranspose>(t, s, c, i, j), branch);
  });
}

// Follows forced choices to a fixpoint and tests the necessary conditions of
// a completion.  False: no completion exists.  True: `branch` names the
// choice with the fewest placements left (at least 2), or is Complete when
// the square pair is complete.  Every rule holds in every completion of the
// state, so no completion is lost.
//
// kTranspose: the schema is the transpose, B is A transposed, and every test on
// the lines of B is the same test on the lines of A; it is left out.
template <bool kTranspose>
bool Propagate(const TEngineTables& t, TEngineState& s, TBranch& branch) {
  for (;;) {
    if (!EveryValueMeetsEveryLine<kTranspose>(s)) return false;
    TOpenValuePairs pairs;
    if (!ListOpenValuePairs(s, pairs)) return false;
    if (pairs.AnySingle) {
      if (PlaceSingleValuePairs<kTranspose>(t, s, pairs) == TRule::Dead) return false;
      continue;
    }
    TBestBranch best;
    OfferFewestValuePair(pairs, best);
    TRule rule = ApplyCellPairCounts<kTranspose>(t, s, pairs, best);
    if (rule == TRule::Open) rule = ApplyLoneValues<kTranspose>(t, s, best);
    if (rule == TRule::Dead) return false;
    if (rule == TRule::Placed) continue;
    OfferFewestCellPair<kTranspose>(t, s, best);
    branch = best.Branch;
    return true;
  }
}

// The placements a branch chooses between, in the order they are solved.
template <bool kTranspose>
int ListPlacements(const TEngineTables& t, const TEngineState& s, const TBranch& branch,
                   TPlacement (&list)[64]) {
  int count = 0;
  const auto add = [&](int cell, int first, int second) {
    list[count++] = TPlacement{static_cast<std::int8_t>(cell), static_cast<std::int8_t>(first),
                               static_cast<std::int8_t>(second)};
  };
  switch (branch.Kind) {
    case TBranch::TKind::Complete:
      break;
    case TBranch::TKind::CellPair:
      ForEachPlainPlacement<kTranspose>(t, s, branch.Cell,
                                        [&](int i, int j) { add(branch.Cell, i, j); });
      break;
    case TBranch::TKind::ValuePair:
      ForEachCell(branch.Cells, [&](int x) { add(x, branch.First, branch.Second); });
      break;
    case TBranch::TKind::LoneValue:
      ForEachValue(branch.SecondValues, [&](int j) { add(branch.Cell, branch.First, j); });
      break;
  }
  return count;
}

void RecordSquare(const TEngineState& s, std::vector<TSquare>& found) {
  TSquare square;
  for (int v = 0; v < 8; ++v) {
    ForEachCell(s.Able[v], [&](int cell) {
      square[static_cast<std::size_t>(cell)] = static_cast<std::int8_t>(v);
    });
  }
  found.push_back(square);
}

template <bool kTranspose>
void Solve(const TEngineTables& t, TEngineState& s, TSolverScratch& scratch);

// Solves every placement of the list in turn.  The last is solved in s
// itself, which is not read again: no copy (measured on the whole transpose
// tree, one thread: 5.76-5.81 s copying for every child, 5.63-5.66 s so).
template <bool kTranspose>
void BranchOn(const TEngineTables& t, TEngineState& s, const TPlacement* list, int count,
              TSolverScratch& scratch) {
  for (int k = 0; k + 1 < count; ++k) {
    TEngineState child = s;
    PlacePair<!kTranspose>(t, child, list[k].Cell, list[k].First, list[k].Second);
    Solve<kTranspose>(t, child, scratch);
  }
  if (count > 0) {
    PlacePair<!kTranspose>(t, s, list[count - 1].Cell, list[count - 1].First,
                           list[count - 1].Second);
    Solve<kTranspose>(t, s, scratch);
  }
}

// All completions of s (which it may change), in no particular order.
template <bool kTranspose>
void Solve(const TEngineTables& t, TEngineState& s, TSolverScratch& scratch) {
  ++scratch.SolverNodes;
  if constexpr (kCheckInvariants) {
    if (++scratch.NodesSinceCheck >= kCheckEveryNodes) {
      scratch.NodesSinceCheck = 0;
      CheckStateMasks(t, s, !kTranspose);
    }
  }
  TBranch branch;
  if (!Propagate<kTranspose>(t, s, branch)) return;
  if (branch.Kind == TBranch::TKind::Complete) {
    ODLS_ASSERT(s.Empty == 0);
    CheckStateMasks(t, s, !kTranspose);
    RecordSquare(s, scratch.Found);
    return;
  }
  TPlacement list[64];
  const int count = ListPlacements<kTranspose>(t, s, branch, list);
  ODLS_ASSERT(count >= 2);
  BranchOn<kTranspose>(t, s, list, count, scratch);
}

}  // namespace

bool ProvedDead(const TEngineTables& t, const TEngineState& s) {
  TEngineState copy = s;
  TBranch branch;
  return t.Transpose ? !Propagate<true>(t, copy, branch) : !Propagate<false>(t, copy, branch);
}

void SolveCompletions(const TEngineTables& t, const TEngineState& from, TSolverScratch& scratch) {
  scratch.Found.clear();
  CheckStateMasks(t, from, true);
  TEngineState s = from;
  if (t.Transpose) {
    Solve<true>(t, s, scratch);
  } else {
    Solve<false>(t, s, scratch);
  }
}

}  // namespace odls::engine
