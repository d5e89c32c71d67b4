// The squares whose place in the search is known, each written out once: the
// first square of the transpose schema and the two squares of the fixed table,
// in the order the search reports them, with their texts as the report prints
// them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "search/mate_checker.h"

namespace odls::test {

// The first of the 1152 squares of the transpose schema.
inline constexpr TCells kFirstTransposeSquare = {
    0, 3, 5, 7, 1, 6, 2, 4,  //
    2, 1, 7, 5, 3, 4, 0, 6,  //
    7, 4, 2, 0, 6, 1, 5, 3,  //
    6, 0, 4, 3, 5, 7, 1, 2,  //
    5, 6, 0, 2, 4, 3, 7, 1,  //
    4, 2, 6, 1, 7, 5, 3, 0,  //
    1, 7, 3, 4, 2, 0, 6, 5,  //
    3, 5, 1, 6, 0, 2, 4, 7,  //
};

// The two squares of the fixed table, in the order found.
inline constexpr std::array<TCells, 2> kFixedSquares = {{
    {
        0, 1, 2, 3, 4, 5, 6, 7,  //
        1, 2, 0, 5, 7, 6, 3, 4,  //
        7, 6, 3, 4, 1, 2, 0, 5,  //
        4, 5, 6, 7, 0, 1, 2, 3,  //
        5, 3, 7, 1, 6, 0, 4, 2,  //
        3, 7, 5, 6, 2, 4, 1, 0,  //
        2, 4, 1, 0, 3, 7, 5, 6,  //
        6, 0, 4, 2, 5, 3, 7, 1,  //
    },
    {
        0, 1, 2, 3, 4, 5, 6, 7,  //
        4, 3, 7, 2, 6, 0, 1, 5,  //
        1, 2, 6, 7, 3, 4, 5, 0,  //
        3, 7, 1, 5, 2, 6, 0, 4,  //
        6, 5, 4, 0, 7, 3, 2, 1,  //
        2, 0, 3, 4, 5, 1, 7, 6,  //
        7, 6, 5, 1, 0, 2, 4, 3,  //
        5, 4, 0, 6, 1, 7, 3, 2,  //
    },
}};

// The first transpose square as the report prints it.
inline constexpr const char* kFirstTransposeRows =
    " 0 3 5 7 1 6 2 4\r\n"
    " 2 1 7 5 3 4 0 6\r\n"
    " 7 4 2 0 6 1 5 3\r\n"
    " 6 0 4 3 5 7 1 2\r\n"
    " 5 6 0 2 4 3 7 1\r\n"
    " 4 2 6 1 7 5 3 0\r\n"
    " 1 7 3 4 2 0 6 5\r\n"
    " 3 5 1 6 0 2 4 7\r\n";

// The eight rows as the report prints them: " d" per cell, CR LF per row.
inline std::string RowsText(const TCells& square) {
  std::string text;
  for (int x = 0; x < 64; ++x) {
    text += ' ';
    text += static_cast<char>('0' + square[static_cast<std::size_t>(x)]);
    if (x % 8 == 7) text += "\r\n";
  }
  return text;
}

}  // namespace odls::test
