// The random draws of the census and its estimate: fixed by the
// standard's unsigned arithmetic alone, so that every build and platform
// draws alike and the figures that follow from them (the plans chosen, the
// pieces sampled) are the same everywhere.  (odls's console runtime keeps
// a generator of its own, part of its byte-exact behaviour.)
#pragma once

#include <cstdint>

namespace odls {

// The next draw of a stream (splitmix64): any state, including 0, starts a
// stream, and states that differ give streams that do not follow each
// other, so a stream per task or stratum is its seed mixed with its index.
constexpr std::uint64_t SplitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The next draw of a xorshift64 stream (shifts 13, 7, 17), its state
// replaced by the draw: the random paths of the search's tree estimate
// (census/solver.h), whose draws the plans chosen below order 9 follow (and
// the pins of those orders with them).  The state must not be 0.
constexpr std::uint64_t XorShift64(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

}  // namespace odls
