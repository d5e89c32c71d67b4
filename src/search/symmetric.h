// The reduced search of the fast engine: a schema with symmetries (see
// schema/symmetry.h) is searched only where every class of squares shows,
// and the rest of its squares are made from those found.
//
// How.  A set R of cells, closed under the schema, is chosen; its stabilizer
// H (the symmetries that send R onto itself) acts on the fillings of R.
// Every filling of R that a partial square pair can hold is listed (the
// plain step's options, ForEachPlainOption), and the least filling of every
// H-orbit (by the values of A on R in increasing cell order) becomes a root.
// Every square X has a filling f of R; if h sends f to the least filling of
// its orbit, h(X) is a square below that root.  So the squares below the
// roots meet every class of the whole group G, and the orbits under G of
// the squares found there are exactly all squares.  They are made,
// duplicates dropped, and sorted by their plain paths from the start of the
// plain search (AppendInPlainOrder), which is the plain search's order.
//
// The roots are split further for the pool and solved by the engine's
// solver on the workers; only the caller hands squares on, all of them
// after the last root is solved.
//
// When the reduced search gives way.  SearchReduced hands nothing on, and
// the caller takes the unreduced path (fast_search.h), which streams the
// whole tree root by root, exactly when:
//   1. the seeded pair table is not symmetric: the plain step would stop
//      where a free pair (i, j) has its mirror (j, i) used, a stop at a
//      point of the order that whole orbits cannot honour (placements mark
//      pairs in mirrored couples, so a symmetric table stays so);
//   2. the schema has no symmetry but the identity;
//   3. no line of the grid, grown to a set R closed under the schema, has an
//      open cell, at most kMaxOpen open cells and a stabilizer larger than
//      the identity (ChooseReduction): a reduction by the identity alone
//      would only be the whole tree the long way;
//   4. the listing of the fillings of R outgrows its bounds (more than
//      kMaxFillings fillings, or kMaxListingSteps steps);
//   5. the squares outgrow TReduction::MaxSquares, among those the solver
//      finds or among their orbits: they are all held until the end.
// An image of a filling that is not a filling cannot happen (the
// symmetries keep the lines and the pairs); in checked builds it fails a
// contract, elsewhere the search gives way as in 4, at the cost of time only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "schema/cells.h"
#include "schema/symmetry.h"
#include "search/bitutil.h"
#include "search/fast_search.h"

namespace odls::engine {

// The most open cells R may have: three bits a cell in a 64-bit key.
constexpr std::size_t kMaxOpen = 21;

// The listing gives up beyond these (condition 4 above): a few tens of
// milliseconds of listing and 8 MiB of keys.  The cell sets chosen for the
// program's schemas stay far below (4752 fillings for the transpose's
// anti-diagonal).
constexpr std::size_t kMaxFillings = std::size_t{1} << 20;
constexpr std::uint64_t kMaxListingSteps = std::uint64_t{1} << 24;

struct TReduction {
  std::vector<TSymmetry> Group;           // all symmetries of the schema, identity first
  TCellMask Cells = 0;                    // R: closed under the schema
  std::vector<std::int8_t> Open;          // the cells of R that are not fixed, increasing
  std::vector<std::uint16_t> Stabilizer;  // the members of Group that send R onto itself
  int Line = -1;                          // the line R was grown from, or -1
  // The squares are all held until the end.  Past this many (16 MiB) the
  // search gives up before anything is handed on (condition 5 above).  The
  // transpose has 1152.
  std::size_t MaxSquares = std::size_t{1} << 18;
  // The listing's bounds (condition 4); kMaxFillings and kMaxListingSteps
  // but in tests.
  std::size_t MaxFillings = kMaxFillings;
  std::uint64_t MaxListingSteps = kMaxListingSteps;
};

// Fills plan for the cells R (closed under the schema); false when R holds
// more than kMaxOpen open cells.
bool PlanReduction(const Schema& schema, std::vector<TSymmetry> group, TCellMask cells,
                   TReduction& plan);

// The cells of the line (numbered as the line slots, state.h: 0..7 the rows,
// 8..15 the columns, kDiagSlot the main diagonal, kAntiSlot the
// anti-diagonal) and their partners: the smallest set R closed under the
// schema that holds the line.
TCellMask LineWithPartners(const Schema& schema, int line);

// Picks R among the kGridLines lines grown by LineWithPartners: the largest
// stabilizer (see symmetric.cpp for the measurements behind the rule);
// false when none has an open cell and a stabilizer larger than the
// identity, so that no reduction is to be had (condition 3 above).
bool ChooseReduction(const Schema& schema, std::vector<TSymmetry> group, TReduction& plan);

// The roots of search.Plan: the least filling of every orbit of fillings,
// not proved dead.  False when the fillings outgrow the listing's bounds
// (condition 4 above); the caller then searches the whole tree.
bool ReducedRoots(const TSearch& search, std::vector<TRootNode>& roots,
                  TReductionStats* stats = nullptr);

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
// search's sink in the plain search's order, the order of
// AppendInPlainOrder from the start of the plain search.
void HandOnInPlainOrder(const TSearch& search, const std::vector<TSquare>& squares);

// The reduced search on search.Plan: the roots split further until the
// workers have enough of them, solved on the search's workers (or on the
// caller for 0), the orbits of the squares found, all of them handed to the
// sink in the plain search's order on the caller.  False (nothing handed
// on) when the listing of the roots fails or the squares outgrow
// plan.MaxSquares (conditions 4 and 5 above).
bool RunReducedSearch(TSearch& search);

// The reduced search where it applies.  False, with nothing handed on,
// under the conditions listed above: the caller then solves the whole tree.
// search.Report tells the group, and on the reduced path R and its figures.
bool SearchReduced(const Schema& schema, TSearch& search);

}  // namespace odls::engine
