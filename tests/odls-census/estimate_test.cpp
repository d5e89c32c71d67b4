// The estimate's sampling and projection on populations whose figures are
// known (a table per stratum standing in for the pieces' searches), and on
// the engine's own pieces.
#include "odls-census/estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace odls::census::app {
namespace {

// A stratum of `pieces` pieces whose nodes, seconds and squares are the
// values of a table, and the pieces' estimates as the table gives them.
struct TPopulation {
  std::vector<std::vector<double>> Values;  // per stratum, per piece

  std::vector<TStratum> Strata() const {
    std::vector<TStratum> strata;
    for (std::size_t h = 0; h < Values.size(); ++h) {
      strata.push_back(
          TStratum{static_cast<int>(h), static_cast<int>(Values[h].size()), 0, {}, {}});
    }
    return strata;
  }
  TPieceEstimate Piece(std::size_t h, int piece) const {
    const double v = Values[h][static_cast<std::size_t>(piece)];
    TPieceEstimate e;
    e.Nodes = v;
    e.CpuSeconds = v / 1000;
    e.Squares = std::floor(v / 100);
    e.CostSeconds = e.CpuSeconds;
    return e;
  }
  double Total() const {
    double total = 0;
    for (const auto& stratum : Values)
      total = std::accumulate(stratum.begin(), stratum.end(), total);
    return total;
  }
};

// Three strata like a census's: a heavy class with a skewed spread, a light
// even one, and one of a single piece.
TPopulation CensusLike() {
  TPopulation population;
  std::vector<double> heavy, light;
  std::uint64_t x = 12345;
  for (int i = 0; i < 64; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    const double u = static_cast<double>(x >> 11) / 9007199254740992.0;
    heavy.push_back(1e6 * std::exp(2 * u));  // 1e6 to 7.4e6
    light.push_back(1000 + static_cast<double>(i % 7));
  }
  population.Values = {heavy, light, {5e5}};
  return population;
}

TEST(EstimateDraws, EachStratumIsAPermutationFixedByTheSeed) {
  const std::vector<int> a = DrawOrder(7, 3, 64);
  std::vector<int> sorted = a;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> identity(64);
  std::iota(identity.begin(), identity.end(), 0);
  EXPECT_EQ(sorted, identity);
  EXPECT_EQ(DrawOrder(7, 3, 64), a);
  EXPECT_NE(DrawOrder(8, 3, 64), a);
  EXPECT_NE(DrawOrder(7, 4, 64), a);
  EXPECT_EQ(DrawOrder(1, 0, 1), std::vector<int>{0});
  // Every piece comes first under some seed: no piece is left out.
  std::set<int> firsts;
  for (std::uint64_t seed = 1; seed <= 2000; ++seed) firsts.insert(DrawOrder(seed, 0, 64)[0]);
  EXPECT_EQ(firsts.size(), 64u);
}

TEST(EstimateDraws, TheRestGoesWhereTheSpreadPerCostIsAndNoStratumOverflows) {
  const TPopulation population = CensusLike();
  std::vector<TStratum> strata = population.Strata();
  EXPECT_EQ(LeastSample(strata), 5u);  // 2 + 2 + 1
  DrawSample(strata, 40, 1, 4,
             [&](std::size_t h, int piece, int) { return population.Piece(h, piece); });
  EXPECT_EQ(strata[0].Estimates.size() + strata[1].Estimates.size() + strata[2].Estimates.size(),
            40u);
  EXPECT_GT(strata[0].Estimates.size(), 30u);  // the heavy, skewed class takes nearly all
  EXPECT_EQ(strata[2].Estimates.size(), 1u);
  for (const TStratum& s : strata) {
    EXPECT_EQ(std::set<int>(s.Drawn.begin(), s.Drawn.end()).size(), s.Drawn.size());
  }
  // More than there are: every piece once.
  std::vector<TStratum> all = population.Strata();
  DrawSample(all, 129, 1, 4,
             [&](std::size_t h, int piece, int) { return population.Piece(h, piece); });
  EXPECT_EQ(all[0].Estimates.size(), 64u);
  EXPECT_EQ(all[1].Estimates.size(), 64u);
  const TProjection exact = Project(all);
  EXPECT_TRUE(exact.Exact);
  EXPECT_DOUBLE_EQ(exact.Nodes.Value, population.Total());
  EXPECT_EQ(exact.Nodes.Low, exact.Nodes.High);
  // Strata of one class make one class's figures.
  std::vector<TStratum> split = population.Strata();
  split[1].Class = split[0].Class;
  split[1].First = 64;
  DrawSample(split, 129, 1, 3, [&](std::size_t h, int piece, int) {
    return population.Piece(h, piece - split[h].First);
  });
  const TProjection joined = Project(split);
  ASSERT_EQ(joined.Classes.size(), 2u);
  EXPECT_DOUBLE_EQ(joined.Classes[0].Nodes.Value,
                   exact.Classes[0].Nodes.Value + exact.Classes[1].Nodes.Value);
  EXPECT_EQ(split[1].Drawn.size(), 64u);
  EXPECT_EQ(*std::min_element(split[1].Drawn.begin(), split[1].Drawn.end()), 64);
}

// Over many seeds the projection is centred on the truth and its 95%
// interval holds it about 95 times in 100 (the seeds are fixed, so the
// figures are too).
TEST(EstimateProjection, IsUnbiasedAndItsIntervalsCoverTheTruth) {
  const TPopulation population = CensusLike();
  const double truth = population.Total();
  constexpr int kRuns = 400;
  int covered = 0;
  double sum = 0;
  for (int seed = 1; seed <= kRuns; ++seed) {
    std::vector<TStratum> strata = population.Strata();
    DrawSample(strata, 16, static_cast<std::uint64_t>(seed), 1 + seed % 4,
               [&](std::size_t h, int piece, int) { return population.Piece(h, piece); });
    const TProjection p = Project(strata);
    EXPECT_FALSE(p.Exact);
    EXPECT_LE(p.Nodes.Low, p.Nodes.Value);
    EXPECT_GE(p.Nodes.High, p.Nodes.Value);
    covered += p.Nodes.Low <= truth && truth <= p.Nodes.High;
    sum += p.Nodes.Value;
  }
  EXPECT_NEAR(sum / kRuns, truth, 0.01 * truth);
  EXPECT_GE(covered, kRuns * 88 / 100) << covered;
  EXPECT_LE(covered, kRuns);
}

TEST(EstimateProjection, TheLowEndIsNeverBelowWhatWasWalkedWhole) {
  TStratum stratum{0, 64, 0, {0, 1}, {}};
  TPieceEstimate a, b;
  a.Nodes = 10;
  b.Nodes = 1e6;
  stratum.Estimates = {a, b};
  const TProjection p = Project({stratum});
  EXPECT_GE(p.Nodes.Low, 1e6 + 10);
  EXPECT_GT(p.Nodes.High, p.Nodes.Value);
}

// Every piece drawn, but sampled inside: the spread between them still
// stands for their own error, so the interval keeps its width.
TEST(EstimateProjection, PiecesSampledInsideKeepTheirSpreadWhenAllAreDrawn) {
  TStratum stratum{0, 2, 0, {0, 1}, {}};
  TPieceEstimate a, b;
  a.Nodes = 100;
  b.Nodes = 300;
  a.Exact = b.Exact = false;
  stratum.Estimates = {a, b};
  const TProjection sampled = Project({stratum});
  EXPECT_DOUBLE_EQ(sampled.Nodes.Value, 400);
  EXPECT_GT(sampled.Nodes.High, 400);
  EXPECT_FALSE(sampled.Exact);
  stratum.Estimates[0].Exact = stratum.Estimates[1].Exact = true;
  const TProjection walked = Project({stratum});
  EXPECT_EQ(walked.Nodes.Low, 400);
  EXPECT_EQ(walked.Nodes.High, 400);
  EXPECT_TRUE(walked.Exact);
}

TEST(EstimateProjection, StudentsTMatchesItsTable) {
  const std::pair<double, double> cases[] = {{1, 12.706}, {2, 4.303},  {10, 2.228},  {30, 2.042},
                                             {40, 2.021}, {60, 2.000}, {120, 1.980}, {1e9, 1.960}};
  for (const auto& [df, t] : cases) EXPECT_NEAR(StudentT975(df), t, 0.0015) << df;
}

TEST(EstimatePieces, APieceWalkedWholeIsTheUnitsOwnAndASampledOneIsCentredOnIt) {
  TSearchOptions options;
  options.Workers = 2;
  // Class 37 of order 8 (480 squares in 352,139 nodes): one piece of
  // 16,384 tasks of about 20 nodes each, so a limit of 16 nodes cuts many
  // of them one or more times over.
  const TCensusUnit unit{8, 37, 0, 1};
  const TUnitResult whole = RunCensusUnit(unit, options);
  ASSERT_GT(whole.Squares, 0u);
  const TPieceEstimate exact = EstimateCensusUnit(unit, options, ~std::uint64_t{0}, 1);
  EXPECT_TRUE(exact.Exact);
  EXPECT_EQ(exact.Nodes, static_cast<double>(whole.Nodes));
  EXPECT_EQ(exact.Squares, static_cast<double>(whole.Squares));
  EXPECT_EQ(exact.Walked, whole.Nodes);

  constexpr int kSeeds = 10;
  double nodes = 0, squares = 0, nodes2 = 0, squares2 = 0;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const TPieceEstimate e =
        EstimateCensusUnit(unit, options, 16, static_cast<std::uint64_t>(seed));
    EXPECT_FALSE(e.Exact);
    nodes += e.Nodes;
    nodes2 += e.Nodes * e.Nodes;
    squares += e.Squares;
    squares2 += e.Squares * e.Squares;
    if (seed == 1) {
      // The draws are the seed's, not the threads'.
      TSearchOptions one;
      one.Workers = 0;
      const TPieceEstimate again = EstimateCensusUnit(unit, one, 16, 1);
      EXPECT_EQ(again.Nodes, e.Nodes);
      EXPECT_EQ(again.Squares, e.Squares);
      EXPECT_EQ(again.Walked, e.Walked);
    }
  }
  // Within four standard errors of the mean, measured from the draws.
  const auto centred = [](double sum, double sum2, double truth) {
    const double mean = sum / kSeeds;
    const double error = std::sqrt((sum2 / kSeeds - mean * mean) / kSeeds);
    return std::abs(mean - truth) <= 4 * error;
  };
  EXPECT_TRUE(centred(nodes, nodes2, static_cast<double>(whole.Nodes))) << nodes / kSeeds;
  EXPECT_TRUE(centred(squares, squares2, static_cast<double>(whole.Squares))) << squares / kSeeds;
}

TEST(EstimatePieces, OneSchemesPiecesAddUpToItsSearch) {
  TSearchOptions options;
  options.Workers = 2;
  TSchemeResult run;
  ASSERT_TRUE(SearchScheme(TransposeScheme(7), options, run));
  double nodes = 0, squares = 0;
  for (int piece = 0; piece < 5; ++piece) {
    TPieceEstimate e;
    ASSERT_TRUE(
        EstimateSchemePiece(TransposeScheme(7), piece, 5, options, ~std::uint64_t{0}, 1, e));
    EXPECT_TRUE(e.Exact);
    nodes += e.Nodes;
    squares += e.Squares;
  }
  EXPECT_EQ(nodes, static_cast<double>(run.Nodes));
  EXPECT_EQ(squares, static_cast<double>(run.Squares));
  TPieceEstimate e;
  EXPECT_FALSE(EstimateSchemePiece(TransposeScheme(7), 5, 5, options, 100, 1, e));
  EXPECT_FALSE(EstimateSchemePiece(TransposeScheme(7), 0, 1, options, 0, 1, e));
}

}  // namespace
}  // namespace odls::census::app
