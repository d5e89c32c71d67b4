// The plain search's order, as the fast engine reproduces it: the walk of
// the top of the plain tree into subtree roots, the order of the squares
// below a root, and the transpose half (the groups of the tree that are
// handed on as the transposes of earlier ones).  The pool (parallel.cpp)
// only runs these; it decides no order itself.
#pragma once

#include <cstddef>
#include <vector>

#include "search/engine_core.h"

namespace odls::engine {

// The plain cell choice: the first empty cell (row-major) with the fewest
// candidate pairs, at once at a count below 2; -1 when no cell is empty.
int ChooseCellAsPlain(const TEngineTables& t, const TEngineState& s);

// The roots of the subtrees, in the plain search's order, expanded level by
// level with the plain rules until at least `target` roots exist (or the
// tree is no deeper).  Roots that the solver's test proves dead are left
// out.  A root with Fails set is the last one: the plain search stops there.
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
                        const std::vector<TSquare>& squares, TRootScratch& scratch,
                        std::vector<TSquare>& out);

// The transpose symmetry.  With the transpose schema B is A transposed and
// the fixed cells are the main diagonal.  If A is a found square, so is its
// transpose T: T is diagonal Latin, holds the same 0..7 on the diagonal,
// and is orthogonal to its own transpose A because orthogonality is
// symmetric.  The plain search's first step fills (1, 0) with i and (0, 1)
// with j, so T lies in the first-step group (j, i) when A lies in (i, j):
// the squares of a group (i, j) with i > j are exactly the transposes of
// those of (j, i).  The plain order is i-major, so all of (j, i) is handed
// on before (i, j) begins: the roots of the groups with i > j are not
// solved, and when the delivery reaches such a group it hands on the
// buffered transposes of (j, i), sorted by their plain paths, which is the
// order in which the plain search reaches them.  Used only when every root
// lies below the first step and none fails; a tree that stops with the
// invariant failure is handed on from its own roots, up to the stop.
// Measured on the whole transpose tree: 5.697 s solving every group, 2.865 s
// so on one thread; 0.488 s and 0.246 s on 13 workers.
class TMirrorPlan {
 public:
  TMirrorPlan(const TEngineTables& tables, const std::vector<TRootNode>& roots, bool fails);

  // True when root k is not solved: its squares come from HandOnBefore.
  bool Skips(std::size_t k) const { return Use && IsMirroredGroup(Group[k]); }

  // Before root k: hands on the mirrored groups before its group, and its
  // own if it is mirrored.
  void HandOnBefore(std::size_t k, TSquareSink sink, void* context);

  // Hands on the squares of a solved root, keeping their transposes.
  void HandOn(const std::vector<TSquare>& squares, TSquareSink sink, void* context);

  // After the last root: every mirrored group not yet handed on.
  void HandOnRest(TSquareSink sink, void* context);

 private:
  static bool IsMirroredGroup(int group) { return group / 8 > group % 8; }
  void HandOnMirroredBelow(int limit, TSquareSink sink, void* context);

  const TEngineTables& Tables;
  bool Use = false;
  std::vector<std::int8_t> Group;     // by root: 8 * A(1, 0) + A(0, 1)
  std::vector<TSquare> Buffered[64];  // transposes, by the mirrored group they lie in
  int HandedOn = 0;                   // the mirrored groups below this one are handed on
  TEngineState Seeded;                // where the plain paths are replayed from
  TRootScratch Scratch;
  std::vector<TSquare> Sorted;
};

}  // namespace odls::engine
