// Fuzz target: the fixed-point real format against the reference model.
//
// byte 0 picks how the value is made, byte 1 the decimals (0..20), byte 2 the
// width (0..40), the rest its material (missing bytes are 0):
//   0..3  any sign and significand, exponent 2^-80..2^33 (the program's range
//         is below 10^10 < 2^34);
//   4     any finite value from 2^-400 to 2^34 (values further down take
//         milliseconds to expand exactly and would starve the fuzzer; the
//         tests sweep those, denormals included);
//   5     k / 10^j in extended precision (the nearest value to a decimal,
//         halves like 0.125 and 2.675 among them);
//   6     the same moved by -4..+3 units in the last place;
//   7     an integer below 10^10 plus m / 2^j (exact binary fractions whose
//         expansion ties at the 18th digit);
//   8     ticks / 10^9 as the frequency line computes it;
//   9     one of a few special values (zeros, extremes of the range).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "models/real_model.h"
#include "runtime/real_text.h"

namespace {

long double FromParts(bool negative, std::uint16_t biased, std::uint64_t significand) {
  // Canonical encodings only: the integer bit is set exactly for normals.
  if (biased == 0) {
    significand &= ~(1ull << 63);
  } else {
    significand |= 1ull << 63;
  }
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, 8);
  std::uint16_t top = static_cast<std::uint16_t>(biased | (negative ? 0x8000u : 0u));
  bytes[8] = static_cast<unsigned char>(top & 0xFF);
  bytes[9] = static_cast<unsigned char>(top >> 8);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

long double PowerOfTen(int j) {
  long double p = 1.0L;
  for (int k = 0; k < j; ++k) p *= 10.0L;  // exact up to 10^27
  return p;
}

long double MakeValue(unsigned mode, const std::uint8_t* m) {
  std::uint64_t a = 0;
  std::memcpy(&a, m, 8);
  const bool negative = (m[8] & 1) != 0;
  const unsigned e = m[8] >> 1 | static_cast<unsigned>(m[9]) << 7;  // 0..32767
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3:
      return FromParts(negative, static_cast<std::uint16_t>(16383 - 80 + e % 114), a);
    case 4:
      return FromParts(negative, static_cast<std::uint16_t>(16383 - 400 + e % 434), a);
    case 5:
    case 6: {
      long double v =
          static_cast<long double>(a % 10000000000000ull) / PowerOfTen(static_cast<int>(e % 14));
      if (mode == 6) {
        long double toward = (e & 0x100) != 0 ? 1e30L : -1e30L;
        for (unsigned k = 0; k < ((e >> 4) & 3); ++k) v = std::nextafter(v, toward);
      }
      return negative ? -v : v;
    }
    case 7: {
      unsigned j = 1 + e % 30;
      long double whole = static_cast<long double>((a >> 30) % 10000000000ull);
      long double frac =
          std::ldexp(static_cast<long double>(a & ((1ull << j) - 1)), -static_cast<int>(j));
      return negative ? -(whole + frac) : whole + frac;
    }
    case 8: {
      std::int64_t ticks = static_cast<std::int64_t>(a) >> (e % 40);
      return static_cast<long double>(ticks) / 1e9f;
    }
    default: {
      static const long double kSpecial[] = {0.0L,
                                             -0.0L,
                                             0.125L,
                                             0.005L,
                                             9.996L,
                                             2.894L,
                                             9999999999.995L,
                                             9999999999.999999L,
                                             std::nextafter(1e10L, 0.0L),
                                             std::ldexp(1.0L, -400),
                                             std::ldexp(1.0L, -64),
                                             std::ldexp(1.0L, 33),
                                             0.5L,
                                             1.5L,
                                             2.5L,
                                             0.045L,
                                             1.005L,
                                             1e-19L,
                                             5e-19L,
                                             0.9999999999999999999L};
      long double v = kSpecial[a % (sizeof kSpecial / sizeof kSpecial[0])];
      return negative ? -v : v;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  std::uint8_t material[10] = {};
  std::memcpy(material, data + 3, size - 3 < 10 ? size - 3 : 10);
  const long double value = MakeValue(data[0] % 10, material);
  if (!std::isfinite(value)) return 0;
  const int decimals = data[1] % 21;
  const int width = data[2] % 41;
  const std::string got = odls::test::FormatReal(value, width, decimals);
  const std::string want = odls::model::ModelFormatReal(value, width, decimals);
  if (got != want) {
    std::fprintf(stderr, "FormatReal(%.25Lg [%La], %d, %d): got \"%s\", model \"%s\"\n", value,
                 value, width, decimals, got.c_str(), want.c_str());
    std::abort();
  }
  return 0;
}
