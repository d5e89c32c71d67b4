// The working state of the mate search: squares A and B, their free-value
// flags and the table of value pairs already used.
//
// The operations check no preconditions and report nothing: the caller passes
// rows, columns and values in 0..7 and, for PlaceValue, an empty cell into
// which the value is allowed (the availability test of IsFree).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "schema/cells.h"

namespace odls {

// A square, indexed [row][column]; -1 marks an empty cell, 0..7 a symbol.
// All rows have the same length as the row count.
using TLatinSquare = std::vector<std::vector<std::int32_t>>;

// One-byte Boolean flags, 1 = free / unused.
using TFlagLine = std::array<std::uint8_t, 8>;
using TFlagTable = std::array<TFlagLine, 8>;  // [i][j] stored at i * 8 + j

// Free values of one square: a 1 means the value does not yet occur in that
// line.  A value v may go into cell (r, c) exactly when RowFree[r][v] and
// ColFree[c][v] are 1, and DiagFree[v] if r == c, and AntiDiagFree[v] if
// r + c == 7 (at most one of the two, on an 8 x 8 grid).
struct SquareFlags {
  TFlagTable RowFree;      // [row][value]
  TFlagTable ColFree;      // [column][value]
  TFlagLine DiagFree;      // [value], cells with row == column
  TFlagLine AntiDiagFree;  // [value], cells with row + column == 7

  bool operator==(const SquareFlags&) const = default;
};

// Used value pairs, [value in A][value in B]: a 1 means some cell x holds
// A[x] == a together with B[x] == b.
using PairTable = TFlagTable;

// What a search met.  The program's path stops with run-time error 227 at a
// failed check instead (SearchState::StopsOnFailure).
enum class TSearchOutcome : std::int32_t {
  Exhausted = 0,        // the whole tree was searched
  WrongFixedCount = 1,  // the schema does not fix exactly 8 cells; nothing searched
  Unsuitable = 2,       // not an involution of the cells 0..63, or cell (1, 0) fixed
  InvariantFailed = 3,  // a free pair whose mirror is marked; the search unwound there
};

// The state of one search.  Invariants, kept between the steps of the search
// (every step restores what it placed before it returns):
//   1. cell x of A is empty exactly when cell x of B is empty, and a cell is
//      filled exactly when its image (*Mapping)[x] is filled;
//   2. for every filled cell x, B[x] == A[(*Mapping)[x]];
//   3. FlagsA and FlagsB are exactly what InitFlags computes from A and B;
//   4. Pairs[a][b] == 1 exactly when some cell holds (A[x], B[x]) == (a, b);
//      so Pairs is symmetric;
//   5. no value occurs twice in a row, column or diagonal of A or of B, and no
//      pair (A[x], B[x]) occurs in two cells.
// The squares are 8 x 8 while a search runs; the state owns them.
struct SearchState {
  const Schema* Mapping = nullptr;  // the schema that ties B to A; read only
  TLatinSquare A;                   // the square reported when complete
  TLatinSquare B;                   // A moved by the schema
  SquareFlags FlagsA{};
  SquareFlags FlagsB{};
  PairTable Pairs{};            // the maintained pair table
  std::int32_t FoundCount = 0;  // squares found so far in this search

  // At a failed check: true stops the program with run-time error 227 (the
  // program's path); false records the failure in Outcome and unwinds the
  // recursion at once, leaving the squares as they were at the failure.
  bool StopsOnFailure = true;
  TSearchOutcome Outcome = TSearchOutcome::Exhausted;
  std::uint64_t Steps = 0;  // ExtendPair calls since SetUpSearch
};

// n rows of n cells, every cell -1.
void CreateSquare(std::int32_t n, TLatinSquare& square);
// Every cell -1; the row count bounds both loops.
void FillSquare(TLatinSquare& square);
// Every flag 1.
void ResetFlags(SquareFlags& flags);
// The flags of the values present in the 8 x 8 square.
void InitFlags(const TLatinSquare& square, SquareFlags& flags);

// The availability test: value free at (row, column) by the square's flags.
inline bool IsFree(const SquareFlags& flags, std::int32_t row, std::int32_t column,
                   std::int32_t value) {
  if (flags.RowFree[row][value] == 0 || flags.ColFree[column][value] == 0) return false;
  if (row == column && flags.DiagFree[value] == 0) return false;
  if (row + column == 7 && flags.AntiDiagFree[value] == 0) return false;
  return true;
}

// Writes the value into an empty cell and marks it used in its lines.
void PlaceValue(TLatinSquare& square, std::int32_t row, std::int32_t column, std::int32_t value,
                SquareFlags& flags);
// Empties the cell and marks its former value (if any) free in its lines.
void RemoveValue(TLatinSquare& square, std::int32_t row, std::int32_t column, SquareFlags& flags);
// True when no cell of the 8 x 8 grid is empty.
bool IsComplete(const TLatinSquare& square);
// The pair table of the cells filled in both 8 x 8 squares.
void RebuildPairTable(const TLatinSquare& a, const TLatinSquare& b, PairTable& table);

}  // namespace odls
