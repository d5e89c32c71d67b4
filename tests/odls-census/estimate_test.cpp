// The estimate's sampling and projection on populations whose figures are
// known (a table per stratum standing in for the pieces' searches), and on
// the engine's own pieces.
#include "odls-census/estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

// The run never has more threads walking than it is given: the workers of
// the pieces that run at once, counted as each call of run starts and
// ends, stay within `threads`, and a piece is given them all.  Each call
// holds on for a moment so that calls made side by side would overlap.
TEST(EstimateDraws, ThePiecesWalkOnTheThreadsGivenAndNoMore) {
  const TPopulation population = CensusLike();
  for (int threads : {1, 2, 3, 4, 15}) {
    std::vector<TStratum> strata = population.Strata();
    std::atomic<int> walking{0}, most{0}, calls{0}, fewest{threads + 1};
    DrawSample(strata, 40, 1, threads, [&](std::size_t h, int piece, int workers) {
      const int now = walking.fetch_add(workers) + workers;
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      for (int seen = fewest.load();
           workers < seen && !fewest.compare_exchange_weak(seen, workers);) {
      }
      ++calls;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      walking.fetch_sub(workers);
      return population.Piece(h, piece);
    });
    EXPECT_EQ(calls.load(), 40) << threads;
    EXPECT_EQ(most.load(), threads) << threads;
    EXPECT_EQ(fewest.load(), threads) << threads;
  }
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

// Intervals worked out by hand.  A stratum of N pieces, n of them drawn,
// mean m and sample variance s^2 (n - 1 below): the projection N m, its
// variance v = N^2 (1 - f) s^2 / n (f = n / N when every piece drawn was
// walked whole, else 0), the interval N m +- t sqrt(v), t Student's for
// Satterthwaite's degrees of freedom (v^2 / (v^2 / (n - 1)) = n - 1 for one
// stratum), and the low end never below what was walked whole.
TEST(EstimateProjection, IntervalsWorkedOutByHand) {
  struct TCase {
    const char* Name;
    std::vector<int> Pieces;                  // per stratum, N
    std::vector<std::vector<double>> Values;  // per stratum, the pieces drawn
    bool Exact;                               // every piece drawn walked whole
    double Value, Low, High;
  };
  const std::vector<TCase> cases = {
      // m 200, s^2 20000, v 16 * 20000 / 2 = 160000: 800 +- 12.706 * 400.
      {"two of four", {4}, {{100, 300}}, false, 800, 0, 800 + 12.706 * 400},
      // m 110, s^2 100, v 100 * 100 / 3: 1100 +- 4.303 * 57.735 (df 2).
      {"three of ten",
       {10},
       {{100, 110, 120}},
       false,
       1100,
       1100 - 4.303 * 57.73503,
       1100 + 4.303 * 57.73503},
      // Walked whole: f = 1/2, v = 80000, and the low end the 400 found.
      {"two of four walked whole", {4}, {{100, 300}}, true, 800, 400, 800 + 12.706 * 282.84271},
      // m 1050, s^2 5000, v 40000 each; df 4 v^2 / (2 v^2) = 2: 8400 +- 4.303 * 282.843.
      {"two strata alike",
       {4, 4},
       {{1000, 1100}, {1000, 1100}},
       false,
       8400,
       8400 - 4.303 * 282.84271,
       8400 + 4.303 * 282.84271},
      // Twenty-one of a hundred, 0 and 1 alternating from 0: m 10/21, s^2
      // (11 (10/21)^2 + 10 (11/21)^2) / 20 = 0.261905, v 10^4 s^2 / 21 =
      // 124.717; 100 m = 47.619 +- 2.086 * 11.1677 (df 20).
      {"twenty-one of a hundred",
       {100},
       {{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
       false,
       47.619048,
       47.619048 - 2.086 * 11.167653,
       47.619048 + 2.086 * 11.167653},
  };
  for (const TCase& c : cases) {
    std::vector<TStratum> strata;
    for (std::size_t h = 0; h < c.Pieces.size(); ++h) {
      TStratum stratum{static_cast<int>(h), c.Pieces[h], 0, {}, {}};
      for (double v : c.Values[h]) {
        stratum.Drawn.push_back(static_cast<int>(stratum.Drawn.size()));
        TPieceEstimate e;
        e.Nodes = e.CpuSeconds = e.Squares = v;
        e.Exact = c.Exact;
        stratum.Estimates.push_back(e);
      }
      strata.push_back(stratum);
    }
    const TProjection p = Project(strata);
    for (const TProjected* figure : {&p.Nodes, &p.CpuSeconds, &p.Squares}) {
      EXPECT_NEAR(figure->Value, c.Value, 1e-6 * c.Value) << c.Name;
      EXPECT_NEAR(figure->Low, c.Low, 1e-5 * c.Value) << c.Name;
      EXPECT_NEAR(figure->High, c.High, 1e-5 * c.High) << c.Name;
    }
    EXPECT_EQ(p.Exact, c.Exact && c.Values[0].size() == static_cast<std::size_t>(c.Pieces[0]))
        << c.Name;
    // One class per stratum: each class's figures its stratum's alone (to
    // rounding: the 32-bit x87 build keeps one sum in extended precision
    // and not the other).
    ASSERT_EQ(p.Classes.size(), strata.size()) << c.Name;
    if (strata.size() == 1) {
      EXPECT_DOUBLE_EQ(p.Classes[0].Nodes.Low, p.Nodes.Low) << c.Name;
      EXPECT_DOUBLE_EQ(p.Classes[0].Nodes.High, p.Nodes.High) << c.Name;
    }
  }
}

// No piece drawn held a square: the pieces that can, at 95%, the largest M
// with C(N - M, n) / C(N, n) >= 0.05, worked out by hand.
TEST(EstimateNoSquares, ThePiecesThatCanHoldSquaresWorkedOutByHand) {
  const struct {
    std::int64_t Pieces, Drawn, Upper;
  } cases[] = {
      {100, 1, 95},  // (100 - M) / 100 >= 0.05
      {63, 2, 48},   // 15 * 14 / (63 * 62) = 0.0862; 14 * 13 / 3906 = 0.0466
      {20, 3, 11},   // 9 * 8 * 7 / (20 * 19 * 18) = 0.0737; 8 * 7 * 6 / 6840 = 0.0491
      {64, 3, 39},   // 25 * 24 * 23 / (64 * 63 * 62) = 0.0552; 24 * 23 * 22 / 249984 = 0.0486
      {63, 8, 18},   // near 3 N / n: (1 - 0.05^(1/8)) 63 = 19.7
      {10, 10, 0},   // every piece drawn
      {1, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PiecesWithSquaresUpper(c.Pieces, c.Drawn), c.Upper) << c.Pieces << " " << c.Drawn;
  }
}

// The squares' high end where some strata drew no square: M B added for
// each, B the most squares of a piece drawn (else the most nodes), and the
// bound in pieces given where a class (or the run) drew none at all.
TEST(EstimateNoSquares, TheHighEndHoldsWhatTheUndrawnPiecesCanHold) {
  struct TDraw {
    int Class, Pieces;
    std::vector<double> Squares, Nodes;
    bool Exact;
  };
  struct TCase {
    const char* Name;
    std::vector<TDraw> Strata;
    std::vector<double> ClassHigh;  // per class, the squares' high end
    std::vector<int> ClassUpper;    // per class, the pieces bound; -1: none given
    double High;
    int Upper;  // the run's pieces bound; -1: none given
    double PerPiece;
  };
  const std::vector<TCase> cases = {
      // M(64, 3) = 39 pieces of at most 3 squares (3 nodes, the most walked).
      {"nothing anywhere", {{0, 64, {0, 0, 0}, {3, 2, 1}, false}}, {117}, {39}, 117, 39, 3},
      // Class 0: 800 +- 12.706 * 400; class 1: M(20, 3) = 11 of at most 300.
      {"a class without",
       {{0, 4, {100, 300}, {1000, 2000}, false}, {1, 20, {0, 0, 0}, {5e6, 1, 1}, false}},
       {800 + 12.706 * 400, 3300},
       {-1, 11},
       800 + 12.706 * 400 + 3300,
       -1,
       300},
      // Piece 0 walked whole with 50; the other 63 drew none: 48 of at most 50.
      {"piece 0 alone",
       {{0, 1, {50}, {90}, true}, {0, 63, {0, 0}, {10, 10}, false}},
       {50 + 48 * 50},
       {-1},
       50 + 48 * 50,
       -1,
       50},
      // Every piece drawn, sampled, none found: no piece is left to hold any.
      {"all drawn, sampled", {{0, 3, {0, 0, 0}, {4, 4, 4}, false}}, {0}, {0}, 0, 0, 4},
      // Every piece walked whole: the class's own 0, no bound to give.
      {"all walked whole", {{0, 2, {0, 0}, {4, 4}, true}}, {0}, {-1}, 0, -1, 4},
  };
  for (const TCase& c : cases) {
    std::vector<TStratum> strata;
    for (const TDraw& d : c.Strata) {
      TStratum stratum{d.Class, d.Pieces, 0, {}, {}};
      for (std::size_t k = 0; k < d.Squares.size(); ++k) {
        stratum.Drawn.push_back(static_cast<int>(k));
        TPieceEstimate e;
        e.Squares = d.Squares[k];
        e.Nodes = d.Nodes[k];
        e.Exact = d.Exact;
        stratum.Estimates.push_back(e);
      }
      strata.push_back(stratum);
    }
    const TProjection p = Project(strata);
    ASSERT_EQ(p.Classes.size(), c.ClassHigh.size()) << c.Name;
    for (std::size_t k = 0; k < c.ClassHigh.size(); ++k) {
      const TClassProjection& cls = p.Classes[k];
      EXPECT_NEAR(cls.Squares.High, c.ClassHigh[k], 1e-6 * (1 + c.ClassHigh[k])) << c.Name;
      EXPECT_EQ(cls.NoSquares.None, c.ClassUpper[k] >= 0) << c.Name;
      if (c.ClassUpper[k] >= 0) {
        EXPECT_EQ(cls.NoSquares.Upper, c.ClassUpper[k]) << c.Name;
        EXPECT_EQ(cls.NoSquares.PerPiece, c.PerPiece) << c.Name;
      }
    }
    EXPECT_NEAR(p.Squares.High, c.High, 1e-6 * (1 + c.High)) << c.Name;
    EXPECT_EQ(p.NoSquares.None, c.Upper >= 0) << c.Name;
    if (c.Upper >= 0) {
      EXPECT_EQ(p.NoSquares.Upper, c.Upper) << c.Name;
      EXPECT_EQ(p.NoSquares.PerPiece, c.PerPiece) << c.Name;
      EXPECT_FALSE(p.NoSquares.SquaresSeen) << c.Name;
    }
    EXPECT_EQ(p.Squares.Low, c.Strata[0].Exact ? 50.0 * (c.Strata[0].Squares[0] > 0) : 0.0)
        << c.Name;
  }
}

// The table and the JSON say where no piece drawn held a square, and give
// the bound; where squares were found they carry nothing more.
TEST(EstimateNoSquares, TheOutputsSaySoAndGiveTheBound) {
  TEstimateRun run;
  run.Order = 9;
  run.Census = true;
  TStratum found{0, 4, 0, {0, 1}, {}};
  TPieceEstimate a, b;
  a.Nodes = 1000;
  a.Squares = 100;
  b.Nodes = 2000;
  b.Squares = 300;
  a.Exact = b.Exact = false;
  found.Estimates = {a, b};
  TStratum none{1, 20, 0, {0, 1, 2}, {}};
  TPieceEstimate z;
  z.Nodes = 1;
  z.Exact = false;
  none.Estimates = {z, z, z};
  run.Strata = {found, none};
  run.Projection = Project(run.Strata);
  const std::string text = EstimateTableText(run);
  EXPECT_NE(text.find("; 0 (0 to 3300) (none in 3 drawn; at most 11 of 20 pieces hold any)\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("no piece drawn held a square"), std::string::npos) << text;
  const nlohmann::json json = nlohmann::json::parse(EstimateJsonText(run));
  EXPECT_FALSE(json.contains("squares_none_drawn"));
  EXPECT_FALSE(json["classes"][0].contains("squares_none_drawn"));
  EXPECT_EQ(json["classes"][1]["squares_none_drawn"], true);
  EXPECT_EQ(json["classes"][1]["squares_pieces_upper"], 11);
  EXPECT_EQ(json["classes"][1]["squares_per_piece_bound"], 300);
  EXPECT_EQ(json["classes"][1]["squares_interval"], nlohmann::json::parse("[0, 3300]"));
  // The run without a square: its own line, the bound in nodes.
  run.Strata = {none};
  run.Projection = Project(run.Strata);
  EXPECT_NE(EstimateTableText(run).find(
                "\nsquares         0 (0 to 11)\n                no piece drawn held a square: at "
                "most 11 of 20 pieces hold any (95%), each at most 1 squares (the most nodes of a "
                "piece drawn)\n"),
            std::string::npos)
      << EstimateTableText(run);
  const nlohmann::json alone = nlohmann::json::parse(EstimateJsonText(run));
  EXPECT_EQ(alone["squares_none_drawn"], true);
  EXPECT_EQ(alone["squares_pieces_upper"], 11);
  EXPECT_EQ(alone["squares_interval"], nlohmann::json::parse("[0, 11]"));
}

// The table's time on the run's threads: the processor time divided among
// them (4 core-hours on 4 threads, an hour).
TEST(EstimateTable, TheTimeOnTheThreadsIsTheCpuTimeDividedAmongThem) {
  TEstimateRun run;
  run.Order = 9;
  run.Census = false;
  run.Scheme = "transpose";
  run.Threads = 4;
  TStratum stratum{-1, 2, 0, {0, 1}, {}};
  TPieceEstimate e;
  e.Nodes = e.CpuSeconds = 7200;
  e.Exact = false;
  stratum.Estimates = {e, e};
  run.Strata = {stratum};
  run.Projection = Project(run.Strata);
  ASSERT_DOUBLE_EQ(run.Projection.CpuSeconds.Value, 14400);
  const std::string text = EstimateTableText(run);
  EXPECT_NE(text.find("4 core-hours; on 4 threads about 60.0 min\n"), std::string::npos) << text;
  run.Threads = 1;
  EXPECT_NE(EstimateTableText(run).find("4 core-hours; on 1 thread about 4.0 hours\n"),
            std::string::npos);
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
