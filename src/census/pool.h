// The census engine's threads: a list of tasks taken in turn.  Not for
// other callers.
#pragma once

#include <cstddef>
#include <functional>

namespace odls::census::detail {

// The threads that `workers` (TSearchOptions::Workers) asks for, at least 1:
// kAllCores gives one per hardware thread.
int ThreadsFor(int workers);

// Runs task(k, thread) for every k in 0..n-1, each once, taken in turn by
// `threads` threads: the caller and threads - 1 started for the call.  A
// thread that cannot start (no memory or thread left in the system) is done
// without, down to the caller alone.  `thread` (0..threads-1) names the
// thread, so that tasks can keep per-thread results; returns the number of
// threads that ran.  An exception thrown by a task ends the process.
int RunTasks(int threads, std::size_t n, const std::function<void(std::size_t, int)>& task);

// Tests: in every later call of RunTasks, the start of thread number k
// (1-based among the started ones) fails as it does when the system has no
// thread for it, so the call runs on the caller and the k - 1 threads
// started before it.  0, the default, lets every start proceed.
void FailThreadStartAt(int k);

}  // namespace odls::census::detail
