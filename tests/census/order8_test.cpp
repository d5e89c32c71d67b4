// Order 8 in full: the reduced search against the unreduced one for every
// conjugacy class, square for square; the census's totals and pins.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "census/census.h"
#include "census/checker.h"
#include "census/search.h"

namespace odls::census {
namespace {

TEST(CensusOrder8, ReducedEqualsUnreducedForEveryClass) {
  for (const TSchemeClass& cls : SchemeClasses(8)) {
    if (cls.Fixed > 8) continue;  // no square: the unreduced search ends at once too
    std::set<TSquare> reduced, plain;
    TSchemeResult a, b;
    TSearchOptions options;
    ASSERT_TRUE(
        SearchScheme(cls.Representative, options, a, [&](const TSquare& s) { reduced.insert(s); }));
    options.Reduce = false;
    ASSERT_TRUE(
        SearchScheme(cls.Representative, options, b, [&](const TSquare& s) { plain.insert(s); }));
    EXPECT_EQ(reduced, plain) << "class " << cls.Index;
    EXPECT_EQ(a.Squares, b.Squares) << "class " << cls.Index;
    EXPECT_EQ(a.MainClasses.size(), b.MainClasses.size()) << "class " << cls.Index;
    for (const TSquare& s : plain) {
      ASSERT_TRUE(
          testing::CheckSquareOf(testing::Plain(s), testing::PlainMap(cls.Representative), 8));
    }
  }
}

// The whole census on every core: the totals, and the nodes and the tasks
// of all classes pinned (see pins_test.cpp).
TEST(CensusOrder8, TheCensusItsNodesAndItsTasks) {
  std::vector<TUnitResult> results;
  std::uint64_t tasks = 0;
  for (const TCensusUnit& unit : CensusUnits(8)) {
    detail::TSearchOutcome outcome;
    results.push_back(detail::RunCensusUnit(unit, {}, outcome));
    tasks += outcome.Tasks;
  }
  TCensusTotals totals;
  ASSERT_TRUE(CombineCensus(8, results, totals));
  EXPECT_TRUE(totals.Complete);
  EXPECT_EQ(totals.Esodls, 4608u);
  EXPECT_EQ(totals.EsodlsClasses, 23u);
  EXPECT_EQ(totals.Sodls, 1152u);
  EXPECT_EQ(totals.SodlsClasses, 8u);
  EXPECT_EQ(totals.Dsodls, 1152u);
  EXPECT_EQ(totals.DsodlsClasses, 8u);
  EXPECT_EQ(totals.Nodes, 60596417u);
  EXPECT_EQ(tasks, 1043293u);
}

}  // namespace
}  // namespace odls::census
