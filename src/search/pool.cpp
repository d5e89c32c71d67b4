// The engine's pool: workers take tasks in turn, the caller waits for them
// in order (or for all) and raises a worker's run-time error.
#include "search/pool.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "base/contract.h"
#include "base/threads.h"
#include "runtime/console.h"
#include "runtime/run_errors.h"

namespace odls::engine {
namespace {

// Workers take the tasks in turn (Next counts them off); the caller waits
// for each task in turn when it delivers, and at the end for every worker to
// leave its loop (Left counts them).  A worker that hits a run-time error
// (memory exhausted) never leaves: the error is handed to the caller, which
// raises it from any of these waits (see WakeCaller).  Completion goes
// through a mutex and a condition variable, not std::atomic::wait: the mingw
// runtime's fallback for atomic waits can miss a notification and leave the
// caller asleep for good.  A task takes milliseconds, so the lock costs
// nothing measurable.
struct TPool {
  const TPoolTask* Task = nullptr;
  std::size_t Count = 0;
  std::atomic<std::size_t> Next{0};
  std::mutex Lock;
  std::condition_variable Changed;
  std::unique_ptr<bool[]> Done;  // by task, guarded by Lock
  int Left = 0;                  // workers out of their loops; guarded by Lock
  // What the caller sleeps for in WaitFor: task k, kAllLeft, or kNothing;
  // guarded by Lock.
  std::ptrdiff_t CallerWaitsFor = -1;
};

constexpr std::ptrdiff_t kNothing = -1;
constexpr std::ptrdiff_t kAllLeft = -2;

// Called on a worker that has raised a run-time error, from the new-handler
// and therefore without allocating: the error is pending by now, and the
// caller's wait, whatever it waits for, ends on it.
void WakeCaller(void* context) {
  auto& pool = *static_cast<TPool*>(context);
  { const std::lock_guard<std::mutex> hold(pool.Lock); }
  pool.Changed.notify_all();
}

void FailAsAnAllocation() {
  if (const std::new_handler handler = std::get_new_handler(); handler != nullptr) handler();
  RunError(kErrorOutOfMemory);
}

void TakeTasks(TPool& pool, int worker) {
  for (std::size_t k; (k = pool.Next.fetch_add(1, std::memory_order_relaxed)) < pool.Count;) {
    if (static_cast<std::ptrdiff_t>(k) == gFailingTask.load(std::memory_order_relaxed)) {
      // The seam's error comes while the caller sleeps for this task (or,
      // without delivery, for the workers to leave), so that only the
      // error's own wake-up can end the caller's wait.
      for (bool asleep = false; !asleep; std::this_thread::yield()) {
        const std::lock_guard<std::mutex> hold(pool.Lock);
        asleep = pool.CallerWaitsFor == static_cast<std::ptrdiff_t>(k) ||
                 pool.CallerWaitsFor == kAllLeft;
      }
      FailAsAnAllocation();
    }
    const bool more = (*pool.Task)(k, worker);
    if (!more) pool.Next.store(pool.Count, std::memory_order_relaxed);
    {
      const std::lock_guard<std::mutex> hold(pool.Lock);
      ODLS_ASSERT(!pool.Done[k]);  // each task once
      pool.Done[k] = true;
    }
    pool.Changed.notify_all();
  }
}

// A worker of the team: takes tasks until none is left, then leaves.
void WorkerLoop(void* context, int worker) {
  auto& pool = *static_cast<TPool*>(context);
  BecomeWorkerThread();
  TakeTasks(pool, worker);
  {
    const std::lock_guard<std::mutex> hold(pool.Lock);
    ++pool.Left;
  }
  pool.Changed.notify_all();
}

// Waits on the pool until `ready` holds or a worker's run-time error is
// pending, and raises that error.
template <typename TReady>
void WaitFor(TPool& pool, std::ptrdiff_t what, const TReady& ready) {
  {
    std::unique_lock<std::mutex> hold(pool.Lock);
    while (!ready() && !RunErrorPending()) {
      pool.CallerWaitsFor = what;
      pool.Changed.wait(hold);
      pool.CallerWaitsFor = kNothing;
    }
  }
  RaisePendingRunError();
}

}  // namespace

void RunPool(int workers, std::size_t n, const TPoolTask& task, const TPoolDelivery* deliver) {
  ODLS_ASSERT(workers >= 0);
  TPool pool;
  pool.Task = &task;
  pool.Count = n;
  pool.Done.reset(new bool[n == 0 ? 1 : n]());
  TThreadTeam team;
  int started = 0;
  if (workers > 0) {
    SetRunErrorWaker(WakeCaller, &pool);
    started = team.Start(workers, WorkerLoop, &pool, kWorkerStackBytes);
  }
  ODLS_ASSERT(started >= 0 && started <= workers);
  if (started == 0) {
    SetRunErrorWaker(nullptr, nullptr);
    for (std::size_t k = 0; k < n; ++k) {
      if (static_cast<std::ptrdiff_t>(k) == gFailingTask.load(std::memory_order_relaxed))
        FailAsAnAllocation();
      const bool more = task(k, 0);
      if (deliver != nullptr) (*deliver)(k);
      if (!more) break;
    }
    return;
  }
  std::size_t delivered = 0;
  if (deliver != nullptr) {
    // Once every worker has left, no task is running: the tasks done are
    // then a prefix of those taken, and delivery ends at the first not done.
    for (std::size_t k = 0; k < n; ++k) {
      bool done = false;
      WaitFor(pool, static_cast<std::ptrdiff_t>(k),
              [&] { return (done = pool.Done[k]) || pool.Left == started; });
      if (!done) break;
      (*deliver)(k);
      delivered = k + 1;
    }
  }
  // Every task was taken: the workers leave their loops.
  WaitFor(pool, kAllLeft, [&] { return pool.Left == started; });
  team.Join();
  SetRunErrorWaker(nullptr, nullptr);
  if constexpr (kCheckInvariants) {
    // The tasks done are a prefix of the tasks, and every one of them was
    // handed on.
    if (deliver != nullptr) {
      for (std::size_t k = delivered; k < n; ++k) ODLS_ASSERT(!pool.Done[k]);
    }
  }
}

}  // namespace odls::engine
