// A list of tasks taken in turn by the threads of a team (threads.h): the
// pool that the census's searches, its estimate and the mates share, each
// with the stack its tasks need.  Library odls_tasks.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "base/task_seam.h"

namespace odls {

// Runs task(k, thread) for every k in 0..n-1, each once, taken in turn by
// up to `threads` threads (threads >= 1, and no more than n): the caller
// (thread 0) and threads of a team started for the call, each with a stack
// of stackBytes; a thread that cannot start (no memory or thread left in
// the system) is done without, down to the caller alone.  `thread` names
// the thread (0..threads-1), so that tasks can keep per-thread results;
// returns the number of threads that ran.
//
// An exception thrown by a task (std::bad_alloc, when memory runs out) ends
// the handing out of tasks: the tasks already taken run to their end,
// every thread is joined, and the first exception thrown is rethrown on the
// caller.  Later ones are dropped.
int RunTasks(int threads, std::size_t n, const std::function<void(std::size_t, int)>& task,
             std::size_t stackBytes);

// The task seam (task_seam.h): the failing task throws std::bad_alloc on
// the thread that takes it, in place of running, as an allocation that
// fails in it does.  The thread-start seam is the team's
// (FailThreadStartAt, threads.h).

}  // namespace odls
