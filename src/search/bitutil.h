// Bit helpers of the odls engine: 8-bit value masks (bit v = value v) and
// 64-bit cell masks (bit c = CellIndex c, row-major, so byte r of a cell mask
// is row r of the grid), over the generic helpers of base/bits.h.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "base/bits.h"

namespace odls {

using TValueMask = std::uint8_t;  // bit v set: value v (0..7)
using TCellMask = std::uint64_t;  // bit c set: cell c (0..63)

constexpr TCellMask CellBit(int cell) { return TCellMask{1} << cell; }
constexpr TValueMask ValueBit(int value) { return static_cast<TValueMask>(1u << value); }

// ---- Value and cell masks ---------------------------------------------------
// The generic helpers of base/bits.h (CountBits, LowestBit, DropLowestBit,
// PopLowestBit, IsSingleBit, ForEachBit) serve both; these name them for
// the two kinds of mask.

constexpr int CountValues(TValueMask x) { return CountBits(x); }
constexpr int LowestValue(TValueMask x) { return LowestBit(x); }
constexpr TValueMask DropLowestValue(TValueMask x) { return DropLowestBit(x); }
constexpr int PopLowestValue(TValueMask& x) { return PopLowestBit(x); }

// f(v) for every value v of x, smallest first.
template <class F>
constexpr void ForEachValue(TValueMask x, F&& f) {
  ForEachBit(x, f);
}

// f(c) for every cell c of x, lowest first.
template <class F>
constexpr void ForEachCell(TCellMask x, F&& f) {
  ForEachBit(x, f);
}

constexpr TCellMask kRow0Cells = 0xFFull;                    // cells 0..7
constexpr TCellMask kCol0Cells = 0x0101010101010101ull;      // cells 0, 8, ..., 56
constexpr TCellMask kDiagCells = 0x8040201008040201ull;      // 0, 9, ..., 63
constexpr TCellMask kAntiDiagCells = 0x0102040810204080ull;  // 7, 14, ..., 56

// Per-byte constants of the row arithmetic below.
constexpr std::uint64_t kByteLow = 0x0101010101010101ull;   // bit 0 of every byte
constexpr std::uint64_t kByteHigh = 0x8080808080808080ull;  // bit 7 of every byte
constexpr std::uint64_t kByteLow7 = 0x7F7F7F7F7F7F7F7Full;  // bits 0..6 of every byte

// The cells of the row, the column and the diagonals through the cell.
constexpr TCellMask LinesThrough(int cell) {
  const int r = cell / 8;
  const int c = cell % 8;
  TCellMask lines = (kRow0Cells << (8 * r)) | (kCol0Cells << c);
  if (r == c) lines |= kDiagCells;
  if (r + c == 7) lines |= kAntiDiagCells;
  return lines;
}

// True when every row of the 8 x 8 grid holds a cell of x (no zero byte).
constexpr bool HitsEveryRow(TCellMask x) { return ((x - kByteLow) & ~x & kByteHigh) == 0; }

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

// x transposed (reflected in the main diagonal): bit r * 8 + c moves to c * 8 + r.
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

// The cells of `open` that are alone in their row, in rows holding no cell
// of `placed`.  Branch-free: the bits of every byte are counted in place (a
// SWAR popcount), a byte whose count is 1 is detected by the zero-byte test
// on count ^ 1, and a row of `placed` by the nonzero-byte test.
constexpr TCellMask LoneCellsOfMissingRows(TCellMask open, TCellMask placed) {
  TCellMask count = open - ((open >> 1) & 0x5555555555555555ull);
  count = (count & 0x3333333333333333ull) + ((count >> 2) & 0x3333333333333333ull);
  count = (count + (count >> 4)) & 0x0F0F0F0F0F0F0F0Full;  // bits per byte
  TCellMask ones = count ^ kByteLow;                       // zero byte: one bit
  ones = ~(((ones & kByteLow7) + kByteLow7) | ones) & kByteHigh;
  const TCellMask filled = ((placed & kByteLow7) + kByteLow7) | placed;
  const TCellMask rows = (ones & ~filled) >> 7;  // 1 in byte r: row r qualifies
  return open & (rows * 0xFF);
}

// The same for the two diagonals.
constexpr TCellMask LoneCellsOfMissingDiagonals(TCellMask open, TCellMask placed) {
  TCellMask lone = 0;
  for (TCellMask diag : {kDiagCells, kAntiDiagCells}) {
    const TCellMask there = open & diag;
    if (IsSingleBit(there) && (placed & diag) == 0) lone |= there;
  }
  return lone;
}

// The same for the columns: the rows are folded together (32, 16, 8 bits)
// keeping "seen once" and "seen twice" per column.
constexpr TCellMask LoneCellsOfMissingColumns(TCellMask open, TCellMask placed) {
  TCellMask once = open;
  TCellMask twice = 0;
  TCellMask seen = placed;
  for (int shift = 32; shift >= 8; shift >>= 1) {
    const TCellMask low = (TCellMask{1} << shift) - 1;
    const TCellMask a = once & low;
    const TCellMask b = (once >> shift) & low;
    twice = (twice & low) | ((twice >> shift) & low) | (a & b);
    once = a | b;
    seen = (seen & low) | ((seen >> shift) & low);
  }
  const TCellMask columns = once & ~twice & ~seen & 0xFF;
  return open & (columns * kCol0Cells);
}

// The cells of `open` that are alone in a line (row, column or diagonal)
// holding no cell of `placed`.
constexpr TCellMask LoneCellsOfMissingLines(TCellMask open, TCellMask placed) {
  return LoneCellsOfMissingRows(open, placed) | LoneCellsOfMissingColumns(open, placed) |
         LoneCellsOfMissingDiagonals(open, placed);
}

// ---- Pair tables as one word ------------------------------------------------
// A table of value pairs, row a = the value mask of the b paired with a, read
// as one word: bit a * 8 + b for the pair (a, b).

// The bits a * 8 + b with a < b: the 28 unordered pairs of distinct values.
constexpr std::uint64_t kUpperPairs = [] {
  std::uint64_t bits = 0;
  for (int a = 0; a < 8; ++a) {
    for (int b = a + 1; b < 8; ++b) bits |= std::uint64_t{1} << (a * 8 + b);
  }
  return bits;
}();
static_assert(CountBits(kUpperPairs) == 28);

// The eight rows of a pair table as one word.
constexpr std::uint64_t PairWord(const TValueMask (&rows)[8]) {
  std::uint64_t word = 0;
  for (int a = 0; a < 8; ++a) word |= std::uint64_t{rows[a]} << (8 * a);
  return word;
}

}  // namespace odls
