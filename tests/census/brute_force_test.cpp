// The search of one scheme against brute force over every normalised
// diagonal Latin square: maps outside G, whose images the search must check
// line by line (both diagonals included), and every involution class of
// orders 5 to 7, reduced and unreduced, square for square and per main
// class.
#include "census/brute_force.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "census/census.h"
#include "census/checker.h"

namespace odls::census {
namespace {

using testing::TPlain;

// (r, c) -> (a r mod n, b c mod n), then the transpose when asked.  For a
// and b prime to n and not both 1 or both -1 such a map keeps the rows and
// the columns as lines but not the diagonals: it is not in G.
TScheme Scaled(int n, int a, int b, bool transpose) {
  TScheme p;
  p.Order = n;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      int rr = a * r % n, cc = b * c % n;
      if (transpose) std::swap(rr, cc);
      p.To[r * n + c] = static_cast<std::uint8_t>(rr * n + cc);
    }
  }
  return p;
}

// A permutation of the cells drawn from a seeded generator (Fisher-Yates on
// mt19937's own outputs, the same with every standard library).
TScheme RandomCells(int n, std::uint32_t seed) {
  std::mt19937 random(seed);
  TScheme p = IdentityScheme(n);
  for (int x = n * n - 1; x > 0; --x) {
    std::swap(p.To[x], p.To[random() % static_cast<std::uint32_t>(x + 1)]);
  }
  return p;
}

// Squares and class sizes per main class.
using TClassCounts = std::map<TPlain, std::pair<std::uint64_t, std::uint64_t>>;

// SearchScheme(p), reduced and unreduced, gives the squares of brute force
// one by one, and the same squares and class sizes per main class.
void ExpectBruteForce(const TScheme& p, const std::string& what) {
  const testing::TBruteCount brute = testing::BruteSquaresOf(p);
  const std::set<TPlain> expected(brute.Squares.begin(), brute.Squares.end());
  TClassCounts expectedClasses;
  for (const auto& [canonical, cls] : brute.MainClasses) {
    expectedClasses[canonical] = {cls.Squares, cls.Size};
  }
  for (bool reduce : {true, false}) {
    TSearchOptions options;
    options.Reduce = reduce;
    TSchemeResult result;
    std::set<TPlain> found;
    ASSERT_TRUE(SearchScheme(p, options, result, [&](const TSquare& a) {
      found.insert(testing::Plain(a));
    })) << what;
    EXPECT_EQ(found, expected) << what << (reduce ? ", reduced" : ", unreduced");
    EXPECT_EQ(result.Squares, expected.size()) << what;
    TClassCounts classes;
    for (const TMainClassCount& cls : result.MainClasses) {
      classes[testing::Plain(cls.Canonical)] = {cls.Squares, cls.ClassSize};
    }
    EXPECT_EQ(classes, expectedClasses) << what << (reduce ? ", reduced" : ", unreduced");
  }
}

// Maps outside G.  `diagonals`: the image's diagonals decide, that is a
// search that checked only B's rows and columns would find more squares
// than brute force (B = A o p is Latin for every A, and orthogonal to A
// more often than it is diagonal Latin).
TEST(CensusBruteForce, MapsOutsideTheGroup) {
  const struct {
    const char* name;
    TScheme p;
    bool diagonals;
  } cases[] = {
      {"(3r, c) at 7", Scaled(7, 3, 1, false), true},
      {"(r, 3c) at 7", Scaled(7, 1, 3, false), true},
      {"(-r, c) at 7, an involution", Scaled(7, 6, 1, false), true},
      {"(c, 3r) at 7", Scaled(7, 3, 1, true), true},
      {"(2c, r) at 7, no square", Scaled(7, 1, 2, true), true},
      // Images that keep one diagonal and break the other among the
      // squares orthogonal to them (see squares_test.cpp).
      {"(r, 2c) at 7", Scaled(7, 1, 2, false), true},
      {"(r, 2c) at 5, no square", Scaled(5, 1, 2, false), true},
      {"(2r, c) at 5, no square", Scaled(5, 2, 1, false), true},
      {"(2r, 3c) at 5", Scaled(5, 2, 3, false), false},
      {"(-r, c) at 5, an involution", Scaled(5, 4, 1, false), false},
      {"(-r, c) at 6, an involution", Scaled(6, 5, 1, false), false},
      {"random cells at 5", RandomCells(5, 5), false},
      {"random cells at 6", RandomCells(6, 6), false},
      {"random cells at 7", RandomCells(7, 7), false},
  };
  for (const auto& row : cases) {
    const int n = row.p.Order;
    ASSERT_TRUE(IsPermutation(row.p)) << row.name;
    ASSERT_FALSE(KeepsLines(row.p)) << row.name;
    if (row.diagonals) {
      std::uint64_t loose = 0;
      for (const TPlain& a : testing::AllDiagonalLatin(n)) {
        loose += testing::CheckMateIgnoringImageDiagonals(a, testing::PlainMap(row.p), n);
      }
      ASSERT_GT(loose, testing::BruteSquaresOf(row.p).Squares.size()) << row.name;
    }
    ExpectBruteForce(row.p, row.name);
  }
}

// Every class of orders 5 to 7 whose representative p is an involution
// (p * p the identity), which the search takes through its involution
// solver.
TEST(CensusBruteForce, InvolutionClasses) {
  int involutions = 0;
  for (int n = 5; n <= 7; ++n) {
    for (const TSchemeClass& cls : SchemeClasses(n)) {
      const TScheme& p = cls.Representative;
      if (cls.Index == 0 || Compose(p, p) != IdentityScheme(n)) continue;
      ++involutions;
      ExpectBruteForce(p, "n = " + std::to_string(n) + " class " + std::to_string(cls.Index) +
                              " (" + cls.CycleType + ")");
    }
  }
  EXPECT_GT(involutions, 0);
}

}  // namespace
}  // namespace odls::census
