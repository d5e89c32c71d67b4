// Tasks on threads: an atomic counter hands out the tasks; each thread
// takes the next one until none is left.
#include "census/pool.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "census/census.h"

namespace odls::census::detail {
namespace {
std::atomic<int> gFailingStart{0};
}  // namespace

void FailThreadStartAt(int k) { gFailingStart.store(k, std::memory_order_relaxed); }

int ThreadsFor(int workers) {
  if (workers == kAllCores) {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
  }
  return workers < 1 ? 1 : workers;
}

int RunTasks(int threads, std::size_t n, const std::function<void(std::size_t, int)>& task) {
  std::atomic<std::size_t> next{0};
  auto work = [&](int thread) {
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < n;) task(k, thread);
  };
  std::vector<std::thread> pool;
  const int wanted = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), n));
  // The one place that catches: a thread that cannot start is done without.
  for (int t = 1; t < wanted; ++t) {
    try {
      if (t == gFailingStart.load(std::memory_order_relaxed)) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      pool.emplace_back(work, t);
    } catch (const std::system_error&) {
      break;
    }
  }
  work(0);
  for (std::thread& thread : pool) thread.join();
  return 1 + static_cast<int>(pool.size());
}

}  // namespace odls::census::detail
