// The fast search: the context, the unreduced path on the pool, the entry.
#include "search/fast_search.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "search/pool.h"
#include "search/symmetric.h"

namespace odls::engine {

std::atomic<TSearchReport*> gEntryReport{nullptr};

void StartSearch(const Schema& schema, int workers, TSquareSink sink, void* sinkContext,
                 TSearch& search) {
  BuildEngineTables(schema, search.Tables);
  SeedState(search.Tables, search.Seeded);
  search.Plan = nullptr;
  search.Workers = workers;
  search.Sink = sink;
  search.SinkContext = sinkContext;
  search.Report = TSearchReport{};
}

void RunRoot(const TEngineTables& t, const TRootNode& root, TRootScratch& scratch,
             std::vector<TSquare>& out) {
  SolveCompletions(t, root.State, scratch.Solver);
  AppendInPlainOrder(t, root.State, root.Cell, scratch.Solver.Found, scratch.Order, out);
}

TFastOutcome RunRoots(TSearch& search, const std::vector<TRootNode>& roots) {
  const int workers = search.Workers;
  const bool fails = !roots.empty() && roots.back().Fails;
  const std::size_t solvable = roots.size() - (fails ? 1 : 0);
  // The squares of every root solved ahead of the delivery, by root; with
  // no workers one root's at a time.
  std::vector<std::vector<TSquare>> squares(workers > 0 ? solvable : 1);
  std::vector<TRootScratch> scratch(static_cast<std::size_t>(std::max(1, workers)));
  const auto slot = [&](std::size_t k) -> std::vector<TSquare>& {
    return squares[workers > 0 ? k : 0];
  };
  const TPoolTask solve = [&](std::size_t k, int worker) {
    RunRoot(search.Tables, roots[k], scratch[static_cast<std::size_t>(worker)], slot(k));
    return true;
  };
  const TPoolDelivery deliver = [&](std::size_t k) {
    std::vector<TSquare>& done = slot(k);
    for (const TSquare& square : done) HandOn(search, square);
    std::vector<TSquare>().swap(done);
  };
  RunPool(workers, solvable, solve, &deliver);
  for (const TRootScratch& s : scratch) search.Report.SolverNodes += s.Solver.SolverNodes;
  return fails ? TFastOutcome::InvariantFailed : TFastOutcome::Exhausted;
}

// Measured (bench_fast_search --no-reference --unreduced, the whole
// transpose tree, best of 3, two rounds, on a loaded 15-core machine):
//   roots    1 worker        2 workers       15 workers
//     512    4.15, 4.47 s    2.35, 2.21 s    0.87, 0.62 s
//    1024    4.78, 5.56 s    2.56, 2.56 s    1.07, 0.76 s
//    4096    5.04, 4.96 s    2.60, 2.51 s    1.07, 0.74 s
//   16384    5.47, 5.37 s    2.58, 3.13 s    1.36, 0.79 s
// Splitting costs a solver test per node, so more roots cost time on few
// workers, and 512 keep 15 workers busy to the end; past 16 workers the
// target grows with them, 32 roots a worker.
std::size_t RootTarget(int workers) {
  constexpr std::size_t kLeast = 512;
  constexpr std::size_t kPerWorker = 32;
  return std::max(kLeast, kPerWorker * static_cast<std::size_t>(std::max(0, workers)));
}

TFastOutcome EnumerateMatesWith(const Schema& schema, int workers, TSquareSink sink, void* context,
                                bool reduce, TSearchReport* report) {
  if (CountFixedCells(schema) != kFixedCellCount) return TFastOutcome::WrongFixedCount;
  if (!SchemaSuitsFastSearch(schema)) return TFastOutcome::Unsuitable;
  TSearch search;
  StartSearch(schema, workers, sink, context, search);
  TFastOutcome outcome = TFastOutcome::Exhausted;
  // A schema with symmetries: part of the tree solved, the rest made from it.
  if (!reduce || !SearchReduced(schema, search)) {
    const std::size_t group = search.Report.GroupSize;
    search.Report = TSearchReport{};
    search.Report.GroupSize = group;
    std::vector<TRootNode> roots;
    SplitTree(search.Tables, search.Seeded, RootTarget(workers), roots);
    search.Report.Solved = roots.size();
    outcome = RunRoots(search, roots);
  }
  if (report != nullptr) *report = search.Report;
  return outcome;
}

}  // namespace odls::engine

namespace odls {

bool SchemaSuitsFastSearch(const Schema& schema) { return IsFinishedSchema(schema); }

TFastOutcome EnumerateMatesFast(const Schema& schema, int workers, TSquareSink sink,
                                void* context) {
  return engine::EnumerateMatesWith(schema, workers, sink, context, true,
                                    engine::gEntryReport.load(std::memory_order_relaxed));
}

}  // namespace odls
