// The pool of the fast mate search: roots solved ahead by worker threads,
// squares handed on strictly in the plain search's order by the caller.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/runtime/console.h"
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
  const fast::TEngineTables* Tables = nullptr;
  const std::vector<TRootNode>* Roots = nullptr;
  const std::vector<std::uint32_t>* Solve = nullptr;
  TRootResult* Results = nullptr;  // by root index
  std::atomic<std::size_t> Next{0};
  std::atomic<bool> Stop{false};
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
  fast::TRootScratch scratch;
  scratch.Found.reserve(256);
  const std::size_t n = pool.Solve->size();
  for (;;) {
    if (pool.Stop.load(std::memory_order_relaxed)) break;
    const std::size_t next = pool.Next.fetch_add(1, std::memory_order_relaxed);
    if (next >= n) break;
    const std::uint32_t k = (*pool.Solve)[next];
    TRootResult& result = pool.Results[k];
    fast::RunRoot(*pool.Tables, (*pool.Roots)[k], scratch, result.Squares);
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

// Starts up to `workers` pool threads and returns how many run.  The one
// place in the program that catches an exception: std::thread reports a
// thread that cannot be created (no thread or memory left for its stack,
// a process limit) only by throwing std::system_error.  The pool then runs
// on the threads it has; the caller alone when there are none.
int StartWorkers(TPool& pool, int workers, std::vector<std::thread>& threads) {
  threads.reserve(static_cast<std::size_t>(workers));
  try {
    for (int w = 0; w < workers; ++w) {
      if (w == gFailingThreadStart.load(std::memory_order_relaxed))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      threads.emplace_back(WorkerLoop, std::ref(pool));
    }
  } catch (const std::system_error&) {
  }
  return static_cast<int>(threads.size());
}

int CountFixedCells(const Schema& schema) {
  int fixed = 0;
  for (int c = 0; c < 64; ++c) fixed += schema[static_cast<std::size_t>(c)] == c ? 1 : 0;
  return fixed;
}

// The transpose symmetry.  With the transpose schema B is A transposed and
// the fixed cells are the main diagonal.  If A is a found square, so is its
// transpose T: T is diagonal Latin, holds the same 0..7 on the diagonal,
// and is orthogonal to its own transpose A because orthogonality is
// symmetric.  The plain search's first step fills (1, 0) with i and (0, 1)
// with j, so T lies in the first-step group (j, i) when A lies in (i, j):
// the squares of a group (i, j) with i > j are exactly the transposes of
// those of (j, i).  The plain order is i-major, so all of (j, i) is handed
// on before (i, j) begins: the roots of the groups with i > j are not
// solved, and when the delivery reaches such a group it hands on the
// buffered transposes of (j, i), sorted by their plain paths, which is the
// order in which the plain search reaches them.  Used only when every root
// lies below the first step and none fails; a tree that stops with the
// invariant failure is handed on from its own roots, up to the stop.
constexpr int kFirstCell = 8;   // (1, 0), where the plain search starts
constexpr int kFirstImage = 1;  // (0, 1), its image under the transpose

bool IsMirroredGroup(int group) { return group / 8 > group % 8; }

// The value of A at a filled cell of the state; -1 when the cell is empty.
int ValueAt(const fast::TEngineState& s, int cell) {
  if ((s.Empty & CellBit(cell)) != 0) return -1;
  for (int v = 0; v < 8; ++v) {
    if ((s.Able[v] & CellBit(cell)) != 0) return v;
  }
  return -1;
}

struct TMirror {
  bool Use = false;
  std::vector<std::int8_t> Group;     // by root: 8 * A(1, 0) + A(0, 1)
  std::vector<TSquare> Buffered[64];  // transposes, by the mirrored group they lie in
  int HandedOn = 0;                   // the mirrored groups below this one are handed on
  fast::TEngineState Seeded;          // where the plain paths are replayed from
  fast::TRootScratch Scratch;
  std::vector<TSquare> Sorted;
};

void PlanMirror(const fast::TEngineTables& tables, const std::vector<TRootNode>& roots, bool fails,
                TMirror& mirror) {
  mirror.Use = tables.Mirror && !fails;
  if (!mirror.Use) return;
  mirror.Group.resize(roots.size());
  for (std::size_t k = 0; k < roots.size(); ++k) {
    const int i = ValueAt(roots[k].State, kFirstCell);
    const int j = ValueAt(roots[k].State, kFirstImage);
    if (i < 0 || j < 0) {
      mirror.Use = false;
      return;
    }
    mirror.Group[k] = static_cast<std::int8_t>(i * 8 + j);
  }
  Schema schema;
  for (int c = 0; c < 64; ++c) schema[static_cast<std::size_t>(c)] = tables.Image[c];
  fast::SeedState(schema, tables, mirror.Seeded);
}

// Keeps the transposes of a root's squares for the groups that mirror it.
void BufferTransposes(const std::vector<TSquare>& squares, TMirror& mirror) {
  for (const TSquare& square : squares) {
    TSquare transposed;
    for (int x = 0; x < 64; ++x) {
      transposed[static_cast<std::size_t>(x)] =
          square[static_cast<std::size_t>((x % 8) * 8 + x / 8)];
    }
    const int group = transposed[kFirstCell] * 8 + transposed[kFirstImage];
    mirror.Buffered[group].push_back(transposed);
  }
}

// Hands on every mirrored group below `limit` not yet handed on, each in
// the plain order.
void HandOnMirroredBelow(const fast::TEngineTables& tables, int limit, TMirror& mirror,
                         TSquareSink sink, void* context) {
  for (; mirror.HandedOn < limit; ++mirror.HandedOn) {
    std::vector<TSquare>& buffered = mirror.Buffered[mirror.HandedOn];
    if (buffered.empty()) continue;
    mirror.Sorted.clear();
    fast::AppendInPlainOrder(tables, mirror.Seeded, kFirstCell, buffered, mirror.Scratch,
                             mirror.Sorted);
    for (const TSquare& square : mirror.Sorted) sink(square.data(), context);
    std::vector<TSquare>().swap(buffered);
  }
}

}  // namespace

namespace fast {

TFastOutcome RunRoots(const TEngineTables& tables, const std::vector<TRootNode>& roots, int workers,
                      TSquareSink sink, void* context) {
  const bool fails = !roots.empty() && roots.back().Fails;
  const std::size_t solvable = roots.size() - (fails ? 1 : 0);
  TMirror mirror;
  PlanMirror(tables, roots, fails, mirror);
  const auto skipped = [&](std::size_t k) {
    return mirror.Use && IsMirroredGroup(mirror.Group[k]);
  };
  // Before root k: the mirrored groups before its group, and its own if it
  // is mirrored (its roots are then not solved).
  const auto handOnBefore = [&](std::size_t k) {
    if (!mirror.Use) return;
    const int group = mirror.Group[k];
    HandOnMirroredBelow(tables, IsMirroredGroup(group) ? group + 1 : group, mirror, sink, context);
  };
  const auto handOn = [&](std::vector<TSquare>& squares) {
    if (mirror.Use) BufferTransposes(squares, mirror);
    for (const TSquare& square : squares) sink(square.data(), context);
  };

  const auto solveOnCaller = [&] {
    TRootScratch scratch;
    std::vector<TSquare> squares;
    for (std::size_t k = 0; k < solvable; ++k) {
      handOnBefore(k);
      if (skipped(k)) continue;
      RunRoot(tables, roots[k], scratch, squares);
      handOn(squares);
      squares.clear();
    }
    if (mirror.Use) HandOnMirroredBelow(tables, 64, mirror, sink, context);
    return fails ? TFastOutcome::InvariantFailed : TFastOutcome::Exhausted;
  };
  if (workers <= 0) return solveOnCaller();

  std::vector<std::uint32_t> solve;
  solve.reserve(solvable);
  for (std::size_t k = 0; k < solvable; ++k) {
    if (!skipped(k)) solve.push_back(static_cast<std::uint32_t>(k));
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
    handOnBefore(k);
    if (skipped(k)) continue;
    {
      std::unique_lock<std::mutex> hold(pool.Lock);
      pool.RootDone.wait(hold, [&] { return results[k].Done || RunErrorPending(); });
    }
    RaisePendingRunError();
    handOn(results[k].Squares);
    std::vector<TSquare>().swap(results[k].Squares);
  }
  if (mirror.Use) HandOnMirroredBelow(tables, 64, mirror, sink, context);
  pool.Stop.store(true, std::memory_order_relaxed);
  {
    std::unique_lock<std::mutex> hold(pool.Lock);
    pool.RootDone.wait(hold, [&] { return pool.Left == started || RunErrorPending(); });
  }
  RaisePendingRunError();
  for (std::thread& thread : threads) thread.join();
  SetRunErrorWaker(nullptr, nullptr);
  return fails ? TFastOutcome::InvariantFailed : TFastOutcome::Exhausted;
}

void FailPoolThreadStartAt(int k) { gFailingThreadStart.store(k, std::memory_order_relaxed); }

}  // namespace fast

TFastOutcome EnumerateMatesFast(const Schema& schema, int workers, TSquareSink sink,
                                void* context) {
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
