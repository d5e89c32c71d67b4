// The reference mate search: plain depth-first backtracking over the partner
// pairs of cells, filling the cell with the fewest candidate value pairs next.
//
// For a schema (an involution with exactly 8 fixed cells, cell (1, 0) not
// fixed) it finds every square A such that A and B, B[x] = A[Schema[x]], are
// diagonal Latin squares of order 8, A and B are orthogonal, and the fixed
// cells in increasing cell order hold 0..7.  Every such square is reached
// along exactly one path and handed to the found-square hook once, in a fixed
// order; the search never stops early.
//
// No allocation once the squares exist, no I/O but the hook.  Main thread only.
// The program runs the fast engine (search/engine.h); this search is its
// yardstick in the tests and the benchmark.
#pragma once

#include <cstdint>

#include "schema/cells.h"
#include "search/reference/state.h"

namespace odls {

// Called at every complete square with the state of the running search (A and
// B complete, FoundCount as the hook left it at the previous square).  The hook
// must leave squares, flags and Pairs as they are.
using TFoundHook = void (*)(SearchState& state);

// A cell (row, column); (-1, -1) stands for "no cell".
struct TCellPos {
  std::int32_t Row;
  std::int32_t Column;
};

// The whole search on the schema, reporting every square with ReportFound;
// the squares are released when it returns.
void SearchMates(const Schema& schema);

// The whole search on a caller-owned state: MarkStart, SetUpSearch, then the
// recursion from cell (1, 0), calling onFound at every complete square.  When
// it returns Exhausted the state is back to its set-up state (apart from
// FoundCount, which the hook may have raised), and the squares are still
// allocated.  state.Steps then holds the number of ExtendPair calls.  A
// failed check stops the program with 227, or, when state.StopsOnFailure is
// false, ends the search with the outcome, every square before the failure
// having been handed to onFound.
TSearchOutcome SearchMatesWith(const Schema& schema, SearchState& state, TFoundHook onFound);

// Creates both squares 8 x 8, seeds the fixed cells (the k-th fixed cell in
// increasing cell order gets k in A and B), checks the schema, computes the
// flags, marks the pairs (k, k) and sets FoundCount, Steps and Outcome to 0.
// A schema with a number of fixed cells other than 8 fails its check
// (WrongFixedCount); so does one that is not an involution of the cells 0..63
// or that fixes cell (1, 0), on which the recursion would write into filled
// cells (Unsuitable).  A failed check stops the program with run-time error
// 227, or, with StopsOnFailure false, sets Outcome and returns at once.
void SetUpSearch(const Schema& schema, SearchState& state);

// One step: fills the empty, non-fixed cell (row, column) and its image with
// every allowed pair of values in turn and recurses; (-1, -1) means the square
// is complete and calls onFound.  Counts itself in Steps and restores
// everything it placed.  A marked mirror of a free pair in Pairs stops the
// program with run-time error 227, or, with StopsOnFailure false, sets
// Outcome to InvariantFailed and returns at once through every level.
void ExtendPair(SearchState& state, std::int32_t row, std::int32_t column, TFoundHook onFound);

// The first empty cell of A in row-major order whose candidate count is 0 or
// 1, else the first with the least count; (-1, -1) when A has no empty cell.
// Counts against a pair table rebuilt from the squares, not against Pairs.
TCellPos ChooseNextCell(const SearchState& state);

// The number of pairs (i, j) with i free in A and j free in B, both at
// (row, column), and table[i][j] == 0.  The image cell is not consulted.
std::int32_t CountCandidates(const SearchState& state, const PairTable& table, std::int32_t row,
                             std::int32_t column);

}  // namespace odls
