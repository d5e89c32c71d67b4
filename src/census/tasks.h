// The estimate and the tasks of the search of one scheme: the plan with the
// smallest estimated tree, that tree cut into subtrees at the first depth
// that has enough of them, and the subtrees run on the pool.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "census/pool.h"
#include "census/solver.h"

namespace odls::census::detail {

// Subtrees for the threads: the tree is cut at the first depth with at
// least this many (the same for any number of threads).  On the transpose
// of order 9 on 15 threads (49.8 billion nodes; see search.cpp for the
// figures of 4096 and 65536), enough that the threads stay busy to the end
// of a tree whose work is spread very unevenly.
constexpr std::size_t kTaskTarget = 16384;

// Random paths per plan: enough to tell trees apart that differ a
// hundredfold, a few milliseconds.
constexpr int kProbes = 2000;

// One search as the solvers see it, set up by RunSearch.
struct TSearchRun {
  TShared Shared;            // Shared.Plan: the plan searched, set by Solve
  std::vector<TPlan> Plans;  // the candidates (CandidatePlans)
  TScheme P;                 // the scheme (the identity for the Latin squares)
  int Threads = 1;
  TSearchOutcome* Outcome = nullptr;  // Plan, EstimatedNodes and Tasks set by Solve
  std::vector<TTally> Tallies;        // every solver's, the nodes above the tasks included
};

// The search of run with the solver TSolverT (of the run's kind of
// scheme).
template <class TSolverT>
void Solve(TSearchRun& run) {
  using TState = typename TSolverT::TState;
  const std::vector<TPlan>& plans = run.Plans;
  TSearchOutcome& outcome = *run.Outcome;
  // The plan with the smallest estimated tree, the first of those on a tie;
  // the estimates are seeded integers, so the choice depends on the scheme
  // alone, in every build.
  std::vector<std::uint64_t> estimates(plans.size(), 0);
  if (plans.size() > 1) {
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
  const auto chosen = static_cast<std::size_t>(
      std::min_element(estimates.begin(), estimates.end()) - estimates.begin());
  run.Shared.Plan = &plans[chosen];
  outcome.Plan = static_cast<int>(chosen);
  outcome.EstimatedNodes = estimates[chosen] / kProbes;
  // The tasks: the states at the first depth with enough of them, each
  // depth walked from the one above; the nodes above that depth are
  // counted in the tally of `first`.
  const int cells = run.Shared.Plan->Cells;
  auto first = std::make_unique<TSolverT>(run.Shared, run.P);
  TState seed;
  first->Seed(seed);
  std::vector<TState> tasks{seed};
  int split = 0;
  while (!tasks.empty() && tasks.size() < kTaskTarget && split < cells) {
    std::vector<TState> next;
    for (TState& task : tasks) first->Walk(task, split, split + 1, &next);
    tasks.swap(next);
    ++split;
  }
  outcome.Tasks = tasks.size();
  std::vector<std::unique_ptr<TSolverT>> solvers(static_cast<std::size_t>(run.Threads));
  for (auto& solver : solvers) solver = std::make_unique<TSolverT>(run.Shared, run.P);
  RunTasks(run.Threads, tasks.size(), [&](std::size_t k, int thread) {
    solvers[static_cast<std::size_t>(thread)]->Walk(tasks[k], split, cells, nullptr);
  });
  run.Tallies.push_back(std::move(first->Tally()));
  for (auto& solver : solvers) run.Tallies.push_back(std::move(solver->Tally()));
}

// The search of the diagonal Latin squares (TSearchRequest::Latin), by
// solvers that only the tests run: the library odls_census_latin holds
// them and sets this when it is linked (latin.cpp); the shipped program
// carries none of them, and RunSearch refuses a Latin request without it.
extern void (*gSolveLatin)(TSearchRun& run);

}  // namespace odls::census::detail
