// The symmetries of a schema and the reduced search built on them: the group
// itself, the listing of the roots, the orbits, the plain order, and the
// squares against the reference search (or, where that takes minutes,
// against the engine with the reduction turned off, which the other tests
// compare with the reference), square for square and in order.
#include "schema/symmetry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/console_harness.h"
#include "schema/cells.h"
#include "schema/sources.h"
#include "search/engine.h"
#include "search/engine_support.h"
#include "search/fast_search.h"
#include "search/mate_checker.h"
#include "search/order.h"
#include "search/reference/search.h"
#include "search/search_support.h"
#include "search/state.h"
#include "search/symmetric.h"
#include "search/transpose_order.h"
#include "support/text_match.h"

namespace odls {
namespace {

using engine::TSearchReport;
using engine::TSquare;
using test::CheckMate;
using test::Collect;
using test::ExpectSameSequence;
using test::MaskPaces;
using test::TSquares;

using test::RandomSchema;
using test::RunEngine;
using test::Transpose;

// The committed order of the transpose squares.
const TSquares& TransposeSquaresInOrder() {
  static const TSquares squares = test::SquaresOf(test::TransposeOrder());
  return squares;
}

// The reflection (r, c) -> (r, 7 - c), a line-keeping map.
TSymmetry Reflection() {
  TSymmetry g;
  for (int x = 0; x < 64; ++x)
    g.To[static_cast<std::size_t>(x)] = static_cast<std::int8_t>(x / 8 * 8 + 7 - x % 8);
  for (int v = 0; v < 8; ++v) g.Rename[static_cast<std::size_t>(v)] = static_cast<std::int8_t>(v);
  return g;
}

// The transpose conjugated by the reflection: B is A reflected in the
// anti-diagonal, whose cells are the fixed ones.
Schema AntiTranspose() { return test::ConjugateSchema(Transpose(), Reflection()); }

TSymmetry Compose(const TSymmetry& g, const TSymmetry& h) {  // g after h
  TSymmetry gh;
  for (std::size_t c = 0; c < 64; ++c) gh.To[c] = g.To[static_cast<std::size_t>(h.To[c])];
  for (std::size_t v = 0; v < 8; ++v)
    gh.Rename[v] = g.Rename[static_cast<std::size_t>(h.Rename[v])];
  return gh;
}

// A square moved by the map, with the symbols renamed so that the k-th
// fixed cell of `schema` holds k: the independent form of MoveSquare's
// renaming, read off the moved square itself.
TSquare MoveAndRename(const TSymmetry& g, const TSquare& in, const Schema& schema) {
  TSquare out;
  for (std::size_t c = 0; c < 64; ++c) out[static_cast<std::size_t>(g.To[c])] = in[c];
  std::int8_t rename[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  std::int8_t k = 0;
  for (std::size_t c = 0; c < 64; ++c) {
    if (schema[c] == static_cast<int>(c)) rename[out[c]] = k++;
  }
  for (std::int8_t& v : out) v = rename[v];
  return out;
}

bool KeepsTheLines(const TSymmetry& g) {
  const auto lines = test::GridLines();
  std::set<std::array<int, 8>> sorted;
  for (auto line : lines) {
    std::sort(line.begin(), line.end());
    sorted.insert(line);
  }
  for (const auto& line : lines) {
    std::array<int, 8> moved;
    for (std::size_t t = 0; t < 8; ++t) moved[t] = g.To[static_cast<std::size_t>(line[t])];
    std::sort(moved.begin(), moved.end());
    if (sorted.count(moved) == 0) return false;
  }
  return true;
}

// ---- The group --------------------------------------------------------------

TEST(Symmetries, LineKeepingMapsAre1536DistinctPermutationsKeepingTheLines) {
  const std::vector<TSymmetry> maps = test::LineKeepingMaps();
  ASSERT_EQ(maps.size(), 1536u);
  for (std::size_t c = 0; c < 64; ++c) EXPECT_EQ(maps[0].To[c], static_cast<int>(c));
  std::set<std::array<std::int8_t, 64>> distinct;
  for (const TSymmetry& g : maps) {
    std::set<int> cells(g.To.begin(), g.To.end());
    ASSERT_EQ(cells.size(), 64u);
    ASSERT_TRUE(KeepsTheLines(g));
    distinct.insert(g.To);
  }
  EXPECT_EQ(distinct.size(), maps.size());
}

// 768: the 384 maps (p(r), p(c)) and the 384 (p(c), p(r)) commute with the
// transpose; the other 768 line-keeping maps turn it into the transpose in
// the anti-diagonal.
TEST(Symmetries, TransposeGroupHas768MapsAndIsClosedUnderComposition) {
  const Schema schema = Transpose();
  const std::vector<TSymmetry> group = SchemaSymmetries(schema);
  ASSERT_EQ(group.size(), 768u);
  for (std::size_t c = 0; c < 64; ++c) EXPECT_EQ(group[0].To[c], static_cast<int>(c));
  std::map<std::array<std::int8_t, 64>, std::array<std::int8_t, 8>> renameOf;
  for (const TSymmetry& g : group) {
    ASSERT_TRUE(KeepsTheLines(g));
    for (std::size_t c = 0; c < 64; ++c) {
      ASSERT_EQ(g.To[static_cast<std::size_t>(schema[c])],
                schema[static_cast<std::size_t>(g.To[c])]);
    }
    // The diagonal cell (k, k) holds k; it goes to (Rename[k], Rename[k]).
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(g.To[static_cast<std::size_t>(k * 9)], g.Rename[static_cast<std::size_t>(k)] * 9);
    renameOf[g.To] = g.Rename;
  }
  ASSERT_EQ(renameOf.size(), group.size()) << "a map listed twice";
  for (const TSymmetry& g : group) {
    for (const TSymmetry& h : group) {
      const TSymmetry gh = Compose(g, h);
      const auto found = renameOf.find(gh.To);
      ASSERT_NE(found, renameOf.end()) << "a product outside the group";
      ASSERT_EQ(found->second, gh.Rename) << "a product with another renaming";
    }
  }
}

// Every symmetry maps every known square of the transpose onto a known
// square; the 1152 fall into 8 classes, 4 of 96 squares and 4 of 192.
TEST(Symmetries, MapTheKnownTransposeSquaresOntoThemselves) {
  const Schema schema = Transpose();
  const std::vector<TSymmetry> group = SchemaSymmetries(schema);
  TSquares known = TransposeSquaresInOrder();
  ASSERT_EQ(known.size(), 1152u);
  std::sort(known.begin(), known.end());
  std::vector<bool> classified(known.size(), false);
  std::multiset<std::size_t> classes;
  for (std::size_t k = 0; k < known.size(); ++k) {
    std::set<TSquare> orbit;
    for (const TSymmetry& g : group) {
      TSquare moved;
      MoveSquare(g, known[k].data(), moved.data());
      ASSERT_EQ(moved, MoveAndRename(g, known[k], schema));
      const auto at = std::lower_bound(known.begin(), known.end(), moved);
      ASSERT_TRUE(at != known.end() && *at == moved)
          << "image not a known square: " << test::Show(moved);
      orbit.insert(moved);
    }
    if (classified[k]) continue;
    for (const TSquare& member : orbit)
      classified[static_cast<std::size_t>(std::lower_bound(known.begin(), known.end(), member) -
                                          known.begin())] = true;
    classes.insert(orbit.size());
  }
  EXPECT_EQ(classes, (std::multiset<std::size_t>{96, 96, 96, 96, 192, 192, 192, 192}));
}

TEST(Symmetries, ConjugateSchemaHasTheConjugateGroupAndTheMovedSquares) {
  const Schema anti = AntiTranspose();
  for (int c = 0; c < 64; ++c) {
    EXPECT_EQ(anti[static_cast<std::size_t>(c)], (7 - c % 8) * 8 + 7 - c / 8) << "cell " << c;
  }
  const TSymmetry m = Reflection();  // its own inverse
  std::set<std::array<std::int8_t, 64>> conjugated;
  for (const TSymmetry& g : SchemaSymmetries(Transpose()))
    conjugated.insert(Compose(m, Compose(g, m)).To);
  const std::vector<TSymmetry> group = SchemaSymmetries(anti);
  std::set<std::array<std::int8_t, 64>> maps;
  for (const TSymmetry& g : group) maps.insert(g.To);
  EXPECT_EQ(maps, conjugated);
  for (const TSquare& square : TransposeSquaresInOrder()) {
    ASSERT_EQ(CheckMate(anti, MoveAndRename(m, square, anti)), "") << test::Show(square);
  }
}

TEST(Symmetries, TheProgramsOtherSchemasHaveNone) {
  EXPECT_EQ(SchemaSymmetries(FixedOdlsSchema).size(), 1u);
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const Schema schema = RandomSchema(seed);
    EXPECT_EQ(SchemaSymmetries(schema).size(), 1u) << "seed " << seed;
  }
  Schema identity;
  for (int c = 0; c < 64; ++c) identity[static_cast<std::size_t>(c)] = c;
  EXPECT_EQ(SchemaSymmetries(identity).size(), 1u);  // 64 fixed cells: identity only
}

// ---- Schemas with other groups ------------------------------------------------

struct TTwisted {
  Schema Mapping;
  TSquare Known;
  std::size_t Group;
};

// Schemas holding a known square, with groups of many sizes: a transpose
// square A with its transpose under new symbol names, (A, s(A^T)).  Drawn
// by a fixed linear congruential sequence; at most `perSize` of each group
// size from 2 up to `maxGroup`.
std::vector<TTwisted> TwistedSchemas(std::size_t perSize, std::size_t maxGroup) {
  const TSquares& known = TransposeSquaresInOrder();
  std::uint32_t state = 12345;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::map<std::size_t, std::size_t> taken;
  std::vector<TTwisted> out;
  for (int trial = 0; trial < 20000; ++trial) {
    const TSquare& a = known[next() % known.size()];
    int names[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 7; i > 0; --i)
      std::swap(names[i], names[next() % static_cast<std::uint32_t>(i + 1)]);
    TTwisted t;
    if (!test::TwistedSchema(a, names, t.Mapping, t.Known)) continue;
    t.Group = SchemaSymmetries(t.Mapping).size();
    if (t.Group < 2 || t.Group > maxGroup || taken[t.Group] >= perSize) continue;
    ++taken[t.Group];
    out.push_back(t);
  }
  return out;
}

// The renaming of every symmetry is right on fixed cells anywhere in the
// grid: the known square moved by it is a square of the schema.
TEST(Symmetries, MoveTheKnownSquareOfTwistedSchemasOntoSquares) {
  const std::vector<TTwisted> schemas = TwistedSchemas(3, 1536);
  std::set<std::size_t> sizes;
  for (const TTwisted& t : schemas) {
    sizes.insert(t.Group);
    ASSERT_EQ(CheckMate(t.Mapping, t.Known), "");
    for (const TSymmetry& g : SchemaSymmetries(t.Mapping)) {
      TSquare moved;
      MoveSquare(g, t.Known.data(), moved.data());
      ASSERT_EQ(moved, MoveAndRename(g, t.Known, t.Mapping));
      ASSERT_EQ(CheckMate(t.Mapping, moved), "") << "group of " << t.Group;
    }
  }
  EXPECT_TRUE(sizes.count(2) && sizes.count(4) && sizes.count(8) && sizes.count(16))
      << sizes.size();
}

// ---- The reduced search ---------------------------------------------------------

TEST(ReducedSearch, TransposeTreeGivesTheReferenceOrder) {
  const TSquares& reference = TransposeSquaresInOrder();
  for (int workers : {0, 1, 3, 15}) {
    TSearchReport path;
    const TSquares got = RunEngine(Transpose(), workers, true, path);
    ExpectSameSequence(got, reference, "workers " + std::to_string(workers));
    EXPECT_TRUE(path.Reduced);
    EXPECT_EQ(path.GroupSize, 768u);
    // The orbits made the most of the squares: the solver found few.
    EXPECT_GT(path.Found, 0u);
    EXPECT_LT(path.Found * 10, got.size()) << path.Found;
  }
  // And the plain entry takes the same path.
  TSquares plainEntry;
  EXPECT_EQ(EnumerateMatesFast(Transpose(), 2, Collect, &plainEntry), TFastOutcome::Exhausted);
  ExpectSameSequence(plainEntry, reference, "EnumerateMatesFast");
}

// The program's own entry takes the reduced path for the transpose, with
// the anti-diagonal as R: the whole group keeps it (768, where a row grown
// by its partners keeps 96), 4752 fillings fall into 20 orbits, and each
// is a root.  Any other path prints the same bytes, only slower, so the
// path itself is pinned here, through the entry's report.
TEST(ReducedSearch, ProgramEntryTakesTheReducedPathForTheTranspose) {
  CpuFrequency = 1000000000;
  TSearchReport report;
  for (int workers : {0, 3}) {
    report = {};
    engine::ReportEntrySearchTo(&report);
    test::StartCapture();
    SearchMatesFastOn(Transpose(), workers);
    const std::string printed = test::StopCapture();
    engine::ReportEntrySearchTo(nullptr);
    EXPECT_FALSE(printed.empty());
    EXPECT_TRUE(report.Reduced) << "workers " << workers;
    EXPECT_EQ(report.GroupSize, 768u);
    EXPECT_EQ(report.Line, engine::kAntiSlot);
    EXPECT_EQ(report.Stabilizer, 768u);
    EXPECT_EQ(report.Listing.Fillings, 4752u);
    EXPECT_EQ(report.Listing.Orbits, 20u);
    EXPECT_EQ(report.Listing.Roots, 20u);
  }
  // The seam is off again: nothing is written to the report.
  report.GroupSize = 99;
  test::StartCapture();
  SearchMatesFastOn(FixedOdlsSchema, 0);
  test::StopCapture();
  EXPECT_EQ(report.GroupSize, 99u);
}

// The choice of R: the largest stabilizer, then the fewest open cells, then
// the first line.  For the transpose every row and column grown by its
// partners (a row and a column) has 14 open cells and a stabilizer of 96,
// the main diagonal none open, and the anti-diagonal 8 open cells and the
// whole group: a choice of the first usable line (row 0) would take 6939
// roots and about 15 times as long.
TEST(ReducedSearch, ChoosesTheLineWithTheLargestStabilizer) {
  const Schema schema = Transpose();
  const std::vector<TSymmetry> group = SchemaSymmetries(schema);
  for (int line = 0; line < engine::kGridLines; ++line) {
    engine::TReduction plan;
    ASSERT_TRUE(engine::PlanReduction(schema, group, engine::LineWithPartners(schema, line), plan));
    const bool anti = line == engine::kAntiSlot;
    const bool diag = line == engine::kDiagSlot;
    EXPECT_EQ(plan.Open.size(), anti ? 8u : diag ? 0u : 14u) << "line " << line;
    EXPECT_EQ(plan.Stabilizer.size(), anti || diag ? 768u : 96u) << "line " << line;
  }
  engine::TReduction chosen;
  ASSERT_TRUE(engine::ChooseReduction(schema, group, chosen));
  EXPECT_EQ(chosen.Line, engine::kAntiSlot);
  EXPECT_EQ(chosen.Cells, engine::LineWithPartners(schema, engine::kAntiSlot));
  EXPECT_EQ(chosen.Stabilizer.size(), 768u);
  // Among equal stabilizers the fewer open cells: the conjugate of the
  // transpose by the reflection has the main diagonal as the line kept by
  // all, and its rows grown by partners tie among themselves.
  const Schema anti = AntiTranspose();
  ASSERT_TRUE(engine::ChooseReduction(anti, SchemaSymmetries(anti), chosen));
  EXPECT_EQ(chosen.Line, engine::kDiagSlot);
  EXPECT_EQ(chosen.Open.size(), 8u);
}

// The yardstick of the schemas whose reference run takes minutes.
TEST(ReducedSearch, UnreducedTransposeTreeGivesTheReferenceOrder) {
  TSearchReport path;
  ExpectSameSequence(RunEngine(Transpose(), 8, false, path), TransposeSquaresInOrder(),
                     "unreduced");
  EXPECT_FALSE(path.Reduced);
}

TEST(ReducedSearch, AntiTransposeMatchesTheUnreducedEngine) {
  const Schema anti = AntiTranspose();
  const TSquares unreduced = RunEngine(anti, 8, false);
  std::set<TSquare> moved;
  for (const TSquare& square : TransposeSquaresInOrder())
    moved.insert(MoveAndRename(Reflection(), square, anti));
  EXPECT_EQ(std::set<TSquare>(unreduced.begin(), unreduced.end()), moved);
  for (int workers : {0, 4}) {
    TSearchReport path;
    ExpectSameSequence(RunEngine(anti, workers, true, path), unreduced,
                       "workers " + std::to_string(workers));
    EXPECT_TRUE(path.Reduced);
    EXPECT_EQ(path.GroupSize, 768u);
  }
}

// Schemas with groups of 2 to 16 maps, and their conjugates by line-keeping
// maps (other fixed cells, conjugate groups), against the reference.  Each
// takes the reduced path exactly when ChooseReduction finds a line for it
// (the other conditions of symmetric.h cannot hold here: the pair tables
// are seeded symmetric and the trees are small).  Every schema drawn here
// has such a line: their groups keep a diagonal, or a row and a column,
// grown by its partners (a diagonal is chosen for 13 of the 15 schemas,
// a row or a column for the other 2), so all are reduced; the schemas
// whose groups keep no line stand in
// SymmetriesWithoutAUsableLineAreLeftToTheUnreducedPath.
TEST(ReducedSearch, TwistedSchemasAndTheirConjugatesMatchTheReference) {
  const std::vector<TSymmetry> maps = test::LineKeepingMaps();
  std::size_t reduced = 0;
  std::size_t compared = 0;
  std::set<std::size_t> sizes;
  std::size_t pick = 0;
  for (const TTwisted& t : TwistedSchemas(2, 16)) {
    sizes.insert(t.Group);
    pick = (pick * 7 + 977) % maps.size();
    for (const Schema& schema : {t.Mapping, test::ConjugateSchema(t.Mapping, maps[pick])}) {
      if (!SchemaSuitsFastSearch(schema)) continue;
      const TSquares reference = test::ReferenceSquares(schema);
      ASSERT_FALSE(reference.empty());
      for (int workers : {0, 3}) {
        TSearchReport path;
        ExpectSameSequence(
            RunEngine(schema, workers, true, path), reference,
            "group " + std::to_string(t.Group) + " workers " + std::to_string(workers));
        EXPECT_EQ(path.GroupSize, t.Group);
        engine::TReduction plan;
        EXPECT_EQ(path.Reduced, engine::ChooseReduction(schema, SchemaSymmetries(schema), plan));
        EXPECT_EQ(path.Line, plan.Line);
        reduced += path.Reduced ? 1 : 0;
        ++compared;
      }
    }
  }
  EXPECT_EQ(sizes, (std::set<std::size_t>{2, 4, 8, 16}));
  EXPECT_GE(compared, 24u);
  EXPECT_EQ(reduced, compared) << reduced << " of " << compared << " reduced";
}

// Larger groups, whose reference runs take up to minutes: against the
// unreduced engine.
TEST(ReducedSearch, TwistedSchemasWithLargeGroupsMatchTheUnreducedEngine) {
  std::size_t compared = 0;
  for (const TTwisted& t : TwistedSchemas(1, 1536)) {
    if (t.Group < 32) continue;
    const TSquares unreduced = RunEngine(t.Mapping, 8, false);
    EXPECT_NE(std::find(unreduced.begin(), unreduced.end(), t.Known), unreduced.end());
    TSearchReport path;
    ExpectSameSequence(RunEngine(t.Mapping, 3, true, path), unreduced,
                       "group " + std::to_string(t.Group));
    EXPECT_TRUE(path.Reduced);
    ++compared;
  }
  EXPECT_GE(compared, 2u);
}

// Without symmetries the whole tree is solved, root by root as always: the
// orbits never stand in for the search.
TEST(ReducedSearch, TrivialGroupSolvesTheWholeTree) {
  std::vector<Schema> schemas = {FixedOdlsSchema};
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    schemas.push_back(RandomSchema(seed));
  }
  for (const Schema& schema : schemas) {
    TSquares unused;
    engine::TSearch search;
    test::StartCollecting(schema, 0, unused, search);
    std::vector<engine::TRootNode> roots;
    engine::SplitTree(search.Tables, search.Seeded, engine::RootTarget(0), roots);
    const TSquares reference = test::ReferenceSquares(schema);
    for (int workers : {0, 2}) {
      TSearchReport path;
      ExpectSameSequence(RunEngine(schema, workers, true, path), reference,
                         "workers " + std::to_string(workers));
      EXPECT_FALSE(path.Reduced);
      EXPECT_EQ(path.GroupSize, 1u);
      EXPECT_EQ(path.Solved, roots.size());
      EXPECT_EQ(path.Found, 0u);  // nothing made from orbits
    }
  }
}

// The plain step stops where a free pair has its mirror used; whole orbits
// cannot honour such a stop, so a pair table that could bring it sends the
// search down the unreduced path, with nothing handed on.
TEST(ReducedSearch, AsymmetricPairTableIsLeftToTheUnreducedPath) {
  const Schema schema = Transpose();
  TSquares got;
  engine::TSearch search;
  test::StartCollecting(schema, 0, got, search);
  ASSERT_TRUE(engine::SearchReduced(schema, search));
  EXPECT_EQ(got.size(), 1152u);
  got.clear();
  search.Seeded.Pairs[2] |= ValueBit(5);  // (2, 5) used, (5, 2) free
  EXPECT_FALSE(engine::SearchReduced(schema, search));
  EXPECT_TRUE(got.empty());
}

// A schema with symmetries whose every line, grown to a set closed under
// the schema, is kept only by the identity has no reduction worth the name:
// it is left to the unreduced path (condition 3 of symmetric.h), never run
// as a reduced search with a stabilizer of 1.  Such schemas commute with
// g: (r, c) -> (p(r), 7 - p(c)), p swapping 0 and 1, 2 and 3, 4 and 5, 6
// and 7, which moves every row, every column and both diagonals onto other
// lines: the fixed cells are four pairs {x, g(x)}, and the other pairs
// {x, g(x)} are matched two by two, x with y or with g(y), so that
// g(Schema[x]) = Schema[g(x)].
TEST(ReducedSearch, SymmetriesWithoutAUsableLineAreLeftToTheUnreducedPath) {
  const std::array<int, 8> p = {1, 0, 3, 2, 5, 4, 7, 6};
  const TSymmetry g = test::LineKeepingMap(p, 2);
  std::vector<int> orbits;  // the smaller cell of every pair {x, g(x)}
  for (int x = 0; x < 64; ++x) {
    if (g.To[static_cast<std::size_t>(x)] > x) orbits.push_back(x);
  }
  ASSERT_EQ(orbits.size(), 32u);
  std::size_t tried = 0;
  for (std::uint32_t seed = 1; tried < 4 && seed < 100; ++seed) {
    std::mt19937 random(seed);
    std::vector<int> order = orbits;
    std::shuffle(order.begin(), order.end(), random);
    const auto image = [&](int x) { return static_cast<int>(g.To[static_cast<std::size_t>(x)]); };
    Schema schema{};
    for (std::size_t k = 0; k < 32; ++k) {
      const int x = order[k];
      if (k < 4) {
        schema[static_cast<std::size_t>(x)] = x;
        schema[static_cast<std::size_t>(image(x))] = image(x);
      } else if (k % 2 == 0) {
        const int y = (random() & 1) != 0 ? order[k + 1] : image(order[k + 1]);
        schema[static_cast<std::size_t>(x)] = y;
        schema[static_cast<std::size_t>(y)] = x;
        schema[static_cast<std::size_t>(image(x))] = image(y);
        schema[static_cast<std::size_t>(image(y))] = image(x);
      }
    }
    if (!SchemaSuitsFastSearch(schema)) continue;  // cell 8 fixed
    const std::vector<TSymmetry> group = SchemaSymmetries(schema);
    ASSERT_GE(group.size(), 2u) << "seed " << seed;
    engine::TReduction plan;
    if (engine::ChooseReduction(schema, group, plan)) continue;
    ++tried;
    const TSquares reference = test::ReferenceSquares(schema);
    for (int workers : {0, 3}) {
      TSearchReport report;
      ExpectSameSequence(RunEngine(schema, workers, true, report), reference,
                         "seed " + std::to_string(seed));
      EXPECT_FALSE(report.Reduced);
      EXPECT_EQ(report.GroupSize, group.size());
      EXPECT_EQ(report.Stabilizer, 1u);
    }
  }
  EXPECT_EQ(tried, 4u);
}

// Every square's orbit has exactly one root: the least filling of R.
TEST(ReducedSearch, RootsAreOneLeastFillingPerOrbitOfEveryKnownSquare) {
  const Schema schema = Transpose();
  TSquares unused;
  engine::TSearch search;
  test::StartCollecting(schema, 0, unused, search);
  for (int line : {0, engine::kAntiSlot}) {
    engine::TReduction plan;
    ASSERT_TRUE(engine::PlanReduction(schema, SchemaSymmetries(schema),
                                      engine::LineWithPartners(schema, line), plan));
    search.Plan = &plan;
    std::vector<engine::TRootNode> roots;
    engine::TReductionStats stats;
    ASSERT_TRUE(engine::ReducedRoots(search, roots, &stats));
    EXPECT_EQ(stats.Roots, roots.size());
    const auto fillingOf = [&](const TSquare& square) {
      std::vector<std::int8_t> values;
      for (const std::int8_t c : plan.Open) values.push_back(square[static_cast<std::size_t>(c)]);
      return values;
    };
    std::map<std::vector<std::int8_t>, std::size_t> rootOf;
    for (std::size_t k = 0; k < roots.size(); ++k) {
      std::vector<std::int8_t> values;
      for (const std::int8_t c : plan.Open) {
        ASSERT_EQ(roots[k].State.Empty & CellBit(c), 0u) << "cell " << int{c} << " of R empty";
        values.push_back(static_cast<std::int8_t>(test::ValueAt(roots[k].State, c)));
      }
      rootOf[values] = k;
    }
    ASSERT_EQ(rootOf.size(), roots.size());
    for (const TSquare& square : TransposeSquaresInOrder()) {
      std::vector<std::int8_t> least = fillingOf(square);
      for (const std::uint16_t k : plan.Stabilizer) {
        TSquare moved;
        MoveSquare(plan.Group[k], square.data(), moved.data());
        least = std::min(least, fillingOf(moved));
      }
      ASSERT_EQ(rootOf.count(least), 1u)
          << "line " << line << ": no root for " << test::Show(square);
    }
  }
}

// The reduced search of the transpose with its plan chosen, collecting into
// `got`: what the tests of the plan's bounds and contracts start from.
class ReducedTranspose : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartCollecting(schema, 0, got, search);
    ASSERT_TRUE(engine::ChooseReduction(schema, SchemaSymmetries(schema), plan));
    search.Plan = &plan;
  }

  const Schema schema = Transpose();
  TSquares got;
  engine::TSearch search;
  engine::TReduction plan;
};
using ReducedTransposeDeathTest = ReducedTranspose;

// Past the squares it may hold the reduced search gives up with nothing
// handed on (the whole tree is then solved), whether the solver or the
// orbits outgrow the bound.
TEST_F(ReducedTranspose, GivesUpPastTheSquaresItMayHold) {
  for (int workers : {0, 4}) {
    search.Workers = workers;
    got.clear();
    plan.MaxSquares = 1152;
    ASSERT_TRUE(engine::RunReducedSearch(search));
    EXPECT_EQ(got.size(), 1152u);
    const std::size_t found = search.Report.Found;
    ASSERT_LT(found, 1000u);
    for (std::size_t limit : {std::size_t{1151}, found - 1, std::size_t{0}}) {
      got.clear();
      plan.MaxSquares = limit;
      EXPECT_FALSE(engine::RunReducedSearch(search)) << limit;
      EXPECT_FALSE(search.Report.Reduced);
      EXPECT_TRUE(got.empty());
    }
  }
}

// The listing's bounds (condition 4 of symmetric.h): the anti-diagonal of
// the transpose has 4752 fillings, listed in fewer than 2^14 steps; a bound
// one below either gives way with nothing handed on, and the entry then
// solves the whole tree.
TEST_F(ReducedTranspose, GivesUpPastTheListingsBounds) {
  std::vector<engine::TRootNode> roots;
  engine::TReductionStats stats;
  plan.MaxFillings = 4752;
  ASSERT_TRUE(engine::ReducedRoots(search, roots, &stats));
  EXPECT_EQ(stats.Fillings, 4752u);
  plan.MaxFillings = 4751;
  EXPECT_FALSE(engine::ReducedRoots(search, roots, &stats));
  plan.MaxFillings = engine::kMaxFillings;
  // The steps: one per node of the listing's tree, found by halving.
  std::uint64_t low = 1;
  std::uint64_t high = std::uint64_t{1} << 20;
  while (low < high) {
    plan.MaxListingSteps = (low + high) / 2;
    if (engine::ReducedRoots(search, roots, &stats)) {
      high = plan.MaxListingSteps;
    } else {
      low = plan.MaxListingSteps + 1;
    }
  }
  EXPECT_GT(low, stats.Fillings);  // every filling is a step, and so is every inner node
  plan.MaxListingSteps = low;
  EXPECT_TRUE(engine::ReducedRoots(search, roots, &stats));
  plan.MaxListingSteps = low - 1;
  EXPECT_FALSE(engine::ReducedRoots(search, roots, &stats));
  got.clear();
  EXPECT_FALSE(engine::RunReducedSearch(search));
  EXPECT_TRUE(got.empty());
}

// A broken symmetry (here a renaming with two symbols swapped) sends some
// filling of R outside the fillings: in checked builds a contract fails,
// elsewhere the reduced search gives way with nothing handed on (and the
// entry then solves the whole tree).  Never a silent wrong answer.
TEST_F(ReducedTransposeDeathTest, AnImageOfAFillingOutsideTheFillingsIsAContractFailure) {
  std::vector<engine::TRootNode> roots;
  ASSERT_TRUE(engine::ReducedRoots(search, roots));
  TSymmetry& broken = plan.Group[plan.Stabilizer.back()];
  std::swap(broken.Rename[2], broken.Rename[3]);
  if constexpr (kCheckInvariants) {
    EXPECT_DEATH(engine::ReducedRoots(search, roots), "contract failed: isFilling");
  } else {
    EXPECT_FALSE(engine::ReducedRoots(search, roots));
    EXPECT_FALSE(engine::RunReducedSearch(search));
    EXPECT_TRUE(got.empty());
  }
}

// R may have at most kMaxOpen open cells, three bits each in a key of 64:
// a larger set is no plan (condition 3 of symmetric.h).
TEST(ReducedSearch, PlansNoSetWithMoreThan21OpenCells) {
  const Schema schema = Transpose();
  const std::vector<TSymmetry> group = SchemaSymmetries(schema);
  engine::TReduction plan;
  // The anti-diagonal and row 0 with their partners: 8 + 14 - 2 shared = 20
  // open cells; with row 1 too, more than 21.
  const TCellMask two =
      engine::LineWithPartners(schema, engine::kAntiSlot) | engine::LineWithPartners(schema, 0);
  ASSERT_TRUE(engine::PlanReduction(schema, group, two, plan));
  EXPECT_LE(plan.Open.size(), engine::kMaxOpen);
  EXPECT_FALSE(
      engine::PlanReduction(schema, group, two | engine::LineWithPartners(schema, 1), plan));
  EXPECT_FALSE(engine::PlanReduction(schema, group, ~TCellMask{0}, plan));
}

TEST(ReducedSearch, OrbitSetHoldsWholeOrbitsOnce) {
  const std::vector<TSymmetry> group = SchemaSymmetries(Transpose());
  const TSquares& known = TransposeSquaresInOrder();
  engine::TOrbitSet set;
  set.Group = &group;
  engine::AddOrbitOf(set, known[0]);
  const std::size_t orbit = set.Squares.size();
  EXPECT_TRUE(orbit == 96 || orbit == 192) << orbit;
  for (const TSquare& member : TSquares(set.Squares)) engine::AddOrbitOf(set, member);
  EXPECT_EQ(set.Squares.size(), orbit);
  for (const TSquare& square : known) engine::AddOrbitOf(set, square);
  EXPECT_EQ(std::set<TSquare>(set.Squares.begin(), set.Squares.end()),
            std::set<TSquare>(known.begin(), known.end()));
  EXPECT_EQ(set.Squares.size(), known.size());
}

TEST(ReducedSearch, HandOnInPlainOrderSortsAsThePlainSearch) {
  const Schema schema = Transpose();
  TSquares got;
  engine::TSearch search;
  test::StartCollecting(schema, 0, got, search);
  const TSquares& reference = TransposeSquaresInOrder();
  for (std::uint32_t seed : {1u, 2u}) {
    TSquares shuffled = reference;
    std::mt19937 random(seed);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    got.clear();
    engine::HandOnInPlainOrder(search, shuffled);
    ExpectSameSequence(got, reference, "seed " + std::to_string(seed));
    TSquares one(shuffled.begin(), shuffled.begin() + 1);
    got.clear();
    engine::HandOnInPlainOrder(search, one);
    EXPECT_EQ(got, one);
  }
}

// Every printed byte but the paces: the reports of the reduced search are
// those of the reference, built here from its committed squares.
TEST(ReducedSearch, PrintsTheReferenceReportsForTheTranspose) {
  std::string want;
  std::int32_t count = 0;
  for (const TSquare& square : TransposeSquaresInOrder()) {
    for (int x = 0; x < 64; ++x) {
      want += ' ';
      want += static_cast<char>('0' + square[static_cast<std::size_t>(x)]);
      if (x % 8 == 7) want += "\r\n";
    }
    want += "ODLS found: " + std::to_string(++count) + ", pace: * ODLS/s\r\n\r\n";
  }
  CpuFrequency = 1000000000;
  for (int workers : {0, 3}) {
    test::StartCapture();
    SearchMatesFastOn(Transpose(), workers);
    const std::string got = MaskPaces(test::StopCapture());
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "workers " << workers;
  }
}

}  // namespace
}  // namespace odls
