// Cells of the 8 x 8 grid and the transpose schema.
#include "schema/cells.h"

#include <gtest/gtest.h>

#include <set>

namespace odls {
namespace {

TEST(CellsTest, CellOfAndSplitCell) {
  struct TCase {
    std::int32_t row, column, cell;
  };
  // The expected cell is 8 * row + column, so row 4, column 5 gives 37.
  const TCase cases[] = {{0, 0, 0},  {0, 7, 7},  {1, 0, 8},  {1, 1, 9},
                         {3, 3, 27}, {7, 0, 56}, {7, 7, 63}, {4, 5, 37}};
  for (const TCase& c : cases) {
    EXPECT_EQ(CellOf(c.row, c.column), c.cell) << "CellOf(" << c.row << ", " << c.column << ")";
    // 99 lies outside the grid, so an output that SplitCell leaves unwritten fails the checks
    // below.
    std::int32_t row = 99, column = 99;
    SplitCell(c.cell, row, column);
    EXPECT_EQ(row, c.row) << "SplitCell(" << c.cell << ")";
    EXPECT_EQ(column, c.column) << "SplitCell(" << c.cell << ")";
  }
  std::int32_t row = 99, column = 99;
  SplitCell(-1, row, column);  // the division truncates toward zero
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, -1);
  // The remainder takes the sign of the dividend: -9 = 8 * -1 - 1, hence -1 for both, where
  // rounding down would give row -2, column 7.
  SplitCell(-9, row, column);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(column, -1);
}

TEST(CellsTest, RoundTripForAllCells) {
  for (CellIndex c = 0; c < 64; ++c) {
    std::int32_t row = -1, column = -1;
    SplitCell(c, row, column);
    // The range is checked apart from the round trip, since 8 * 0 + 8 also makes 8 though column 8
    // does not exist.
    EXPECT_TRUE(row >= 0 && row < 8 && column >= 0 && column < 8) << c;
    EXPECT_EQ(CellOf(row, column), c);
  }
  for (std::int32_t r = 0; r < 8; ++r) {
    for (std::int32_t col = 0; col < 8; ++col) {
      std::int32_t row = -1, column = -1;
      SplitCell(CellOf(r, col), row, column);
      EXPECT_EQ(row, r);
      EXPECT_EQ(column, col);
    }
  }
}

TEST(TransposeSchemaTest, SampleEntries) {
  Schema schema;
  // -7 is no cell, so an entry the builder skips cannot match its expected partner.
  schema.fill(-7);
  BuildTransposeSchema(schema);
  const std::pair<CellIndex, CellIndex> samples[] = {
      {1, 8}, {8, 1}, {15, 57}, {57, 15}, {27, 27}, {0, 0}, {63, 63}, {7, 56}, {56, 7}, {10, 17}};
  for (const auto& [cell, partner] : samples)
    EXPECT_EQ(schema[cell], partner) << "Schema[" << cell << "]";
  // Plain arithmetic instead of CellOf and SplitCell, so that a mistake in those cannot hide here.
  for (CellIndex c = 0; c < 64; ++c)
    EXPECT_EQ(schema[c], 8 * (c % 8) + c / 8) << "Schema[" << c << "]";
}

TEST(TransposeSchemaTest, InvolutionWithTheMainDiagonalFixed) {
  Schema schema;
  schema.fill(-1);
  BuildTransposeSchema(schema);
  std::set<CellIndex> fixed;
  std::set<CellIndex> image;
  int pairs = 0;
  for (CellIndex c = 0; c < 64; ++c) {
    // The bounds are asserted, not just expected, because schema[c] serves as an index below.
    ASSERT_GE(schema[c], 0) << "entry " << c << " written";
    ASSERT_LT(schema[c], 64);
    image.insert(schema[c]);
    EXPECT_EQ(schema[schema[c]], c) << "involution at " << c;
    if (schema[c] == c) fixed.insert(c);
    std::int32_t row, column, prow, pcolumn;
    SplitCell(c, row, column);
    SplitCell(schema[c], prow, pcolumn);
    // Counting only from above the diagonal takes each pair once: (64 - 8) / 2 = 28.
    if (row < column) {
      ++pairs;
      EXPECT_GT(prow, pcolumn) << "the partner of a cell above the diagonal lies below it";
    }
  }
  EXPECT_EQ(image.size(), 64u) << "a permutation";
  // Row r, column r is cell 8r + r, a multiple of 9.
  EXPECT_EQ(fixed, (std::set<CellIndex>{0, 9, 18, 27, 36, 45, 54, 63}));
  EXPECT_EQ(pairs, 28);
  EXPECT_NE(schema[8], 8);
}

}  // namespace
}  // namespace odls
