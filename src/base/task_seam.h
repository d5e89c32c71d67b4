// The task seam: the one setting, read by every pool of tasks of the
// project (RunTasks, base/tasks.h, and the odls engine's pool), that makes
// a task fail as a task whose allocation fails does.  Only the tests set
// it, through the inline setter, so that the programs hold no code they
// never run.  Header-only (library odls_base).
#pragma once

#include <atomic>
#include <cstddef>

namespace odls {

// The number of the task that fails (0-based, in every later call of a
// pool); -1, the default, fails none.
inline std::atomic<std::ptrdiff_t> gFailingTask{-1};

// Tests: task number k of every later call of a pool fails on the thread
// that takes it, in place of running: RunTasks throws std::bad_alloc there,
// the odls engine's pool raises its run-time error 203.  -1 fails none.
inline void FailTaskAt(std::ptrdiff_t k) { gFailingTask.store(k, std::memory_order_relaxed); }

}  // namespace odls
