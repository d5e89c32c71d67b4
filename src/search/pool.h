// The engine's one pool of worker threads: tasks numbered 0..n-1, taken in
// turn by the workers, their results optionally handed on in task order on
// the calling thread.
//
// Threads.  Up to `workers` threads are started as a team (base/threads.h,
// the core the census's pool shares), each with an explicit stack of
// kWorkerStackBytes (the default would follow the process's stack limit,
// which may be tiny).  A thread that cannot start (no thread or memory for
// it, a process limit) costs only speed: the pool runs on the threads it
// has, and on the caller alone when there are none.  Workers never touch
// the console; only the caller runs `deliver`.
//
// Errors.  A run-time error raised on a worker (memory exhausted) is handed
// to the caller, which raises it from whatever wait it is in, after the
// output written before it: the caller never waits for a worker that has
// stopped.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "base/task_seam.h"

namespace odls::engine {

// task(k, worker): runs task k on the thread numbered `worker`
// (0..workers-1; 0 on the caller).  False stops the taking of further tasks.
using TPoolTask = std::function<bool(std::size_t, int)>;

// deliver(k): on the caller, once task k is done, for k = 0, 1, ... in
// order, up to the first task not run because a task stopped the taking.
using TPoolDelivery = std::function<void(std::size_t)>;

// A worker's stack: the size a thread gets by default under the usual
// 8 MiB stack limit, so that the address space the pool reserves does not
// follow the limit (a worker that cannot have it does not start, and costs
// only speed).  The solver's deepest path takes about 12 KiB of it.
constexpr std::size_t kWorkerStackBytes = std::size_t{8} << 20;

// Runs every task once on up to `workers` pool threads (on the caller for
// 0), delivering in order when `deliver` is given, and returns when every
// task taken is done and every thread has been joined.
void RunPool(int workers, std::size_t n, const TPoolTask& task,
             const TPoolDelivery* deliver = nullptr);

// The task seam is the project's one (FailTaskAt, base/task_seam.h): in
// every later pool, the failing task raises run-time error 203 (an
// allocation failed), through the new-handler when one is set, on the
// thread that takes it, as an exhausted memory does.  The thread-start seam
// is the team's (FailThreadStartAt, base/threads.h): the start of thread
// number k (0-based) fails, so the pool runs on the k workers started
// before it (on the caller for k = 0).
using odls::FailTaskAt;

}  // namespace odls::engine
