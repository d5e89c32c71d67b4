// The main classes of the diagonal Latin squares (latin_classes.h): every
// class met once, with its size, at the orders 1..7 against the squares of
// an enumerator of the tests' own; the tasks split between runs and
// threads meet the same classes.
#include "census/latin_classes.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <vector>

#include "mates/all_squares.h"

namespace odls::census {
namespace {

struct TMet {
  std::map<TSquare, std::uint64_t> Classes;  // canonical form -> size
  std::uint64_t Visits = 0;
  std::uint64_t Nodes = 0;
  std::set<std::size_t> Finished;
  std::vector<std::string> Faults;
};

void RunInto(const TLatinClasses& classes, const std::vector<std::size_t>& tasks, int workers,
             TMet& met) {
  std::mutex lock;
  const int n = classes.Order();
  const int threads = TLatinClasses::ThreadsFor(workers, tasks.size());
  classes.Run(
      tasks, workers,
      [&](const TSquare& member, std::uint64_t size, std::size_t task, int thread) {
        const TSquare canonical = CanonicalForm(member);
        const std::lock_guard<std::mutex> hold(lock);
        ++met.Visits;
        bool diagonal = IsDiagonalLatin(member);
        for (int i = 0; i < n; ++i) diagonal = diagonal && member.Cells[i * (n + 1)] == i;
        if (!diagonal) met.Faults.push_back("a member without its diagonal 0..n-1");
        if (size != MainClassSize(member)) met.Faults.push_back("a size not the class's");
        if (thread < 0 || thread >= threads) met.Faults.push_back("a thread out of range");
        if (met.Finished.count(task) != 0) met.Faults.push_back("a visit after its task ended");
        if (!met.Classes.emplace(canonical, size).second) met.Faults.push_back("a class twice");
      },
      [&](std::size_t task, int, std::uint64_t nodes) {
        const std::lock_guard<std::mutex> hold(lock);
        if (!met.Finished.insert(task).second) met.Faults.push_back("a task ended twice");
        met.Nodes += nodes;
      });
}

// The nodes of the walks of the classes of orders 0..7, those above the
// tasks included.
constexpr std::uint64_t kNodes[8] = {0, 1, 2, 3, 28, 102, 1003, 318880};

TEST(LatinClasses, EveryClassOnceUpToOrderSeven) {
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    std::map<TSquare, std::uint64_t> expected;
    for (const TSquare& a : test::AllNormalised(n)) ++expected[CanonicalForm(a)];
    const TLatinClasses classes(n);
    std::vector<std::size_t> all(classes.Tasks());
    std::iota(all.begin(), all.end(), std::size_t{0});
    TMet met;
    RunInto(classes, all, kAllCores, met);
    EXPECT_EQ(met.Faults, std::vector<std::string>{});
    EXPECT_EQ(met.Classes, expected);
    EXPECT_EQ(met.Finished.size(), classes.Tasks());
    // The nodes pinned: below the first cut the complete squares are tested
    // against the members that tie on the task's diagonals alone, and the
    // later cuts read those members too; members kept that do not tie (or
    // ties dropped) leave the classes right but change the walks.
    EXPECT_EQ(classes.NodesAboveTasks() + met.Nodes, kNodes[n]) << "order " << n;
  }
}

// The tasks in two runs of their own, in another order and on other
// threads: the same classes, the same nodes.
TEST(LatinClasses, TasksSplitBetweenRunsMeetTheSameClasses) {
  const TLatinClasses classes(7);
  ASSERT_GT(classes.Tasks(), 2u);
  std::vector<std::size_t> all(classes.Tasks()), odd, even;
  std::iota(all.begin(), all.end(), std::size_t{0});
  for (std::size_t k : all) (k % 2 ? odd : even).push_back(k);
  std::reverse(odd.begin(), odd.end());
  TMet whole, split;
  RunInto(classes, all, 1, whole);
  RunInto(classes, odd, 3, split);
  RunInto(classes, even, kAllCores, split);
  EXPECT_EQ(split.Faults, std::vector<std::string>{});
  EXPECT_EQ(split.Classes, whole.Classes);
  EXPECT_EQ(split.Nodes, whole.Nodes);
  EXPECT_EQ(whole.Classes.size(), 972u);
}

// An exception from a visit ends the run and comes back to the caller.
TEST(LatinClasses, AnExceptionFromAVisitComesBack) {
  const TLatinClasses classes(7);
  std::vector<std::size_t> all(classes.Tasks());
  std::iota(all.begin(), all.end(), std::size_t{0});
  EXPECT_THROW(
      classes.Run(
          all, 4,
          [](const TSquare&, std::uint64_t, std::size_t, int) { throw std::runtime_error("stop"); },
          [](std::size_t, int, std::uint64_t) {}),
      std::runtime_error);
}

}  // namespace
}  // namespace odls::census
