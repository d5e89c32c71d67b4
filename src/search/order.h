// The plain search's order, as the fast engine reproduces it: the walk of
// the top of the plain tree into subtree roots and the order of the squares
// below a node.  The pool only runs these; it decides no order itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/state.h"

namespace odls::engine {

// One node of the plain search tree handed to the solver: the state as the
// plain step at Cell finds it.  Cell is -1 when the state is complete.
struct TRootNode {
  TEngineState State;
  std::int8_t Cell;
  bool Fails;  // the plain search stops with the invariant failure here
};

// A group of squares that AppendInPlainOrder has yet to split: the squares
// order[Begin, End) agree on every placement that led to State, whose plain
// step is at Cell; order[Begin, Next) are handed on.
struct TPlainOrderFrame {
  TEngineState State;
  std::uint32_t Begin;
  std::uint32_t End;
  std::uint32_t Next;
  std::int8_t Cell;
};

// The most frames AppendInPlainOrder holds: one for the node it starts from
// and one for each of the 28 cell pairs that can be placed below it.
constexpr std::size_t kMaxPlainFrames = 29;

// The sorter's working storage, reserved once per thread.
struct TOrderScratch {
  std::vector<std::uint32_t> Order;
  std::vector<TPlainOrderFrame> Frames;
};

// The plain cell choice: the first empty cell (row-major) with the fewest
// candidate pairs, at once at a count below 2; -1 when no cell is empty.
int ChooseCellAsPlain(const TEngineTables& t, const TEngineState& s);

// The nodes split further, level by level, each by the plain cell choice
// and every option of the plain step there (ForEachPlainOption), in the
// plain search's order, until at least `target` nodes exist or none can be
// split.  Every completion of a node has its placement at the chosen cell
// among those, so the children hold all completions of the node.  Children
// that the solver's test proves dead are left out.  A node with Fails set
// is the last one: the plain search stops there.
void SplitRoots(const TEngineTables& t, std::vector<TRootNode>& roots, std::size_t target);

// The roots of the subtrees of the whole tree: SplitRoots from the seeded
// state at the start cell.
void SplitTree(const TEngineTables& t, const TEngineState& seeded, std::size_t target,
               std::vector<TRootNode>& roots);

// The one sorter of the engine.  The complete squares below the node (state
// `from`, plain step at `cell`), all different, appended to `out` in the
// plain search's order: by the (i, j) placed along each square's path when
// the plain rules are replayed on it from the node.  The squares that agree
// on a placement share the child state and its cell choice, which is made
// once for all of them.  Nothing recurses: the groups still to split are
// kept in scratch.Frames, at most kMaxPlainFrames of them (one per cell pair
// placed below the node, plus the node), so the call's own stack use is a
// few hundred bytes whatever the squares.
void AppendInPlainOrder(const TEngineTables& t, const TEngineState& from, int cell,
                        const std::vector<TSquare>& squares, TOrderScratch& scratch,
                        std::vector<TSquare>& out);

}  // namespace odls::engine
