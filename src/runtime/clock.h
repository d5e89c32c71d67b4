// The cycle-counter clock: the processor's time-stamp counter, two marks and
// the one measurement of its rate.
//
// StartTicks and EndTicks are single program-wide slots, shared by the
// frequency measurement (once, before the menu) and the timing of the search
// (MarkStart at its start, MarkEnd at each square found).  Plain variables:
// only the main thread touches them.
#pragma once

#include <cstdint>

namespace odls {

extern std::int64_t StartTicks;    // initially 0
extern std::int64_t EndTicks;      // initially 0
extern std::int64_t CpuFrequency;  // ticks per second; -1 until MeasureFrequency

// One read of the time-stamp counter (RDTSC, unfenced); on processors without
// one, a monotonic nanosecond tick source.
std::int64_t ReadCycleCounter();

void MarkStart();  // StartTicks = ReadCycleCounter()
void MarkEnd();    // EndTicks = ReadCycleCounter()

// EndTicks - StartTicks modulo 2^64, read as signed; may be negative.
std::int64_t ElapsedTicks();

// MarkStart, sleep 1000 ms, MarkEnd, t = ElapsedTicks; CpuFrequency =
// round-to-even(t * 1000.0 / 1000.0) in extended precision (exactly t for any
// count below ~1.4e17).  Not validated: zero or negative values are kept.
void MeasureFrequency();

// The conversion of step "t -> CpuFrequency" alone, for tests.
std::int64_t TicksToFrequency(std::int64_t ticks);

}  // namespace odls
