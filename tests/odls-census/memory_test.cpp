// odls-census short of memory: the census of order 8 under limits on the
// address space ends with the whole table, or with exit 3 and one line
// "odls-census: out of memory", whichever thread the allocation fails on.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "odls-census/census_runner.h"
#include "support/program_runner.h"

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
// address space everywhere: each started thread reserves an 8 MiB stack.
const std::vector<std::string> kCensus = {"-n", "8", "-t", "15"};

// Limits in KiB, as `ulimit -v` takes them.  Below about 63000 the census
// runs out of memory whatever the threads; from 72000 to 88000 it runs on
// those whose stacks fit (kFewerThreads), but for windows of a few hundred
// KiB, where the stacks leave no room for the search's allocations.  They
// move with the program's layout: one build failed at 78750, 84750 and
// 87500-88000 of a sweep by 250 KiB, the next (47 KB more code) at 71250,
// 77250 and 79500-80000.  So of five limits 4000 KiB apart, most must end
// with the whole table.  Just above the limits at which 12, 13 and 14 of
// the threads' stacks fit, such windows (about 103600-104250, 111750-112050
// and 119500-120000 on x86-64 Debian) were measured: there a census
// without the hand-off of a thread's exception aborted at 2 to 7 of the
// ten window limits below in each of 11 sweeps.
constexpr std::size_t kFewerThreads = 5;  // kLimitsKiB[1 .. 5]
constexpr rlim_t kLimitsKiB[] = {56000,  72000,  76000,  80000,  84000,  88000,  103600, 103700,
                                 103800, 103950, 104000, 111800, 111900, 112000, 119500, 120000};
#endif

TEST(CensusMemory, ACensusShortOfMemoryEndsWithExit3OrTheWholeTable) {
#ifdef ODLS_MEMORY_TEST_SANITIZED
  GTEST_SKIP() << "a sanitized program cannot run under these limits";
#else
  test::TRunSetup whole;
  whole.args = kCensus;
  const test::TRunResult reference = test::RunOdls(whole);
  ASSERT_EQ(reference.exitCode, 0) << reference.errorOutput;
  const std::string table = WithoutSecondsLine(reference.output);
  ASSERT_NE(table.find("ESODLS          4608 in 23 main classes\n"), std::string::npos) << table;

  constexpr std::size_t kRuns = std::size(kLimitsKiB);
  std::vector<test::TRunResult> results(kRuns);
  {
    std::vector<std::thread> runs;
    for (std::size_t k = 0; k < kRuns; ++k) {
      runs.emplace_back([&, k] {
        test::TRunSetup setup;
        setup.args = kCensus;
        setup.limits = {{RLIMIT_AS, kLimitsKiB[k] * 1024}};
        setup.timeoutSeconds = 240;
        results[k] = test::RunOdls(setup);
      });
    }
    for (std::thread& run : runs) run.join();
  }
  int shortOfMemory = 0;
  for (std::size_t k = 0; k < kRuns; ++k) {
    const test::TRunResult& r = results[k];
    const std::string what = "ulimit -v " + std::to_string(kLimitsKiB[k]);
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
  EXPECT_EQ(results[0].exitCode, 3);
  std::size_t fewer = 0;
  for (std::size_t k = 1; k <= kFewerThreads; ++k) fewer += results[k].exitCode == 0;
  EXPECT_GE(fewer, 3u) << "of the limits " << kLimitsKiB[1] << " to " << kLimitsKiB[kFewerThreads];
  EXPECT_LT(shortOfMemory, static_cast<int>(kRuns));
#endif
}

}  // namespace
}  // namespace odls::census::app
