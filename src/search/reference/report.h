// The report of the reference search: square A on nested vectors through the
// found-square printer, counted in the state's FoundCount.  Main thread only.
#pragma once

#include "search/reference/state.h"

namespace odls {

// Writes the square's rows: n rows of n cells for a square of n rows (the row
// count bounds both loops), an empty cell as " -", otherwise the value
// right-aligned in 2 characters; the statements and text of PrintSquareCells.
void PrintSquare(const TLatinSquare& square);

// At a state with no empty cell: when A is complete, prints it, raises
// FoundCount and writes the found line; a square with an empty cell prints
// nothing and changes nothing.
void ReportFound(SearchState& state);

}  // namespace odls
