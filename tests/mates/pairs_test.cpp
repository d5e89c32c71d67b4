// The census of pairs (pairs.h) against a count square by square: every
// normalised diagonal Latin square of the orders 1..7 from the tests' own
// enumerator, the mates of each, its class by its canonical form.  Units
// run apart add up to the whole; the order-8 census is in
// pairs_order8_test.cpp.
#include "mates/pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <vector>

#include "all_squares.h"
#include "census/census.h"
#include "mates/mates.h"

namespace odls::mates {
namespace {

// The census as the sum of all units, run on `workers` threads.
TPairsTally Whole(const TPairsCensus& census, int workers) {
  std::vector<int> units(static_cast<std::size_t>(census.Units()));
  std::iota(units.begin(), units.end(), 0);
  TPairsTally whole;
  std::set<int> seen;
  census.Run(units, workers, [&](int unit, TPairsTally&& tally) {
    EXPECT_TRUE(seen.insert(unit).second) << "unit " << unit << " twice";
    whole.Add(tally);
  });
  EXPECT_EQ(seen.size(), units.size());
  return whole;
}

// The figures from every square of the order, one by one.
TPairsTally SquareBySquare(int n) {
  TMateFinder finder;
  std::map<TSquare, std::pair<std::uint64_t, std::uint64_t>> classes;  // size, mates
  TPairsTally expected;
  for (const TSquare& a : test::AllNormalised(n)) {
    const std::uint64_t mates = finder.Find(a).Mates;
    auto& [size, classMates] = classes[census::CanonicalForm(a)];
    if (size > 0) {
      EXPECT_EQ(classMates, mates) << "mates differ inside a class";
    }
    ++size;
    classMates = mates;
  }
  for (const auto& [canonical, figures] : classes) {
    expected.Count(canonical, figures.first, figures.second);
  }
  return expected;
}

TEST(PairsCensus, EveryOrderUpToSevenSquareBySquare) {
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    const TPairsCensus census(n);
    TPairsTally got = Whole(census, census::kAllCores);
    got.Nodes = 0;
    EXPECT_EQ(got, SquareBySquare(n));
  }
}

// The figures of the small orders as the field publishes them.
TEST(PairsCensus, PublishedTableOfTheSmallOrders) {
  struct TRow {
    int Order;
    std::uint64_t Dls, Classes, WithMate, WithMateClasses, Pairs, Distinct, Max;
  };
  const TRow table[] = {
      {1, 1, 1, 1, 1, 1, 1, 1},
      {2, 0, 0, 0, 0, 0, 0, 0},
      {3, 0, 0, 0, 0, 0, 0, 0},
      {4, 2, 1, 2, 1, 2, 1, 1},
      {5, 8, 2, 4, 1, 4, 2, 1},
      {6, 128, 2, 0, 0, 0, 1, 0},
      {7, 171200, 972, 256, 5, 320, 3, 3},
  };
  for (const TRow& row : table) {
    SCOPED_TRACE(row.Order);
    const TPairsTally got = Whole(TPairsCensus(row.Order), 2);
    EXPECT_EQ(got.Dls, row.Dls);
    EXPECT_EQ(got.DlsClasses, row.Classes);
    EXPECT_EQ(got.WithMate, row.WithMate);
    EXPECT_EQ(got.WithMateClasses, row.WithMateClasses);
    EXPECT_EQ(got.Pairs, row.Pairs);
    EXPECT_EQ(got.Spectrum.size(), row.Distinct);
    EXPECT_EQ(got.MaxMates(), row.Max);
  }
  const std::map<std::uint64_t, TSpectrumLine> seven = {
      {0, {967, 170944}}, {1, {4, 224}}, {3, {1, 32}}};
  EXPECT_EQ(Whole(TPairsCensus(7), 1).Spectrum, seven);
}

// Units run one at a time, backwards, on other thread counts: each unit's
// figures the same as in one run of all, and their sum the whole.
TEST(PairsCensus, UnitsRunApartAddUpToTheWhole) {
  const TPairsCensus census(7);
  ASSERT_EQ(census.Units(), kMaxPairsUnits);
  std::map<int, TPairsTally> together, apart;
  std::vector<int> all(static_cast<std::size_t>(census.Units()));
  std::iota(all.begin(), all.end(), 0);
  census.Run(all, census::kAllCores,
             [&](int unit, TPairsTally&& tally) { together.emplace(unit, std::move(tally)); });
  for (int u = census.Units() - 1; u >= 0; --u) {
    census.Run({u}, u % 3 + 1,
               [&](int unit, TPairsTally&& tally) { apart.emplace(unit, std::move(tally)); });
  }
  EXPECT_EQ(together, apart);
  TPairsTally sum;
  for (const auto& [unit, tally] : apart) sum.Add(tally);
  EXPECT_EQ(sum, Whole(census, 1));
  std::uint64_t nonEmpty = 0;
  for (const auto& [unit, tally] : apart) nonEmpty += tally.DlsClasses > 0;
  EXPECT_GT(nonEmpty, 1u) << "the classes spread over the units";
}

TEST(PairsCensus, AnOrderWithoutSquaresHasOneEmptyUnit) {
  for (int n : {2, 3}) {
    const TPairsCensus census(n);
    EXPECT_EQ(census.Units(), 1);
    EXPECT_EQ(Whole(census, 1), TPairsTally{});
  }
}

TEST(PairsCensus, AnExceptionFromAUnitEndsTheRun) {
  const TPairsCensus census(7);
  int calls = 0;
  EXPECT_THROW(census.Run({0, 1, 2, 3}, 3,
                          [&](int, TPairsTally&&) {
                            ++calls;
                            throw std::runtime_error("disk full");
                          }),
               std::runtime_error);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace odls::mates
