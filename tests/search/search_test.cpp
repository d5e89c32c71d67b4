// The reference mate search on the fixed and random schemas, its choice of
// the next cell, its candidate count, and the schema checks at set-up.
#include "search/reference/search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/console_harness.h"
#include "schema/cells.h"
#include "schema/sources.h"
#include "search/bad_schemas.h"
#include "search/known_squares.h"
#include "search/mate_checker.h"
#include "search/naive_mates.h"
#include "search/report.h"
#include "search/search_support.h"
#include "support/text_match.h"

namespace {

using odls::CellOf;
using odls::PairTable;
using odls::Schema;
using odls::SearchState;
using odls::TCellPos;
using odls::test::TCells;

// ExtendPair calls of the whole search of the fixed table, the one-step
// placement count of the plain tree (any change to the cell choice or the
// value order moves it).
constexpr std::uint64_t kFixedSchemaSteps = 107177;

// Runs the whole search with the collecting hook on a fresh state.
std::vector<TCells> RunCollecting(const Schema& schema, SearchState& state) {
  odls::test::Collected() = {};
  odls::SearchMatesWith(schema, state, odls::test::CollectSquare);
  for (const std::string& e : odls::test::Collected().Errors) ADD_FAILURE() << e;
  return odls::test::Collected().Squares;
}

// Every square passes the independent check and none comes twice.
void ExpectAllValidAndDistinct(const Schema& schema, const std::vector<TCells>& squares) {
  std::set<TCells> seen;
  for (std::size_t k = 0; k < squares.size(); ++k) {
    const std::string err = odls::test::CheckMatePair(squares[k], schema);
    EXPECT_EQ(err, "") << "square " << k + 1 << ":\n" << odls::test::CellsText(squares[k]);
    EXPECT_TRUE(seen.insert(squares[k]).second) << "square " << k + 1 << " found twice";
  }
}

// After the search: squares, flags and Pairs as a fresh set-up left them, i.e.
// only the fixed cells filled and Pairs holding exactly the pairs (k, k).
void ExpectBackToSetUp(const Schema& schema, const SearchState& after) {
  SearchState fresh;
  odls::SetUpSearch(schema, fresh);
  EXPECT_EQ(after.A, fresh.A);
  EXPECT_EQ(after.B, fresh.B);
  EXPECT_TRUE(after.FlagsA == fresh.FlagsA);
  EXPECT_TRUE(after.FlagsB == fresh.FlagsB);
  EXPECT_EQ(after.Pairs, fresh.Pairs);
  for (int x = 0; x < 64; ++x) {
    const bool fixed = schema[x] == x;
    EXPECT_EQ(after.A[x / 8][x % 8] >= 0, fixed) << "A cell " << x;
    EXPECT_EQ(after.B[x / 8][x % 8] >= 0, fixed) << "B cell " << x;
  }
  for (int a = 0; a < 8; ++a) {
    for (int b = 0; b < 8; ++b) EXPECT_EQ(after.Pairs[a][b], a == b ? 1 : 0) << a << "," << b;
  }
}

TEST(SearchMates, FixedSchemaFindsExactlyTwoSquares) {
  SearchState state;
  const std::vector<TCells> squares = RunCollecting(odls::FixedOdlsSchema, state);
  ASSERT_EQ(squares.size(), 2u);
  EXPECT_EQ(state.FoundCount, 2);
  EXPECT_EQ(squares,
            std::vector<TCells>(odls::test::kFixedSquares.begin(), odls::test::kFixedSquares.end()))
      << odls::test::CellsText(squares[0]);
  EXPECT_EQ(state.Steps, kFixedSchemaSteps);
  ExpectAllValidAndDistinct(odls::FixedOdlsSchema, squares);
  ExpectBackToSetUp(odls::FixedOdlsSchema, state);
}

// The naive model (row-major cells, constraints recomputed, a set) finds
// exactly the reference's squares.
TEST(SearchMates, FixedSchemaSquaresAreThoseOfTheNaiveModel) {
  SearchState state;
  const std::vector<TCells> squares = RunCollecting(odls::FixedOdlsSchema, state);
  const std::set<TCells> naive = odls::test::TNaiveMates(odls::FixedOdlsSchema).Run();
  EXPECT_EQ(naive.size(), 2u);
  EXPECT_EQ(std::set<TCells>(squares.begin(), squares.end()), naive);
}

TEST(SearchMates, RandomSchemasRunToCompletion) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The draws of the run's generator stand scripted, so that the schemas
    // are the same on every run of the test.
    const Schema schema = odls::test::RandomSchema(seed);
    SearchState state;
    const std::vector<TCells> squares = RunCollecting(schema, state);
    EXPECT_EQ(state.FoundCount, static_cast<std::int32_t>(squares.size()));
    ExpectAllValidAndDistinct(schema, squares);
    ExpectBackToSetUp(schema, state);
  }
}

// Moving a schema by a permutation g of the cells that maps rows, columns and
// both diagonals onto lines gives a schema g S g^-1 whose squares are exactly
// the images of the old ones, A'(g x) = relabel(A(x)), the relabelling putting
// 0..7 on the new fixed cells in increasing order.  So the search on the moved
// schema must find exactly the moved squares: a check of completeness that
// does not rest on the search itself.
using TCellMap = std::array<int, 64>;

TCellMap LineMap(int (*rc)(int r, int c, const std::array<int, 8>& p),
                 const std::array<int, 8>& p) {
  TCellMap g{};
  for (int x = 0; x < 64; ++x) g[x] = rc(x / 8, x % 8, p);
  return g;
}

TEST(SearchMates, MovedFixedSchemaFindsTheMovedSquares) {
  SearchState original;
  const std::vector<TCells> base = RunCollecting(odls::FixedOdlsSchema, original);
  ASSERT_EQ(base.size(), 2u);

  using TRc = int (*)(int, int, const std::array<int, 8>&);
  const TRc flip = [](int r, int c, const std::array<int, 8>&) { return (7 - r) * 8 + c; };
  const TRc rotate = [](int r, int c, const std::array<int, 8>&) { return c * 8 + 7 - r; };
  const TRc mirror = [](int r, int c, const std::array<int, 8>&) { return r * 8 + 7 - c; };
  const TRc antiTranspose = [](int r, int c, const std::array<int, 8>&) {
    return (7 - c) * 8 + 7 - r;
  };
  // The same permutation p of rows and of columns, with p(7 - i) = 7 - p(i).
  const TRc symmetric = [](int r, int c, const std::array<int, 8>& p) { return p[r] * 8 + p[c]; };
  const TRc symmetricRotated = [](int r, int c, const std::array<int, 8>& p) {
    return p[c] * 8 + 7 - p[r];
  };
  const std::array<int, 8> id = {0, 1, 2, 3, 4, 5, 6, 7};
  struct TMove {
    const char* Name;
    TRc Rc;
    std::array<int, 8> P;
  } moves[] = {
      {"upside down", flip, id},
      {"rotation", rotate, id},
      {"mirror", mirror, id},
      {"anti-transpose", antiTranspose, id},
      {"rows and columns 1-2, 5-6 swapped", symmetric, {0, 2, 1, 3, 4, 6, 5, 7}},
      {"rows and columns 0-3, 4-7 swapped", symmetric, {3, 1, 2, 0, 7, 5, 6, 4}},
      {"rows and columns reordered, then rotated", symmetricRotated, {5, 3, 0, 6, 1, 7, 4, 2}},
  };
  for (const TMove& move : moves) {
    SCOPED_TRACE(move.Name);
    const TCellMap g = LineMap(move.Rc, move.P);
    Schema moved{};
    for (int x = 0; x < 64; ++x) moved[g[x]] = g[odls::FixedOdlsSchema[x]];
    ASSERT_NE(moved[CellOf(1, 0)], CellOf(1, 0)) << "the move fixes cell (1, 0)";

    // relabel[k] = the value that the old fixed cell holding k gets.
    std::array<int, 8> relabel{};
    int next = 0;
    for (int y = 0; y < 64; ++y) {
      if (moved[y] != y) continue;
      int x = 0;
      while (g[x] != y) ++x;
      relabel[base[0][x]] = next++;
    }
    std::set<TCells> expected;
    for (const TCells& a : base) {
      TCells image{};
      for (int x = 0; x < 64; ++x) image[g[x]] = relabel[a[x]];
      expected.insert(image);
    }

    SearchState state;
    const std::vector<TCells> found = RunCollecting(moved, state);
    ExpectAllValidAndDistinct(moved, found);
    EXPECT_EQ(std::set<TCells>(found.begin(), found.end()), expected);
    EXPECT_EQ(found.size(), 2u);
    ExpectBackToSetUp(moved, state);
  }
}

// The plain entry point reports through ReportFound: ten lines per square,
// the rows of A, then the count and pace line and an empty line.
TEST(SearchMates, ReportsEverySquareThroughTheConsole) {
  SearchState state;
  const std::vector<TCells> squares = RunCollecting(odls::FixedOdlsSchema, state);
  ASSERT_EQ(squares.size(), 2u);

  odls::CpuFrequency = 1000000000;
  odls::test::StartCapture();
  odls::SearchMates(odls::FixedOdlsSchema);
  const std::string text = odls::test::StopCapture();

  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2) {
    lines.push_back(text.substr(from, at - from));
  }
  EXPECT_EQ(from, text.size()) << "text after the last CR LF";
  ASSERT_EQ(lines.size(), 20u) << text;
  for (int k = 0; k < 2; ++k) {
    for (int r = 0; r < 8; ++r) {
      std::string row;
      for (int c = 0; c < 8; ++c) {
        row += ' ';
        row += static_cast<char>('0' + squares[k][r * 8 + c]);
      }
      EXPECT_EQ(lines[k * 10 + r], row) << "square " << k + 1 << " row " << r;
    }
    std::string_view countLine = lines[k * 10 + 8];
    EXPECT_TRUE(odls::test::Eat(countLine, "ODLS found: " + std::to_string(k + 1) + ", pace: ") &&
                odls::test::EatReal2(countLine) && countLine == " ODLS/s")
        << lines[k * 10 + 8];
    EXPECT_EQ(lines[k * 10 + 9], "");
  }
}

// ---- ChooseNextCell and CountCandidates on hand-made states ----------------

struct TOpenCell {
  int Row;
  int Column;
  std::vector<int> FreeA;  // values free in A at the cell (row and column flags)
  std::vector<int> FreeB;
  bool EmptyA = true;
  bool EmptyB = true;
};

// Every cell filled with 0 in both squares (so the rebuilt table marks only
// (0, 0)) and no value free anywhere, except at the listed cells.  The cells
// lie in distinct rows and columns, off both diagonals.  The maintained Pairs
// are all marked: a choice that read them would count nothing anywhere.
SearchState HandState(const std::vector<TOpenCell>& cells) {
  SearchState s;
  odls::CreateSquare(8, s.A);
  odls::CreateSquare(8, s.B);
  for (auto& row : s.A) row.assign(8, 0);
  for (auto& row : s.B) row.assign(8, 0);
  s.FlagsA = odls::SquareFlags{};
  s.FlagsB = odls::SquareFlags{};
  for (auto& line : s.Pairs) line.fill(1);
  for (const TOpenCell& cell : cells) {
    if (cell.EmptyA) s.A[cell.Row][cell.Column] = -1;
    if (cell.EmptyB) s.B[cell.Row][cell.Column] = -1;
    for (int v : cell.FreeA) s.FlagsA.RowFree[cell.Row][v] = s.FlagsA.ColFree[cell.Column][v] = 1;
    for (int v : cell.FreeB) s.FlagsB.RowFree[cell.Row][v] = s.FlagsB.ColFree[cell.Column][v] = 1;
  }
  return s;
}

struct TChooseCase {
  const char* Name;
  std::vector<TOpenCell> Cells;
  TCellPos Expected;
  bool MarkOneTwo = false;  // cell (0, 0) holds A = 1, B = 2
};

TEST(ChooseNextCell, PicksTheFirstCellOfLeastCount) {
  const std::vector<TChooseCase> cases = {
      {"no empty cell", {}, {-1, -1}},
      {"counts 3, 2, 2: the first 2",
       {{1, 0, {1, 2, 3}, {4}}, {2, 3, {1, 2}, {4}}, {4, 1, {5}, {1, 2}}},
       {2, 3}},
      {"counts 4, 1, 0: the 1, without looking further",
       {{1, 0, {1, 2}, {3, 4}}, {2, 3, {5}, {6}}, {4, 1, {}, {1}}},
       {2, 3}},
      {"counts 6, 0, 1: the 0",
       {{1, 0, {1, 2, 3}, {4, 5}}, {2, 3, {}, {}}, {4, 1, {1}, {2}}},
       {2, 3}},
      {"counts 2, 2: ties go to the earlier cell",
       {{1, 0, {1}, {2, 3}}, {2, 3, {4, 5}, {6}}},
       {1, 0}},
      {"counts 3, 2 with a later 1 beyond",
       {{1, 0, {1, 2, 3}, {4}}, {2, 3, {1}, {4, 5}}, {4, 1, {6}, {7}}},
       {4, 1}},
      {"only A decides emptiness",
       {{1, 0, {1}, {2}, false, true}, {2, 3, {3, 4}, {5}, true, false}},
       {2, 3}},
      {"counts against the pairs in the squares",
       {{1, 0, {1, 3}, {2}}, {2, 3, {4}, {5}}},
       {1, 0},
       true},
  };
  for (const TChooseCase& c : cases) {
    SearchState s = HandState(c.Cells);
    if (c.Cells.empty()) {
      for (auto& line : s.Pairs) line.fill(0);
    }
    if (c.MarkOneTwo) {
      s.A[0][0] = 1;
      s.B[0][0] = 2;
    }
    const TCellPos got = odls::ChooseNextCell(s);
    EXPECT_EQ(got.Row, c.Expected.Row)
        << c.Name << ": got (" << got.Row << ", " << got.Column << ")";
    EXPECT_EQ(got.Column, c.Expected.Column)
        << c.Name << ": got (" << got.Row << ", " << got.Column << ")";
  }
}

TEST(CountCandidates, CountsFreePairsAtTheCellItself) {
  struct TCase {
    const char* Name;
    int Row, Column;
    std::vector<int> FreeA, FreeB;
    std::vector<std::pair<int, int>> Used;  // marked in the table passed in
    std::vector<int> DiagUsedA;             // DiagFree / AntiDiagFree 0 in A
    int Expected;
  };
  const std::vector<TCase> cases = {
      {"two by two, none used", 1, 0, {1, 2}, {3, 4}, {}, {}, 4},
      {"equal values count too", 1, 0, {1, 2}, {1, 2}, {}, {}, 4},
      {"used pairs are left out", 1, 0, {1, 2}, {1, 2}, {{1, 1}, {2, 2}, {1, 2}}, {}, 1},
      {"nothing free in B", 1, 0, {1, 2, 3}, {}, {}, {}, 0},
      {"main diagonal flag applies on the diagonal", 2, 2, {1, 2, 3}, {4}, {}, {3}, 2},
      {"anti-diagonal flag applies on the anti-diagonal", 2, 5, {1, 2, 3}, {4}, {}, {1, 2}, 1},
      {"diagonal flags do not apply off the diagonals", 1, 0, {1, 2, 3}, {4}, {}, {1, 2, 3}, 3},
  };
  for (const TCase& c : cases) {
    SearchState s;
    odls::CreateSquare(8, s.A);
    odls::CreateSquare(8, s.B);
    s.FlagsA = odls::SquareFlags{};
    s.FlagsB = odls::SquareFlags{};
    s.FlagsA.DiagFree.fill(1);
    s.FlagsA.AntiDiagFree.fill(1);
    s.FlagsB.DiagFree.fill(1);
    s.FlagsB.AntiDiagFree.fill(1);
    for (int v : c.FreeA) s.FlagsA.RowFree[c.Row][v] = s.FlagsA.ColFree[c.Column][v] = 1;
    for (int v : c.FreeB) s.FlagsB.RowFree[c.Row][v] = s.FlagsB.ColFree[c.Column][v] = 1;
    for (int v : c.DiagUsedA) s.FlagsA.DiagFree[v] = s.FlagsA.AntiDiagFree[v] = 0;
    // The image of (1, 0) under the transpose is (0, 1), where nothing is free.
    Schema transpose{};
    odls::BuildTransposeSchema(transpose);
    s.Mapping = &transpose;
    for (auto& line : s.Pairs) line.fill(1);  // not the table that is read
    PairTable table{};
    for (auto [a, b] : c.Used) table[a][b] = 1;
    EXPECT_EQ(odls::CountCandidates(s, table, c.Row, c.Column), c.Expected) << c.Name;
  }
}

// ---- Schemas the search refuses --------------------------------------------

// With the stop turned off, each refusal is an outcome, before any step.
TEST(SearchMates, RefusesABadSchemaWithItsOutcome) {
  for (const odls::test::TBadSchema& bad : odls::test::BadSchemas()) {
    const odls::test::TReferenceRun run = odls::test::RunReference(bad.Table);
    EXPECT_EQ(run.Outcome, bad.WrongFixedCount ? odls::TSearchOutcome::WrongFixedCount
                                               : odls::TSearchOutcome::Unsuitable)
        << bad.Name;
    EXPECT_TRUE(run.Squares.empty()) << bad.Name;
    EXPECT_EQ(run.Steps, 0u) << bad.Name;
  }
}

// A pair marked without its mirror is the invariant failure of the step:
// with the stop turned off it ends the search at once, with its outcome.
TEST(SearchMates, AMirrorMarkedAloneEndsTheSearchWithItsOutcome) {
  SearchState state;
  state.StopsOnFailure = false;
  odls::SetUpSearch(odls::FixedOdlsSchema, state);
  ASSERT_EQ(state.Outcome, odls::TSearchOutcome::Exhausted);
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < i; ++j) state.Pairs[i][j] = 1;  // (i, j) marked, (j, i) not
  }
  odls::test::Collected() = {};
  odls::ExtendPair(state, 1, 0, odls::test::CollectSquare);
  EXPECT_EQ(state.Outcome, odls::TSearchOutcome::InvariantFailed);
  EXPECT_EQ(state.Steps, 1u);
  EXPECT_TRUE(odls::test::Collected().Squares.empty());
}

TEST(SearchMatesDeathTest, RefusesABadSchemaBeforeAnySquare) {
  const std::string path = testing::TempDir() + "odls_search_refuses.txt";
  for (const odls::test::TBadSchema& bad : odls::test::BadSchemas()) {
    EXPECT_EXIT(
        {
          odls::test::RedirectStdoutTo(path);
          odls::CpuFrequency = 1000000000;
          odls::SearchMates(bad.Table);
        },
        testing::ExitedWithCode(227), "")
        << bad.Name;
    EXPECT_THAT(odls::test::ReadFile(path), testing::Truly([](const std::string& s) {
                  return odls::test::IsRunErrorReport(s, 227);
                }))
        << bad.Name;
  }
}

}  // namespace
