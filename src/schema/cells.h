// Cells of the 8 x 8 grid and the Schema type.
//
// A CellIndex names one cell, row * 8 + column, numbered row by row:
//
//        col 0  1  2  3  4  5  6  7
//   row 0    0  1  2  3  4  5  6  7
//   row 1    8  9 10 11 12 13 14 15
//   ...
//   row 7   56 57 58 59 60 61 62 63
//
// The main diagonal is 0, 9, ..., 63; the anti-diagonal 7, 14, ..., 56.  The
// same arithmetic indexes any 8 x 8 table stored as 64 entries (the pair
// table: value in A as row, value in B as column).
//
// A Schema maps every cell to its partner: Schema[c] is the partner of c, and
// the mate search keeps B[x] = A[Schema[x]].  A finished schema satisfies
//   S1  it is a permutation of the 64 cells;
//   S2  it is an involution, Schema[Schema[c]] == c;
//   S3  exactly 8 cells are fixed, so the other 56 form 28 partner pairs;
//   S4  cell 8 (row 1, column 0) is not fixed.
// The helpers below test S1 to S4; the searches check them before they run.
// While the random builder works, -1 marks an entry not yet assigned; a
// finished schema holds no -1.
#pragma once

#include <array>
#include <cstdint>

namespace odls {

using CellIndex = std::int32_t;
using Schema = std::array<CellIndex, 64>;

// row * 8 + column; no range check (callers pass 0..7).
constexpr CellIndex CellOf(std::int32_t row, std::int32_t column) { return row * 8 + column; }

// row = cell / 8, column = cell % 8, truncating (so -1 gives 0, -1).
constexpr void SplitCell(std::int32_t cell, std::int32_t& row, std::int32_t& column) {
  row = cell / 8;
  column = cell % 8;
}

// The cell (j, i) for the cell (i, j): its image in the main diagonal.
constexpr CellIndex TransposedCell(CellIndex cell) { return (cell % 8) * 8 + cell / 8; }

// The cell (1, 0) where both searches take their first step (S4: never fixed).
constexpr CellIndex kStartCell = CellOf(1, 0);

// The number of fixed cells of a finished schema (S3).
constexpr std::int32_t kFixedCellCount = 8;

// The cells c with Schema[c] == c, in increasing order: the k-th of them
// holds the value k in both squares of every search.
struct TFixedCells {
  std::int32_t Count = 0;
  CellIndex Cells[64] = {};
};

constexpr TFixedCells FixedCellsOf(const Schema& schema) {
  TFixedCells fixed;
  for (CellIndex c = 0; c < 64; ++c) {
    if (schema[c] == c) fixed.Cells[fixed.Count++] = c;
  }
  return fixed;
}

constexpr std::int32_t CountFixedCells(const Schema& schema) { return FixedCellsOf(schema).Count; }

// S1 and S2: every entry is a cell 0..63 and Schema[Schema[c]] == c.
constexpr bool IsInvolution(const Schema& schema) {
  for (CellIndex c = 0; c < 64; ++c) {
    const CellIndex image = schema[c];
    if (image < 0 || image > 63 || schema[image] != c) return false;
  }
  return true;
}

// S2 to S4 (S1 follows from S2): the schemas that every source builds.
constexpr bool IsFinishedSchema(const Schema& schema) {
  return IsInvolution(schema) && CountFixedCells(schema) == kFixedCellCount &&
         schema[kStartCell] != kStartCell;
}

// Schema[CellOf(i, j)] = CellOf(j, i): the main diagonal is fixed, B is the
// transpose of A.  Writes all 64 entries.
void BuildTransposeSchema(Schema& schema);

}  // namespace odls
