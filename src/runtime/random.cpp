#include "runtime/random.h"

#include "runtime/platform.h"

namespace odls {
namespace {

// xoshiro128**: 128 bits of state, never all zero once seeded through
// splitmix32.
std::uint32_t gState[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x6A09E667u};

std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

std::uint32_t NextWord() {
  const std::uint32_t result = Rotl(gState[1] * 5u, 7) * 9u;
  const std::uint32_t t = gState[1] << 9;
  gState[2] ^= gState[0];
  gState[3] ^= gState[1];
  gState[1] ^= gState[2];
  gState[0] ^= gState[3];
  gState[2] ^= t;
  gState[3] = Rotl(gState[3], 11);
  return result;
}

}  // namespace

void SeedRandomWith(std::uint32_t seed) {
  for (std::uint32_t& word : gState) {
    seed += 0x9E3779B9u;  // splitmix32
    std::uint32_t z = seed;
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    word = z ^ (z >> 16);
  }
  if ((gState[0] | gState[1] | gState[2] | gState[3]) == 0) gState[0] = 1;
}

void SeedRandom() { SeedRandomWith(static_cast<std::uint32_t>(platform::PerformanceCounter())); }

std::int32_t RandomBelow(std::int32_t n) {
  if (n <= 1) return 0;
  // Lemire's nearly divisionless method: the high word of word * n is uniform
  // in 0..n-1 once the low words below (2^32 mod n) are rejected.
  const auto range = static_cast<std::uint32_t>(n);
  std::uint64_t m = static_cast<std::uint64_t>(NextWord()) * range;
  auto low = static_cast<std::uint32_t>(m);
  if (low < range) {
    const std::uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      m = static_cast<std::uint64_t>(NextWord()) * range;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<std::int32_t>(m >> 32);
}

}  // namespace odls
