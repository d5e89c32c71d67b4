// The order of the 1152 squares of the transpose schema, as the reference
// search reports them, committed once as data (data/transpose_order.txt: one
// square per line, its 64 values row-major as digits) and built into the
// tests.  The slow test checks the reference against it; every build checks
// the fast engine and whole runs of the program.
#pragma once

#include <cstddef>
#include <vector>

#include "search/mate_checker.h"

namespace odls::test {

inline constexpr std::size_t kTransposeSquareCount = 1152;

// The lines of transpose_order.txt, in order.
extern const char* const kTransposeOrderLines[];
extern const std::size_t kTransposeOrderLineCount;

// The squares of the data, in order.
inline std::vector<TCells> TransposeOrder() {
  std::vector<TCells> squares;
  for (std::size_t k = 0; k < kTransposeOrderLineCount; ++k) {
    TCells square{};
    for (std::size_t x = 0; x < 64; ++x) square[x] = kTransposeOrderLines[k][x] - '0';
    squares.push_back(square);
  }
  return squares;
}

}  // namespace odls::test
