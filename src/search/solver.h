// The solver of the fast mate search: all completions of a partial square
// pair, found by forced choices followed to a fixpoint by named rules and a
// branch on the smallest choice left.  Every rule is a necessary condition
// of a completion (a cell pair, a value in a line or a value pair with no
// place left is dead), so no completion is lost; the order in which they
// are found is the solver's own (order.h restores the plain search's).
#pragma once

#include <cstdint>
#include <vector>

#include "search/state.h"

namespace odls::engine {

// Per-thread working storage of the solver, reserved once.
struct TSolverScratch {
  std::vector<TSquare> Found;
  std::uint32_t NodesSinceCheck = 0;  // solver nodes since the last CheckStateMasks
  std::uint64_t SolverNodes = 0;      // solver nodes in all
};

// Where invariants are checked, the solver recomputes its state at every
// root, at every complete square and at one node in this many.  At every
// node the check costs far more than the search; measured on the sanitizer
// build's whole-transpose-tree test (4 cores): 29 s checking roots and
// squares only, 39 s with one node in 64, 60 s with one in 16.
constexpr std::uint32_t kCheckEveryNodes = 64;

// All completions of the state, in no particular order, into scratch.Found
// (cleared first).  The recursion is one level per branch, at most one per
// cell pair: 28 levels of about 400 bytes.
void SolveCompletions(const TEngineTables& t, const TEngineState& from, TSolverScratch& scratch);

// True when the solver's rules prove that no completion exists.
bool ProvedDead(const TEngineTables& t, const TEngineState& s);

}  // namespace odls::engine
