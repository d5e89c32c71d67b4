// The pool of the fast mate search: roots solved ahead by worker threads,
// squares handed on strictly in the plain search's order by the caller.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/runtime/console.h"
#include "search/engine.h"
#include "search/engine_core.h"
#include "search/order.h"
#include "search/symmetric.h"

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
// caller waits for each root in turn, and at the end for every worker to
// leave its loop (Left counts them).  A worker that hits a run-time error
// (memory exhausted) never leaves: the error is handed to the caller, which
// raises it from any of these waits (see WakeCaller).  Completion goes
// through a mutex and a condition variable, not std::atomic::wait: the mingw
// runtime's fallback for atomic waits can miss a notification and leave the
// caller asleep for good.  A root takes milliseconds, so the lock costs
// nothing measurable.
struct TPool {
  const engine::TEngineTables* Tables = nullptr;
  const std::vector<TRootNode>* Roots = nullptr;
  const std::vector<std::uint32_t>* Solve = nullptr;
  TRootResult* Results = nullptr;  // by root index
  std::atomic<std::size_t> Next{0};
  std::mutex Lock;
  std::condition_variable RootDone;
  int Left = 0;  // guarded by Lock
};

// Called on a worker that has raised a run-time error, from the new-handler
// and therefore without allocating: the error is pending by now, and the
// caller's wait, whatever it waits for, ends on it.
void WakeCaller(void* context) {
  auto& pool = *static_cast<TPool*>(context);
  { const std::lock_guard<std::mutex> hold(pool.Lock); }
  pool.RootDone.notify_all();
}

// Set by FailPoolThreadStartAt: the start of this pool thread fails.
std::atomic<int> gFailingThreadStart{-1};

void WorkerLoop(TPool& pool) {
  BecomeWorkerThread();
  engine::TRootScratch scratch;
  scratch.Found.reserve(256);
  const std::size_t n = pool.Solve->size();
  for (;;) {
    const std::size_t next = pool.Next.fetch_add(1, std::memory_order_relaxed);
    if (next >= n) break;
    const std::uint32_t k = (*pool.Solve)[next];
    TRootResult& result = pool.Results[k];
    engine::RunRoot(*pool.Tables, (*pool.Roots)[k], scratch, result.Squares);
    {
      const std::lock_guard<std::mutex> hold(pool.Lock);
      result.Done = true;
    }
    pool.RootDone.notify_one();
  }
  {
    const std::lock_guard<std::mutex> hold(pool.Lock);
    ++pool.Left;
  }
  pool.RootDone.notify_all();
}

// Starts up to `workers` pool threads, thread w running loop(w), and
// returns how many run.  The one place in the program that catches an
// exception: std::thread reports a thread that cannot be created (no thread
// or memory left for its stack, a process limit) only by throwing
// std::system_error.  The pool then runs on the threads it has; the caller
// alone when there are none.
template <typename TLoop>
int StartThreads(int workers, std::vector<std::thread>& threads, const TLoop& loop) {
  threads.reserve(static_cast<std::size_t>(workers));
  try {
    for (int w = 0; w < workers; ++w) {
      if (w == gFailingThreadStart.load(std::memory_order_relaxed))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      threads.emplace_back(loop, w);
    }
  } catch (const std::system_error&) {
  }
  return static_cast<int>(threads.size());
}

int StartWorkers(TPool& pool, int workers, std::vector<std::thread>& threads) {
  return StartThreads(workers, threads, [&pool](int) { WorkerLoop(pool); });
}

// The pool of RunTasks: the same waits as TPool's, on one count of the
// workers that have left their loops.
struct TTaskPool {
  const std::function<bool(std::size_t, int)>* Task = nullptr;
  std::size_t Count = 0;
  std::atomic<std::size_t> Next{0};
  std::mutex Lock;
  std::condition_variable Left;
  int LeftCount = 0;  // guarded by Lock
};

void TakeTasks(TTaskPool& pool, int worker) {
  for (std::size_t k; (k = pool.Next.fetch_add(1, std::memory_order_relaxed)) < pool.Count;) {
    if (!(*pool.Task)(k, worker)) pool.Next.store(pool.Count, std::memory_order_relaxed);
  }
}

void WakeTaskCaller(void* context) {
  auto& pool = *static_cast<TTaskPool*>(context);
  { const std::lock_guard<std::mutex> hold(pool.Lock); }
  pool.Left.notify_all();
}

}  // namespace

namespace engine {

TFastOutcome RunRoots(const TEngineTables& tables, const std::vector<TRootNode>& roots, int workers,
                      TSquareSink sink, void* context) {
  const bool fails = !roots.empty() && roots.back().Fails;
  const std::size_t solvable = roots.size() - (fails ? 1 : 0);
  TMirrorPlan mirror(tables, roots, fails);

  const auto solveOnCaller = [&] {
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
  };
  if (workers <= 0) return solveOnCaller();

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
  SetRunErrorWaker(WakeCaller, &pool);
  const int started = StartWorkers(pool, workers, threads);
  if (started == 0) {
    SetRunErrorWaker(nullptr, nullptr);
    return solveOnCaller();
  }
  for (std::size_t k = 0; k < solvable; ++k) {
    mirror.HandOnBefore(k, sink, context);
    if (mirror.Skips(k)) continue;
    {
      std::unique_lock<std::mutex> hold(pool.Lock);
      pool.RootDone.wait(hold, [&] { return results[k].Done || RunErrorPending(); });
    }
    RaisePendingRunError();
    mirror.HandOn(results[k].Squares, sink, context);
    std::vector<TSquare>().swap(results[k].Squares);
  }
  mirror.HandOnRest(sink, context);
  // Every root was taken: the workers leave their loops.
  {
    std::unique_lock<std::mutex> hold(pool.Lock);
    pool.RootDone.wait(hold, [&] { return pool.Left == started || RunErrorPending(); });
  }
  RaisePendingRunError();
  for (std::thread& thread : threads) thread.join();
  SetRunErrorWaker(nullptr, nullptr);
  return fails ? TFastOutcome::InvariantFailed : TFastOutcome::Exhausted;
}

void RunTasks(int workers, std::size_t n, const std::function<bool(std::size_t, int)>& task) {
  TTaskPool pool;
  pool.Task = &task;
  pool.Count = n;
  std::vector<std::thread> threads;
  int started = 0;
  if (workers > 0) {
    SetRunErrorWaker(WakeTaskCaller, &pool);
    started = StartThreads(workers, threads, [&pool](int worker) {
      BecomeWorkerThread();
      TakeTasks(pool, worker);
      {
        const std::lock_guard<std::mutex> hold(pool.Lock);
        ++pool.LeftCount;
      }
      pool.Left.notify_all();
    });
  }
  if (started == 0) {
    SetRunErrorWaker(nullptr, nullptr);
    TakeTasks(pool, 0);
    return;
  }
  {
    std::unique_lock<std::mutex> hold(pool.Lock);
    pool.Left.wait(hold, [&] { return pool.LeftCount == started || RunErrorPending(); });
  }
  RaisePendingRunError();
  for (std::thread& thread : threads) thread.join();
  SetRunErrorWaker(nullptr, nullptr);
}

void FailPoolThreadStartAt(int k) { gFailingThreadStart.store(k, std::memory_order_relaxed); }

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
