#include "search/report.h"

#include <cstddef>

#include "driver/runtime/clock.h"
#include "driver/runtime/console.h"
#include "driver/runtime/real.h"

namespace odls {
namespace {

// One row of n cells: each cell a statement of its own, " -" for an empty
// cell, then CR LF as a statement of its own.
void PrintRow(const std::int32_t* cells, std::size_t n) {
  for (std::size_t c = 0; c < n; ++c) {
    if (cells[c] < 0) {
      WriteText(" -");
    } else {
      WriteInt(cells[c], 2);
    }
    EndStatement();
    IoCheck();
  }
  WriteLineEnd();
  EndStatement();
  IoCheck();
}

}  // namespace

void PrintSquareCells(const std::int32_t* cells) {
  for (std::size_t r = 0; r < 8; ++r) PrintRow(cells + r * 8, 8);
}

void PrintSquare(const TLatinSquare& square) {
  // The row count bounds the column loop as well.
  const std::size_t n = square.size();
  for (std::size_t r = 0; r < n; ++r) PrintRow(square[r].data(), n);
}

void WriteFoundLine(std::int32_t foundCount) {
  // The end mark comes after the square has been printed, so the pace
  // includes the printing.
  MarkEnd();
  WriteCountLine(foundCount, ElapsedTicks());
}

void WriteCountLine(std::int32_t foundCount, std::int64_t ticks) {
  const long double seconds =
      RealDivide(static_cast<long double>(ticks), static_cast<long double>(CpuFrequency));
  const long double pace = RealDivide(static_cast<long double>(foundCount), seconds);
  WriteText("ODLS found: ");
  WriteInt(foundCount);
  WriteText(", pace: ");
  WriteReal(pace, 2, 2);
  WriteText(" ODLS/s\r\n");
  WriteLineEnd();
  EndStatement();
  IoCheck();
}

void ReportFound(SearchState& state) {
  if (!IsComplete(state.A)) return;
  PrintSquare(state.A);
  state.FoundCount = state.FoundCount + 1;
  WriteFoundLine(state.FoundCount);
}

}  // namespace odls
