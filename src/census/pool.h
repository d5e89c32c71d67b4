// The census engine's threads: a list of tasks taken in turn.  Not for
// other callers.
//
// The threads are a team (base/threads.h, the core the odls engine's pool
// shares): each started with an explicit stack of kThreadStackBytes, those
// that cannot start done without.  The thread-start seam is the team's
// (FailThreadStartAt): the start of thread number k (0-based among the
// threads started for a call) fails, so the call runs on the caller and
// the k threads started before it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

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

// Runs task(k, thread) for every k in 0..n-1, each once, taken in turn by
// `threads` threads (threads >= 1): the caller and threads - 1 started for
// the call.  A thread that cannot start (no memory or thread left in the
// system) is done without, down to the caller alone.  `thread`
// (0..threads-1) names the thread, so that tasks can keep per-thread
// results; returns the number of threads that ran.
//
// An exception thrown by a task (std::bad_alloc, when memory runs out) ends
// the handing out of tasks: the tasks already taken run to their end,
// every thread is joined, and the first exception thrown is rethrown on the
// caller.  Later ones are dropped.
int RunTasks(int threads, std::size_t n, const std::function<void(std::size_t, int)>& task);

// The task seam's setting, read by every call of RunTasks; only the tests
// set it, through the inline setter below, so that the program holds no
// code it never runs.
extern std::atomic<std::ptrdiff_t> gFailingTask;

// Tests: in every later call of RunTasks, task number k (0-based) throws
// std::bad_alloc on the thread that takes it, in place of running, as an
// allocation that fails in it does.  -1, the default, fails none.
inline void FailTaskAt(std::ptrdiff_t k) { gFailingTask.store(k, std::memory_order_relaxed); }

}  // namespace odls::census::detail
