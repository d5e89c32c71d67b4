// IsDiagonalLatin and IsSquareOf on squares that break exactly one kind of
// line: the rows, the columns (orders 4 to 10), the diagonal or the
// anti-diagonal (5 to 10), and images A o p that break one diagonal alone.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "census/brute_force.h"
#include "census/census.h"
#include "census/checker.h"

namespace odls::census {
namespace {

using testing::TPlain;

// Which lines of a hold each symbol once, checked line by line.
struct TLines {
  bool Rows = true, Columns = true, Diagonal = true, AntiDiagonal = true;
  friend bool operator==(const TLines&, const TLines&) = default;
};

bool Transversal(const TPlain& a, int n, int first, int step) {
  unsigned seen = 0;
  for (int i = 0; i < n; ++i) seen |= 1u << a[first + i * step];
  return seen == (1u << n) - 1;
}

TLines LinesOf(const TPlain& a, int n) {
  TLines lines;
  for (int i = 0; i < n; ++i) {
    lines.Rows &= Transversal(a, n, i * n, 1);
    lines.Columns &= Transversal(a, n, i, n);
  }
  lines.Diagonal = Transversal(a, n, 0, n + 1);
  lines.AntiDiagonal = Transversal(a, n, n - 1, n - 1);
  return lines;
}

// The cells (r1, c) and (r2, c) exchanged, both off the diagonals: the
// columns and the diagonals keep their symbols, the two rows do not.
TPlain RowsBroken(TPlain a, int n) {
  for (int c = 0; c < n; ++c) {
    std::vector<int> off;
    for (int r = 0; r < n; ++r) {
      if (r != c && r + c != n - 1) off.push_back(r);
    }
    if (off.size() >= 2) {
      std::swap(a[off[0] * n + c], a[off[1] * n + c]);
      return a;
    }
  }
  return a;
}

TPlain Transposed(const TPlain& a, int n) {
  TPlain b(a.size());
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) b[c * n + r] = a[r * n + c];
  }
  return b;
}

// Each row read backwards: the rows and columns stay Latin, the two
// diagonals change places.
TPlain Mirrored(const TPlain& a, int n) {
  TPlain b(a.size());
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) b[r * n + c] = a[r * n + n - 1 - c];
  }
  return b;
}

// Two rows and two columns of a exchanged (or left), which keeps the rows
// and columns Latin, so that the diagonal holds every symbol and the
// anti-diagonal does not.  None at order 4: a Latin square of order 4 with
// a transversal is an isotope of the Klein group's table, where the
// diagonal is a transversal exactly when the anti-diagonal is.
bool AntiDiagonalBroken(const TPlain& a, int n, TPlain& out) {
  std::vector<std::pair<int, int>> swaps{{0, 0}};
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) swaps.emplace_back(i, j);
  }
  for (const auto& [r1, r2] : swaps) {
    for (const auto& [c1, c2] : swaps) {
      TPlain b = a;
      for (int c = 0; c < n; ++c) std::swap(b[r1 * n + c], b[r2 * n + c]);
      for (int r = 0; r < n; ++r) std::swap(b[r * n + c1], b[r * n + c2]);
      if (LinesOf(b, n) == TLines{true, true, true, false}) {
        out = b;
        return true;
      }
    }
  }
  return false;
}

TEST(CensusSquares, EachKindOfLineIsChecked) {
  for (int n = 4; n <= kMaxOrder; ++n) {
    const TPlain base = testing::FirstDiagonalLatin(n, 1).at(0);
    ASSERT_EQ(LinesOf(base, n), (TLines{})) << "n = " << n;
    struct TCase {
      const char* name;
      TPlain square;
      TLines lines;  // what the square is built to keep
    };
    std::vector<TCase> cases = {
        {"the rows", RowsBroken(base, n), {false, true, true, true}},
        {"the columns", Transposed(RowsBroken(base, n), n), {true, false, true, true}},
    };
    if (n > 4) {
      TPlain antiBroken;
      ASSERT_TRUE(AntiDiagonalBroken(base, n, antiBroken)) << "n = " << n;
      cases.push_back({"the anti-diagonal", antiBroken, {true, true, true, false}});
      cases.push_back({"the diagonal", Mirrored(antiBroken, n), {true, true, false, true}});
    }
    EXPECT_TRUE(IsDiagonalLatin(testing::ToSquare(base, n)));
    for (const auto& row : cases) {
      ASSERT_EQ(LinesOf(row.square, n), row.lines) << "n = " << n << ", " << row.name;
      EXPECT_FALSE(testing::CheckDiagonalLatin(row.square, n));
      EXPECT_FALSE(IsDiagonalLatin(testing::ToSquare(row.square, n)))
          << "n = " << n << ", only " << row.name << " broken";
    }
    // A symbol out of range, or a cell past n^2 that is not 0.
    TSquare wide = testing::ToSquare(base, n);
    wide.Cells[n * n - 1] = static_cast<std::uint8_t>(n);
    EXPECT_FALSE(IsDiagonalLatin(wide)) << "n = " << n;
    if (n < kMaxOrder) {
      TSquare tail = testing::ToSquare(base, n);
      tail.Cells[n * n] = 1;
      EXPECT_FALSE(IsDiagonalLatin(tail)) << "n = " << n;
    }
  }
}

// A diagonal Latin A orthogonal to B = A o p, p = (r, c) -> (r, 2c mod n),
// where B keeps its rows, its columns and one diagonal but not the other
// (found among all squares of orders 5 and 7).  A is a square of p in
// neither case; nor is B (not diagonal Latin) a square of p^-1, though
// B o p^-1 = A is orthogonal to it.
TEST(CensusSquares, AnImageThatBreaksOneDiagonalIsNoMate) {
  const struct {
    int n;
    const char* a;
    TLines image;  // the lines of A o p
  } cases[] = {
      {5, "0123423401401231234034012", {true, true, true, false}},
      {5, "0123434012123404012323401", {true, true, false, true}},
      {7, "0123456234560145601236012345123456034560125601234", {true, true, true, false}},
      {7, "0123456560123434560121234560601234545601232345601", {true, true, false, true}},
  };
  for (const auto& row : cases) {
    const int n = row.n;
    TScheme p;
    p.Order = n;
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) p.To[r * n + c] = static_cast<std::uint8_t>(r * n + 2 * c % n);
    }
    ASSERT_TRUE(IsPermutation(p));
    TSquare a;
    ASSERT_TRUE(SquareFromDigits(n, row.a, a)) << row.a;
    const TSquare b = Moved(a, p);
    ASSERT_EQ(LinesOf(testing::Plain(a), n), (TLines{})) << row.a;
    ASSERT_EQ(LinesOf(testing::Plain(b), n), row.image) << row.a;
    ASSERT_TRUE(Orthogonal(a, b));
    EXPECT_FALSE(testing::CheckSquareOf(testing::Plain(a), testing::PlainMap(p), n));
    EXPECT_TRUE(IsDiagonalLatin(a));
    EXPECT_FALSE(IsDiagonalLatin(b)) << row.a;
    EXPECT_FALSE(IsSquareOf(a, p)) << row.a;
    EXPECT_FALSE(IsSquareOf(b, Inverse(p))) << row.a;
    EXPECT_EQ(Moved(b, Inverse(p)), a);
  }
}

}  // namespace
}  // namespace odls::census
