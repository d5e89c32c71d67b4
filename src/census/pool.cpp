// The census's threads: the threads a run asks for.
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

}  // namespace odls::census::detail
