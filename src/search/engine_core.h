// Internals of the fast mate search (engine.h), shared by the solver and the
// pool that runs it.  Not for other callers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "schema/cells.h"
#include "search/bitutil.h"
#include "search/engine.h"

namespace odls::fast {

// Line slots of one square's free-value masks: rows 0..7, columns 8..15, the
// main diagonal 16, the anti-diagonal 17, then 18, which is always all free
// (read for a cell on no diagonal), and 19, a sink written in its place.
constexpr int kDiagSlot = 16;
constexpr int kAntiSlot = 17;
constexpr int kNoDiagRead = 18;
constexpr int kNoDiagWrite = 19;
constexpr int kLineSlots = 20;

// Everything about the cells that depends only on the schema; built once.
struct TEngineTables {
  std::int8_t Image[64];          // Schema[c]
  std::uint8_t ReadSlot[64][3];   // row, column, diagonal-or-18
  std::uint8_t WriteSlot[64][3];  // row, column, diagonal-or-19
  TCellMask Kill[64];             // cells x where a value placed in A at c can no longer go in A:
                                  // the lines of c, and the cells whose images lie on B's lines
                       // through Schema[c].  Kill[Schema[c]] is Kill[c] moved by the schema.
  TCellMask Leaders;  // the smaller cell of every partner pair
  bool Mirror;        // the schema is the transpose: B is A transposed
};

// The state of a partial square pair.  Invariants (kept by PlacePair):
//  - LineA / LineB: bit v of a slot is set while value v is absent from that
//    line of A / B; slots 18 and 19 play no part.  Exception: inside the
//    solver on the transpose schema LineB is not kept, since B's lines
//    through a cell are A's lines through its image.
//  - Pairs[a] bit b: the ordered pair (a, b) is held by some cell; symmetric,
//    and (k, k) is always held (by the fixed cells).
//  - Empty: the cells of A (and so of B) not yet filled.
//  - Able[v]: the cells holding v in A, and the empty cells x where A[x] = v
//    is still allowed by the lines of A through x and of B through Schema[x].
//  - AbleImage[v] = Able[v] moved by the schema: bit x is bit Schema[x] of Able[v].
struct TEngineState {
  TValueMask LineA[kLineSlots];
  TValueMask LineB[kLineSlots];
  TValueMask Pairs[8];
  TCellMask Empty;
  TCellMask Able[8];
  TCellMask AbleImage[8];
};

inline TValueMask FreeInA(const TEngineTables& t, const TEngineState& s, int cell) {
  const std::uint8_t* k = t.ReadSlot[cell];
  return s.LineA[k[0]] & s.LineA[k[1]] & s.LineA[k[2]];
}
inline TValueMask FreeInB(const TEngineTables& t, const TEngineState& s, int cell) {
  const std::uint8_t* k = t.ReadSlot[cell];
  return s.LineB[k[0]] & s.LineB[k[1]] & s.LineB[k[2]];
}

// One node of the plain search tree handed to the solver: the state as the
// plain step at Cell finds it.  Cell is -1 when the state is complete.
struct TRootNode {
  TEngineState State;
  std::int8_t Cell;
  bool Fails;  // the plain search stops with the invariant failure here
};

using TSquare = std::array<std::int8_t, 64>;

// Builds the tables; the schema must suit the fast search.
void BuildEngineTables(const Schema& schema, TEngineTables& tables);

// The state after the fixed cells are seeded (k-th fixed cell = k).
void SeedState(const Schema& schema, const TEngineTables& tables, TEngineState& state);

// A in c and B in Schema[c] get i; A in Schema[c] and B in c get j.
void PlacePair(const TEngineTables& t, TEngineState& s, int c, int i, int j);

// The plain cell choice: the first empty cell (row-major) with the fewest
// candidate pairs, at once at a count below 2; -1 when no cell is empty.
int ChooseCellAsPlain(const TEngineTables& t, const TEngineState& s);

// The roots of the subtrees, in the plain search's order, expanded level by
// level with the plain rules until at least `target` roots exist (or the
// tree is no deeper).  Roots that the solver's test proves dead are left
// out.  A root with Fails set is the last one: the plain search stops there.
void SplitTree(const TEngineTables& t, const TEngineState& seeded, std::size_t target,
               std::vector<TRootNode>& roots);

// Per-thread working storage of RunRoot, reserved once.
struct TRootScratch {
  std::vector<TSquare> Found;
  std::vector<std::array<std::uint8_t, 28>> Keys;
  std::vector<std::uint32_t> Order;
  std::uint64_t SolverNodes = 0;
};

// All completions below the root, in the plain search's order, appended to `out`.
void RunRoot(const TEngineTables& t, const TRootNode& root, TRootScratch& scratch,
             std::vector<TSquare>& out);

// The complete squares below the node (state `from`, plain step at `cell`),
// appended to `out` in the plain search's order: by the (i, j) chosen along
// each square's path when the plain rules are replayed on it from the node.
void AppendInPlainOrder(const TEngineTables& t, const TEngineState& from, int cell,
                        const std::vector<TSquare>& squares, TRootScratch& scratch,
                        std::vector<TSquare>& out);

// Solves the roots (on `workers` pool threads, or on the caller for 0) and
// hands their squares to the sink root by root, in order, on the caller.
// Stops with InvariantFailed at a last root with Fails set.  With the
// transpose (and no failing root) the roots whose first step has
// A(1, 0) > A(0, 1) are not solved: their squares are the transposes of
// squares handed on before them (see parallel.cpp).
TFastOutcome RunRoots(const TEngineTables& tables, const std::vector<TRootNode>& roots, int workers,
                      TSquareSink sink, void* context);

// Tests: in every later pool, the start of thread number `k` (0-based)
// fails as it does when the system has no thread or memory for it, so the
// pool runs on the k threads started before it (on the caller alone for
// k = 0).  -1, the default, lets every start proceed.
void FailPoolThreadStartAt(int k);

// True when the solver proves that no completion exists.
bool ProvedDead(const TEngineTables& t, const TEngineState& s);

}  // namespace odls::fast
