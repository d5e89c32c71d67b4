// The census engine's threads: a list of tasks taken in turn.  Not for
// other callers.
//
// The tasks are the shared list (RunTasks, base/tasks.h) on a team
// (base/threads.h, the core the odls engine's pool shares): each thread
// started with an explicit stack of kThreadStackBytes, those that cannot
// start done without.  The thread-start seam is the team's
// (FailThreadStartAt): the start of thread number k (0-based among the
// threads started for a call) fails, so the call runs on the caller and the
// k threads started before it; the task seam is the project's one
// (FailTaskAt, base/task_seam.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "base/tasks.h"
#include "base/threads.h"

namespace odls::census::detail {

// The threads that `workers` (TSearchOptions::Workers) asks for, at least 1:
// kAllCores gives one per hardware thread.
int ThreadsFor(int workers);

// A started thread's stack: what a thread gets by default under the usual
// 8 MiB stack limit, so that the address space the threads reserve does not
// follow the limit.  The search walks on an explicit stack of its own; its
// deepest path, the canonical form of a square found, takes a few KiB.
constexpr std::size_t kThreadStackBytes = std::size_t{8} << 20;

}  // namespace odls::census::detail
