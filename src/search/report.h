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

namespace odls {

struct SearchState;

// Prints a complete square of 64 values 0..7, row-major, each cell a write
// statement of its own, each row ended by CR LF as a statement of its own.
void PrintSquareCells(const std::int32_t* cells);

// MarkEnd, seconds = ElapsedTicks / CpuFrequency, pace = foundCount / seconds
// (extended precision, checked divisions: 200 / 207), then the one statement
// "ODLS found: <count>, pace: <pace 2:2> ODLS/s" CR LF CR LF.
void WriteFoundLine(std::int32_t foundCount);

}  // namespace odls
