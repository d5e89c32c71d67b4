// The census's threads: the shared list of tasks (base/tasks.h) with the
// census's stack, and the threads a run asks for.
#include "census/pool.h"

#include <thread>

#include "census/census.h"

namespace odls::census::detail {

int ThreadsFor(int workers) {
  if (workers == kAllCores) {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
  }
  return workers < 1 ? 1 : workers;
}

int RunTasks(int threads, std::size_t n, const std::function<void(std::size_t, int)>& task) {
  return RunTaskList(threads, n, task, kThreadStackBytes);
}

}  // namespace odls::census::detail
