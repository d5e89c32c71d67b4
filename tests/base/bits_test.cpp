// The bit helpers (base/bits.h) against plain loops over the bits, on
// masks of each width the engines use, the top bit and no bit included.
#include "base/bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace odls {
namespace {

template <class T>
void CheckAgainstLoops(T x) {
  constexpr int kBits = 8 * sizeof(T);
  std::vector<int> bits;
  for (int b = 0; b < kBits; ++b) {
    if ((x >> b) & 1u) bits.push_back(b);
  }
  EXPECT_EQ(CountBits(x), static_cast<int>(bits.size()));
  EXPECT_EQ(IsSingleBit(x), bits.size() == 1);
  std::vector<int> visited;
  ForEachBit(x, [&](int b) { visited.push_back(b); });
  EXPECT_EQ(visited, bits);  // each set bit once, lowest first
  if (bits.empty()) {
    EXPECT_EQ(DropLowestBit(x), T{0});
    return;
  }
  EXPECT_EQ(LowestBit(x), bits[0]);
  const T rest = static_cast<T>(x ^ (T{1} << bits[0]));
  EXPECT_EQ(DropLowestBit(x), rest);
  T popped = x;
  EXPECT_EQ(PopLowestBit(popped), bits[0]);
  EXPECT_EQ(popped, rest);
}

TEST(Bits, EveryHelperAgreesWithALoopOverTheBits) {
  for (unsigned v = 0; v < 256; ++v) CheckAgainstLoops(static_cast<std::uint8_t>(v));
  for (std::uint16_t v : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{0x8000},
                          std::uint16_t{0x8001}, std::uint16_t{0x03FF}, std::uint16_t{0xFFFF},
                          std::uint16_t{0x0200}, std::uint16_t{0x5A5A}}) {
    CheckAgainstLoops(v);
  }
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int k = 0; k < 200; ++k) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    CheckAgainstLoops(x);
    CheckAgainstLoops(x & (x >> 17));  // sparser masks
  }
  CheckAgainstLoops(std::uint64_t{1} << 63);
  CheckAgainstLoops(~std::uint64_t{0});
}

// The helpers keep the mask's own type: no promotion to int of a 16-bit
// mask whose top bit is set.
TEST(Bits, MasksKeepTheirType) {
  constexpr std::uint16_t top = 0x8000;
  static_assert(std::is_same_v<decltype(DropLowestBit(top)), std::uint16_t>);
  static_assert(DropLowestBit(std::uint16_t{0xC000}) == top);
  static_assert(CountBits(std::uint16_t{0xFFFF}) == 16 && LowestBit(top) == 15);
  static_assert(IsSingleBit(top) && !IsSingleBit(std::uint16_t{0}));
}

}  // namespace
}  // namespace odls
