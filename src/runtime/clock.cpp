/*
 * Samples a tick counter into two shared marks whose difference, taken across a one-second sleep,
 * gives the tick rate; later timing reuses the same marks, so it must call MarkStart again first.
 */
#include "runtime/clock.h"

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

#include "runtime/platform.h"
#include "runtime/real.h"

namespace odls {

std::int64_t StartTicks = 0;
std::int64_t EndTicks = 0;
std::int64_t CpuFrequency = -1;

std::int64_t ReadCycleCounter() {
#if defined(__i386__) || defined(__x86_64__)
  return static_cast<std::int64_t>(__rdtsc());
#else
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
#endif
}

void MarkStart() { StartTicks = ReadCycleCounter(); }
void MarkEnd() { EndTicks = ReadCycleCounter(); }

// Signed subtraction could overflow, which is undefined; unsigned wraps, so a start of 2^63 - 1
// and an end of -2^63 give 1.
std::int64_t ElapsedTicks() {
  // Modulo 2^64: the borrow runs from the low half into the high half.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(EndTicks) -
                                   static_cast<std::uint64_t>(StartTicks));
}

std::int64_t TicksToFrequency(std::int64_t ticks) {
  long double t = static_cast<long double>(ticks);  // exact: 64-bit significand
  // 1000 is 8 * 125, so the product stays exact while 125 * t fits the 64-bit significand, that
  // is, up to about 1.47e17.
  t = RealMultiply(t, 1000.0f);
  t = RealDivide(t, 1000.0f);
  return RealToInt64(t);
}

void MeasureFrequency() {
  MarkStart();
  // With a one-second interval the tick difference is already ticks per second; a sleep that
  // overruns raises the result in proportion.
  platform::SleepMilliseconds(1000);
  MarkEnd();
  CpuFrequency = TicksToFrequency(ElapsedTicks());
}

}  // namespace odls
