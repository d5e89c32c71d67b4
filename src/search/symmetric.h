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
//
// The roots are split further for the pool and solved by the engine's
// solver on the workers; only the caller hands squares on, all of them
// after the last root is solved.  The plain search's one early stop, a free
// pair whose mirror is used, cannot come: the seeded pair table is
// symmetric and every placement marks mirrored pairs.  SearchReduced checks
// the seeded table and leaves any other to the unreduced path, which stops
// where the plain search stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "schema/cells.h"
#include "schema/symmetry.h"
#include "search/bitutil.h"
#include "search/engine_core.h"

namespace odls::engine {

struct TReduction {
  std::vector<TSymmetry> Group;     // all symmetries of the schema, identity first
  TCellMask Cells = 0;              // R: closed under the schema
  std::vector<std::int8_t> Open;    // the cells of R that are not fixed, increasing
  std::vector<std::uint16_t> Keep;  // the members of Group that send R onto itself
  // The squares are all held until the end.  Past this many (16 MiB) the
  // search gives up before anything is handed on, and the whole tree is
  // solved, which streams its squares.  The transpose has 1152.
  std::size_t MaxSquares = std::size_t{1} << 18;
};

// Fills plan for the cells R (closed under the schema); false when R holds
// more than 21 open cells.
bool PlanReduction(const Schema& schema, std::vector<TSymmetry> group, TCellMask cells,
                   TReduction& plan);

// The cells of the line (0..7 the rows, 8..15 the columns, 16 the main
// diagonal, 17 the anti-diagonal) and their
// partners: the smallest set R closed under the schema that holds the line.
TCellMask LineWithPartners(const Schema& schema, int line);

// Picks R among the rows, columns and diagonals closed under the schema:
// the largest stabilizer (see symmetric.cpp for the measurements behind the
// rule); false when none has an open cell and a stabilizer larger than the
// identity, so that no reduction is to be had.
bool ChooseReduction(const Schema& schema, std::vector<TSymmetry> group, TReduction& plan);

// What the listing of fillings found.
struct TReductionStats {
  std::size_t Fillings = 0;  // fillings of R
  std::size_t Least = 0;     // least fillings of their orbits
  std::size_t Roots = 0;     // those not proved dead
};

// The roots: the least filling of every orbit of fillings, not proved dead.
// False when the fillings outgrow the listing's bounds (over 2^20 of them),
// or when an image of a filling is not among the fillings, which the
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

// Hands the squares (completions of the seeded state, all different) to the
// sink in the plain search's order, the order of AppendInPlainOrder from the
// start of the plain search.
void HandOnInPlainOrder(const TEngineTables& t, const TEngineState& seeded,
                        const std::vector<TSquare>& squares, TSquareSink sink, void* context);

// What a search did, for the tests and the benchmark.
struct TSearchPath {
  bool Reduced = false;        // the reduced search ran (else the whole tree was solved)
  std::size_t GroupSize = 1;   // symmetries of the schema (left at 1 with the reduction off)
  std::size_t Stabilizer = 1;  // of R
  TReductionStats Listing;     // reduced search only, as the rest below
  std::size_t Solved = 0;      // subtrees the tree was split into for the solver
  std::uint64_t SolverNodes = 0;
  std::size_t Found = 0;  // squares the solver found; the rest were made from them
};

// The reduced search on the plan, from the seeded state: the roots split
// further until the workers have enough of them, solved on `workers` pool
// threads (or on the caller for 0), the orbits of the squares found, all of
// them handed to the sink in the plain search's order on the caller.  False
// (nothing handed on) when the listing of the roots fails or the squares
// outgrow plan.MaxSquares.
bool RunReducedSearch(const TEngineTables& t, const TEngineState& seeded, const TReduction& plan,
                      int workers, TSquareSink sink, void* context, TSearchPath* path = nullptr);

// The reduced search where it applies: a schema with symmetries, a usable R
// and a pair table that the plain search can never find asymmetric (so that
// it never stops early; a stop at a point in its order is not something
// whole orbits can honour).  False, with nothing handed on, for every other
// schema: the caller then solves the whole tree.
bool SearchReduced(const Schema& schema, const TEngineTables& t, const TEngineState& seeded,
                   int workers, TSquareSink sink, void* context, TSearchPath* path = nullptr);

// EnumerateMatesFast with the reduction allowed or not, telling what it did
// (parallel.cpp).
TFastOutcome EnumerateMatesWith(const Schema& schema, int workers, TSquareSink sink, void* context,
                                bool reduce, TSearchPath* path);

}  // namespace odls::engine
