// The second scheme of a search, which gives the census its DSODLS (the
// squares of the transpose that are squares of the anti-transpose too).  Up
// to order 8 every square of the transpose is one of the anti-transpose,
// so the DSODLS equal the SODLS in count and in classes there, and a count
// of the wrong squares would pass; these tests pin the path on ground where
// the two differ: other pairs of schemes against brute force, hand-made
// unit results, and (in the slow test of order 9) the census itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "census/brute_force.h"
#include "census/census.h"
#include "census/search.h"

namespace odls::census {
namespace {

using testing::TBruteClass;
using testing::TPlain;

// ---- Hand-made unit results -------------------------------------------------

// Three main classes of order 7 (canonical forms and sizes by brute force).
struct TThreeClasses {
  std::string Digits[3];
  std::uint64_t Size[3] = {};
};

TThreeClasses ThreeClasses() {
  std::map<TPlain, std::uint64_t> classes;
  for (const TPlain& a : testing::FirstDiagonalLatin(7, 5000)) {
    const testing::TPlainClass cls = testing::MainClassOf(a, 7);
    classes.emplace(cls.Canonical, cls.Size);
    if (classes.size() == 3) break;
  }
  EXPECT_EQ(classes.size(), 3u);
  TThreeClasses three;
  int i = 0;
  for (const auto& [canonical, size] : classes) {
    three.Digits[i] = SquareDigits(testing::ToSquare(canonical, 7));
    three.Size[i++] = size;
  }
  return three;
}

// A unit's main class: {which of the three, squares, DSODLS}.
struct TMade {
  int Which;
  std::uint64_t Squares, Dsodls;
};

TUnitResult MadeUnit(const TThreeClasses& three, int cls, bool transpose,
                     const std::vector<TMade>& classes) {
  TUnitResult unit;
  unit.Unit = {7, cls, 0, 1};
  unit.HoldsTranspose = transpose;
  for (const TMade& made : classes) {
    unit.MainClasses.push_back(
        {three.Digits[made.Which], three.Size[made.Which], made.Squares, made.Dsodls});
    unit.Squares += made.Squares;
    unit.Dsodls += made.Dsodls;
  }
  return unit;
}

// The transpose's unit with DSODLS fewer than its squares, in fewer classes,
// beside a unit of another class that meets some of the same main classes:
// the DSODLS figures are the transpose unit's DSODLS, in the classes where
// it has any, whatever order the units come in.
TEST(CensusSecondScheme, CombineCountsTheDsodlsApartFromTheSodls) {
  const int n = 7;
  const TThreeClasses three = ThreeClasses();
  const int transposeClass = SchemeClassOf(TransposeScheme(n));
  const int otherClass = static_cast<int>(SchemeClasses(n).size()) - 1;
  ASSERT_NE(transposeClass, otherClass);
  const struct {
    std::vector<TMade> transpose, other;
    std::uint64_t sodls, sodlsClasses, dsodls, dsodlsClasses;
  } cases[] = {
      // DSODLS in one of the two classes of the transpose's squares.
      {{{0, 6, 4}, {1, 4, 0}}, {{0, 3, 0}, {2, 2, 0}}, 10, 2, 4, 1},
      // DSODLS in two of three; the other unit meets one of them.
      {{{0, 6, 6}, {1, 4, 1}, {2, 2, 0}}, {{1, 5, 0}}, 12, 3, 7, 2},
      // None at all.
      {{{1, 4, 0}}, {{0, 3, 0}, {1, 1, 0}}, 4, 1, 0, 0},
  };
  for (const auto& row : cases) {
    const TUnitResult t = MadeUnit(three, transposeClass, true, row.transpose);
    const TUnitResult o = MadeUnit(three, otherClass, false, row.other);
    std::map<std::string, std::uint64_t> esodls;
    for (const TUnitResult* unit : {&t, &o}) {
      for (const TUnitClass& cls : unit->MainClasses) esodls[cls.Canonical] = cls.ClassSize;
    }
    std::uint64_t esodlsSquares = 0;
    for (const auto& [canonical, size] : esodls) esodlsSquares += size;
    for (const auto& results : {std::vector<TUnitResult>{t, o}, std::vector<TUnitResult>{o, t}}) {
      TCensusTotals totals;
      std::string error;
      ASSERT_TRUE(CombineCensus(n, results, totals, &error)) << error;
      EXPECT_EQ(totals.Sodls, row.sodls);
      EXPECT_EQ(totals.SodlsClasses, row.sodlsClasses);
      EXPECT_EQ(totals.Dsodls, row.dsodls);
      EXPECT_EQ(totals.DsodlsClasses, row.dsodlsClasses);
      EXPECT_EQ(totals.Esodls, esodlsSquares);
      EXPECT_EQ(totals.EsodlsClasses, esodls.size());
      EXPECT_EQ(totals.Rows[transposeClass].Squares, t.Squares);
      EXPECT_EQ(totals.Rows[transposeClass].MainClasses, row.transpose.size());
      EXPECT_EQ(totals.Rows[otherClass].Squares, o.Squares);
      EXPECT_EQ(totals.Rows[otherClass].MainClasses, row.other.size());
      EXPECT_FALSE(totals.Complete);
    }
  }
}

// ---- A second scheme in the search, against brute force --------------------

// Squares, class sizes and squares of the second scheme per main class.
using TClassCounts = std::map<TPlain, TBruteClass>;

TClassCounts ClassesOf(const detail::TSearchOutcome& outcome) {
  TClassCounts classes;
  for (const detail::TClassTally& cls : outcome.Classes) {
    classes[testing::Plain(cls.Canonical)] = {cls.Squares, cls.ClassSize, cls.Dsodls};
  }
  return classes;
}

TClassCounts ClassesOf(const TSchemeResult& result) {
  TClassCounts classes;
  for (const TMainClassCount& cls : result.MainClasses) {
    classes[testing::Plain(cls.Canonical)] = {cls.Squares, cls.ClassSize, cls.Dsodls};
  }
  return classes;
}

// Pairs of order 7 (p the representative of a class, q a member of G by its
// position in LineKeepingSchemes(7)) where some of p's squares are squares
// of q and some are not: q an involution, a map of 3- and 6-cycles or one
// of 12-cycles, in another class than p or in p's own.  Found by brute
// force over all pairs (none at orders 5 and 6); the test checks that each
// pair still splits.  Several workers, so that the threads' tallies of one
// main class are merged.
TEST(CensusSecondScheme, SearchCountsTheSecondSchemesSquaresPerClass) {
  const int n = 7;
  const struct {
    int cls, second;
  } cases[] = {{5, 23}, {5, 42}, {12, 8}, {13, 52}, {21, 58}, {22, 85}};
  for (const auto& row : cases) {
    const TScheme& p = SchemeClasses(n).at(row.cls).Representative;
    const TScheme& q = LineKeepingSchemes(n).at(row.second);
    const testing::TBruteCount brute = testing::BruteSquaresOf(p, &q);
    const std::string what = "class " + std::to_string(row.cls) + ", second " +
                             std::to_string(row.second) + " (class " +
                             std::to_string(SchemeClassOf(q)) + ")";
    ASSERT_GT(brute.Second, 0u) << what;
    ASSERT_LT(brute.Second, brute.Squares.size()) << what;
    for (bool reduce : {true, false}) {
      for (int workers : {1, 3, 8}) {
        detail::TSearchRequest request;
        request.Scheme = p;
        request.Options.Reduce = reduce;
        request.Options.Workers = workers;
        request.SecondScheme = &q;
        detail::TSearchOutcome outcome;
        ASSERT_TRUE(detail::RunSearch(request, outcome)) << what;
        const std::string how = what + (reduce ? ", reduced, " : ", unreduced, ") +
                                std::to_string(workers) + " workers";
        EXPECT_EQ(outcome.Squares, brute.Squares.size()) << how;
        EXPECT_EQ(outcome.Dsodls, brute.Second) << how;
        EXPECT_EQ(ClassesOf(outcome), brute.MainClasses) << how;
      }
    }
  }
}

// ---- One-scheme runs of the transpose and the anti-transpose ----------------

// SearchScheme counts the DSODLS of the transpose and of the anti-transpose
// (each one's squares that are the other's), per class as brute force does,
// and of no other scheme.
TEST(CensusSecondScheme, OneSchemeRunsOfTheDiagonalTransposesCountTheirDsodls) {
  for (int n = 1; n <= testing::kMaxBruteOrder; ++n) {
    const TScheme transpose = TransposeScheme(n);
    const TScheme antiTranspose = AntiTransposeScheme(n);
    const struct {
      const char* name;
      const TScheme& p;
      const TScheme& other;
    } cases[] = {{"transpose", transpose, antiTranspose},
                 {"anti-transpose", antiTranspose, transpose}};
    for (const auto& row : cases) {
      const testing::TBruteCount brute = testing::BruteSquaresOf(row.p, &row.other);
      for (int workers : {1, 8}) {
        TSearchOptions options;
        options.Workers = workers;
        TSchemeResult result;
        ASSERT_TRUE(SearchScheme(row.p, options, result));
        const std::string what = std::string(row.name) + " of order " + std::to_string(n);
        EXPECT_TRUE(result.CountsDsodls) << what;
        EXPECT_EQ(result.Squares, brute.Squares.size()) << what;
        EXPECT_EQ(result.Dsodls, brute.Second) << what;
        EXPECT_EQ(ClassesOf(result), brute.MainClasses) << what;
      }
    }
  }
  // Other schemes count none: the mirror, and the other classes of
  // involutions with the transpose's cycle type (and squares) at order 7.
  const int n = 7;
  std::vector<TScheme> others{MirrorScheme(n)};
  for (const TSchemeClass& cls : SchemeClasses(n)) {
    if (cls.CycleType == CycleType(TransposeScheme(n)) &&
        cls.Index != SchemeClassOf(TransposeScheme(n))) {
      others.push_back(cls.Representative);
    }
  }
  ASSERT_GE(others.size(), 2u);
  for (const TScheme& p : others) {
    TSchemeResult result;
    ASSERT_TRUE(SearchScheme(p, {}, result));
    EXPECT_FALSE(result.CountsDsodls) << CycleType(p);
    EXPECT_EQ(result.Dsodls, 0u);
    for (const TMainClassCount& main : result.MainClasses) EXPECT_EQ(main.Dsodls, 0u);
  }
}

}  // namespace
}  // namespace odls::census
