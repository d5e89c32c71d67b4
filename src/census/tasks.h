// The estimate and the tasks of the search of one scheme: the plan with the
// smallest estimated tree, the tree cut into subtrees at the first depth
// that has enough of them, and the subtrees run on the pool.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "census/pool.h"
#include "census/solver.h"

namespace odls::census::detail {

// Enough subtrees that 15 threads stay busy to the end of trees whose work
// is spread very unevenly.
constexpr std::size_t kTaskTarget = 16384;

// Random paths per plan: enough to tell trees apart that differ a
// hundredfold, a few milliseconds.
constexpr int kProbes = 2000;

template <int N, bool kLatin, bool kCheckImage, bool kInvolution>
void Solve(TShared& shared, const std::vector<TPlan>& plans, const TScheme& p,
           const TSearchRequest& request, TSearchOutcome& outcome, std::vector<TTally>& tallies) {
  using TSolverN = TSolver<N, kLatin, kCheckImage, kInvolution>;
  using TState = typename TSolverN::TState;
  // The plan with the smallest estimated tree; the estimate is seeded, so
  // the choice depends on the scheme alone.
  std::vector<double> estimates(plans.size(), 0);
  if (plans.size() > 1 || request.EstimateOnly) {
    std::vector<TShared> views(plans.size(), shared);
    RunTasks(ThreadsFor(request.Options.Workers), plans.size(), [&](std::size_t k, int) {
      views[k].Plan = &plans[k];
      auto probe = std::make_unique<TSolverN>(views[k], p);
      TState s;
      probe->Seed(s);
      std::uint64_t random = 0x9E3779B97F4A7C15ull;
      for (int q = 0; q < kProbes; ++q) estimates[k] += probe->Probe(s, random);
    });
  }
  const auto chosen = std::min_element(estimates.begin(), estimates.end()) - estimates.begin();
  shared.Plan = &plans[static_cast<std::size_t>(chosen)];
  outcome.EstimatedNodes = estimates[static_cast<std::size_t>(chosen)] / kProbes;
  if (request.EstimateOnly) return;
  // The tasks: the states at the first depth with enough of them, found by
  // the caller; the same for every number of threads.
  auto first = std::make_unique<TSolverN>(shared, p);
  TState seed;
  first->Seed(seed);
  std::vector<TState> tasks{seed};
  int split = 0;
  while (!tasks.empty() && tasks.size() < kTaskTarget && split < N * N) {
    std::vector<TState> next;
    for (TState& task : tasks) first->Collect(task, split, split + 1, next);
    tasks.swap(next);
    ++split;
  }
  outcome.Tasks = tasks.size();
  std::vector<std::size_t> mine;
  for (std::size_t k = 0; k < tasks.size(); ++k) {
    if (k % static_cast<std::size_t>(request.Pieces) == static_cast<std::size_t>(request.Piece)) {
      mine.push_back(k);
    }
  }
  const int threads = ThreadsFor(request.Options.Workers);
  std::vector<std::unique_ptr<TSolverN>> solvers(static_cast<std::size_t>(threads));
  for (auto& solver : solvers) solver = std::make_unique<TSolverN>(shared, p);
  RunTasks(threads, mine.size(), [&](std::size_t k, int thread) {
    TState s = tasks[mine[k]];  // the prefix test of depth `split` is passed
    solvers[static_cast<std::size_t>(thread)]->Walk(s, split);
  });
  for (auto& solver : solvers) tallies.push_back(std::move(solver->Tally()));
  // The nodes above the tasks: counted by piece 0 alone.
  if (request.Piece == 0) tallies.push_back(std::move(first->Tally()));
}

}  // namespace odls::census::detail
