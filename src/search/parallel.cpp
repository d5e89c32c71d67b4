// The pool of the fast mate search: roots solved ahead by worker threads,
// squares handed on strictly in the plain search's order by the caller.
#include <algorithm>
#include <vector>

#include "search/engine.h"
#include "search/engine_core.h"
#include "search/order.h"
#include "search/pool.h"
#include "search/symmetric.h"

namespace odls {
namespace {

using engine::TRootNode;
using engine::TSquare;

// Enough roots that 15 threads stay busy to the end of a tree whose work is
// very unevenly spread.
constexpr std::size_t kRootTarget = 4096;

}  // namespace

namespace engine {

TFastOutcome RunRoots(const TEngineTables& tables, const std::vector<TRootNode>& roots, int workers,
                      TSquareSink sink, void* context) {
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
    RunRoot(tables, roots[k], scratch[static_cast<std::size_t>(worker)], slot(k));
    return true;
  };
  const TPoolDelivery deliver = [&](std::size_t k) {
    std::vector<TSquare>& done = slot(k);
    for (const TSquare& square : done) sink(square.data(), context);
    std::vector<TSquare>().swap(done);
  };
  RunTasks(workers, solvable, solve, &deliver);
  return fails ? TFastOutcome::InvariantFailed : TFastOutcome::Exhausted;
}

TFastOutcome EnumerateMatesWith(const Schema& schema, int workers, TSquareSink sink, void* context,
                                bool reduce, TSearchPath* path) {
  if (CountFixedCells(schema) != kFixedCellCount) return TFastOutcome::WrongFixedCount;
  if (!SchemaSuitsFastSearch(schema)) return TFastOutcome::Unsuitable;
  TEngineTables tables;
  BuildEngineTables(schema, tables);
  TEngineState seeded;
  SeedState(tables, seeded);
  // A schema with symmetries: part of the tree solved, the rest made from it.
  if (reduce && SearchReduced(schema, tables, seeded, workers, sink, context, path))
    return TFastOutcome::Exhausted;
  std::vector<TRootNode> roots;
  SplitTree(tables, seeded, kRootTarget, roots);
  if (path != nullptr) {
    const std::size_t group = path->GroupSize;
    *path = TSearchPath{};
    path->GroupSize = group;
    path->Solved = roots.size();
  }
  return RunRoots(tables, roots, workers, sink, context);
}

}  // namespace engine

TFastOutcome EnumerateMatesFast(const Schema& schema, int workers, TSquareSink sink,
                                void* context) {
  return engine::EnumerateMatesWith(schema, workers, sink, context, true, nullptr);
}

}  // namespace odls
