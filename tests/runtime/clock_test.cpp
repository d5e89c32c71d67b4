// The cycle-counter clock: the marks, their difference modulo 2^64 and the
// one-second measurement of the counter's rate.
#include "runtime/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

namespace odls {
namespace {

TEST(ClockTest, TicksToFrequencyGivesTheCountBack) {
  const std::int64_t cases[] = {3192615027LL, 0, 1, -1, 999999999LL, 3195000000LL, 1LL << 40,
                                18014398509481984LL /* 2^54 */, 100000000000000000LL /* 1e17 */,
                                140000000000000000LL /* just below the exact bound */,
                                // counts a double cannot hold: the conversion is exact only
                                // in the 64-bit significand
                                9007199254740993LL /* 2^53 + 1 */, 123456789012345679LL,
                                140000000000000001LL, -9007199254740993LL, -3192615027LL};
  for (const std::int64_t ticks : cases) {
    EXPECT_EQ(TicksToFrequency(ticks), ticks) << "ticks " << ticks;
  }
}

TEST(ClockTest, ElapsedTicksIsTheDifferenceModulo2To64) {
  struct TCase {
    std::int64_t start, end, elapsed;
  };
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const TCase cases[] = {
      {(1LL << 32) - 1, (1LL << 32) + 5, 6},  // the borrow crosses the 32-bit halves
      {0, 3192615027LL, 3192615027LL},
      {100, 40, -60},  // a negative difference is returned as it is
      {(1LL << 32) + 5, (1LL << 32) - 1, -6},
      {-1, kMax, kMin},  // wraps modulo 2^64
      {kMax, kMin, 1},
      {kMin, kMax, -1},
      {12345, 12345, 0},
  };
  for (const TCase& c : cases) {
    StartTicks = c.start;
    EndTicks = c.end;
    EXPECT_EQ(ElapsedTicks(), c.elapsed) << "start " << c.start << ", end " << c.end;
    EXPECT_EQ(StartTicks, c.start) << "ElapsedTicks changes nothing";
    EXPECT_EQ(EndTicks, c.end);
  }
}

TEST(ClockTest, MarkStartResetsTheBaseAndLeavesTheFrequency) {
  // The counter is only read, never compared across processors: the bounds
  // below hold for any counter that has run for more than a moment.
  CpuFrequency = 3192615027LL;
  for (const std::int64_t staleStart : {std::int64_t{0}, std::int64_t{-5}, std::int64_t{1} << 62}) {
    StartTicks = staleStart;
    MarkStart();
    EXPECT_NE(StartTicks, staleStart);
    MarkEnd();
    const std::int64_t elapsed = ElapsedTicks();
    // A few instructions apart: far below an hour of ticks at 100 GHz, so the
    // stale base is not in the difference.
    EXPECT_LT(elapsed < 0 ? -elapsed : elapsed, 360000000000000LL) << "stale base " << staleStart;
  }
  EXPECT_EQ(CpuFrequency, 3192615027LL);
}

TEST(ClockTest, MeasureFrequencyTakesAboutOneSecondAndCountsItsTicks) {
  CpuFrequency = -1;
  const auto before = std::chrono::steady_clock::now();
  MeasureFrequency();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  EXPECT_GE(seconds, 0.99);
  EXPECT_LT(seconds, 30.0);
  // A loose sanity bound: at least 1 MHz, at most 100 GHz of ticks per second.
  EXPECT_GT(CpuFrequency, 1000000);
  EXPECT_LT(CpuFrequency, 100000000000LL);
  // The marks keep the measurement's interval, and the count is taken as it is.
  EXPECT_EQ(ElapsedTicks(), CpuFrequency);
}

}  // namespace
}  // namespace odls
