// The pool of the fast mate search: roots solved ahead by worker threads,
// squares handed on strictly in the plain search's order by the caller.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "search/engine.h"
#include "search/engine_core.h"
#include "search/order.h"

namespace odls {
namespace {

using engine::TRootNode;
using engine::TSquare;

// Enough roots that 15 threads stay busy to the end of a tree whose work is
// very unevenly spread.
constexpr std::size_t kRootTarget = 4096;

struct TRootResult {
  std::vector<TSquare> Squares;
  bool Done = false;  // guarded by TPool::Lock
};

// Workers take the roots listed in Solve in turn (Next counts them off); the
// caller waits for each root in turn.  Completion goes through a mutex and a
// condition variable, not std::atomic::wait: the mingw runtime's fallback
// for atomic waits can miss a notification and leave the caller asleep for
// good.  A root takes milliseconds, so the lock costs nothing measurable.
struct TPool {
  const engine::TEngineTables* Tables = nullptr;
  const std::vector<TRootNode>* Roots = nullptr;
  const std::vector<std::uint32_t>* Solve = nullptr;
  TRootResult* Results = nullptr;  // by root index
  std::atomic<std::size_t> Next{0};
  std::mutex Lock;
  std::condition_variable RootDone;
};

void WorkerLoop(TPool& pool) {
  engine::TRootScratch scratch;
  scratch.Found.reserve(256);
  const std::size_t n = pool.Solve->size();
  for (;;) {
    const std::size_t next = pool.Next.fetch_add(1, std::memory_order_relaxed);
    if (next >= n) return;
    const std::uint32_t k = (*pool.Solve)[next];
    TRootResult& result = pool.Results[k];
    engine::RunRoot(*pool.Tables, (*pool.Roots)[k], scratch, result.Squares);
    {
      const std::lock_guard<std::mutex> hold(pool.Lock);
      result.Done = true;
    }
    pool.RootDone.notify_one();
  }
}

}  // namespace

namespace engine {

TFastOutcome RunRoots(const TEngineTables& tables, const std::vector<TRootNode>& roots, int workers,
                      TSquareSink sink, void* context) {
  const bool fails = !roots.empty() && roots.back().Fails;
  const std::size_t solvable = roots.size() - (fails ? 1 : 0);
  TMirrorPlan mirror(tables, roots, fails);

  if (workers <= 0) {
    TRootScratch scratch;
    std::vector<TSquare> squares;
    for (std::size_t k = 0; k < solvable; ++k) {
      mirror.HandOnBefore(k, sink, context);
      if (mirror.Skips(k)) continue;
      RunRoot(tables, roots[k], scratch, squares);
      mirror.HandOn(squares, sink, context);
      squares.clear();
    }
    mirror.HandOnRest(sink, context);
    return fails ? TFastOutcome::InvariantFailed : TFastOutcome::Exhausted;
  }

  std::vector<std::uint32_t> solve;
  solve.reserve(solvable);
  for (std::size_t k = 0; k < solvable; ++k) {
    if (!mirror.Skips(k)) solve.push_back(static_cast<std::uint32_t>(k));
  }
  std::unique_ptr<TRootResult[]> results(new TRootResult[roots.size()]);
  TPool pool;
  pool.Tables = &tables;
  pool.Roots = &roots;
  pool.Solve = &solve;
  pool.Results = results.get();
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(workers));
  for (int w = 0; w < workers; ++w) threads.emplace_back(WorkerLoop, std::ref(pool));
  for (std::size_t k = 0; k < solvable; ++k) {
    mirror.HandOnBefore(k, sink, context);
    if (mirror.Skips(k)) continue;
    {
      std::unique_lock<std::mutex> hold(pool.Lock);
      pool.RootDone.wait(hold, [&] { return results[k].Done; });
    }
    mirror.HandOn(results[k].Squares, sink, context);
    std::vector<TSquare>().swap(results[k].Squares);
  }
  mirror.HandOnRest(sink, context);
  // Every root was taken: the workers have left their loops or are leaving.
  for (std::thread& thread : threads) thread.join();
  return fails ? TFastOutcome::InvariantFailed : TFastOutcome::Exhausted;
}

}  // namespace engine

TFastOutcome EnumerateMatesFast(const Schema& schema, int workers, TSquareSink sink,
                                void* context) {
  if (CountFixedCells(schema) != kFixedCellCount) return TFastOutcome::WrongFixedCount;
  if (!SchemaSuitsFastSearch(schema)) return TFastOutcome::Unsuitable;
  engine::TEngineTables tables;
  engine::BuildEngineTables(schema, tables);
  engine::TEngineState seeded;
  engine::SeedState(tables, seeded);
  std::vector<TRootNode> roots;
  engine::SplitTree(tables, seeded, kRootTarget, roots);
  return engine::RunRoots(tables, roots, workers, sink, context);
}

}  // namespace odls
