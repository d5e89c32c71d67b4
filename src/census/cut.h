// The tasks of the census's search: the tree of one plan cut into
// subtrees at the first depth that has enough of them (FirstCut), from
// order 9 on moved below the narrows ahead (TaskDepth), and the cut kept
// for the next piece of the same search (CutOf).  Not for other callers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/contract.h"
#include "base/cpu_time.h"
#include "census/cache.h"
#include "census/orders.h"
#include "census/pool.h"
#include "census/run.h"
#include "census/solver.h"

namespace odls::census::detail {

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

// Where the order's switches have LookAhead (orders.h), the depth of the
// tasks looks ahead (TaskDepth): there a class comes in pieces, which the
// narrows would leave empty, and a piece's walk dwarfs the count.  Below,
// a class is one unit on the threads, the census of order 8 takes well
// under a second, and its cut stays as it was measured
// (tests/census/pins_test.cpp).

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
// TSearchCache::Depth).  The states counted are not kept (CountAt): a walk per
// task and depth, on the run's threads.  Kept, one heavy task's states at
// depth 26 took hundreds of MB a thread.
template <class TSolverT>
int TaskDepth(const TSearchRun& run, std::vector<typename TSolverT::TState>& tasks, int split) {
  using TState = typename TSolverT::TState;
  const int cells = run.Shared.Plan->Cells;
  if (tasks.size() < kTaskTarget || split >= cells) return split;
  std::vector<std::unique_ptr<TSolverT>> counters(static_cast<std::size_t>(run.Threads));
  for (auto& counter : counters) counter = std::make_unique<TSolverT>(run.Shared, run.Key.P);
  std::vector<std::uint64_t> counts(tasks.size());
  int depth = split;  // -1 while the depths counted last fall short
  for (int d = split + 1; d <= cells; ++d) {
    RunTasks(
        run.Threads, tasks.size(),
        [&](std::size_t k, int thread) {
          TState s = tasks[k];
          counts[k] = counters[static_cast<std::size_t>(thread)]->CountAt(s, split, d);
        },
        kThreadStackBytes);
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
  TSolverT first(run.Shared, run.Key.P);
  auto tasks = std::make_shared<std::vector<TState>>();
  int split = FirstCut(first, *tasks, cells);
  if (SwitchesAt(run.Shared.Plan->N).LookAhead) {
    // Pieces of the plan chosen count once in this process, those that run
    // side by side (--estimate) too.
    const auto count = [&] { return TaskDepth<TSolverT>(run, *tasks, split); };
    const int depth =
        run.Pieces > 1 && run.Plan < 0 ? TSearchCache::OfProcess().Depth(run.Key, count) : count();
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
// this process (TSearchCache): walking down to the tasks is the caller's
// alone while the other threads wait, and it took most of a piece's time
// where the pieces are light (class 27 of order 9, cut at depth 26: its 64
// pieces took 9.3 s on 15 threads, 4.8 s with the cut kept).  Only the
// last search's cut is kept (24,142 states, 4 MB, for class 27; 12 MB for
// the transpose's class of order 10), since the pieces of a class follow
// each other in the census; it is the cut of one plan of one scheme.
// Pieces side by side that miss it each cut (the result is the same) and
// the last one keeps its own.
template <class TSolverT>
TCut<TSolverT> CutOf(const TSearchRun& run) {
  if (run.Pieces == 1) return CutTasks<TSolverT>(run);
  TSearchCache& cache = TSearchCache::OfProcess();
  const std::size_t plan = static_cast<std::size_t>(run.Shared.Plan - run.Plans->data());
  ODLS_ASSERT(plan < run.Plans->size());
  if (const std::shared_ptr<const void> kept = cache.Cut(run.Key, plan, CutKind<TSolverT>())) {
    return *static_cast<const TCut<TSolverT>*>(kept.get());
  }
  auto cut = std::make_shared<const TCut<TSolverT>>(CutTasks<TSolverT>(run));
  cache.KeepCut(run.Key, plan, CutKind<TSolverT>(), cut);
  return *cut;
}

}  // namespace odls::census::detail
