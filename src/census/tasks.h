// The estimate and the tasks of the search of one scheme: the plan with the
// smallest estimated tree, that tree cut into subtrees at the first depth
// that has enough of them, and the subtrees run on the pool.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "base/cpu_time.h"
#include "census/pool.h"
#include "census/solver.h"

namespace odls::census::detail {

// One solver instance serves the orders up to this one (see solver.h);
// each larger order has its own.
constexpr int kSmallOrders = 7;

// f(std::integral_constant<int, M>{}) for M the largest order of the solver
// instance that serves order n.
template <class F>
void ForSolverOrder(int n, F&& f) {
  if (n <= kSmallOrders) {
    f(std::integral_constant<int, kSmallOrders>{});
  } else if (n == 8) {
    f(std::integral_constant<int, 8>{});
  } else if (n == 9) {
    f(std::integral_constant<int, 9>{});
  } else {
    f(std::integral_constant<int, 10>{});
  }
}

// Subtrees for the threads: the tree is cut at the first depth with at
// least this many (the same for any number of threads), so that the
// threads stay busy to the end of a tree whose work is spread very
// unevenly.  On the transpose's class of order 9 on 15 threads (76.5
// billion nodes, before the partner checks), 16384 (34 506 tasks, at
// depth 22) took 121 s against 163 s with 4096, at a like CPU time (902 s
// and 882 s, on the shared machine).  The cut costs a copy of each state
// and the walks above it, which show on small trees: the census of order
// 8, on 15 threads with 4096, 16384 and 65536, took 1.24, 1.62 and 3.29 s
// (2.6, 3.2 and 4.3 s of CPU; 10, 27 and 68 MiB; the least of 5 runs at
// load 30), and on one thread 1.74, 1.77 and 2.05 s of CPU.
constexpr std::size_t kTaskTarget = 16384;

// Random paths per plan: enough to tell trees apart that differ a
// hundredfold, a few milliseconds.
constexpr int kProbes = 2000;

// One search as the solvers see it, set up by RunSearch.
struct TSearchRun {
  TShared Shared;  // Shared.Plan: the plan searched, set by Solve
  // The candidates (CandidatePlans), shared with the later pieces of the
  // same scheme in this process (search.cpp).
  std::shared_ptr<const std::vector<TPlan>> Plans;
  TScheme P;  // the scheme (the identity for the Latin squares)
  int Threads = 1;
  int Piece = 0, Pieces = 1;               // TSearchRequest's
  int Plan = -1;                           // TSearchRequest's
  const TSampleRequest* Sample = nullptr;  // TSearchRequest's
  TSearchOutcome* Outcome = nullptr;       // Plan, EstimatedNodes, Tasks, TaskDepth set by Solve
  std::vector<TTally> Tallies;             // every solver's, the nodes above the tasks included
};

// The plan chosen for run's scheme by an earlier piece of its search, in
// this process: false when none was (search.cpp).
bool ChosenPlan(const TSearchRun& run, std::size_t& chosen, std::uint64_t& estimate);
void KeepPlan(const TSearchRun& run, std::size_t chosen, std::uint64_t estimate);
// The same for the depth of the tasks (TaskDepth), under DepthsLock.
bool ChosenDepth(const TSearchRun& run, int& depth);
void KeepDepth(const TSearchRun& run, int depth);
std::mutex& DepthsLock();

// The next of a stream of draws (splitmix64): the draws of a sampled task
// start from the seed mixed with the task's index.
inline std::uint64_t NextDraw(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The sample below s, a state at depth `depth` whose prefix test is passed
// (TSampleRequest).  A subtree that ends within `leaf` nodes is walked
// whole.  A larger one is cut one depth deeper, and each state there is
// walked whole within the limit too: those that end are counted as they
// are, and of those that do not (the heavy ones), one is drawn to stand
// for them all, and cut in turn.  So the figures are exact but for the
// spread among heavy siblings, which are few: a tree whose weight lies in
// a few rare subtrees (the transpose's of order 10, whose random paths
// come out a millionth of it) is followed down to them, where one random
// child per depth would end in the light ones nearly always.  The
// processor time is the task's, read twice, at its start and end, and
// spread over its walks by their nodes: the clock is a system call (24 us
// under Wine), which read around every walk took most of the time of
// small trees.  The solver's tally keeps the nodes of the walks; its
// squares and classes are left as they were.  s is left at the last state
// drawn.
template <class TSolverT>
TSampleFigures SampleBelow(TSolverT& solver, typename TSolverT::TState& s, int depth, int cells,
                           std::uint64_t leaf, std::uint64_t draws) {
  using TState = typename TSolverT::TState;
  TSampleFigures figures;
  TTally& tally = solver.Tally();
  const double start = platform::ThreadCpuSeconds();
  // The subtree below t at depth k walked within the limit: counted with
  // `weight` when it ends; false when it does not.
  const auto whole = [&](TState& t, int k, double weight) {
    const std::uint64_t squares = tally.Squares, second = tally.Second, nodes = tally.Nodes;
    const bool ended = solver.template Walk<true>(t, k, cells, nullptr, leaf);
    figures.Walked += tally.Nodes - nodes;
    if (ended) {
      figures.Nodes += weight * static_cast<double>(tally.Nodes - nodes);
      figures.Squares += weight * static_cast<double>(tally.Squares - squares);
    }
    tally.Squares = squares;
    tally.Second = second;
    tally.Classes.clear();
    return ended;
  };
  double weight = 1;
  if (!whole(s, depth, weight)) {
    std::vector<TState> next, heavy;
    for (;;) {  // s is heavy
      figures.Exact = false;
      ++figures.Cuts;
      next.clear();
      const std::uint64_t above = tally.Nodes;
      solver.Walk(s, depth, depth + 1, &next);
      figures.Nodes += weight * static_cast<double>(tally.Nodes - above);
      figures.Walked += tally.Nodes - above;
      heavy.clear();
      for (TState& child : next) {
        if (!whole(child, depth + 1, weight)) heavy.push_back(child);
      }
      if (heavy.empty()) break;
      weight *= static_cast<double>(heavy.size());
      s = heavy[NextDraw(draws) % heavy.size()];
      ++depth;
    }
  }
  figures.CostSeconds = platform::ThreadCpuSeconds() - start;
  figures.CpuSeconds = figures.Walked == 0 ? figures.CostSeconds
                                           : figures.CostSeconds * figures.Nodes /
                                                 static_cast<double>(figures.Walked);
  return figures;
}

// The states at the first depth with at least kTaskTarget of them (or
// the last depth, or none), walked depth by depth from the root by
// `solver`, whose tally takes the nodes; returns that depth.
template <class TSolverT>
int FirstCut(TSolverT& solver, std::vector<typename TSolverT::TState>& tasks, int cells) {
  using TState = typename TSolverT::TState;
  TState seed;
  solver.Seed(seed);
  tasks.assign(1, seed);
  int split = 0;
  while (!tasks.empty() && tasks.size() < kTaskTarget && split < cells) {
    std::vector<TState> next;
    for (TState& task : tasks) solver.Walk(task, split, split + 1, &next);
    tasks.swap(next);
    ++split;
  }
  return split;
}

// From this order on, the plan is chosen by its sampled tree
// (SampledTree) rather than by random paths: at order 9 the random paths
// chose, for classes 15 and 39, plans of 1.94e10 and 1.79e10 nodes where
// the candidates held plans of 2.5e9 and 5.5e9; the census of order 9 took
// 4:57 on 15 threads, 1.94e11 nodes, against 7:50 and 2.89e11.
// Below, the trees are too small for it: the census of order 8 chose so
// walked 47.7 million nodes in place of 60.6 million, but took 3.5 to 4.6 s
// on 15 threads in place of 0.7 to 0.85 s (tests/census/pins_test.cpp
// pins its choices).
constexpr int kSampledChoiceOrder = 9;

// The sampled walks of the choice are whole within this many nodes, and
// (kChoiceHeavy, below) so many heavy states are sampled at most.  With
// 1024 and 512 a candidate at order 9 took 0.06 to 0.2 s on 15 threads,
// with 64 and 128 0.01 to 0.04 s, as close to the trees (class 5's eight
// candidates, walked in part: within 25% with these, 15% with those), and
// the choice is paid by every process that runs a piece of the class.
constexpr std::uint64_t kChoiceLeaf = 64;

// The nodes of the tree below s, a state at depth `depth` whose prefix
// test is passed, sampled as SampleBelow samples them, in integers that
// saturate, so that every build and every count of threads gets the same
// figure.  The solver's tally keeps the nodes walked; its squares and
// classes are cleared.
template <class TSolverT>
std::uint64_t SampledNodes(TSolverT& solver, typename TSolverT::TState s, int depth, int cells,
                           std::uint64_t leaf, std::uint64_t draws) {
  using TState = typename TSolverT::TState;
  TTally& tally = solver.Tally();
  std::uint64_t nodes = 0, weight = 1;
  const auto whole = [&](TState& t, int k) {
    const std::uint64_t before = tally.Nodes;
    const bool ended = solver.template Walk<true>(t, k, cells, nullptr, leaf);
    if (ended) nodes = SaturatingAdd(nodes, SaturatingMultiply(weight, tally.Nodes - before));
    tally.Squares = tally.Second = 0;
    tally.Classes.clear();
    return ended;
  };
  if (whole(s, depth)) return nodes;
  std::vector<TState> next, heavy;
  for (;;) {
    next.clear();
    const std::uint64_t above = tally.Nodes;
    solver.Walk(s, depth, depth + 1, &next);
    nodes = SaturatingAdd(nodes, SaturatingMultiply(weight, tally.Nodes - above));
    heavy.clear();
    for (TState& child : next) {
      if (!whole(child, depth + 1)) heavy.push_back(child);
    }
    if (heavy.empty()) return nodes;
    weight = SaturatingMultiply(weight, heavy.size());
    s = heavy[NextDraw(draws) % heavy.size()];
    ++depth;
  }
}

// The heavy states of the choice sampled at most: every m-th of them,
// the fewest m that leaves no more than this many.
constexpr std::size_t kChoiceHeavy = 128;

// The estimated nodes of the search of run with `plan`: the walks down to
// the first cut (FirstCut) exactly, and below it each state's subtree
// walked whole within kChoiceLeaf nodes; of the heavy states, whose
// subtrees do not end within it, every m-th (kChoiceHeavy) is sampled
// (SampledNodes) and stands for m of them.  So a tree whose weight lies
// in a few rare subtrees is not taken for a light one, as random paths
// take it: the light subtrees are counted, and a heavy one is followed
// down to its heavy children.  At order 9, class 5's eight candidates
// (2.2e10 to 1.0e12 nodes) came within 25% of their trees.  The squares
// met are not classified (no canonical form, no sink).
template <class TSolverT>
std::uint64_t SampledTree(const TSearchRun& run, const TPlan& plan) {
  using TState = typename TSolverT::TState;
  static const TLeastVisitor kIgnore = [](const std::uint8_t*, std::uint64_t, TTally&) {};
  static const TSquareSink kNoSink;
  TShared view = run.Shared;
  view.Plan = &plan;
  view.Visit = &kIgnore;
  view.Sink = &kNoSink;
  view.CountSecond = false;
  TSolverT first(view, run.P);
  std::vector<TState> tasks;
  const int split = FirstCut(first, tasks, plan.Cells);
  std::vector<std::unique_ptr<TSolverT>> solvers(static_cast<std::size_t>(run.Threads));
  for (auto& solver : solvers) solver = std::make_unique<TSolverT>(view, run.P);
  // The nodes of a light state's subtree (at least 1), 0 for a heavy one.
  std::vector<std::uint64_t> light(tasks.size(), 0);
  RunTasks(run.Threads, tasks.size(), [&](std::size_t k, int thread) {
    TSolverT& solver = *solvers[static_cast<std::size_t>(thread)];
    TState s = tasks[k];
    const std::uint64_t before = solver.Tally().Nodes;
    if (solver.template Walk<true>(s, split, plan.Cells, nullptr, kChoiceLeaf)) {
      light[k] = std::max<std::uint64_t>(solver.Tally().Nodes - before, 1);
    }
  });
  std::uint64_t total = first.Tally().Nodes;
  std::vector<std::size_t> heavy;
  for (std::size_t k = 0; k < tasks.size(); ++k) {
    if (light[k] == 0) heavy.push_back(k);
    total = SaturatingAdd(total, light[k]);
  }
  if (heavy.empty()) return total;
  const std::size_t every = (heavy.size() + kChoiceHeavy - 1) / kChoiceHeavy;
  const std::size_t drawn = (heavy.size() + every - 1) / every;
  std::vector<std::uint64_t> nodes(drawn, 0);
  RunTasks(run.Threads, drawn, [&](std::size_t q, int thread) {
    const std::size_t k = heavy[q * every];
    std::uint64_t draws = 0x5851F42D4C957F2Dull * (k + 1);
    nodes[q] = SampledNodes(*solvers[static_cast<std::size_t>(thread)], tasks[k], split, plan.Cells,
                            kChoiceLeaf, NextDraw(draws));
  });
  std::uint64_t sampled = 0;
  for (std::uint64_t n : nodes) sampled = SaturatingAdd(sampled, n);
  return SaturatingAdd(total, SaturatingMultiply(sampled / drawn, heavy.size()));
}

// From this order on, the depth of the tasks looks ahead (TaskDepth):
// from here a class comes in pieces, which the narrows would leave
// empty, and a piece's walk dwarfs the count.  Below, a class is one
// unit on the threads, the census of order 8 takes well under a second,
// and its cut stays as it was measured (tests/census/pins_test.cpp).
constexpr int kLookAheadOrder = 9;

// The look ahead stops at the first depth with more states than this.
constexpr std::size_t kLookAheadStates = std::size_t{1} << 20;

// The depth of the tasks, given `tasks`, the states at depth `split`, the
// first depth with at least kTaskTarget (or the last, or none).  A prefix
// test at the end of a line can leave far fewer states than the depths
// above it had: at order 10 the transpose's 537,728 states at depth 19
// come down to 78 at depth 20, so that its tasks at depth 16 held all
// their weight in a few dozen of them, and so did 29 of its 1024 pieces.  So the states at each
// depth below are counted, until one holds more than kLookAheadStates, and the tasks are those of
// the first depth from which on every depth counted holds at least kTaskTarget (the transpose's of
// order 10: depth 24, 60,473 states); `split` when there is none.  The count depends on the plan
// alone, so every piece of a search agrees on it (and a process keeps it for the next piece:
// ChosenDepth).  The states counted are not kept (CountAt): a walk per
// task and depth, on the run's threads.  Kept, one heavy task's states at
// depth 26 took hundreds of MB a thread.
template <class TSolverT>
int TaskDepth(const TSearchRun& run, std::vector<typename TSolverT::TState>& tasks, int split) {
  using TState = typename TSolverT::TState;
  const int cells = run.Shared.Plan->Cells;
  if (tasks.size() < kTaskTarget || split >= cells) return split;
  std::vector<std::unique_ptr<TSolverT>> counters(static_cast<std::size_t>(run.Threads));
  for (auto& counter : counters) counter = std::make_unique<TSolverT>(run.Shared, run.P);
  std::vector<std::uint64_t> counts(tasks.size());
  int depth = split;  // -1 while the depths counted last fall short
  for (int d = split + 1; d <= cells; ++d) {
    RunTasks(run.Threads, tasks.size(), [&](std::size_t k, int thread) {
      TState s = tasks[k];
      counts[k] = counters[static_cast<std::size_t>(thread)]->CountAt(s, split, d);
    });
    std::uint64_t states = 0;
    for (std::uint64_t count : counts) states += count;
    if (states < kTaskTarget) {
      depth = -1;
    } else if (depth < 0) {
      depth = d;
    }
    if (states > kLookAheadStates || states == 0) break;
  }
  return depth < 0 ? split : depth;
}

// The tasks of a search: the states at the first depth with enough of
// them (kTaskTarget), each depth walked from the one above; from order 9
// on, that depth moved below the narrows ahead (TaskDepth).  The same for
// any number of threads and for every piece.
template <class TSolverT>
struct TCut {
  std::shared_ptr<const std::vector<typename TSolverT::TState>> Tasks;
  int Depth = 0;                 // of the tasks
  std::uint64_t NodesAbove = 0;  // the nodes of the walks down to Depth
  double CpuSeconds = 0;         // the processor time the cut took on this thread
};

template <class TSolverT>
TCut<TSolverT> CutTasks(const TSearchRun& run) {
  using TState = typename TSolverT::TState;
  const int cells = run.Shared.Plan->Cells;
  const double start = platform::ThreadCpuSeconds();
  TSolverT first(run.Shared, run.P);
  auto tasks = std::make_shared<std::vector<TState>>();
  int split = FirstCut(first, *tasks, cells);
  if (run.Shared.Plan->N >= kLookAheadOrder) {
    int depth = -1;
    if (run.Pieces > 1 && run.Plan < 0) {
      // Pieces that run side by side (--estimate) count once.
      const std::lock_guard<std::mutex> hold(DepthsLock());
      if (!ChosenDepth(run, depth)) {
        depth = TaskDepth<TSolverT>(run, *tasks, split);
        KeepDepth(run, depth);
      }
    } else {
      depth = TaskDepth<TSolverT>(run, *tasks, split);
    }
    if (depth > split) {
      std::vector<TState> next;
      for (TState& task : *tasks) first.Walk(task, split, depth, &next);
      tasks->swap(next);
      split = depth;
    }
  }
  // The walks place cells only: the tally holds no square.
  ODLS_ASSERT(first.Tally().Squares == 0 && first.Tally().Classes.empty());
  return {std::move(tasks), split, first.Tally().Nodes, platform::ThreadCpuSeconds() - start};
}

// The cut of run's search, kept for the next piece of the same search in
// this process: walking down to the tasks is the caller's alone while the
// other threads wait, and it took most of a piece's time where the
// pieces are light (class 27 of order 9, cut at depth 26: its 64 pieces
// took 9.3 s on 15 threads, 4.8 s with the cut kept).  Only the last
// search's cut is kept (24,142 states, 4 MB, for class 27; 12 MB for the
// transpose's class of order 10), since the pieces of a class follow each
// other in the census; the key is the plans (PlansOf keeps one object for
// the pieces of a scheme, and the cut holds it, so that its address names
// it) and the plan chosen among them.  Pieces side by side that miss it
// each cut (the result is the same) and the last one keeps its own.
template <class TSolverT>
TCut<TSolverT> CutOf(const TSearchRun& run) {
  if (run.Pieces == 1) return CutTasks<TSolverT>(run);
  struct TKept {
    std::shared_ptr<const std::vector<TPlan>> Plans;
    const TPlan* Plan = nullptr;
    TCut<TSolverT> Cut;
  };
  static std::mutex lock;
  static TKept kept;
  {
    const std::lock_guard<std::mutex> hold(lock);
    if (kept.Plans == run.Plans && kept.Plan == run.Shared.Plan) return kept.Cut;
  }
  TCut<TSolverT> cut = CutTasks<TSolverT>(run);
  const std::lock_guard<std::mutex> hold(lock);
  kept = {run.Plans, run.Shared.Plan, cut};
  return cut;
}

// The search of run with the solver TSolverT (of the run's kind of scheme
// and an order up to its kMaxN).
template <class TSolverT>
void Solve(TSearchRun& run) {
  using TState = typename TSolverT::TState;
  const std::vector<TPlan>& plans = *run.Plans;
  TSearchOutcome& outcome = *run.Outcome;
  // The plan with the smallest estimated tree, the first of those on a tie;
  // the estimates are seeded integers, so the choice depends on the scheme
  // alone, in every build.  The pieces of one search choose alike: the
  // choice is kept for the next piece of the scheme (ChosenPlan).
  std::size_t chosen = 0;
  std::uint64_t estimate = 0;
  if (run.Plan >= 0) {
    chosen = static_cast<std::size_t>(run.Plan);
  } else if (!(run.Pieces > 1 && ChosenPlan(run, chosen, estimate))) {
    std::vector<std::uint64_t> estimates(plans.size(), 0);
    if (plans.size() > 1 && plans[0].N >= kSampledChoiceOrder) {
      for (std::size_t k = 0; k < plans.size(); ++k)
        estimates[k] = SampledTree<TSolverT>(run, plans[k]);
    } else if (plans.size() > 1) {
      std::vector<TShared> views(plans.size(), run.Shared);
      RunTasks(run.Threads, plans.size(), [&](std::size_t k, int) {
        views[k].Plan = &plans[k];
        auto probe = std::make_unique<TSolverT>(views[k], run.P);
        TState s;
        probe->Seed(s);
        std::uint64_t random = 0x9E3779B97F4A7C15ull;
        for (int q = 0; q < kProbes; ++q)
          estimates[k] = SaturatingAdd(estimates[k], probe->Probe(s, random));
      });
    }
    chosen = static_cast<std::size_t>(std::min_element(estimates.begin(), estimates.end()) -
                                      estimates.begin());
    // The tree's estimate: the random paths' sum is over kProbes paths.
    estimate = plans[0].N >= kSampledChoiceOrder ? estimates[chosen] : estimates[chosen] / kProbes;
    if (run.Pieces > 1) KeepPlan(run, chosen, estimate);
  }
  run.Shared.Plan = &plans[chosen];
  outcome.Plan = static_cast<int>(chosen);
  outcome.EstimatedNodes = estimate;
  const TCut<TSolverT> cut = CutOf<TSolverT>(run);
  const std::vector<TState>& tasks = *cut.Tasks;
  const int split = cut.Depth;
  const int cells = run.Shared.Plan->Cells;
  outcome.Tasks = tasks.size();
  outcome.TaskDepth = split;
  // The piece's tasks: every Pieces-th from Piece on.
  std::vector<std::size_t> mine;
  for (std::size_t k = static_cast<std::size_t>(run.Piece); k < tasks.size();
       k += static_cast<std::size_t>(run.Pieces)) {
    mine.push_back(k);
  }
  std::vector<std::unique_ptr<TSolverT>> solvers(static_cast<std::size_t>(run.Threads));
  for (auto& solver : solvers) solver = std::make_unique<TSolverT>(run.Shared, run.P);
  if (run.Sample != nullptr) {
    // The piece's figures: the nodes above the tasks exactly (piece 0),
    // each task's sampled.
    std::vector<TSampleFigures> figures(mine.size());
    RunTasks(run.Threads, mine.size(), [&](std::size_t k, int thread) {
      TState s = tasks[mine[k]];
      std::uint64_t draws = run.Sample->Seed ^ (0xD1B54A32D192ED03ull * (mine[k] + 1));
      figures[k] = SampleBelow(*solvers[static_cast<std::size_t>(thread)], s, split, cells,
                               run.Sample->LeafNodes, NextDraw(draws));
    });
    TSampleFigures& sample = outcome.Sample;
    if (run.Piece == 0) {
      sample.Nodes = static_cast<double>(cut.NodesAbove);
      sample.Walked = cut.NodesAbove;
      sample.CpuSeconds = sample.CostSeconds = cut.CpuSeconds;
    }
    for (const TSampleFigures& task : figures) {
      sample.Nodes += task.Nodes;
      sample.Squares += task.Squares;
      sample.CpuSeconds += task.CpuSeconds;
      sample.Exact = sample.Exact && task.Exact;
      sample.Cuts += task.Cuts;
      sample.Walked += task.Walked;
      sample.CostSeconds += task.CostSeconds;
    }
    return;
  }
  RunTasks(run.Threads, mine.size(), [&](std::size_t k, int thread) {
    // A copy on the thread's stack: walked in place, the states of tasks
    // that run at once on other threads would share cache lines.
    TState s = tasks[mine[k]];
    solvers[static_cast<std::size_t>(thread)]->Walk(s, split, cells, nullptr);
  });
  if (run.Piece == 0) {
    TTally above;
    above.Nodes = cut.NodesAbove;
    run.Tallies.push_back(std::move(above));
  }
  for (auto& solver : solvers) run.Tallies.push_back(std::move(solver->Tally()));
}

// The search of the diagonal Latin squares (TSearchRequest::Latin), by
// solvers that only the tests run: the library odls_census_latin holds
// them and sets this when it is linked (latin.cpp); the shipped program
// carries none of them, and RunSearch refuses a Latin request without it.
extern void (*gSolveLatin)(TSearchRun& run);

}  // namespace odls::census::detail
