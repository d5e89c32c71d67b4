// odls-census short of memory: the census of order 8 under limits on the
// address space ends with the whole table, or with exit 3 and one line
// "odls-census: out of memory", whichever thread the allocation fails on.
// The limits are set from the peak of address space of a one-thread run of
// the same build, measured here, and the threads' stack size, so that they
// keep their place as the program's layout moves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "odls-census/census_runner.h"
#include "support/program_runner.h"

extern char** environ;

// The sanitizers reserve far more address space than these limits leave.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ODLS_MEMORY_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ODLS_MEMORY_TEST_SANITIZED 1
#endif
#endif

namespace odls::census::app {
namespace {

#ifndef ODLS_MEMORY_TEST_SANITIZED
// The table without its "seconds" line.
std::string WithoutSecondsLine(const std::string& table) {
  std::istringstream in(table);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("seconds", 0) != 0) kept += line + "\n";
  }
  return kept;
}

// Fifteen threads whatever the machine, so that the limits meet the same
// address space everywhere: each started thread reserves a stack of the
// size of RLIMIT_STACK.
const std::vector<std::string> kCensus = {"-n", "8", "-t", "15"};

// VmPeak of /proc/PID/status in KiB; 0 when it cannot be read (the process
// gone).
rlim_t PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmPeak:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10);
  }
  return 0;
}

// The order-8 census on one thread, its standard output in `table` and its
// peak of address space in KiB (read until the process is gone: the peak
// only grows), or 0 when it did not end well.
rlim_t OneThreadPeakKiB(std::string& table) {
  const std::string out = ::testing::TempDir() + "odls-census-memory-" + std::to_string(getpid());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const char* program = std::getenv("ODLS_TEST_PROGRAM");
  std::vector<std::string> args = {program, "-n", "8", "-t", "1"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return 0;
  rlim_t peak = 0;
  int status = 0;
  for (;;) {
    peak = std::max(peak, PeakKiB(pid));
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return 0;
    usleep(1000);
  }
  std::ifstream in(out, std::ios::binary);
  table.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(out.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? peak : 0;
}

// The limits, in KiB as `ulimit -v` takes them, from the one-thread peak P
// and the stack S of a thread (8 MiB on Linux by default).  Below P even
// one thread has no room.  From about P + 4S (this build: 64000 KiB with P
// 30800) to P + 14S, where all fifteen stacks fit, the census runs on the
// threads whose stacks fit, but for narrow windows (100 to 500 KiB, here
// 66800-66900, 70400-70900 and 87400 of a sweep by 100) where a stack
// fits and then leaves no room for its thread's allocations: there the
// out-of-memory of a thread must come back to the main thread as exit 3.
// The windows move with the layout and from run to run, so that of five
// limits from P + 5S, 3S/8 apart (every one at another place in a stack's
// span), most must end with the whole table; a program that never falls
// back to fewer threads ends short of memory at each of them.  Ten more,
// from P + 8S to P + 12S, 7S/16 apart, each end one way or the other,
// never by a signal.
struct TLimits {
  std::vector<rlim_t> KiB;
  std::size_t FewerFirst = 1;  // KiB[FewerFirst .. FewerFirst + kFewer - 1]
};
constexpr std::size_t kFewer = 5;
constexpr std::size_t kSwept = 10;

TLimits LimitsFrom(rlim_t peak, rlim_t stack) {
  TLimits limits;
  limits.KiB.push_back(peak * 3 / 4);
  for (std::size_t k = 0; k < kFewer; ++k)
    limits.KiB.push_back(peak + 5 * stack + k * stack * 3 / 8);
  for (std::size_t k = 0; k < kSwept; ++k)
    limits.KiB.push_back(peak + 8 * stack + k * stack * 7 / 16);
  return limits;
}
#endif

TEST(CensusMemory, ACensusShortOfMemoryEndsWithExit3OrTheWholeTable) {
#ifdef ODLS_MEMORY_TEST_SANITIZED
  GTEST_SKIP() << "a sanitized program cannot run under these limits";
#else
  ASSERT_TRUE(test_runner::kProgramChosen);
  std::string reference;
  const rlim_t peak = OneThreadPeakKiB(reference);
  ASSERT_GT(peak, 0u) << "the one-thread census did not end well";
  const std::string table = WithoutSecondsLine(reference);
  ASSERT_NE(table.find("ESODLS          4608 in 23 main classes\n"), std::string::npos) << table;
  rlimit stackLimit{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &stackLimit), 0);
  // glibc's threads take RLIMIT_STACK for their stacks, 2 MiB when it has
  // no bound.
  const rlim_t stack = stackLimit.rlim_cur == RLIM_INFINITY ? 2048 : stackLimit.rlim_cur / 1024;
  const TLimits limits = LimitsFrom(peak, stack);

  const std::size_t runs = limits.KiB.size();
  std::vector<test::TRunResult> results(runs);
  {
    std::vector<std::thread> started;
    for (std::size_t k = 0; k < runs; ++k) {
      started.emplace_back([&, k] {
        test::TRunSetup setup;
        setup.args = kCensus;
        setup.limits = {{RLIMIT_AS, limits.KiB[k] * 1024}};
        setup.timeoutSeconds = 240;
        results[k] = test::RunOdls(setup);
      });
    }
    for (std::thread& run : started) run.join();
  }
  int shortOfMemory = 0;
  for (std::size_t k = 0; k < runs; ++k) {
    const test::TRunResult& r = results[k];
    const std::string what = "ulimit -v " + std::to_string(limits.KiB[k]) + " (one-thread peak " +
                             std::to_string(peak) + " KiB)";
    ASSERT_EQ(r.error, "") << what;
    EXPECT_FALSE(r.timedOut) << what;
    if (r.signal != 0) {
      ADD_FAILURE() << what << ": ended by signal " << r.signal << "; " << r.errorOutput;
    } else if (r.exitCode == 3) {
      ++shortOfMemory;
      EXPECT_EQ(r.errorOutput, "odls-census: out of memory\n") << what;
    } else {
      EXPECT_EQ(r.exitCode, 0) << what << ": " << r.errorOutput;
      EXPECT_EQ(r.errorOutput, "") << what;
      EXPECT_EQ(WithoutSecondsLine(r.output), table) << what;
    }
  }
  // The lowest limit leaves no room for the search; the next ones room for
  // it on fewer threads, but for the windows.
  EXPECT_EQ(results[0].exitCode, 3) << "ulimit -v " << limits.KiB[0];
  std::size_t fewer = 0;
  for (std::size_t k = 0; k < kFewer; ++k) fewer += results[limits.FewerFirst + k].exitCode == 0;
  EXPECT_GE(fewer, 3u) << "of the limits " << limits.KiB[limits.FewerFirst] << " to "
                       << limits.KiB[limits.FewerFirst + kFewer - 1] << " KiB";
  EXPECT_LT(shortOfMemory, static_cast<int>(runs));
#endif
}

}  // namespace
}  // namespace odls::census::app
