// The census of pairs of order 8 (pairs.h), whole: the published counts of
// the diagonal Latin squares and their main classes, the figures of the
// pairs pinned (first found by this census, and checked here against the
// census of schemes), and every main class of a scheme's squares among the
// classes with a mate.  About two CPU-minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

#include "census/census.h"
#include "mates/mates.h"
#include "mates/pairs.h"

namespace odls::mates {
namespace {

TEST(PairsOrder8, TheWholeCensus) {
  const TPairsCensus census(8);
  std::vector<int> units(static_cast<std::size_t>(census.Units()));
  std::iota(units.begin(), units.end(), 0);
  TPairsTally whole;
  census.Run(units, census::kAllCores, [&](int, TPairsTally&& tally) { whole.Add(tally); });

  // Published: the normalised diagonal Latin squares of order 8 and their
  // main classes.
  EXPECT_EQ(whole.Dls, 7447587840u);
  EXPECT_EQ(whole.DlsClasses, 4873096u);
  // Pinned: the pairs.
  EXPECT_EQ(whole.WithMate, 632064u);
  EXPECT_EQ(whole.WithMateClasses, 1105u);
  EXPECT_EQ(whole.Pairs, 1322496u);
  EXPECT_EQ(whole.MaxMates(), 824u);
  EXPECT_EQ(whole.Spectrum.size(), 31u);
  EXPECT_EQ(whole.Spectrum.at(0).Classes, 4871991u);
  EXPECT_EQ(whole.Classes.size(), whole.WithMateClasses);

  // The squares of every scheme of G have a mate (their image), so each of
  // their main classes is listed, with its size, and with at least as many
  // mates as the square has schemes.
  std::set<TSquare> listed;
  for (const TMateClass& c : whole.Classes) {
    listed.insert(c.Canonical);
    EXPECT_EQ(c.Size, census::MainClassSize(c.Canonical));
  }
  std::uint64_t esodlsSquares = 0;
  std::set<std::string> esodls;
  for (const census::TCensusUnit& unit : census::CensusUnits(8)) {
    const census::TUnitResult result = census::RunCensusUnit(unit, census::TSearchOptions{});
    for (const census::TUnitClass& c : result.MainClasses) {
      if (!esodls.insert(c.Canonical).second) continue;
      esodlsSquares += c.ClassSize;
      TSquare canonical;
      ASSERT_TRUE(census::SquareFromDigits(8, c.Canonical, canonical));
      EXPECT_EQ(listed.count(canonical), 1u) << c.Canonical;
    }
  }
  EXPECT_EQ(esodlsSquares, 4608u);
  EXPECT_LT(esodlsSquares, whole.WithMate);
}

}  // namespace
}  // namespace odls::mates
