#include "search/reference/search.h"

#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/run_errors.h"
#include "runtime/source_location.h"
#include "search/reference/report.h"

namespace odls {
namespace {

// A failed check: run-time error 227 at the caller's site, or the outcome
// recorded for the caller to unwind.
void FailCheck(SearchState& state, TSearchOutcome outcome,
               SourceLocation where = SourceLocation::current()) {
  if (state.StopsOnFailure) RunError(kErrorInvariant, where);
  state.Outcome = outcome;
}

}  // namespace

void SearchMates(const Schema& schema) {
  SearchState state;
  SearchMatesWith(schema, state, ReportFound);
  state.A = TLatinSquare();
  state.B = TLatinSquare();
}

TSearchOutcome SearchMatesWith(const Schema& schema, SearchState& state, TFoundHook onFound) {
  MarkStart();
  SetUpSearch(schema, state);
  if (state.Outcome == TSearchOutcome::Exhausted) {
    std::int32_t row = 0;
    std::int32_t column = 0;
    SplitCell(kStartCell, row, column);
    ExtendPair(state, row, column, onFound);
  }
  return state.Outcome;
}

void SetUpSearch(const Schema& schema, SearchState& state) {
  state.Mapping = &schema;
  state.Outcome = TSearchOutcome::Exhausted;
  state.Steps = 0;
  state.FoundCount = 0;
  CreateSquare(8, state.A);
  CreateSquare(8, state.B);

  const TFixedCells fixed = FixedCellsOf(schema);
  for (std::int32_t k = 0; k < fixed.Count; ++k) {
    std::int32_t r = 0;
    std::int32_t col = 0;
    SplitCell(fixed.Cells[k], r, col);
    state.A[r][col] = k;
    state.B[r][col] = k;
  }
  if (fixed.Count != kFixedCellCount) {
    FailCheck(state, TSearchOutcome::WrongFixedCount);
    return;
  }

  // The recursion relies on S1, S2 and S4: every image is a cell, partners
  // come in pairs, and the fixed first step at (1, 0) is not on a fixed cell.
  if (!IsInvolution(schema) || schema[kStartCell] == kStartCell) {
    FailCheck(state, TSearchOutcome::Unsuitable);
    return;
  }

  InitFlags(state.A, state.FlagsA);
  InitFlags(state.B, state.FlagsB);

  for (std::int32_t i = 0; i < 8; ++i) {
    for (std::int32_t j = 0; j < 8; ++j) state.Pairs[i][j] = 0;
  }
  for (std::int32_t v = 0; v < 8; ++v) state.Pairs[v][v] = 1;
}

void ExtendPair(SearchState& state, std::int32_t row, std::int32_t column, TFoundHook onFound) {
  state.Steps = state.Steps + 1;
  if (row < 0 && column < 0) {
    onFound(state);
    return;
  }

  // c is empty and not fixed, so its image m is another empty cell.
  const CellIndex c = CellOf(row, column);
  const CellIndex m = (*state.Mapping)[c];
  std::int32_t mr = 0;
  std::int32_t mc = 0;
  SplitCell(m, mr, mc);

  for (std::int32_t i = 0; i < 8; ++i) {
    // i goes into A at c and into B at m.
    if (!IsFree(state.FlagsA, row, column, i) || !IsFree(state.FlagsB, mr, mc, i)) continue;
    PlaceValue(state.A, row, column, i, state.FlagsA);
    PlaceValue(state.B, mr, mc, i, state.FlagsB);

    for (std::int32_t j = 0; j < 8; ++j) {
      // j goes into A at m and into B at c: c then holds the pair (i, j) and
      // m holds (j, i).
      if (j == i) continue;
      if (state.Pairs[i][j] == 1) continue;
      if (state.Pairs[j][i] != 0) {
        FailCheck(state, TSearchOutcome::InvariantFailed);
        return;
      }
      if (!IsFree(state.FlagsA, mr, mc, j) || !IsFree(state.FlagsB, row, column, j)) continue;
      PlaceValue(state.A, mr, mc, j, state.FlagsA);
      PlaceValue(state.B, row, column, j, state.FlagsB);
      state.Pairs[i][j] = 1;
      state.Pairs[j][i] = 1;

      const TCellPos next = ChooseNextCell(state);
      ExtendPair(state, next.Row, next.Column, onFound);
      if (state.Outcome != TSearchOutcome::Exhausted) return;

      RemoveValue(state.A, mr, mc, state.FlagsA);
      RemoveValue(state.B, row, column, state.FlagsB);
      state.Pairs[i][j] = 0;
      state.Pairs[j][i] = 0;
    }

    RemoveValue(state.A, row, column, state.FlagsA);
    RemoveValue(state.B, mr, mc, state.FlagsB);
  }
}

TCellPos ChooseNextCell(const SearchState& state) {
  TCellPos result{-1, -1};
  std::int32_t least = 65;  // above any count
  PairTable table;
  RebuildPairTable(state.A, state.B, table);
  for (std::int32_t r = 0; r < 8; ++r) {
    for (std::int32_t c = 0; c < 8; ++c) {
      if (state.A[r][c] >= 0) continue;
      const std::int32_t n = CountCandidates(state, table, r, c);
      if (n < least) {
        least = n;
        result = TCellPos{r, c};
        if (n < 2) return result;
      }
    }
  }
  return result;
}

std::int32_t CountCandidates(const SearchState& state, const PairTable& table, std::int32_t row,
                             std::int32_t column) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < 8; ++i) {
    if (!IsFree(state.FlagsA, row, column, i)) continue;
    for (std::int32_t j = 0; j < 8; ++j) {
      if (IsFree(state.FlagsB, row, column, j) && table[i][j] == 0) n = n + 1;
    }
  }
  return n;
}

}  // namespace odls
