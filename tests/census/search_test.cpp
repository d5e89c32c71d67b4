// The search of one scheme and the census: the published counts, the
// committed squares of the transpose, conjugates, the reduced search
// against the unreduced one, and every square through the checker.
#include "census/search.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "census/census.h"
#include "census/checker.h"
#include "census/pool.h"
#include "search/transpose_order.h"

namespace odls::census {
namespace {

using SquareSet = std::set<std::vector<int>>;

struct TFound {
  TSchemeResult Result;
  SquareSet Squares;
  std::uint64_t Calls = 0;
};

// The squares of p through the sink, each checked on its own.
TFound Search(const TScheme& p, bool reduce, int workers = kAllCores) {
  TFound found;
  TSearchOptions options;
  options.Reduce = reduce;
  options.Workers = workers;
  const std::vector<int> map = testing::PlainMap(p);
  EXPECT_TRUE(SearchScheme(p, options, found.Result, [&](const TSquare& a) {
    ++found.Calls;
    EXPECT_TRUE(testing::CheckSquareOf(testing::Plain(a), map, p.Order));
    found.Squares.insert(testing::Plain(a));
  }));
  EXPECT_EQ(found.Calls, found.Squares.size()) << "a square came twice";
  EXPECT_EQ(found.Result.Squares, found.Squares.size());
  std::uint64_t inClasses = 0;
  for (const TMainClassCount& cls : found.Result.MainClasses) inClasses += cls.Squares;
  EXPECT_EQ(inClasses, found.Result.Squares);
  return found;
}

// Normalised diagonal Latin squares: n = 1..7, the main classes at 7.
TEST(CensusSearch, DiagonalLatinSquaresMatchThePublishedCounts) {
  const std::uint64_t published[] = {0, 1, 0, 0, 2, 8, 128, 171200};
  for (int n = 1; n <= 7; ++n) {
    detail::TSearchRequest request;
    request.Scheme = IdentityScheme(n);
    request.Latin = true;
    SquareSet squares;
    detail::TSearchOutcome outcome;
    ASSERT_TRUE(detail::RunSearch(request, outcome, [&](const TSquare& a) {
      const std::vector<int> plain = testing::Plain(a);
      EXPECT_TRUE(testing::CheckDiagonalLatin(plain, n));
      for (int c = 0; c < n; ++c) EXPECT_EQ(plain[c], c);
      squares.insert(plain);
    }));
    EXPECT_EQ(outcome.Squares, published[n]) << "n = " << n;
    EXPECT_EQ(squares.size(), published[n]) << "n = " << n;
    std::uint64_t sizes = 0;
    for (const auto& cls : outcome.Classes) sizes += cls.ClassSize;
    EXPECT_EQ(sizes, published[n]) << "the classes cover all squares";
    if (n == 7) {
      EXPECT_EQ(outcome.Classes.size(), 972u);
    }
  }
}

TEST(CensusSearch, SelfOrthogonalSquaresMatchThePublishedCounts) {
  struct {
    int n;
    std::uint64_t squares, classes;
  } const table[] = {{1, 1, 1}, {2, 0, 0}, {3, 0, 0},  {4, 2, 1},
                     {5, 4, 1}, {6, 0, 0}, {7, 64, 2}, {8, 1152, 8}};
  for (const auto& row : table) {
    const TFound found = Search(TransposeScheme(row.n), true);
    EXPECT_EQ(found.Result.Squares, row.squares) << "n = " << row.n;
    EXPECT_EQ(found.Result.MainClasses.size(), row.classes) << "n = " << row.n;
  }
}

// The committed squares of order 8 carry 0..7 on the diagonal; renamed to
// their normalised forms they are the transpose's squares.
TEST(CensusSearch, TransposeSquaresAreTheCommittedOnesNormalised) {
  SquareSet committed;
  for (std::size_t k = 0; k < odls::test::kTransposeOrderLineCount; ++k) {
    const std::string line = odls::test::kTransposeOrderLines[k];
    TSquare a;
    ASSERT_TRUE(SquareFromDigits(8, line, a)) << line;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(a.Cells[i * 8 + i], i);
    committed.insert(testing::Plain(Normalised(a)));
  }
  ASSERT_EQ(committed.size(), 1152u);
  EXPECT_EQ(Search(TransposeScheme(8), true).Squares, committed);
}

// Conjugate schemes: the squares of g^-1 p g are the Normalised(A o g).
TEST(CensusSearch, ConjugatesHoldTheMovedSquares) {
  std::mt19937 random(8);
  for (int n : {5, 6, 7}) {
    const auto& g = LineKeepingSchemes(n);
    std::uniform_int_distribution<std::size_t> pick(0, g.size() - 1);
    for (const TSchemeClass& cls : SchemeClasses(n)) {
      const TScheme& h = g[pick(random)];
      const TScheme conjugate = Compose(Compose(Inverse(h), cls.Representative), h);
      const TFound base = Search(cls.Representative, true);
      const TFound other = Search(conjugate, true);
      SquareSet moved;
      for (const auto& a : base.Squares) {
        TSquare s;
        s.Order = n;
        std::copy(a.begin(), a.end(), s.Cells.begin());
        moved.insert(testing::Plain(Normalised(Moved(s, h))));
      }
      EXPECT_EQ(other.Squares, moved) << "n = " << n << " class " << cls.Index;
    }
  }
}

// The reduced search gives the squares of the unreduced one, for every class.
TEST(CensusSearch, ReducedEqualsUnreducedUpToOrderSeven) {
  for (int n = 1; n <= 7; ++n) {
    for (const TSchemeClass& cls : SchemeClasses(n)) {
      const TFound reduced = Search(cls.Representative, true);
      const TFound plain = Search(cls.Representative, false);
      EXPECT_EQ(reduced.Squares, plain.Squares) << "n = " << n << " class " << cls.Index;
      ASSERT_EQ(reduced.Result.MainClasses.size(), plain.Result.MainClasses.size());
      for (std::size_t k = 0; k < plain.Result.MainClasses.size(); ++k) {
        const auto& a = reduced.Result.MainClasses[k];
        const auto& b = plain.Result.MainClasses[k];
        EXPECT_EQ(a.Canonical, b.Canonical);
        EXPECT_EQ(a.Squares, b.Squares);
        EXPECT_EQ(a.ClassSize, b.ClassSize);
      }
    }
  }
}

// Canonical forms are those of the whole orbit, and the class size is the
// orbit's, for random squares and moves.
TEST(CensusSearch, CanonicalFormsAndClassSizesAreThoseOfTheOrbit) {
  std::mt19937 random(7);
  for (int n : {5, 6, 7}) {
    detail::TSearchRequest request;
    request.Scheme = IdentityScheme(n);
    request.Latin = true;
    std::vector<TSquare> squares;
    detail::TSearchOutcome outcome;
    detail::RunSearch(request, outcome, [&](const TSquare& a) { squares.push_back(a); });
    std::shuffle(squares.begin(), squares.end(), random);
    squares.resize(std::min<std::size_t>(squares.size(), 40));
    const auto& g = LineKeepingSchemes(n);
    for (const TSquare& a : squares) {
      std::set<TSquare> orbit;
      for (const TScheme& h : g) orbit.insert(Normalised(Moved(a, h)));
      EXPECT_EQ(CanonicalForm(a), *orbit.begin());
      EXPECT_EQ(MainClassSize(a), orbit.size());
      std::uniform_int_distribution<std::size_t> pick(0, g.size() - 1);
      const TSquare moved = Moved(a, g[pick(random)]);  // not normalised
      EXPECT_EQ(CanonicalForm(moved), *orbit.begin());
    }
  }
}

// Schemes that do not keep the lines: the image must be checked to be
// diagonal Latin.  Against every diagonal Latin square, checked one by one.
TEST(CensusSearch, AnyPermutationAgainstBruteForce) {
  std::mt19937 random(5);
  for (int n : {5, 6, 7}) {
    detail::TSearchRequest request;
    request.Scheme = IdentityScheme(n);
    request.Latin = true;
    std::vector<std::vector<int>> all;
    detail::TSearchOutcome outcome;
    detail::RunSearch(request, outcome,
                      [&](const TSquare& a) { all.push_back(testing::Plain(a)); });
    std::vector<TScheme> schemes;
    TScheme shift;  // (r, c) -> (r, c + 1): keeps rows and columns, not the diagonals
    shift.Order = n;
    for (int x = 0; x < n * n; ++x)
      shift.To[x] = static_cast<std::uint8_t>(x / n * n + (x + 1) % n);
    schemes.push_back(Compose(TransposeScheme(n), shift));
    schemes.push_back(shift);
    TScheme swapped = TransposeScheme(n);
    std::swap(swapped.To[n + 2], swapped.To[2 * n + 1]);  // two cells off the transpose
    schemes.push_back(swapped);
    for (int trial = 0; trial < 3; ++trial) {  // transposes moved by random cell swaps
      TScheme p = SchemeClasses(n)[random() % SchemeClasses(n).size()].Representative;
      std::swap(p.To[random() % (n * n)], p.To[random() % (n * n)]);
      schemes.push_back(p);
    }
    for (const TScheme& p : schemes) {
      SquareSet expected;
      for (const auto& a : all) {
        if (testing::CheckSquareOf(a, testing::PlainMap(p), n)) expected.insert(a);
      }
      EXPECT_EQ(Search(p, true).Squares, expected) << "n = " << n;
      EXPECT_EQ(Search(p, false).Squares, expected) << "n = " << n;
    }
  }
}

TEST(CensusSearch, NotAPermutationIsRefused) {
  TScheme p = TransposeScheme(5);
  p.To[3] = p.To[4];
  TSchemeResult result;
  result.Squares = 7;
  EXPECT_FALSE(SearchScheme(p, {}, result));
  EXPECT_EQ(result.Squares, 0u);
}

// ---- The census ---------------------------------------------------------------

std::vector<TUnitResult> RunAll(const std::vector<TCensusUnit>& units) {
  std::vector<TUnitResult> results;
  for (const TCensusUnit& u : units) results.push_back(RunCensusUnit(u, {}));
  return results;
}

// ESODLS, SODLS and DSODLS from the census, against the union of the
// squares of every scheme, found scheme by scheme (orders 4 to 7).
TEST(CensusUnits, TotalsAreTheUnionOfEverySchemesSquares) {
  for (int n = 1; n <= 7; ++n) {
    const auto units = CensusUnits(n);
    ASSERT_EQ(units.size(), SchemeClasses(n).size());
    TCensusTotals totals;
    ASSERT_TRUE(CombineCensus(n, RunAll(units), totals));
    EXPECT_TRUE(totals.Complete);
    SquareSet esodls;
    for (const TScheme& p : LineKeepingSchemes(n)) {
      if (n >= 6 && FixedCells(p) > n) continue;  // (v, v) for more cells than symbols
      for (const auto& a : Search(p, true).Squares) esodls.insert(a);
    }
    std::set<TSquare> canonical;
    for (const auto& a : esodls) {
      TSquare s;
      s.Order = n;
      std::copy(a.begin(), a.end(), s.Cells.begin());
      canonical.insert(CanonicalForm(s));
    }
    EXPECT_EQ(totals.Esodls, esodls.size()) << "n = " << n;
    EXPECT_EQ(totals.EsodlsClasses, canonical.size()) << "n = " << n;
    const TFound sodls = Search(TransposeScheme(n), true);
    std::uint64_t dsodls = 0;
    std::set<TSquare> dsodlsClasses;
    for (const auto& a : sodls.Squares) {
      if (!testing::CheckSquareOf(a, testing::PlainMap(AntiTransposeScheme(n)), n)) continue;
      ++dsodls;
      TSquare s;
      s.Order = n;
      std::copy(a.begin(), a.end(), s.Cells.begin());
      dsodlsClasses.insert(CanonicalForm(s));
    }
    EXPECT_EQ(totals.Sodls, sodls.Squares.size()) << "n = " << n;
    EXPECT_EQ(totals.SodlsClasses, sodls.Result.MainClasses.size()) << "n = " << n;
    EXPECT_EQ(totals.Dsodls, dsodls) << "n = " << n;
    EXPECT_EQ(totals.DsodlsClasses, dsodlsClasses.size()) << "n = " << n;
    if (n == 7) {
      EXPECT_EQ(totals.Esodls, 256u);
      EXPECT_EQ(totals.EsodlsClasses, 5u);
      EXPECT_EQ(totals.Sodls, 64u);
      EXPECT_EQ(totals.SodlsClasses, 2u);
    }
    EXPECT_EQ(totals.Schemes, LineKeepingSchemes(n).size());
    EXPECT_EQ(totals.SchemeClasses, SchemeClasses(n).size());
  }
}

// Order 8: the DSODLS of the transpose's unit against the transpose's
// squares checked with the anti-transpose one by one.
TEST(CensusUnits, DoublySelfOrthogonalSquaresOfOrderEight) {
  const int n = 8;
  const int transposeClass = SchemeClassOf(TransposeScheme(n));
  const TUnitResult unit = RunCensusUnit({n, transposeClass, 0, 1}, {});
  EXPECT_TRUE(unit.HoldsTranspose);
  std::uint64_t dsodls = 0;
  for (const auto& a : Search(TransposeScheme(n), true).Squares) {
    dsodls += testing::CheckSquareOf(a, testing::PlainMap(AntiTransposeScheme(n)), n);
  }
  EXPECT_EQ(unit.Squares, 1152u);
  EXPECT_EQ(unit.Dsodls, dsodls);
  std::uint64_t inClasses = 0;
  for (const TUnitClass& cls : unit.MainClasses) inClasses += cls.Dsodls;
  EXPECT_EQ(inClasses, dsodls);
}

// Parts of the census, combined in any order, give the whole; a unit given
// twice or of another order is refused.
TEST(CensusUnits, PartsAddUpToTheWhole) {
  const int n = 7;
  const auto units = CensusUnits(n);
  const auto results = RunAll(units);
  TCensusTotals whole;
  ASSERT_TRUE(CombineCensus(n, results, whole));
  for (int mod : {2, 3, 5}) {
    std::vector<TUnitResult> merged;
    for (int res = 0; res < mod; ++res) {
      std::vector<TUnitResult> part;
      for (std::size_t k = 0; k < units.size(); ++k) {
        if (static_cast<int>(k % mod) == res) part.push_back(RunCensusUnit(units[k], {0, true}));
      }
      TCensusTotals partial;
      ASSERT_TRUE(CombineCensus(n, part, partial));
      EXPECT_FALSE(partial.Complete);
      merged.insert(merged.begin(), part.begin(), part.end());
    }
    TCensusTotals total;
    ASSERT_TRUE(CombineCensus(n, merged, total));
    EXPECT_TRUE(total.Complete);
    EXPECT_EQ(total.Esodls, whole.Esodls);
    EXPECT_EQ(total.EsodlsClasses, whole.EsodlsClasses);
    EXPECT_EQ(total.Sodls, whole.Sodls);
    EXPECT_EQ(total.Dsodls, whole.Dsodls);
    EXPECT_EQ(total.DsodlsClasses, whole.DsodlsClasses);
    for (std::size_t k = 0; k < units.size(); ++k) {
      EXPECT_EQ(total.Rows[k].Squares, whole.Rows[k].Squares);
      EXPECT_EQ(total.Rows[k].MainClasses, whole.Rows[k].MainClasses);
    }
  }
  std::vector<TUnitResult> twice = results;
  twice.push_back(results[5]);
  TCensusTotals totals;
  std::string error;
  EXPECT_FALSE(CombineCensus(n, twice, totals, &error));
  EXPECT_NE(error.find("twice"), std::string::npos) << error;
  EXPECT_FALSE(CombineCensus(6, results, totals, &error));
  EXPECT_NE(error.find("order 7"), std::string::npos) << error;
}

}  // namespace
}  // namespace odls::census

namespace odls::census {
namespace {

// The pieces of one search add up to it: squares, the second scheme's,
// nodes, and the squares of every main class; each piece meets only a
// share of them.  Every class of orders 7 and 8, in 3 and 7 pieces.
TEST(CensusPieces, PiecesAddUpToTheWholeSearch) {
  for (const auto& [n, pieces] : {std::pair{7, 3}, std::pair{8, 7}}) {
    for (const TSchemeClass& cls : SchemeClasses(n)) {
      SCOPED_TRACE(std::to_string(n) + " class " + std::to_string(cls.Index));
      const TScheme transpose = TransposeScheme(n);
      const TScheme anti = AntiTransposeScheme(n);
      detail::TSearchRequest request;
      request.Scheme = cls.Representative;
      request.SecondScheme = cls.Representative == transpose ? &anti : nullptr;
      detail::TSearchOutcome whole;
      ASSERT_TRUE(detail::RunSearch(request, whole));
      std::uint64_t squares = 0, second = 0, nodes = 0;
      std::map<TSquare, std::pair<std::uint64_t, std::uint64_t>> classes;
      for (int piece = 0; piece < pieces; ++piece) {
        request.Piece = piece;
        request.Pieces = pieces;
        detail::TSearchOutcome part;
        ASSERT_TRUE(detail::RunSearch(request, part));
        EXPECT_EQ(part.Plan, whole.Plan);
        EXPECT_EQ(part.Tasks, whole.Tasks);
        squares += part.Squares;
        second += part.Dsodls;
        nodes += part.Nodes;
        for (const detail::TClassTally& c : part.Classes) {
          EXPECT_EQ(c.ClassSize, MainClassSize(c.Canonical));
          classes[c.Canonical].first += c.Squares;
          classes[c.Canonical].second += c.Dsodls;
        }
      }
      EXPECT_EQ(squares, whole.Squares);
      EXPECT_EQ(second, whole.Dsodls);
      EXPECT_EQ(nodes, whole.Nodes);
      std::map<TSquare, std::pair<std::uint64_t, std::uint64_t>> expected;
      for (const detail::TClassTally& c : whole.Classes)
        expected[c.Canonical] = {c.Squares, c.Dsodls};
      EXPECT_EQ(classes, expected);
    }
  }
  detail::TSearchRequest bad;
  bad.Scheme = TransposeScheme(5);
  detail::TSearchOutcome outcome;
  for (const auto& [piece, pieces] : {std::pair{0, 0}, std::pair{3, 3}, std::pair{-1, 2}}) {
    bad.Piece = piece;
    bad.Pieces = pieces;
    EXPECT_FALSE(detail::RunSearch(bad, outcome)) << piece << "/" << pieces;
  }
}

// Order 9 comes in pieces: every class in PiecesOf(9) units, in class
// order; the pieces of a light class add up to its whole search, and a
// unit with another count of pieces is none of the census's.
TEST(CensusPieces, OrderNineInPieces) {
  const std::vector<TCensusUnit> units = CensusUnits(9);
  const int pieces = PiecesOf(9);
  ASSERT_EQ(pieces, 64);
  ASSERT_EQ(units.size(), SchemeClasses(9).size() * 64);
  for (std::size_t k = 0; k < units.size(); ++k) {
    EXPECT_EQ(units[k].Class, static_cast<int>(k / 64));
    EXPECT_EQ(units[k].Piece, static_cast<int>(k % 64));
    EXPECT_EQ(units[k].Pieces, 64);
  }
  EXPECT_EQ(PiecesOf(8), 1);
  const int light = 2;  // 1^25 2^28: a few thousand nodes
  detail::TSearchRequest request;
  request.Scheme = SchemeClasses(9)[light].Representative;
  detail::TSearchOutcome whole;
  ASSERT_TRUE(detail::RunSearch(request, whole));
  std::vector<TUnitResult> results;
  std::uint64_t nodes = 0;
  for (int piece = 0; piece < pieces; ++piece) {
    results.push_back(RunCensusUnit({9, light, piece, pieces}, {}));
    nodes += results.back().Nodes;
  }
  EXPECT_EQ(nodes, whole.Nodes);
  TCensusTotals totals;
  std::string error;
  ASSERT_TRUE(CombineCensus(9, results, totals, &error)) << error;
  EXPECT_TRUE(totals.Rows[light].Complete);
  EXPECT_FALSE(totals.Complete);
  results.pop_back();
  ASSERT_TRUE(CombineCensus(9, results, totals, &error)) << error;
  EXPECT_FALSE(totals.Rows[light].Complete) << "a piece missing";
  TUnitResult whole9 = results.front();
  whole9.Unit = {9, light, 0, 1};
  results.push_back(whole9);
  EXPECT_FALSE(CombineCensus(9, results, totals, &error));
  EXPECT_NE(error.find("is not a unit"), std::string::npos) << error;
}

// A process keeps the cut of the search it ran last for its next piece:
// the pieces of two schemes of one kind (two involutions of order 9 with
// 1^9 2^36, of 195 and 115,707,326 nodes), taken in turn, each add up to
// their own search, not to the other's cut.
TEST(CensusPieces, PiecesInTurnKeepTheirOwnCut) {
  const int pieces = PiecesOf(9);
  struct TRun {
    int Class;
    detail::TSearchOutcome Whole, Sum;
  };
  std::vector<TRun> runs = {{11, {}, {}}, {14, {}, {}}};
  for (TRun& run : runs) {
    detail::TSearchRequest request;
    request.Scheme = SchemeClasses(9)[run.Class].Representative;
    ASSERT_TRUE(detail::RunSearch(request, run.Whole));
  }
  ASSERT_NE(runs[0].Whole.Nodes, runs[1].Whole.Nodes);
  for (int piece = 0; piece < pieces; ++piece) {
    for (TRun& run : runs) {
      detail::TSearchRequest request;
      request.Scheme = SchemeClasses(9)[run.Class].Representative;
      request.Piece = piece;
      request.Pieces = pieces;
      detail::TSearchOutcome outcome;
      ASSERT_TRUE(detail::RunSearch(request, outcome));
      EXPECT_EQ(outcome.Tasks, run.Whole.Tasks) << "class " << run.Class << " piece " << piece;
      run.Sum.Nodes += outcome.Nodes;
      run.Sum.Squares += outcome.Squares;
    }
  }
  for (const TRun& run : runs) {
    EXPECT_EQ(run.Sum.Nodes, run.Whole.Nodes) << "class " << run.Class;
    EXPECT_EQ(run.Sum.Squares, run.Whole.Squares) << "class " << run.Class;
  }
}

}  // namespace
}  // namespace odls::census
