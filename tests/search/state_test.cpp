// The square pair state: squares, free-value flags, the pair table.
#include "search/reference/state.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using odls::SquareFlags;
using odls::TLatinSquare;

// Checks the primitives that keep a square and its free-value flags in step: creating and filling,
// placing and removing, testing a value, and rebuilding the pair table from two squares. Most
// tests start from the all-free flags built here, clear by hand the entries they expect to change,
// and compare the whole structure, so a stray write to another flag fails too. Flags kept up by
// PlaceValue must equal those InitFlags derives from the square, and RemoveValue must restore the
// earlier state.
SquareFlags AllFree() {
  SquareFlags f{};
  odls::ResetFlags(f);
  return f;
}

// Counts used entries over all 144 flags: 64 for rows, 64 for columns and 8 for each diagonal. In
// the diagonal terms k stands for the value, not for a line.
int CountZeros(const SquareFlags& f) {
  int n = 0;
  for (int k = 0; k < 8; ++k) {
    for (int v = 0; v < 8; ++v) n += (f.RowFree[k][v] == 0) + (f.ColFree[k][v] == 0);
    n += (f.DiagFree[k] == 0) + (f.AntiDiagFree[k] == 0);
  }
  return n;
}

TEST(SquareState, FreshSquareIsEmptyEverywhere) {
  TLatinSquare sq;
  odls::CreateSquare(8, sq);
  ASSERT_EQ(sq.size(), 8u);
  for (const auto& row : sq) {
    ASSERT_EQ(row.size(), 8u);
    for (std::int32_t v : row) EXPECT_EQ(v, -1);
  }
  EXPECT_FALSE(odls::IsComplete(sq));
  // The flags start at zero, so a count of no zeros shows that InitFlags wrote each of them.
  SquareFlags f{};
  odls::InitFlags(sq, f);
  EXPECT_EQ(CountZeros(f), 0);
  EXPECT_TRUE(f == AllFree());

  // Filled with 5 first, so that FillSquare has something to overwrite.
  for (auto& row : sq) row.assign(8, 5);
  odls::FillSquare(sq);
  for (const auto& row : sq) {
    for (std::int32_t v : row) EXPECT_EQ(v, -1);
  }
}

TEST(SquareState, IsCompleteSeesAnyEmptyCell) {
  for (int x = 0; x < 64; ++x) {
    TLatinSquare sq;
    odls::CreateSquare(8, sq);
    // Zeros count as filled, because only a negative value marks an empty cell.
    for (auto& row : sq) row.assign(8, 0);
    EXPECT_TRUE(odls::IsComplete(sq));
    sq[x / 8][x % 8] = -1;
    EXPECT_FALSE(odls::IsComplete(sq)) << "empty cell " << x;
  }
}

TEST(SquareState, PlaceValueMarksExactlyTheLinesOfTheCell) {
  // The flags expected follow from the cell: 3 + 4 = 7 puts (3, 4) on the anti-diagonal, (2, 2) is
  // on the main one and (1, 0) on neither. No cell is on both, since 2r = 7 has no whole solution.
  struct TCase {
    int Row, Column, Value;
    bool Diag, AntiDiag;
  } cases[] = {{3, 4, 6, false, true},
               {2, 2, 5, true, false},
               {1, 0, 3, false, false},
               {7, 0, 0, false, true},
               {7, 7, 7, true, false}};
  for (const TCase& c : cases) {
    TLatinSquare sq;
    odls::CreateSquare(8, sq);
    SquareFlags f = AllFree();
    odls::PlaceValue(sq, c.Row, c.Column, c.Value, f);
    EXPECT_EQ(sq[c.Row][c.Column], c.Value);
    SquareFlags expected = AllFree();
    expected.RowFree[c.Row][c.Value] = 0;
    expected.ColFree[c.Column][c.Value] = 0;
    if (c.Diag) expected.DiagFree[c.Value] = 0;
    if (c.AntiDiag) expected.AntiDiagFree[c.Value] = 0;
    EXPECT_TRUE(f == expected) << "(" << c.Row << ", " << c.Column << ")";
    // Placing into the flags' own square is undone exactly by RemoveValue.
    SquareFlags fromSquare{};
    odls::InitFlags(sq, fromSquare);
    EXPECT_TRUE(f == fromSquare);
    // No value is passed: RemoveValue must find it in the square, so the square and the flags have
    // to belong together.
    odls::RemoveValue(sq, c.Row, c.Column, f);
    EXPECT_EQ(sq[c.Row][c.Column], -1);
    EXPECT_TRUE(f == AllFree()) << "(" << c.Row << ", " << c.Column << ")";
  }
}

TEST(SquareState, RemoveValueOnAnEmptyCellChangesNoFlag) {
  TLatinSquare sq;
  odls::CreateSquare(8, sq);
  SquareFlags f = AllFree();
  // These marks match nothing in the empty square, on purpose: a removal that rebuilt the flags or
  // freed a value anyway would lose them.
  f.RowFree[2][3] = 0;
  f.DiagFree[1] = 0;
  const SquareFlags before = f;
  odls::RemoveValue(sq, 2, 2, f);
  EXPECT_TRUE(f == before);
  EXPECT_EQ(sq[2][2], -1);
}

TEST(SquareState, InitFlagsFromSeededSquares) {
  // Main diagonal 0..7 (the transpose schema's seed).
  TLatinSquare diag;
  odls::CreateSquare(8, diag);
  for (int k = 0; k < 8; ++k) diag[k][k] = k;
  SquareFlags f{};
  odls::InitFlags(diag, f);
  SquareFlags expected = AllFree();
  for (int k = 0; k < 8; ++k) {
    expected.DiagFree[k] = 0;
    expected.RowFree[k][k] = 0;
    expected.ColFree[k][k] = 0;
  }
  EXPECT_TRUE(f == expected);

  // Row 0 holds 0..7 (the seed of the random and fixed schemas).
  TLatinSquare row0;
  odls::CreateSquare(8, row0);
  for (int k = 0; k < 8; ++k) row0[0][k] = k;
  // The flags still hold the marks of the diagonal seed, so this also requires InitFlags to reset
  // them before marking.
  odls::InitFlags(row0, f);
  expected = AllFree();
  for (int k = 0; k < 8; ++k) {
    expected.RowFree[0][k] = 0;
    expected.ColFree[k][k] = 0;
  }
  // Of the cells in row 0 only (0, 0), holding 0, and (0, 7), holding 7, lie on a diagonal.
  expected.DiagFree[0] = 0;
  expected.AntiDiagFree[7] = 0;
  EXPECT_TRUE(f == expected);
}

TEST(SquareState, IsFreeAppliesTheFourLineTest) {
  // Each flag cleared below has its own value, so each refusal can come from one line only.
  SquareFlags f = AllFree();
  f.RowFree[1][2] = 0;
  f.ColFree[3][4] = 0;
  f.DiagFree[5] = 0;
  f.AntiDiagFree[6] = 0;
  EXPECT_FALSE(odls::IsFree(f, 1, 0, 2));  // row
  EXPECT_FALSE(odls::IsFree(f, 0, 3, 4));  // column
  EXPECT_FALSE(odls::IsFree(f, 4, 4, 5));  // main diagonal
  EXPECT_FALSE(odls::IsFree(f, 4, 3, 6));  // anti-diagonal
  EXPECT_TRUE(odls::IsFree(f, 4, 2, 5));   // diagonal flags off the diagonals
  EXPECT_TRUE(odls::IsFree(f, 4, 2, 6));
  // Each diagonal ignores the other's flag: (4, 4) does not look at the anti-diagonal mark of 6,
  // nor (4, 3) at the main diagonal mark of 5.
  EXPECT_TRUE(odls::IsFree(f, 4, 4, 6));
  EXPECT_TRUE(odls::IsFree(f, 4, 3, 5));
}

TEST(SquareState, RebuildPairTableMarksPairsFilledInBoth) {
  TLatinSquare a;
  TLatinSquare b;
  odls::CreateSquare(8, a);
  odls::CreateSquare(8, b);
  for (int k = 0; k < 8; ++k) a[0][k] = b[0][k] = k;
  odls::PairTable t{};
  // Stale marks everywhere, which the rebuild must clear before it marks anything.
  for (auto& line : t) line.fill(1);
  odls::RebuildPairTable(a, b, t);
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) EXPECT_EQ(t[i][j], i == j ? 1 : 0) << i << "," << j;
  }
  // A cell filled in only one square holds no pair.
  a[3][3] = 4;
  b[5][5] = 2;
  // The value from a is the first index and the one from b the second, so cell (6, 1) marks (2, 5)
  // and not (5, 2).
  a[6][1] = 2;
  b[6][1] = 5;
  odls::RebuildPairTable(a, b, t);
  EXPECT_EQ(t[2][5], 1);
  EXPECT_EQ(t[4][2], 0);
  int marked = 0;
  for (const auto& line : t) {
    for (auto v : line) marked += v;
  }
  // Eight pairs (k, k) from row 0 and the one from (6, 1). The two half-filled cells add nothing.
  EXPECT_EQ(marked, 9);
}

}  // namespace
