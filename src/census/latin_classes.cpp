// The main classes of the diagonal Latin squares (latin_classes.h): the
// census's solver of the Latin squares (kLatin) on the plan of the identity
// reduced by G, its tasks cut as Solve first cuts them (FirstCut, cut.h), and its least
// members handed to the visitor through the tally.
#include "census/latin_classes.h"

#include <algorithm>

#include "base/contract.h"
#include "census/cut.h"
#include "census/orders.h"
#include "census/plan.h"
#include "census/pool.h"
#include "census/solver.h"
#include "census/tally.h"
#include "squares/group.h"

namespace odls::census {

struct TLatinClasses::TImpl {
  virtual ~TImpl() = default;
  virtual std::size_t Tasks() const = 0;
  virtual int Run(const std::vector<std::size_t>& tasks, int workers, const TVisitor& visit,
                  const TFinished& finished) const = 0;
  int Order = 0;
  std::uint64_t NodesAbove = 0;
};

namespace {

using namespace detail;

// The positions i (identity left out) of the members of C whose image of
// a's first k cells equals a's, into `ties`; every member of C must keep
// the first k cells as a set (plan.TestAt[k] holds all of C) and none may
// give a smaller image there (a passed that test).
void TieOnPrefix(const TPlan& plan, const std::uint8_t* a, int k, std::vector<int>& ties) {
  ODLS_ASSERT(k >= 0 && k <= plan.Cells && plan.TestAt[k].size() + 1 == plan.Centraliser.size());
  ties.clear();
  for (int i = 1; i < static_cast<int>(plan.Centraliser.size()); ++i) {
    const int order = CompareImage(plan, i, a, k);
    ODLS_ASSERT(order >= 0);
    if (order == 0) ties.push_back(i);
  }
}

template <int kMaxN>
struct TImplOf final : TLatinClasses::TImpl {
  using TSolverT = TSolver<kMaxN, true, false, false>;
  using TState = typename TSolverT::TState;

  TImplOf(const TGroup& group, int n)
      : Scheme(IdentityScheme(n)), Plans(CandidatePlans(group, Scheme, true, true)) {
    ODLS_ASSERT(Plans.size() == 1);
    Order = n;
    Shared.Group = &group;
    Shared.Plan = &Plans[0];
    // The first cut of Solve (FirstCut): the states at the first depth with
    // kTaskTarget of them, each depth walked from the one above.
    TSolverT first(Shared, Scheme);
    Split = FirstCut(first, States, Plans[0].Cells);
    NodesAbove = first.Tally().Nodes;
    // The depth of the first cut, by all of G: the end of the diagonals,
    // which every member keeps.  The complete squares of a task need only
    // be compared with their images under the members that tie there (the
    // stabiliser of the task's diagonals, mostly a few members): with the
    // whole of G read at every complete square, the classes of order 8
    // took 787 s of CPU (67.6 s on 15 threads), spent in that test.
    for (int k = 0; k <= Split && WholeCut < 0; ++k) {
      if (!Plans[0].TestAt[k].empty() &&
          Plans[0].TestAt[k].size() + 1 == Plans[0].Centraliser.size()) {
        WholeCut = k;
      }
    }
  }

  std::size_t Tasks() const override { return States.size(); }

  int Run(const std::vector<std::size_t>& tasks, int workers, const TLatinClasses::TVisitor& visit,
          const TLatinClasses::TFinished& finished) const override {
    const int n = Order;
    const TLeastVisitor least = [&](const std::uint8_t* a, std::uint64_t orbit, TTally& tally) {
      TSquare member;
      member.Order = n;
      std::copy(a, a + n * n, member.Cells.begin());
      visit(member, orbit, tally.Task, tally.Thread);
    };
    TShared shared = Shared;
    shared.Visit = &least;
    const int threads = TLatinClasses::ThreadsFor(workers, tasks.size());
    std::vector<std::unique_ptr<TSolverT>> solvers(static_cast<std::size_t>(threads));
    for (auto& solver : solvers) solver = std::make_unique<TSolverT>(shared, Scheme);
    const int cells = Plans[0].Cells;
    return RunTasks(
        threads, tasks.size(),
        [&](std::size_t k, int thread) {
          const std::size_t task = tasks[k];
          ODLS_ASSERT(task < States.size());
          TSolverT& solver = *solvers[static_cast<std::size_t>(thread)];
          TTally& tally = solver.Tally();
          tally.Task = task;
          tally.Thread = thread;
          tally.UseTies = WholeCut >= 0;
          if (tally.UseTies) {
            TieOnPrefix(Plans[0], States[task].A, WholeCut, tally.Ties);
            solver.RestrictTests(Split, tally.Ties);
          }
          const std::uint64_t before = tally.Nodes;
          // A copy on the thread's stack, as Solve walks its tasks.
          TState s = States[task];
          solver.Walk(s, Split, cells, nullptr);
          finished(task, thread, tally.Nodes - before);
        },
        kThreadStackBytes);
  }

  TScheme Scheme;
  std::vector<TPlan> Plans;
  TShared Shared;
  std::vector<TState> States;
  int Split = 0;
  int WholeCut = -1;  // the depth of the cut by all of G, when the tasks are below it
};

}  // namespace

TLatinClasses::TLatinClasses(int n) {
  ODLS_ASSERT(IsValidOrder(n));
  const TGroup& group = GroupOf(n);
  ForSolverOrder(
      n, [&](auto maxN) { Impl = std::make_unique<TImplOf<decltype(maxN)::value>>(group, n); });
}

TLatinClasses::~TLatinClasses() = default;

int TLatinClasses::ThreadsFor(int workers, std::size_t tasks) {
  const std::size_t wanted = static_cast<std::size_t>(detail::ThreadsFor(workers));
  return static_cast<int>(std::max<std::size_t>(1, std::min(wanted, tasks)));
}

int TLatinClasses::Order() const { return Impl->Order; }
std::size_t TLatinClasses::Tasks() const { return Impl->Tasks(); }
std::uint64_t TLatinClasses::NodesAboveTasks() const { return Impl->NodesAbove; }

int TLatinClasses::Run(const std::vector<std::size_t>& tasks, int workers, const TVisitor& visit,
                       const TFinished& finished) const {
  return Impl->Run(tasks, workers, visit, finished);
}

}  // namespace odls::census
