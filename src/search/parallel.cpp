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

namespace odls {
namespace {

using fast::TRootNode;
using fast::TSquare;

// Enough roots that 15 threads stay busy to the end of a tree whose work is
// very unevenly spread.
constexpr std::size_t kRootTarget = 4096;

struct TRootResult {
  std::vector<TSquare> Squares;
  bool Done = false;  // guarded by TPool::Lock
};

// Workers take roots in order from Next; the caller waits for each root in
// turn.  Completion goes through a mutex and a condition variable, not
// std::atomic::wait: the mingw runtime's fallback for atomic waits can miss a
// notification and leave the caller asleep for good.  A root takes
// milliseconds, so the lock costs nothing measurable.
struct TPool {
  const fast::TEngineTables* Tables = nullptr;
  const std::vector<TRootNode>* Roots = nullptr;
  TRootResult* Results = nullptr;
  std::atomic<std::size_t> Next{0};
  std::atomic<bool> Stop{false};
  std::mutex Lock;
  std::condition_variable RootDone;
};

void WorkerLoop(TPool& pool) {
  fast::TRootScratch scratch;
  scratch.Found.reserve(256);
  const std::size_t n = pool.Roots->size();
  for (;;) {
    if (pool.Stop.load(std::memory_order_relaxed)) return;
    const std::size_t k = pool.Next.fetch_add(1, std::memory_order_relaxed);
    if (k >= n) return;
    const TRootNode& root = (*pool.Roots)[k];
    TRootResult& result = pool.Results[k];
    if (!root.Fails) fast::RunRoot(*pool.Tables, root, scratch, result.Squares);
    {
      const std::lock_guard<std::mutex> hold(pool.Lock);
      result.Done = true;
    }
    pool.RootDone.notify_one();
  }
}

void Deliver(std::vector<TSquare>& squares, TSquareSink sink, void* context) {
  for (const TSquare& square : squares) sink(square.data(), context);
  std::vector<TSquare>().swap(squares);
}

int CountFixedCells(const Schema& schema) {
  int fixed = 0;
  for (int c = 0; c < 64; ++c) fixed += schema[static_cast<std::size_t>(c)] == c ? 1 : 0;
  return fixed;
}

}  // namespace

namespace fast {

TFastOutcome RunRoots(const TEngineTables& tables, const std::vector<TRootNode>& roots, int workers,
                      TSquareSink sink, void* context) {
  const bool fails = !roots.empty() && roots.back().Fails;
  const std::size_t solvable = roots.size() - (fails ? 1 : 0);

  if (workers <= 0) {
    TRootScratch scratch;
    std::vector<TSquare> squares;
    for (std::size_t k = 0; k < solvable; ++k) {
      RunRoot(tables, roots[k], scratch, squares);
      for (const TSquare& square : squares) sink(square.data(), context);
      squares.clear();
    }
    return fails ? TFastOutcome::InvariantFailed : TFastOutcome::Exhausted;
  }

  std::unique_ptr<TRootResult[]> results(new TRootResult[roots.size()]);
  TPool pool;
  pool.Tables = &tables;
  pool.Roots = &roots;
  pool.Results = results.get();
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(workers));
  for (int w = 0; w < workers; ++w) threads.emplace_back(WorkerLoop, std::ref(pool));
  for (std::size_t k = 0; k < solvable; ++k) {
    {
      std::unique_lock<std::mutex> hold(pool.Lock);
      pool.RootDone.wait(hold, [&] { return results[k].Done; });
    }
    Deliver(results[k].Squares, sink, context);
  }
  pool.Stop.store(true, std::memory_order_relaxed);
  for (std::thread& thread : threads) thread.join();
  return fails ? TFastOutcome::InvariantFailed : TFastOutcome::Exhausted;
}

}  // namespace fast

TFastOutcome EnumerateMatesFast(const Schema& schema, int workers, TSquareSink sink, void* context) {
  if (CountFixedCells(schema) != 8) return TFastOutcome::WrongFixedCount;
  if (!SchemaSuitsFastSearch(schema)) return TFastOutcome::Unsuitable;
  fast::TEngineTables tables;
  fast::BuildEngineTables(schema, tables);
  fast::TEngineState seeded;
  fast::SeedState(schema, tables, seeded);
  std::vector<TRootNode> roots;
  fast::SplitTree(tables, seeded, kRootTarget, roots);
  return fast::RunRoots(tables, roots, workers, sink, context);
}

}  // namespace odls
