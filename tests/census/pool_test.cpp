// The census's threads: every task once, on as many threads as were asked
// for and could start, and a task's exception carried back to the caller
// after every thread has been joined.
#include "census/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "census/census.h"
#include "census/checker.h"

namespace odls::census {
namespace {

// Sets the seams for one scope and clears them at its end, also when an
// assertion leaves the test early.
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

// Long enough for any thread to start, even under ThreadSanitizer on two
// busy cores; a pool that does not start the threads fails after it, once.
constexpr auto kArrivalBound = std::chrono::seconds(30);

// Tasks that hold their thread until `expected` of them are running at
// once, so that `expected` threads must run them.  A task that waits out
// kArrivalBound records the failure, and no later task waits.
struct TArrivals {
  explicit TArrivals(int expected) : Expected(expected) {}
  void Arrive(int thread) {
    std::unique_lock<std::mutex> hold(Lock);
    Threads.insert(thread);
    ++Running;
    Changed.notify_all();
    if (!Changed.wait_for(hold, kArrivalBound, [&] { return Running >= Expected || GaveUp; })) {
      GaveUp = true;
      Changed.notify_all();
    }
  }
  const int Expected;
  std::mutex Lock;
  std::condition_variable Changed;
  std::set<int> Threads;
  int Running = 0;
  bool GaveUp = false;
};

// K threads do run: the caller and K - 1 started threads, each with its
// own number, or as many as could start when the seam fails a start.
TEST(CensusPool, RunsTasksOnEveryThreadThatStarts) {
  struct {
    int Threads;
    int FailingStart;  // 0-based among the started threads; -1: none
    int Expected;      // threads that run, the caller included
  } const cases[] = {{1, -1, 1}, {2, -1, 2}, {4, -1, 4}, {8, -1, 8},
                     {8, 0, 1},  {8, 3, 4},  {4, 5, 4}};
  for (const auto& c : cases) {
    const std::string what =
        std::to_string(c.Threads) + " threads, start " + std::to_string(c.FailingStart) + " fails";
    const TSeams seams(c.FailingStart, -1);
    TArrivals arrivals(c.Expected);
    const auto n = static_cast<std::size_t>(c.Expected);
    const int ran = RunTasks(
        c.Threads, n, [&](std::size_t, int thread) { arrivals.Arrive(thread); },
        detail::kThreadStackBytes);
    EXPECT_EQ(ran, c.Expected) << what;
    EXPECT_FALSE(arrivals.GaveUp) << what << ": fewer threads than " << c.Expected << " ran";
    ASSERT_EQ(arrivals.Threads.size(), n) << what;
    EXPECT_EQ(*arrivals.Threads.begin(), 0) << what;
    EXPECT_EQ(*arrivals.Threads.rbegin(), c.Expected - 1) << what;
  }
}

// The started threads compute as the caller does: its rounding mode (and,
// on 32-bit x86 Windows, its x87 precision, where a bare thread would start
// at 53 bits) holds on every thread.
TEST(CensusPool, ThreadsComputeInTheCallersFloatingPointEnvironment) {
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  TArrivals arrivals(4);
  std::vector<int> modes(4, -1);
  RunTasks(
      4, 4,
      [&](std::size_t k, int thread) {
        arrivals.Arrive(thread);
        modes[k] = std::fegetround();
      },
      detail::kThreadStackBytes);
  std::fesetround(FE_TONEAREST);
  EXPECT_FALSE(arrivals.GaveUp);
  EXPECT_EQ(arrivals.Threads.size(), 4u);
  for (int mode : modes) EXPECT_EQ(mode, FE_UPWARD);
}

// Every task once, whatever the numbers of threads and tasks; never more
// threads than tasks.
TEST(CensusPool, RunsEveryTaskOnce) {
  struct {
    int Threads;
    std::size_t Tasks;
    int Ran;
  } const cases[] = {{1, 0, 1}, {4, 0, 1}, {1, 5, 1}, {8, 3, 3}, {4, 1000, 4}, {15, 20000, 15}};
  for (const auto& c : cases) {
    const std::string what =
        std::to_string(c.Threads) + " threads, " + std::to_string(c.Tasks) + " tasks";
    std::vector<std::atomic<int>> runs(c.Tasks);
    std::atomic<bool> outOfRange{false};
    const int ran = RunTasks(
        c.Threads, c.Tasks,
        [&](std::size_t k, int thread) {
          if (thread < 0 || thread >= c.Threads) outOfRange = true;
          runs[k].fetch_add(1, std::memory_order_relaxed);
        },
        detail::kThreadStackBytes);
    EXPECT_EQ(ran, c.Ran) << what;
    EXPECT_FALSE(outOfRange) << what;
    for (std::size_t k = 0; k < c.Tasks; ++k)
      ASSERT_EQ(runs[k].load(), 1) << what << ", task " << k;
  }
}

// What a run with a failing task left behind: which tasks ran, how many ran
// at once at the end, and what came back.
struct TFailedRun {
  std::vector<int> Runs;        // by task
  int RunningAfterReturn = -1;  // tasks inside their body once RunTasks is left
  std::string Caught;           // the exception's what(), "" for none
  bool CaughtBadAlloc = false;
};

// n tasks on `threads` threads with task `failing` failing through the
// seam; every task past the failing one takes `pause`.
TFailedRun RunWithAFailingTask(int threads, int failingStart, std::size_t n, std::size_t failing,
                               std::chrono::milliseconds pause) {
  TFailedRun run;
  std::vector<std::atomic<int>> runs(n);
  std::atomic<int> running{0};
  const TSeams seams(failingStart, static_cast<std::ptrdiff_t>(failing));
  try {
    RunTasks(
        threads, n,
        [&](std::size_t k, int) {
          running.fetch_add(1);
          runs[k].fetch_add(1);
          if (k > failing) std::this_thread::sleep_for(pause);
          running.fetch_sub(1);
        },
        detail::kThreadStackBytes);
  } catch (const std::bad_alloc&) {
    run.CaughtBadAlloc = true;
    run.Caught = "bad_alloc";
  } catch (const std::exception& e) {
    run.Caught = e.what();
  }
  run.RunningAfterReturn = running.load();
  for (const auto& r : runs) run.Runs.push_back(r.load());
  return run;
}

// A task that throws ends the handing out of tasks; the first exception
// comes back on the caller once every thread has been joined.  On one
// thread (asked for, or the only one that starts) exactly the tasks before
// the failing one run; on several, those taken while it failed may run too,
// each once, a few in all.
TEST(CensusPool, TheFirstExceptionOfATaskComesBackAfterTheJoin) {
  constexpr std::size_t kTasks = 400;
  struct {
    int Threads;
    int FailingStart;
    std::size_t Failing;
    bool OneThread;  // the caller alone runs the tasks
  } const cases[] = {{1, -1, 0, true},          {1, -1, 37, true},  {6, 0, 37, true},
                     {6, 3, 37, false},         {8, -1, 37, false}, {8, -1, 0, false},
                     {8, -1, kTasks - 1, false}};
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.Threads) + " threads, start " +
                             std::to_string(c.FailingStart) + " fails, task " +
                             std::to_string(c.Failing) + " fails";
    const TFailedRun run = RunWithAFailingTask(c.Threads, c.FailingStart, kTasks, c.Failing,
                                               std::chrono::milliseconds(5));
    EXPECT_TRUE(run.CaughtBadAlloc) << what << ": caught " << run.Caught;
    EXPECT_EQ(run.RunningAfterReturn, 0) << what << ": a thread was not joined";
    EXPECT_EQ(run.Runs[c.Failing], 0) << what;
    std::size_t later = 0;
    for (std::size_t k = 0; k < kTasks; ++k) {
      ASSERT_LE(run.Runs[k], 1) << what << ", task " << k;
      if (k < c.Failing) {
        EXPECT_EQ(run.Runs[k], 1) << what << ", task " << k;
      }
      if (k > c.Failing) later += static_cast<std::size_t>(run.Runs[k]);
    }
    if (c.OneThread) {
      EXPECT_EQ(later, 0u) << what;
    } else {
      // A pool that kept handing out tasks would run all of them (2 s of
      // pauses): those run are the few taken while the failing task threw.
      EXPECT_LE(later, (kTasks - 1 - c.Failing) / 2) << what << ": " << later << " later tasks ran";
    }
  }
}

// A task's own exception, not only the seam's, comes back as it was
// thrown, and the first one thrown wins: the tasks taken beside the failing
// one throw exceptions of their own a tenth of a second later.  The pool
// runs again afterwards.
TEST(CensusPool, TheFirstOfSeveralExceptionsComesBackAsThrown) {
  for (int threads : {1, 4, 8}) {
    std::atomic<int> runs{0};
    try {
      RunTasks(
          threads, 100,
          [&](std::size_t k, int) {
            ++runs;
            if (k == 10) throw std::length_error("task 10");
            if (k > 10) {
              std::this_thread::sleep_for(std::chrono::milliseconds(100));
              throw std::runtime_error("a later task");
            }
          },
          detail::kThreadStackBytes);
      ADD_FAILURE() << threads << " threads: nothing thrown";
    } catch (const std::length_error& e) {
      EXPECT_EQ(std::string(e.what()), "task 10");
    } catch (const std::exception& e) {
      ADD_FAILURE() << threads << " threads: " << e.what();
    }
    EXPECT_LT(runs.load(), 11 + threads);
    std::atomic<int> again{0};
    EXPECT_EQ(RunTasks(
                  threads, 8, [&](std::size_t, int) { ++again; }, detail::kThreadStackBytes),
              threads);
    EXPECT_EQ(again.load(), 8);
  }
}

// The search of a scheme through the pool: memory that runs out in a task
// comes out of SearchScheme as std::bad_alloc, whichever of its pools the
// task is in, on one thread or several; the next search is whole.
TEST(CensusPool, ASearchShortOfMemoryThrowsBadAlloc) {
  TSearchOptions options;
  options.Workers = 6;
  TSchemeResult whole;
  ASSERT_TRUE(SearchScheme(TransposeScheme(7), options, whole));
  ASSERT_EQ(whole.Squares, 64u);
  for (const int workers : {1, 6}) {
    for (const std::ptrdiff_t failing : {0, 1, 5}) {
      options.Workers = workers;
      TSchemeResult result;
      {
        const TSeams seams(-1, failing);
        EXPECT_THROW(SearchScheme(TransposeScheme(7), options, result), std::bad_alloc)
            << workers << " threads, task " << failing;
      }
      ASSERT_TRUE(SearchScheme(TransposeScheme(7), options, result));
      EXPECT_EQ(result.Squares, whole.Squares);
      EXPECT_EQ(result.Nodes, whole.Nodes);
    }
  }
}

// Threads that cannot start cost only speed: the squares and the nodes are
// those of a run where all start.
TEST(CensusPool, ThreadsThatCannotStartAreDoneWithout) {
  TSearchOptions options;
  options.Workers = 6;
  std::set<std::vector<int>> all;
  TSchemeResult whole;
  ASSERT_TRUE(SearchScheme(TransposeScheme(7), options, whole,
                           [&](const TSquare& a) { all.insert(testing::Plain(a)); }));
  ASSERT_EQ(all.size(), 64u);
  const struct {
    int Workers;
    int FailingStart;
  } cases[] = {{6, 0}, {6, 2}, {0, -1}};
  for (const auto& c : cases) {
    std::set<std::vector<int>> squares;
    TSchemeResult fewer;
    options.Workers = c.Workers;
    const TSeams seams(c.FailingStart, -1);
    ASSERT_TRUE(SearchScheme(TransposeScheme(7), options, fewer,
                             [&](const TSquare& a) { squares.insert(testing::Plain(a)); }));
    EXPECT_EQ(squares, all) << c.Workers << " workers, start " << c.FailingStart << " fails";
    EXPECT_EQ(fewer.Nodes, whole.Nodes);
  }
}

}  // namespace
}  // namespace odls::census
