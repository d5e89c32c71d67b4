// Tasks on threads: an atomic counter hands out the tasks; each thread
// takes the next one until none is left or a task has thrown.
#include "base/tasks.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>

#include "base/contract.h"
#include "base/threads.h"

namespace odls {
namespace {

struct TPool {
  const std::function<void(std::size_t, int)>* Task = nullptr;
  std::size_t Count = 0;
  std::atomic<std::size_t> Next{0};
  std::mutex Lock;
  std::exception_ptr First;  // the first exception a task threw; guarded by Lock
};

// Takes tasks until none is left.  An exception from a task is kept when it
// is the first, and ends the handing out for every thread: the counter goes
// past the end, so a thread takes no task after its current one.
void TakeTasks(TPool& pool, int thread) noexcept {
  try {
    for (std::size_t k; (k = pool.Next.fetch_add(1, std::memory_order_relaxed)) < pool.Count;) {
      if (static_cast<std::ptrdiff_t>(k) == gFailingTask.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
      }
      (*pool.Task)(k, thread);
    }
  } catch (...) {
    pool.Next.store(pool.Count, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> hold(pool.Lock);
    if (!pool.First) pool.First = std::current_exception();
  }
}

// A started thread: number 1, 2, ... (the caller is 0).
void TakeTasksOnThread(void* pool, int member) {
  TakeTasks(*static_cast<TPool*>(pool), member + 1);
}

}  // namespace

int RunTasks(int threads, std::size_t n, const std::function<void(std::size_t, int)>& task,
             std::size_t stackBytes) {
  ODLS_ASSERT(threads >= 1);
  TPool pool;
  pool.Task = &task;
  pool.Count = n;
  // No more threads than tasks: the caller takes one as well.
  const int wanted = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), n));
  TThreadTeam team;
  const int started = wanted > 1 ? team.Start(wanted - 1, TakeTasksOnThread, &pool, stackBytes) : 0;
  ODLS_ASSERT(started >= 0 && started < threads);
  TakeTasks(pool, 0);
  team.Join();
  // Every task was handed out, or the handing out stopped on an exception.
  ODLS_ASSERT(pool.Next.load(std::memory_order_relaxed) >= n);
  if (pool.First) std::rethrow_exception(pool.First);
  return 1 + started;
}

}  // namespace odls
