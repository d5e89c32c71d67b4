// The reduced search of the fast engine: a schema with symmetries (see
// schema/symmetry.h) is searched only where every class of squares shows,
// and the rest of its squares are made from those found.
//
// How.  A set R of cells, closed under the schema, is chosen; its stabilizer
// H (the symmetries that send R onto itself) acts on the fillings of R.
// Every filling of R that a partial square pair can hold is listed (the
// plain step's tests: lines of A and B, unused value pairs), and the least
// filling of every H-orbit (by the values of A on R in increasing cell
// order) becomes a root.  Every square X has a filling f of R; if h sends f
// to the least filling of its orbit, h(X) is a square below that root.  So
// the squares below the roots meet every class of the whole group G, and
// the orbits under G of the squares found there are exactly all squares.
// They are made, duplicates dropped, and sorted by their plain paths from
// the start of the plain search, which is the plain search's order.
#pragma once

#include <cstdint>
#include <vector>

#include "schema/cells.h"
#include "schema/symmetry.h"
#include "search/bitutil.h"
#include "search/engine_core.h"

namespace odls::fast {

struct TReduction {
  std::vector<TSymmetry> Group;  // all symmetries of the schema, identity first
  TCellMask Cells = 0;           // R: closed under the schema
  std::vector<std::int8_t> Open;  // the cells of R that are not fixed, increasing
  std::vector<std::uint16_t> Keep;  // the members of Group that send R onto itself
};

// Fills plan for the cells R (closed under the schema); false when R holds
// more than 21 open cells.
bool PlanReduction(const Schema& schema, std::vector<TSymmetry> group, TCellMask cells,
                   TReduction& plan);

// What the listing of fillings found.
struct TReductionStats {
  std::size_t Fillings = 0;  // fillings of R
  std::size_t Least = 0;     // least fillings of their orbits
  std::size_t Roots = 0;     // those not proved dead
};

// The roots: the least filling of every orbit of fillings, not proved dead.
// False when an image of a filling is not among the fillings, which the
// symmetries rule out; the caller then searches the whole tree.
bool ReducedRoots(const TEngineTables& t, const TEngineState& seeded, const TReduction& plan,
                  std::vector<TRootNode>& roots, TReductionStats* stats = nullptr);

// The squares made so far, whole orbits under the group, each once.
struct TOrbitSet {
  const std::vector<TSymmetry>* Group = nullptr;
  std::vector<TSquare> Squares;
  std::vector<std::uint32_t> Slots;  // hash table: index + 1 into Squares, 0 free
};

// Adds the orbit of the square unless the square is already held (and with
// it its whole orbit).
void AddOrbitOf(TOrbitSet& set, const TSquare& square);

}  // namespace odls::fast
