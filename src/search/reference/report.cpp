/*
 * Sends a finished square row by row to the shared printer, then its running count.
 */
#include "search/reference/report.h"

#include <cstddef>

#include "search/report.h"

namespace odls {

void PrintSquare(const TLatinSquare& square) {
  const auto n = static_cast<std::int32_t>(square.size());
  for (std::int32_t r = 0; r < n; ++r)
    PrintSquareRow(square[static_cast<std::size_t>(r)].data(), n);
}

void ReportFound(SearchState& state) {
  if (!IsComplete(state.A)) return;
  PrintSquare(state.A);
  // Raised before the write, so the number includes the square just printed.
  state.FoundCount = state.FoundCount + 1;
  WriteFoundLine(state.FoundCount);
}

}  // namespace odls
