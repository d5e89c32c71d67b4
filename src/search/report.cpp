/*
 * Formats squares and the count line through the console's write calls, closing every statement
 * with EndStatement and then IoCheck.
 */
#include "search/report.h"

#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/real.h"

namespace odls {

void PrintSquareRow(const std::int32_t* cells, std::int32_t n) {
  for (std::int32_t c = 0; c < n; ++c) {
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

void PrintSquareCells(const std::int32_t* cells) {
  // Row r starts at offset r * 8, so row 3 covers cells 24 to 31.
  for (std::int32_t r = 0; r < 8; ++r) PrintSquareRow(cells + r * 8, 8);
}

void WriteFoundLine(std::int32_t foundCount) {
  // The end mark comes after the square has been printed, so the pace
  // includes the printing.
  MarkEnd();
  WriteCountLine(foundCount, ElapsedTicks());
}

void WriteCountLine(std::int32_t foundCount, std::int64_t ticks) {
  // Zero ticks give zero seconds, which the checked division for the pace then rejects.
  const long double seconds =
      RealDivide(static_cast<long double>(ticks), static_cast<long double>(CpuFrequency));
  const long double pace = RealDivide(static_cast<long double>(foundCount), seconds);
  WriteText("ODLS found: ");
  WriteInt(foundCount);
  WriteText(", pace: ");
  WriteReal(pace, 2, 2);
  // This text already ends its line, so WriteLineEnd adds the empty one.
  WriteText(" ODLS/s\r\n");
  WriteLineEnd();
  EndStatement();
  IoCheck();
}

}  // namespace odls
