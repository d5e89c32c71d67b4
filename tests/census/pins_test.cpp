// Pins of the search's structural choices.  The counts of squares and main
// classes are checked against independent counts elsewhere; the figures
// here (the nodes, the centraliser searched by, the plan chosen, the tasks)
// change whenever the plan, the cut, the partner checks, the estimate or
// the task split change, although every count stays right: such a change
// must come with new figures here, measured and explained.  The plan is
// chosen by integer estimates, so the figures are those of every build.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "census/cache.h"
#include "census/census.h"
#include "census/search.h"

namespace odls::census {
namespace {

struct TClassPin {
  int Class;
  std::uint64_t Squares, MainClasses, Nodes, Symmetries;
  int Plan;
  std::uint64_t Tasks;
  friend bool operator==(const TClassPin&, const TClassPin&) = default;
};

std::string Row(const TClassPin& pin) {
  std::ostringstream row;
  row << "{" << pin.Class << ", " << pin.Squares << ", " << pin.MainClasses << ", " << pin.Nodes
      << ", " << pin.Symmetries << ", " << pin.Plan << ", " << pin.Tasks << "}";
  return row.str();
}

void PrintTo(const TClassPin& pin, std::ostream* out) { *out << Row(pin); }

TClassPin Measure(const TCensusUnit& unit, int workers) {
  TSearchOptions options;
  options.Workers = workers;
  detail::TSearchOutcome outcome;
  const TUnitResult result = detail::RunCensusUnit(unit, options, outcome);
  return {unit.Class,   result.Squares, result.MainClasses.size(), result.Nodes, outcome.Symmetries,
          outcome.Plan, outcome.Tasks};
}

// Order 7, class by class: the same figures on one thread and on four.
TEST(CensusPins, OrderSevenClassByClass) {
  // {class, squares, main classes, nodes, centraliser, plan, tasks}
  const std::vector<TClassPin> expected = {
      {0, 0, 0, 7, 192, 0, 0},      {1, 0, 0, 39, 64, 0, 0},      {2, 0, 0, 707, 32, 0, 0},
      {3, 0, 0, 472, 32, 0, 0},     {4, 0, 0, 570, 64, 0, 0},     {5, 64, 2, 7232, 96, 0, 4},
      {6, 0, 0, 25, 32, 0, 0},      {7, 0, 0, 1639, 16, 0, 0},    {8, 0, 0, 885, 16, 0, 0},
      {9, 0, 0, 322, 32, 2, 0},     {10, 0, 0, 3686, 16, 3, 0},   {11, 0, 0, 953, 16, 3, 0},
      {12, 96, 3, 2143, 96, 3, 6},  {13, 32, 1, 5757, 96, 4, 2},  {14, 32, 1, 17258, 32, 0, 2},
      {15, 0, 0, 5094, 16, 5, 0},   {16, 0, 0, 189, 16, 0, 0},    {17, 0, 0, 1388, 32, 2, 0},
      {18, 0, 0, 237, 24, 0, 0},    {19, 0, 0, 475, 24, 5, 0},    {20, 0, 0, 369, 32, 0, 0},
      {21, 16, 2, 18925, 12, 0, 8}, {22, 24, 3, 9085, 12, 3, 10}, {23, 8, 1, 20560, 12, 3, 4},
      {24, 0, 0, 1670, 192, 2, 0},
  };
  for (int workers : {0, 4}) {
    std::vector<TClassPin> measured;
    for (const TCensusUnit& unit : CensusUnits(7)) measured.push_back(Measure(unit, workers));
    std::string table;
    for (const TClassPin& pin : measured) table += "      " + Row(pin) + ",\n";
    EXPECT_EQ(measured, expected) << "workers " << workers << ", measured:\n" << table;
    for (std::size_t k = 0; k < measured.size(); ++k) {
      EXPECT_EQ(measured[k].Symmetries, SchemeClasses(7)[k].Centraliser) << "class " << k;
    }
  }
}

// Order 8, the transpose's class (an involution, with the partner
// checks).  The whole census of order 8 is pinned in order8_test.cpp, with
// the slow tests (its 61 million nodes take 10 to 20 s in the sanitizer
// builds).
TEST(CensusPins, OrderEightTranspose) {
  const TCensusUnit unit{8, SchemeClassOf(TransposeScheme(8)), 0, 1};
  const TClassPin expected{10, 1152, 8, 2515194, 768, 3, 29155};
  EXPECT_EQ(Measure(unit, kAllCores), expected);
}

// Order 9's involutions under the pair cover, whole.  With the partner
// checks alone, class 14 (1^9 2^36, its 11,136 squares those of the census
// measured then) took 267,965,111 nodes, and class 41 (1 2^40, no square:
// p keeps one cell, so only one pair (a, a) can come) 1,159,405,945; the
// cover's count of the pairs (a, a) stops it at the first depth tested.
TEST(CensusPins, OrderNineInvolutionsUnderThePairCover) {
  struct TPin {
    int Class;
    std::uint64_t Squares, Nodes;
  };
  for (const TPin& pin : {TPin{14, 11136, 115707326}, TPin{41, 0, 3}}) {
    detail::TSearchRequest request;
    request.Scheme = SchemeClasses(9)[static_cast<std::size_t>(pin.Class)].Representative;
    request.Options.Workers = kAllCores;
    detail::TSearchOutcome outcome;
    ASSERT_TRUE(detail::RunSearch(request, outcome));
    EXPECT_EQ(outcome.Squares, pin.Squares) << "class " << pin.Class;
    EXPECT_EQ(outcome.Nodes, pin.Nodes) << "class " << pin.Class;
  }
}

// Order 9's involutions that keep more than 9 cells: they have no square,
// as only 9 pairs (a, a) exist for the cells p keeps, and the cover's count
// of those pairs, which must equal the kept cells left, ends each at the
// first depth tested.  A count that only refused too many pairs (a, a)
// left would walk them on.
TEST(CensusPins, OrderNineInvolutionsKeepingMoreThanNineCellsEndAtOnce) {
  struct TPin {
    int Class;
    std::uint64_t Nodes;
  };
  const std::vector<TPin> expected = {{0, 9}, {1, 3}, {2, 3}, {4, 3}, {19, 3}, {20, 3}};
  std::vector<int> classes;
  for (const TSchemeClass& c : SchemeClasses(9)) {
    const TScheme& p = c.Representative;
    if (Compose(p, p) == IdentityScheme(9) && c.Fixed > 9) classes.push_back(c.Index);
  }
  std::ostringstream table;
  std::vector<int> pinned;
  for (const TPin& pin : expected) pinned.push_back(pin.Class);
  for (int cls : classes) {
    detail::TSearchRequest request;
    request.Scheme = SchemeClasses(9)[static_cast<std::size_t>(cls)].Representative;
    request.Options.Workers = kAllCores;
    detail::TSearchOutcome outcome;
    ASSERT_TRUE(detail::RunSearch(request, outcome));
    EXPECT_EQ(outcome.Squares, 0u) << "class " << cls;
    table << "{" << cls << ", " << outcome.Nodes << "}, ";
    for (const TPin& pin : expected) {
      if (pin.Class == cls) {
        EXPECT_EQ(outcome.Nodes, pin.Nodes) << "class " << cls;
      }
    }
  }
  EXPECT_EQ(classes, pinned) << "measured: " << table.str();
}

// From order 9 on, the plan is chosen by sampled trees, and the tasks lie
// below the narrows ahead of the first depth with enough of them.  The
// choice and the cut alone, from a sample of one piece that follows a
// single child wherever a subtree has a node (leaf 1): both are the same
// for every piece and every number of threads.
struct TCutPin {
  int Order;
  int Class;
  int Plan;
  int Depth;
  std::uint64_t Tasks;
  friend bool operator==(const TCutPin&, const TCutPin&) = default;
};

void PrintTo(const TCutPin& pin, std::ostream* out) {
  *out << "{" << pin.Order << ", " << pin.Class << ", " << pin.Plan << ", " << pin.Depth << ", "
       << pin.Tasks << "}";
}

TCutPin MeasureCut(int order, int cls, int piece, int pieces, int workers) {
  detail::TSearchRequest request;
  request.Scheme = SchemeClasses(order)[static_cast<std::size_t>(cls)].Representative;
  request.Options.Workers = workers;
  request.Piece = piece;
  request.Pieces = pieces;
  const detail::TSampleRequest sample{1, 1};
  request.Sample = &sample;
  detail::TSearchOutcome outcome;
  EXPECT_TRUE(detail::RunSearch(request, outcome));
  return {order, cls, outcome.Plan, outcome.TaskDepth, outcome.Tasks};
}

TEST(CensusPins, ThePlansAndTheTasksFromOrderNineOn) {
  const int transpose9 = SchemeClassOf(TransposeScheme(9));
  const int transpose10 = SchemeClassOf(TransposeScheme(10));
  // {order, class, plan, depth, tasks}.  The transpose's class and classes
  // 15 and 39 of order 9 took 4.60e10, 1.94e10 and 1.79e10 nodes with the
  // plans of the random paths, 3.89e10, 2.53e9 and 5.46e9 with these.  Class
  // 27's tasks move from depth 22 to 26, past a narrows at depth 25; the
  // transpose's of order 10 from the first depth with enough states to 24.
  // Class 39 (1 2^40) keeps one cell: the pair cover ends its tree at depth
  // 3, so it has no tasks, and its candidates tie.
  const std::vector<TCutPin> expected = {{9, transpose9, 0, 22, 27643},
                                         {9, 15, 0, 23, 40272},
                                         {9, 27, 3, 26, 24142},
                                         {9, 39, 0, 3, 0},
                                         {10, transpose10, 3, 24, 51193}};
  for (const TCutPin& pin : expected) {
    EXPECT_EQ(MeasureCut(pin.Order, pin.Class, 3, PiecesOf(pin.Order), kAllCores), pin);
  }
  // The choice and the depth kept for the next piece in this process, and
  // those of the search in one piece, made again on one thread, agree.
  EXPECT_EQ(MeasureCut(9, 27, 5, PiecesOf(9), 1), expected[2]);
  EXPECT_EQ(MeasureCut(9, 27, 0, 1, 1), expected[2]);
}

// The cut kept for the next piece of a search belongs to its plan: pieces
// of one scheme searched with other plans, one after another in one
// process, each walk their own plan's tasks, and the two pieces of each add
// up to its search in one piece (which keeps no cut).
TEST(CensusPins, PiecesOfAnotherPlanInOneProcessWalkTheirOwnPlansTasks) {
  struct TWhole {
    std::uint64_t Nodes, Squares, Tasks;
    int Depth;
  };
  const auto search = [](int plan, int piece, int pieces) {
    detail::TSearchRequest request;
    request.Scheme = TransposeScheme(8);
    request.Options.Workers = 2;
    request.Plan = plan;
    request.Piece = piece;
    request.Pieces = pieces;
    detail::TSearchOutcome outcome;
    EXPECT_TRUE(detail::RunSearch(request, outcome));
    EXPECT_EQ(outcome.Plan, plan);
    return outcome;
  };
  // As a fresh process: nothing kept by an earlier test.
  detail::TSearchCache::OfProcess().Reset();
  std::vector<TWhole> whole;
  for (int plan : {0, 3}) {
    const detail::TSearchOutcome one = search(plan, 0, 1);
    whole.push_back({one.Nodes, one.Squares, one.Tasks, one.TaskDepth});
  }
  ASSERT_NE(whole[0].Tasks, whole[1].Tasks);
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < 2; ++k) {
      const int plan = k == 0 ? 0 : 3;
      std::uint64_t nodes = 0, squares = 0;
      for (int piece = 0; piece < 2; ++piece) {
        const detail::TSearchOutcome outcome = search(plan, piece, 2);
        EXPECT_EQ(outcome.Tasks, whole[k].Tasks) << "plan " << plan << ", piece " << piece;
        EXPECT_EQ(outcome.TaskDepth, whole[k].Depth) << "plan " << plan << ", piece " << piece;
        nodes += outcome.Nodes;
        squares += outcome.Squares;
      }
      EXPECT_EQ(nodes, whole[k].Nodes) << "plan " << plan << ", round " << round;
      EXPECT_EQ(squares, whole[k].Squares) << "plan " << plan << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace odls::census
