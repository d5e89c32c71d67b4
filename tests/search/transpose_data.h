// The squares of the transpose schema in the reference search's order, as
// committed in transpose_squares.inc (the `slow` test search_transpose_test
// checks the data against a fresh run of the reference).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace odls_test {

inline const std::vector<std::array<std::int8_t, 64>>& TransposeSquaresInOrder() {
  static const char* const kRows[] = {
#include "search/transpose_squares.inc"
  };
  static const std::vector<std::array<std::int8_t, 64>> squares = [] {
    std::vector<std::array<std::int8_t, 64>> all;
    for (const char* text : kRows) {
      std::array<std::int8_t, 64> square{};
      for (int x = 0; x < 64; ++x)
        square[static_cast<std::size_t>(x)] = static_cast<std::int8_t>(text[x] - '0');
      all.push_back(square);
    }
    return all;
  }();
  return squares;
}

}  // namespace odls_test
