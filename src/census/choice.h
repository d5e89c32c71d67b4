// The plan choice of the census's search: each candidate plan's tree
// estimated, from random paths or (from order 9 on) from a sample of it,
// and the least chosen.  Not for other callers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/random.h"
#include "census/cache.h"
#include "census/cut.h"
#include "census/orders.h"
#include "census/pool.h"
#include "census/run.h"
#include "census/sampling.h"
#include "census/solver.h"

namespace odls::census::detail {

// Random paths per plan: enough to tell trees apart that differ a
// hundredfold, a few milliseconds.
constexpr int kProbes = 2000;

// Where the order's switches have SampledChoice (orders.h), the plan is
// chosen by its sampled tree (SampledTree) rather than by random paths: at
// order 9 the random paths chose, for classes 15 and 39, plans of 1.94e10 and 1.79e10 nodes where
// the candidates held plans of 2.5e9 and 5.5e9; the census of order 9 took
// 4:57 on 15 threads, 1.94e11 nodes, against 7:50 and 2.89e11.
// Below, the trees are too small for it: the census of order 8 chose so
// walked 47.7 million nodes in place of 60.6 million, but took 3.5 to 4.6 s
// on 15 threads in place of 0.7 to 0.85 s (tests/census/pins_test.cpp
// pins its choices).

// The sampled walks of the choice are whole within this many nodes, and
// (kChoiceHeavy, below) so many heavy states are sampled at most.  With
// 1024 and 512 a candidate at order 9 took 0.06 to 0.2 s on 15 threads,
// with 64 and 128 0.01 to 0.04 s, as close to the trees (class 5's eight
// candidates, walked in part: within 25% with these, 15% with those), and
// the choice is paid by every process that runs a piece of the class.
constexpr std::uint64_t kChoiceLeaf = 64;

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
  view.CountDsodls = false;
  TSolverT first(view, run.Key.P);
  std::vector<TState> tasks;
  const int split = FirstCut(first, tasks, plan.Cells);
  std::vector<std::unique_ptr<TSolverT>> solvers(static_cast<std::size_t>(run.Threads));
  for (auto& solver : solvers) solver = std::make_unique<TSolverT>(view, run.Key.P);
  // The nodes of a light state's subtree (at least 1), 0 for a heavy one.
  std::vector<std::uint64_t> light(tasks.size(), 0);
  RunTasks(
      run.Threads, tasks.size(),
      [&](std::size_t k, int thread) {
        TSolverT& solver = *solvers[static_cast<std::size_t>(thread)];
        TState s = tasks[k];
        const std::uint64_t before = solver.Tally().Nodes;
        if (solver.template Walk<true>(s, split, plan.Cells, nullptr, kChoiceLeaf)) {
          light[k] = std::max<std::uint64_t>(solver.Tally().Nodes - before, 1);
        }
      },
      kThreadStackBytes);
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
  RunTasks(
      run.Threads, drawn,
      [&](std::size_t q, int thread) {
        const std::size_t k = heavy[q * every];
        std::uint64_t draws = 0x5851F42D4C957F2Dull * (k + 1);
        nodes[q] = SampledNodes(*solvers[static_cast<std::size_t>(thread)], tasks[k], split,
                                plan.Cells, kChoiceLeaf, SplitMix64(draws));
      },
      kThreadStackBytes);
  std::uint64_t sampled = 0;
  for (std::uint64_t n : nodes) sampled = SaturatingAdd(sampled, n);
  return SaturatingAdd(total, SaturatingMultiply(sampled / drawn, heavy.size()));
}

// The plan of run's search (TSearchRequest::Plan when given) and its
// tree's estimate: the plan with the smallest estimated tree, the first of
// those on a tie.  The estimates are seeded integers, so the choice
// depends on the scheme alone, in every build.  The pieces of one search
// choose alike: the choice is kept for the next piece of the scheme
// (TSearchCache).  Below the orders of the sampled choice, each plan's
// tree is estimated from kProbes random paths on the run's threads.
template <class TSolverT>
TPlanChoice ChoosePlan(TSearchRun& run) {
  using TState = typename TSolverT::TState;
  const std::vector<TPlan>& plans = *run.Plans;
  TPlanChoice choice;
  if (run.Plan >= 0) {
    choice.Chosen = static_cast<std::size_t>(run.Plan);
    return choice;
  }
  TSearchCache& cache = TSearchCache::OfProcess();
  if (run.Pieces > 1 && cache.Choice(run.Key, choice)) return choice;
  std::vector<std::uint64_t> estimates(plans.size(), 0);
  const bool sampled = SwitchesAt(plans[0].N).SampledChoice;
  if (plans.size() > 1 && sampled) {
    for (std::size_t k = 0; k < plans.size(); ++k)
      estimates[k] = SampledTree<TSolverT>(run, plans[k]);
  } else if (plans.size() > 1) {
    std::vector<TShared> views(plans.size(), run.Shared);
    RunTasks(
        run.Threads, plans.size(),
        [&](std::size_t k, int) {
          views[k].Plan = &plans[k];
          auto probe = std::make_unique<TSolverT>(views[k], run.Key.P);
          TState s;
          probe->Seed(s);
          std::uint64_t random = 0x9E3779B97F4A7C15ull;
          for (int q = 0; q < kProbes; ++q)
            estimates[k] = SaturatingAdd(estimates[k], probe->Probe(s, random));
        },
        kThreadStackBytes);
  }
  choice.Chosen = static_cast<std::size_t>(std::min_element(estimates.begin(), estimates.end()) -
                                           estimates.begin());
  // The tree's estimate: the random paths' sum is over kProbes paths.
  const std::uint64_t least = estimates[choice.Chosen];
  choice.Estimate = sampled ? least : least / kProbes;
  if (run.Pieces > 1) cache.KeepChoice(run.Key, choice);
  return choice;
}

}  // namespace odls::census::detail
