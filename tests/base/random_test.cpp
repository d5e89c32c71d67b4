// The draws (base/random.h): the streams are the published generators',
// value for value, so the figures that follow from them (the plans chosen,
// the pieces sampled) are the same in every build and on every platform.
#include "base/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace odls {
namespace {

TEST(Random, SplitMix64FromZeroIsThePublishedStream) {
  std::uint64_t state = 0;
  EXPECT_EQ(SplitMix64(state), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(SplitMix64(state), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(SplitMix64(state), 0x06C45D188009454Full);
  // The state advances by the golden-ratio step alone.
  EXPECT_EQ(state, 3 * 0x9E3779B97F4A7C15ull);
}

// Streams from neighbouring seeds (a seed mixed with a task's index) do not
// repeat each other's draws.
TEST(Random, SplitMix64StreamsOfNeighbouringSeedsDiffer) {
  std::set<std::uint64_t> draws;
  for (std::uint64_t seed = 0; seed < 64; ++seed) {
    std::uint64_t state = seed;
    for (int k = 0; k < 16; ++k) draws.insert(SplitMix64(state));
  }
  EXPECT_EQ(draws.size(), 64u * 16u);
}

// xorshift64 with the shifts 13, 7, 17, worked by hand from 1:
// 1 ^ 1 << 13 = 0x2001, ^ >> 7 = 0x2041, ^ << 17 = 0x40822041.
TEST(Random, XorShift64IsTheThirteenSevenSeventeenStream) {
  std::uint64_t state = 1;
  EXPECT_EQ(XorShift64(state), 0x40822041ull);
  EXPECT_EQ(state, 0x40822041ull);
  EXPECT_EQ(XorShift64(state), 0x100041060C011441ull);
  EXPECT_EQ(XorShift64(state), 0x9B1E842F6E862629ull);
  static_assert([] {
    std::uint64_t s = 1;
    return XorShift64(s);
  }() == 0x40822041ull);
}

}  // namespace
}  // namespace odls
