// The found-square report: the eight rows of square A, then the running count
// and the pace since the start of the search.
//
//    0 3 5 7 1 6 2 4            <- eight rows: " d" per cell, CR LF
//   ...
//   ODLS found: 1, pace: 0.50 ODLS/s   <- CR LF, then an empty line (CR LF)
//
// Every engine of the search prints through these, so the text is the same
// whichever engine runs.  Main thread only.
#pragma once

#include <cstdint>

#include "search/state.h"

namespace odls {

// Prints a complete square of 64 values 0..7, row-major, each cell a write
// statement of its own, each row ended by CR LF as a statement of its own.
void PrintSquareCells(const std::int32_t* cells);

// MarkEnd, seconds = ElapsedTicks / CpuFrequency, pace = foundCount / seconds
// (extended precision, checked divisions: 200 / 207), then the one statement
// "ODLS found: <count>, pace: <pace 2:2> ODLS/s" CR LF CR LF.
void WriteFoundLine(std::int32_t foundCount);

// The statement of WriteFoundLine for a given tick count, without touching the
// clock: seconds = ticks / CpuFrequency, pace = foundCount / seconds.
void WriteCountLine(std::int32_t foundCount, std::int64_t ticks);

// Writes the square's rows: n rows of n cells for a square of n rows, an empty
// cell as " -", otherwise the value right-aligned in 2 characters; the same
// statements and text as PrintSquareCells.
void PrintSquare(const TLatinSquare& square);

// The report of the reference search, at a state with no empty cell: when A is
// complete, prints it, raises FoundCount and writes the found line; a square
// with an empty cell prints nothing and changes nothing.
void ReportFound(SearchState& state);

}  // namespace odls
