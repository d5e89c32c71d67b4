// The found-square printer: the eight rows of a square, then the running
// count and the pace since the start of the search.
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

// Prints a complete square of 64 values 0..7, row-major, each cell a write
// statement of its own, each row ended by CR LF as a statement of its own.
void PrintSquareCells(const std::int32_t* cells);

// One row of n cells: " -" for a negative (empty) cell, otherwise the value
// right-aligned in 2 characters, each cell a statement of its own, then CR LF
// as a statement of its own.
void PrintSquareRow(const std::int32_t* cells, std::int32_t n);

// MarkEnd, seconds = ElapsedTicks / CpuFrequency, pace = foundCount / seconds
// (extended precision, checked divisions: 200 / 207), then the one statement
// "ODLS found: <count>, pace: <pace 2:2> ODLS/s" CR LF CR LF.
void WriteFoundLine(std::int32_t foundCount);

// The statement of WriteFoundLine for a given tick count, without touching the
// clock: seconds = ticks / CpuFrequency, pace = foundCount / seconds.
void WriteCountLine(std::int32_t foundCount, std::int64_t ticks);

}  // namespace odls
