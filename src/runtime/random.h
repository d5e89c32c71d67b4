// The run's pseudo-random generator.
//
// A xoshiro128** generator whose 128-bit state is expanded from a 32-bit seed
// by splitmix32; RandomBelow draws without modulo bias (Lemire's
// multiply-and-reject).  Only the random schema builder draws from it.
#pragma once

#include <cstdint>

namespace odls {

// Seeds the generator from the low 32 bits of the platform's performance
// counter, so that every run draws differently.
void SeedRandom();

// Seeds the generator with a given 32-bit value (tests, reproducible runs).
void SeedRandomWith(std::uint32_t seed);

// For n >= 1: a uniformly distributed integer in 0..n-1; RandomBelow(1) == 0.
// For n <= 0: 0.
std::int32_t RandomBelow(std::int32_t n);

}  // namespace odls
