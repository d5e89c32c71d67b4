// The plain search's order: the walk of the top of the tree, the order of
// the squares below a root, and the transpose half.
#include "search/order.h"

#include <algorithm>
#include <cstring>

namespace odls::engine {
namespace {

// Appends the children of a plain search node, in the plain order, leaving
// out those proved dead.  False when the plain step stops with the
// invariant failure; the failing node is then appended last.
bool ExpandAsPlain(const TEngineTables& t, const TRootNode& node, std::vector<TRootNode>& out) {
  const TEngineState& s = node.State;
  const int c = node.Cell;
  const int m = t.Image[c];
  const TValueMask first = FreeInA(t, s, c) & FreeInB(t, s, m);
  const TValueMask second = FreeInA(t, s, m) & FreeInB(t, s, c);
  for (int i = 0; i < 8; ++i) {
    if ((first & ValueBit(i)) == 0) continue;
    for (int j = 0; j < 8; ++j) {
      if (j == i || (s.Pairs[i] & ValueBit(j)) != 0) continue;
      // The plain step's check of the pair table.  PlacePair marks both
      // (i, j) and (j, i), so the table stays symmetric and this cannot
      // happen; it is kept for fidelity with the plain search, which stops
      // here with its invariant failure.
      if ((s.Pairs[j] & ValueBit(i)) != 0) {
        out.push_back(TRootNode{s, static_cast<std::int8_t>(c), true});
        return false;
      }
      if ((second & ValueBit(j)) == 0) continue;
      TRootNode child{s, -1, false};
      PlacePair(t, child.State, c, i, j);
      CheckStateMasks(t, child.State, true);
      if (ProvedDead(t, child.State)) continue;
      child.Cell = static_cast<std::int8_t>(ChooseCellAsPlain(t, child.State));
      out.push_back(child);
    }
  }
  return true;
}

// The value of A at a filled cell of the state; -1 when the cell is empty.
int ValueAt(const TEngineState& s, int cell) {
  if ((s.Empty & CellBit(cell)) != 0) return -1;
  for (int v = 0; v < 8; ++v) {
    if ((s.Able[v] & CellBit(cell)) != 0) return v;
  }
  return -1;
}

// The cell (0, 1) that the first step fills with j under the transpose.
constexpr int kStartImage = TransposedCell(kStartCell);

}  // namespace

int ChooseCellAsPlain(const TEngineTables& t, const TEngineState& s) {
  int result = -1;
  int least = 65;
  for (TCellMask empty = s.Empty; empty != 0; empty = DropLowestBit(empty)) {
    const int x = LowestBit(empty);
    const TValueMask inB = FreeInB(t, s, x);
    int count = 0;
    ForEachValue(FreeInA(t, s, x),
                 [&](int i) { count += CountValues(static_cast<TValueMask>(inB & ~s.Pairs[i])); });
    if (count < least) {
      least = count;
      result = x;
      if (count < 2) return result;
    }
  }
  return result;
}

void SplitTree(const TEngineTables& t, const TEngineState& seeded, std::size_t target,
               std::vector<TRootNode>& roots) {
  roots.clear();
  // The plain search takes its first step at the start cell without
  // choosing it.
  roots.push_back(TRootNode{seeded, static_cast<std::int8_t>(kStartCell), false});
  std::vector<TRootNode> next;
  while (roots.size() < target) {
    next.clear();
    bool grew = false;
    for (const TRootNode& node : roots) {
      if (node.Cell < 0 || node.Fails) {
        next.push_back(node);
        continue;
      }
      grew = true;
      if (!ExpandAsPlain(t, node, next)) break;
    }
    roots.swap(next);
    if (!grew || (!roots.empty() && roots.back().Fails)) break;
  }
}

void AppendInPlainOrder(const TEngineTables& t, const TEngineState& from, int cell,
                        const std::vector<TSquare>& squares, TRootScratch& scratch,
                        std::vector<TSquare>& out) {
  const std::size_t n = squares.size();
  if (n == 0) return;
  if (n == 1) {
    out.push_back(squares[0]);
    return;
  }
  // The plain search reaches the squares in the order of the (i, j) chosen
  // along their paths, the cells being chosen by the plain rule.
  scratch.Keys.resize(n);
  scratch.Order.resize(n);
  const std::size_t depth = static_cast<std::size_t>(CountBits(from.Empty)) / 2;
  ODLS_ASSERT(depth <= scratch.Keys[0].size());
  for (std::size_t k = 0; k < n; ++k) {
    const TSquare& square = squares[k];
    auto& key = scratch.Keys[k];
    TEngineState walk = from;
    std::size_t d = 0;
    for (int x = cell; x >= 0; x = ChooseCellAsPlain(t, walk)) {
      const int i = square[static_cast<std::size_t>(x)];
      const int j = square[static_cast<std::size_t>(t.Image[x])];
      ODLS_ASSERT(d < depth);
      key[d++] = static_cast<std::uint8_t>(i * 8 + j);
      PlacePair(t, walk, x, i, j);
    }
    ODLS_ASSERT(d == depth);
    scratch.Order[k] = static_cast<std::uint32_t>(k);
  }
  std::sort(scratch.Order.begin(), scratch.Order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::memcmp(scratch.Keys[a].data(), scratch.Keys[b].data(), depth) < 0;
  });
  for (std::uint32_t k : scratch.Order) out.push_back(squares[k]);
}

TMirrorPlan::TMirrorPlan(const TEngineTables& tables, const std::vector<TRootNode>& roots,
                         bool fails)
    : Tables(tables), Use(tables.Mirror && !fails) {
  if (!Use) return;
  Group.resize(roots.size());
  for (std::size_t k = 0; k < roots.size(); ++k) {
    const int i = ValueAt(roots[k].State, kStartCell);
    const int j = ValueAt(roots[k].State, kStartImage);
    if (i < 0 || j < 0) {
      Use = false;
      return;
    }
    Group[k] = static_cast<std::int8_t>(i * 8 + j);
  }
  SeedState(tables, Seeded);
}

void TMirrorPlan::HandOnBefore(std::size_t k, TSquareSink sink, void* context) {
  if (!Use) return;
  const int group = Group[k];
  HandOnMirroredBelow(IsMirroredGroup(group) ? group + 1 : group, sink, context);
}

void TMirrorPlan::HandOn(const std::vector<TSquare>& squares, TSquareSink sink, void* context) {
  if (Use) {
    for (const TSquare& square : squares) {
      TSquare transposed;
      for (int x = 0; x < 64; ++x) {
        transposed[static_cast<std::size_t>(x)] =
            square[static_cast<std::size_t>(TransposedCell(x))];
      }
      const int group = transposed[kStartCell] * 8 + transposed[kStartImage];
      ODLS_ASSERT(IsMirroredGroup(group));
      Buffered[group].push_back(transposed);
    }
  }
  for (const TSquare& square : squares) sink(square.data(), context);
}

void TMirrorPlan::HandOnRest(TSquareSink sink, void* context) {
  if (Use) HandOnMirroredBelow(64, sink, context);
}

void TMirrorPlan::HandOnMirroredBelow(int limit, TSquareSink sink, void* context) {
  for (; HandedOn < limit; ++HandedOn) {
    std::vector<TSquare>& buffered = Buffered[HandedOn];
    if (buffered.empty()) continue;
    Sorted.clear();
    AppendInPlainOrder(Tables, Seeded, kStartCell, buffered, Scratch, Sorted);
    for (const TSquare& square : Sorted) sink(square.data(), context);
    std::vector<TSquare>().swap(buffered);
  }
}

}  // namespace odls::engine
