// An independent check of a reported square: A and B = A moved by the schema
// are diagonal Latin squares, orthogonal, with the k-th fixed cell holding k.
#pragma once

#include <cstdint>
#include <string>

#include "schema/cells.h"

namespace odls::test {

// Empty when the square is a valid mate of the schema; else what is wrong.
inline std::string CheckMateSquare(const Schema& schema, const std::int8_t* a) {
  std::int8_t b[64];
  for (int x = 0; x < 64; ++x) {
    if (a[x] < 0 || a[x] > 7) return "value out of range at cell " + std::to_string(x);
    b[x] = a[schema[static_cast<std::size_t>(x)]];
  }
  auto latin = [](const std::int8_t* s) {
    for (int k = 0; k < 8; ++k) {
      unsigned row = 0, col = 0;
      for (int t = 0; t < 8; ++t) {
        row |= 1u << s[k * 8 + t];
        col |= 1u << s[t * 8 + k];
      }
      if (row != 0xFF || col != 0xFF) return false;
    }
    unsigned diag = 0, anti = 0;
    for (int k = 0; k < 8; ++k) {
      diag |= 1u << s[k * 8 + k];
      anti |= 1u << s[k * 8 + 7 - k];
    }
    return diag == 0xFF && anti == 0xFF;
  };
  if (!latin(a)) return "A is not a diagonal Latin square";
  if (!latin(b)) return "B is not a diagonal Latin square";
  std::uint64_t pairs = 0;
  for (int x = 0; x < 64; ++x) pairs |= std::uint64_t{1} << (a[x] * 8 + b[x]);
  if (pairs != ~std::uint64_t{0}) return "A and B are not orthogonal";
  int k = 0;
  for (int x = 0; x < 64; ++x) {
    if (schema[static_cast<std::size_t>(x)] == x && a[x] != k++) return "fixed cell out of order";
  }
  return "";
}

}  // namespace odls::test
