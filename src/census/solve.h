// The search of one scheme on the census's threads: the plan chosen
// (choice.h), its tree cut into tasks (cut.h), and the piece's tasks walked,
// or sampled (sampling.h).  Not for other callers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/random.h"
#include "census/choice.h"
#include "census/cut.h"
#include "census/pool.h"
#include "census/run.h"
#include "census/sampling.h"
#include "census/solver.h"

namespace odls::census::detail {

// The search of run with the solver TSolverT (of the run's kind of scheme
// and an order up to its kMaxN).
template <class TSolverT>
void Solve(TSearchRun& run) {
  using TState = typename TSolverT::TState;
  const std::vector<TPlan>& plans = *run.Plans;
  TSearchOutcome& outcome = *run.Outcome;
  const TPlanChoice choice = ChoosePlan<TSolverT>(run);
  run.Shared.Plan = &plans[choice.Chosen];
  outcome.Plan = static_cast<int>(choice.Chosen);
  outcome.EstimatedNodes = choice.Estimate;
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
  for (auto& solver : solvers) solver = std::make_unique<TSolverT>(run.Shared, run.Key.P);
  if (run.Sample != nullptr) {
    // The piece's figures: the nodes above the tasks exactly (piece 0),
    // each task's sampled.
    std::vector<TSampleFigures> figures(mine.size());
    RunTasks(
        run.Threads, mine.size(),
        [&](std::size_t k, int thread) {
          TState s = tasks[mine[k]];
          std::uint64_t draws = run.Sample->Seed ^ (0xD1B54A32D192ED03ull * (mine[k] + 1));
          figures[k] = SampleBelow(*solvers[static_cast<std::size_t>(thread)], s, split, cells,
                                   run.Sample->LeafNodes, SplitMix64(draws));
        },
        kThreadStackBytes);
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
  RunTasks(
      run.Threads, mine.size(),
      [&](std::size_t k, int thread) {
        // A copy on the thread's stack: walked in place, the states of tasks
        // that run at once on other threads would share cache lines.
        TState s = tasks[mine[k]];
        solvers[static_cast<std::size_t>(thread)]->Walk(s, split, cells, nullptr);
      },
      kThreadStackBytes);
  if (run.Piece == 0) {
    TTally above;
    above.Nodes = cut.NodesAbove;
    run.Tallies.push_back(std::move(above));
  }
  for (auto& solver : solvers) run.Tallies.push_back(std::move(solver->Tally()));
}

}  // namespace odls::census::detail
