// Order 8 in full: the reduced search against the unreduced one for every
// conjugacy class, square for square.
#include <gtest/gtest.h>

#include <set>

#include "census/census.h"
#include "census/checker.h"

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

}  // namespace
}  // namespace odls::census
