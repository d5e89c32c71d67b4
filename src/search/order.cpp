// The plain search's order: the walk of the top of the tree and the order
// of the squares below a node.
#include "search/order.h"

#include <algorithm>

#include "search/solver.h"

namespace odls::engine {
namespace {

// The values a whose pair (a, j) is used.
TValueMask UsedBackTo(const TEngineState& s, int j) {
  TValueMask back = 0;
  for (int a = 0; a < 8; ++a) {
    if ((s.Pairs[a] & ValueBit(j)) != 0) back |= ValueBit(a);
  }
  return back;
}

// Appends the children of a plain search node, in the plain order, leaving
// out those proved dead.  False when the plain step stops with the
// invariant failure; the failing node is then appended last.
bool ExpandAsPlain(const TEngineTables& t, const TRootNode& node, std::vector<TRootNode>& out) {
  const TEngineState& s = node.State;
  const int c = node.Cell;
  const auto addChild = [&](int i, int j) {
    TRootNode child{s, -1, false};
    PlacePair(t, child.State, c, i, j);
    CheckStateMasks(t, child.State, true);
    if (ProvedDead(t, child.State)) return;
    child.Cell = static_cast<std::int8_t>(ChooseCellAsPlain(t, child.State));
    out.push_back(child);
  };
  return ForEachPlainOption(t, s, c, [&](int i, TValueMask js) {
    // The plain step's check of the pair table: it stops at the first
    // j != i whose pair (i, j) is unused and (j, i) used, before it tests
    // whether j is free.  PlacePair marks both (i, j) and (j, i), so the
    // table stays symmetric and this cannot happen; it is kept for fidelity
    // with the plain search.
    const auto asymmetric = static_cast<TValueMask>(UsedBackTo(s, i) & ~s.Pairs[i]);
    if (asymmetric == 0) {
      ForEachValue(js, [&](int j) { addChild(i, j); });
      return true;
    }
    const int stop = LowestValue(asymmetric);
    ForEachValue(static_cast<TValueMask>(js & (ValueBit(stop) - 1)),
                 [&](int j) { addChild(i, j); });
    out.push_back(TRootNode{s, static_cast<std::int8_t>(c), true});
    return false;
  });
}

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

void SplitRoots(const TEngineTables& t, std::vector<TRootNode>& roots, std::size_t target) {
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

void SplitTree(const TEngineTables& t, const TEngineState& seeded, std::size_t target,
               std::vector<TRootNode>& roots) {
  roots.clear();
  // The plain search takes its first step at the start cell without
  // choosing it.
  roots.push_back(TRootNode{seeded, static_cast<std::int8_t>(kStartCell), false});
  SplitRoots(t, roots, target);
}

void AppendInPlainOrder(const TEngineTables& t, const TEngineState& from, int cell,
                        const std::vector<TSquare>& squares, TOrderScratch& scratch,
                        std::vector<TSquare>& out) {
  const std::size_t n = squares.size();
  if (n == 0) return;
  // The plain search places (i, j) at `cell` in increasing order of i * 8 + j
  // and takes the next cell by its own rule: the squares are sorted by their
  // placement at the cell, and every group of more than one that agrees there
  // is sorted the same way below the child state they share.  A frame is a
  // group waiting for its next subgroup; each frame below the first has one
  // more pair placed than the frame under it, so the stack never holds more
  // than kMaxPlainFrames, and nothing here recurses.
  std::vector<std::uint32_t>& order = scratch.Order;
  std::vector<TPlainOrderFrame>& frames = scratch.Frames;
  order.resize(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<std::uint32_t>(k);
  frames.clear();
  frames.reserve(kMaxPlainFrames);
  const auto placedAt = [&](std::uint32_t k, int c) {
    const TSquare& square = squares[k];
    return square[static_cast<std::size_t>(c)] * 8 + square[static_cast<std::size_t>(t.Image[c])];
  };
  const auto open = [&](const TEngineState& s, int c, std::uint32_t begin, std::uint32_t end) {
    if (end - begin == 1) {
      out.push_back(squares[order[begin]]);
      return;
    }
    // Two squares on one path to a complete state are the same square.
    ODLS_ASSERT(c >= 0);
    ODLS_ASSERT(frames.size() < kMaxPlainFrames);
    std::sort(order.begin() + begin, order.begin() + end,
              [&](std::uint32_t a, std::uint32_t b) { return placedAt(a, c) < placedAt(b, c); });
    frames.push_back(TPlainOrderFrame{s, begin, end, begin, static_cast<std::int8_t>(c)});
  };
  open(from, cell, 0, static_cast<std::uint32_t>(n));
  while (!frames.empty()) {
    TPlainOrderFrame& top = frames.back();
    if (top.Next == top.End) {
      frames.pop_back();
      continue;
    }
    const std::uint32_t begin = top.Next;
    const int placed = placedAt(order[begin], top.Cell);
    std::uint32_t end = begin + 1;
    while (end != top.End && placedAt(order[end], top.Cell) == placed) ++end;
    top.Next = end;
    if (end - begin == 1) {
      out.push_back(squares[order[begin]]);
      continue;
    }
    TEngineState child = top.State;  // `top` is not read after the push below
    PlacePair(t, child, top.Cell, placed / 8, placed % 8);
    open(child, ChooseCellAsPlain(t, child), begin, end);
  }
}

}  // namespace odls::engine
