// Bit helpers of the search engines: 8-bit value masks (bit v = value v) and
// 64-bit cell masks (bit c = CellIndex c, row-major).
#pragma once

#include <bit>
#include <cstdint>

namespace odls {

using TValueMask = std::uint8_t;  // bit v set: value v (0..7)
using TCellMask = std::uint64_t;  // bit c set: cell c (0..63)

constexpr TCellMask CellBit(int cell) { return TCellMask{1} << cell; }
constexpr TValueMask ValueBit(int value) { return static_cast<TValueMask>(1u << value); }

constexpr int CountBits(std::uint64_t x) { return std::popcount(x); }
constexpr int CountBits8(TValueMask x) { return std::popcount(static_cast<unsigned>(x)); }

// Index of the lowest set bit; x must not be 0.
constexpr int LowestBit(std::uint64_t x) { return std::countr_zero(x); }

// x without its lowest set bit.
constexpr std::uint64_t DropLowestBit(std::uint64_t x) { return x & (x - 1); }

constexpr TCellMask kRow0Cells = 0xFFull;                    // cells 0..7
constexpr TCellMask kCol0Cells = 0x0101010101010101ull;      // cells 0, 8, ..., 56
constexpr TCellMask kDiagCells = 0x8040201008040201ull;      // 0, 9, ..., 63
constexpr TCellMask kAntiDiagCells = 0x0102040810204080ull;  // 7, 14, ..., 56

// True when every row of the 8 x 8 grid holds a cell of x (no zero byte).
constexpr bool HitsEveryRow(TCellMask x) {
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) == 0;
}

// True when every column of the grid holds a cell of x.
constexpr bool HitsEveryColumn(TCellMask x) {
  x |= x >> 32;
  x |= x >> 16;
  x |= x >> 8;
  return (x & 0xFF) == 0xFF;
}

// True when x meets every row, every column and both diagonals.
constexpr bool HitsEveryLine(TCellMask x) {
  return HitsEveryRow(x) && HitsEveryColumn(x) && (x & kDiagCells) != 0 &&
         (x & kAntiDiagCells) != 0;
}

// x mirrored in the main diagonal: bit r * 8 + c moves to c * 8 + r.
constexpr TCellMask TransposeCells(TCellMask x) {
  TCellMask t = 0x0F0F0F0F00000000ull & (x ^ (x << 28));
  x ^= t ^ (t >> 28);
  t = 0x3333000033330000ull & (x ^ (x << 14));
  x ^= t ^ (t >> 14);
  t = 0x5500550055005500ull & (x ^ (x << 7));
  x ^= t ^ (t >> 7);
  return x;
}
static_assert(TransposeCells(CellBit(1)) == CellBit(8));
static_assert(TransposeCells(CellBit(7 * 8 + 2)) == CellBit(2 * 8 + 7));
static_assert(TransposeCells(kRow0Cells) == kCol0Cells);
static_assert(TransposeCells(kDiagCells) == kDiagCells);

}  // namespace odls
