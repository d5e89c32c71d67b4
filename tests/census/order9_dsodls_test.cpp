// Order 9, the first order where the DSODLS are fewer than the SODLS
// (28,608 of 224,832, in 88 of 470 main classes): the transpose's census
// unit and the one-scheme runs of both diagonal transposes against an
// independent count, every square of the transpose checked one by one
// with the anti-transpose.  About a minute of 15 cores per search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "census/census.h"
#include "census/checker.h"

namespace odls::census {
namespace {

constexpr int kOrder = 9;
constexpr std::uint64_t kSodls = 224832, kSodlsClasses = 470;
constexpr std::uint64_t kDsodls = 28608, kDsodlsClasses = 88;

struct TCount {
  std::uint64_t Squares = 0, Dsodls = 0;
  friend bool operator==(const TCount&, const TCount&) = default;
  friend std::ostream& operator<<(std::ostream& out, const TCount& count) {
    return out << "{squares " << count.Squares << ", dsodls " << count.Dsodls << "}";
  }
};

// By canonical form (SquareDigits).
using TClassCounts = std::map<std::string, TCount>;

std::uint64_t WithDsodls(const TClassCounts& classes) {
  return static_cast<std::uint64_t>(std::count_if(
      classes.begin(), classes.end(), [](const auto& cls) { return cls.second.Dsodls > 0; }));
}

// The squares of p (the transpose or the anti-transpose) through the sink,
// each checked to be a square of p and tried with the other one by plain
// orthogonality, counted per canonical form; and SearchScheme's own counts.
struct TIndependent {
  TSchemeResult Result;
  std::uint64_t Squares = 0, Dsodls = 0;
  TClassCounts Classes;
};

TIndependent CountIndependently(const TScheme& p, const TScheme& other) {
  TIndependent count;
  std::vector<TSquare> squares;
  squares.reserve(kSodls);
  EXPECT_TRUE(SearchScheme(p, {}, count.Result, [&](const TSquare& a) { squares.push_back(a); }));
  const std::vector<int> map = testing::PlainMap(p);
  for (const TSquare& a : squares) {
    EXPECT_TRUE(testing::CheckSquareOf(testing::Plain(a), map, kOrder)) << SquareDigits(a);
    const bool both = Orthogonal(a, Moved(a, other));
    TCount& cls = count.Classes[SquareDigits(CanonicalForm(a))];
    ++cls.Squares;
    cls.Dsodls += both;
    ++count.Squares;
    count.Dsodls += both;
  }
  std::sort(squares.begin(), squares.end());
  EXPECT_EQ(std::unique(squares.begin(), squares.end()), squares.end()) << "a square came twice";
  return count;
}

TClassCounts ClassesOf(const TSchemeResult& result) {
  TClassCounts classes;
  for (const TMainClassCount& cls : result.MainClasses) {
    classes[SquareDigits(cls.Canonical)] = {cls.Squares, cls.Dsodls};
  }
  return classes;
}

void ExpectOneSchemeRun(const TIndependent& count) {
  EXPECT_EQ(count.Squares, kSodls);
  EXPECT_EQ(count.Dsodls, kDsodls);
  EXPECT_EQ(count.Classes.size(), kSodlsClasses);
  EXPECT_EQ(WithDsodls(count.Classes), kDsodlsClasses);
  EXPECT_TRUE(count.Result.CountsDsodls);
  EXPECT_EQ(count.Result.Squares, count.Squares);
  EXPECT_EQ(count.Result.Dsodls, count.Dsodls);
  EXPECT_EQ(ClassesOf(count.Result), count.Classes);
}

// The census unit(s) of the transpose's class give the SODLS and DSODLS of
// the independent count, class by class, and so do the combined totals.
TEST(CensusOrder9, TransposeUnitHoldsTheIndependentDsodls) {
  const TIndependent count =
      CountIndependently(TransposeScheme(kOrder), AntiTransposeScheme(kOrder));
  ExpectOneSchemeRun(count);

  const int transposeClass = SchemeClassOf(TransposeScheme(kOrder));
  std::vector<TUnitResult> units;
  for (const TCensusUnit& unit : CensusUnits(kOrder)) {
    if (unit.Class == transposeClass) units.push_back(RunCensusUnit(unit, {}));
  }
  ASSERT_FALSE(units.empty());
  TClassCounts classes;
  for (const TUnitResult& unit : units) {
    EXPECT_TRUE(unit.HoldsTranspose);
    for (const TUnitClass& cls : unit.MainClasses) {
      classes[cls.Canonical].Squares += cls.Squares;
      classes[cls.Canonical].Dsodls += cls.Dsodls;
    }
  }
  EXPECT_EQ(classes, count.Classes);
  TCensusTotals totals;
  std::string error;
  ASSERT_TRUE(CombineCensus(kOrder, units, totals, &error)) << error;
  EXPECT_EQ(totals.Sodls, kSodls);
  EXPECT_EQ(totals.SodlsClasses, kSodlsClasses);
  EXPECT_EQ(totals.Dsodls, kDsodls);
  EXPECT_EQ(totals.DsodlsClasses, kDsodlsClasses);
}

// The anti-transpose's one-scheme run: the same figures, its squares tried
// with the transpose.
TEST(CensusOrder9, AntiTransposeRunCountsItsDsodls) {
  ExpectOneSchemeRun(CountIndependently(AntiTransposeScheme(kOrder), TransposeScheme(kOrder)));
}

}  // namespace
}  // namespace odls::census
