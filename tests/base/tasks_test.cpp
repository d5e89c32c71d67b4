// The list of tasks (base/tasks.h) on its own: every task once, on no more
// threads than asked for or than there are tasks, a thread that cannot
// start done without, and the one task seam (base/task_seam.h) failing the
// task it names with std::bad_alloc, carried back to the caller.  The
// census's threads over it are tested in tests/census/pool_test.cpp.
#include "base/tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

#include "base/threads.h"

namespace odls {
namespace {

constexpr std::size_t kStack = std::size_t{1} << 20;

// The seams for one scope, cleared at its end.
struct TSeams {
  TSeams(int failingStart, std::ptrdiff_t failingTask) {
    FailThreadStartAt(failingStart);
    FailTaskAt(failingTask);
  }
  ~TSeams() {
    FailThreadStartAt(-1);
    FailTaskAt(-1);
  }
  TSeams(const TSeams&) = delete;
  TSeams& operator=(const TSeams&) = delete;
};

TEST(Tasks, EachTaskOnceOnTheThreadsThatStart) {
  struct TCase {
    int Threads;
    std::size_t Tasks;
    int FailingStart;  // -1: every start proceeds
    int AtMost;        // the threads that may run (the caller and those started)
  };
  const TCase cases[] = {{1, 10, -1, 1}, {4, 1000, -1, 4}, {8, 3, -1, 3}, {4, 0, -1, 1},
                         {8, 100, 2, 3}, {8, 50, 0, 1},    {3, 1, -1, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Threads << " threads, " << c.Tasks << " tasks, start "
                                      << c.FailingStart << " failing");
    const TSeams seams(c.FailingStart, -1);
    std::vector<std::atomic<int>> runs(c.Tasks);
    std::vector<std::atomic<int>> threadOf(c.Tasks);
    const int ran = RunTasks(
        c.Threads, c.Tasks,
        [&](std::size_t k, int thread) {
          runs[k].fetch_add(1);
          threadOf[k].store(thread);
        },
        kStack);
    EXPECT_GE(ran, 1);
    EXPECT_LE(ran, c.AtMost);
    if (c.FailingStart >= 0) {
      EXPECT_EQ(ran, c.AtMost);
    }
    for (std::size_t k = 0; k < c.Tasks; ++k) {
      EXPECT_EQ(runs[k].load(), 1) << "task " << k;
      EXPECT_TRUE(threadOf[k].load() >= 0 && threadOf[k].load() < ran) << "task " << k;
    }
  }
}

// The seam fails the task it names, on any number of threads: the task
// never runs, the caller gets std::bad_alloc, and with the seam cleared the
// next call runs every task.
TEST(Tasks, TheSeamFailsTheTaskItNamesAndTheCallerGetsBadAlloc) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    std::vector<std::atomic<int>> runs(200);
    {
      const TSeams seams(-1, 17);
      EXPECT_THROW(
          RunTasks(
              threads, runs.size(), [&](std::size_t k, int) { runs[k].fetch_add(1); }, kStack),
          std::bad_alloc);
    }
    EXPECT_EQ(runs[17].load(), 0);
    for (std::size_t k = 0; k < 17 && threads == 1; ++k) {
      EXPECT_EQ(runs[k].load(), 1) << k;
    }
    std::atomic<int> all{0};
    RunTasks(
        threads, runs.size(), [&](std::size_t, int) { all.fetch_add(1); }, kStack);
    EXPECT_EQ(all.load(), 200);
  }
}

// A task's own exception ends the handing out: the first one reaches the
// caller, and no task is taken after it on its thread.
TEST(Tasks, AnExceptionFromATaskReachesTheCaller) {
  std::atomic<int> after{0};
  EXPECT_THROW(RunTasks(
                   1, 400,
                   [&](std::size_t k, int) {
                     if (k == 17) throw std::bad_alloc();
                     after.fetch_add(1);
                   },
                   kStack),
               std::bad_alloc);
  EXPECT_EQ(after.load(), 17);  // on one thread, the tasks before it alone
}

}  // namespace
}  // namespace odls
