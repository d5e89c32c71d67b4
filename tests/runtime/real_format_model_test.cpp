// FormatReal against the reference model (exact big-integer expansion, then
// the two rounding steps), on seeded samples of the program's range and on a
// sweep of the tiny values that the fuzz target leaves out because they are
// slow to expand.  Runs in every build, the Windows one included, where the
// C library's long double support differs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "models/real_model.h"
#include "runtime/real_text.h"

namespace {

long double FromParts(bool negative, int biased, std::uint64_t significand) {
  significand = biased == 0 ? significand & ~(1ull << 63) : significand | (1ull << 63);
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, 8);
  const unsigned top = static_cast<unsigned>(biased) | (negative ? 0x8000u : 0u);
  bytes[8] = static_cast<unsigned char>(top & 0xFF);
  bytes[9] = static_cast<unsigned char>(top >> 8);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// Compares one value at the given widths and decimals; returns false (after
// a failure message) on the first disagreement.
bool Agrees(long double value, int width, int decimals) {
  const std::string got = odls::test::FormatReal(value, width, decimals);
  const std::string want = odls::model::ModelFormatReal(value, width, decimals);
  if (got == want) return true;
  char bits[64];
  std::snprintf(bits, sizeof bits, "%.21Lg", value);
  ADD_FAILURE() << "FormatReal(" << bits << ", " << width << ", " << decimals << ") = \"" << got
                << "\", expected \"" << want << "\"";
  return false;
}

// The model itself, on the rule's own examples (a model that is wrong in the
// same way as the code would hide a fault).
TEST(RealFormatModel, GivesTheRuleExamples) {
  struct TCase {
    long double value;
    int width, decimals;
    const char* text;
  };
  const TCase cases[] = {
      {0.125L, 2, 2, "0.13"},
      {9.996L, 2, 2, "10.00"},
      {2.894L, 2, 2, "2.89"},
      {0.005L, 2, 2, "0.01"},
      {3195000000.0L / 1e9f, 2, 2, "3.20"},
      {1005000000.0L / 1e9f, 2, 2, "1.01"},
      {999999999.0L / 1e9f, 2, 2, "1.00"},
      {-1.0L / 1e9f, 2, 2, "-0.00"},
      {0.0L, 2, 2, "0.00"},
      {-0.0L, 2, 2, "-0.00"},
      {7.0L, 6, 1, "   7.0"},
      {2.5L, 0, 0, "3"},
      // 1234567890 + 2^-9 = 1234567890.001953125 exactly: 19 digits ending in
      // a 5, so the 18-digit step ties to even and keeps ...312.
      {1234567890.0L + 1.0L / 512, 0, 8, "1234567890.00195312"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(odls::model::ModelFormatReal(c.value, c.width, c.decimals), c.text) << c.text;
    EXPECT_EQ(odls::test::FormatReal(c.value, c.width, c.decimals), c.text) << c.text;
  }
}

TEST(RealFormatModel, AgreesOnSeededSamplesOfTheProgramRange) {
  std::mt19937_64 random(7340033u);
  int failures = 0;
  for (int round = 0; round < 60000 && failures < 5; ++round) {
    const std::uint64_t a = random();
    const std::uint64_t b = random();
    long double value = 0;
    switch (round % 4) {
      case 0:  // any significand, 2^-80 .. 2^33
        value = FromParts(b & 1, 16383 - 80 + static_cast<int>(b >> 1) % 114, a);
        break;
      case 1:  // the nearest value to a decimal k / 10^j, moved by a few ulps
        value = static_cast<long double>(a % 10000000000000ull) /
                std::pow(10.0L, static_cast<int>(b % 14));
        for (unsigned k = 0; k < (b >> 8) % 4; ++k)
          value = std::nextafter(value, (b & 16) ? 1e30L : -1e30L);
        break;
      case 2: {  // an integer plus an exact binary fraction
        const int j = 1 + static_cast<int>(b % 30);
        value = static_cast<long double>((a >> 30) % 10000000000ull) +
                std::ldexp(static_cast<long double>(a & ((1ull << j) - 1)), -j);
        break;
      }
      default:  // ticks / 10^9 as the frequency line computes it
        value = static_cast<long double>(static_cast<std::int64_t>(a) >> (b % 40)) / 1e9f;
        break;
    }
    if ((b >> 20) & 1) value = -value;
    const int decimals = round % 7 == 0 ? static_cast<int>((b >> 24) % 21) : 2;
    if (!Agrees(value, static_cast<int>((b >> 32) % 12), decimals)) ++failures;
  }
}

TEST(RealFormatModel, AgreesOnTinyValuesAndDenormals) {
  std::mt19937_64 random(65537u);
  int failures = 0;
  const long double fixed[] = {FromParts(false, 0, 1), FromParts(true, 0, 1),
                               FromParts(false, 0, ~0ull), FromParts(false, 1, 0),
                               FromParts(true, 1, ~0ull)};
  for (long double v : fixed) {
    for (int decimals : {0, 2, 20}) failures += !Agrees(v, 2, decimals);
  }
  for (int biased = 0; biased < 16383 - 400 && failures < 5; biased += 257) {
    failures += !Agrees(FromParts(random() & 1, biased, random()), 2, 2);
  }
  // Near 10^-d / 2, where the first rounding step decides the visible digit.
  for (int decimals = 0; decimals <= 20 && failures < 5; ++decimals) {
    long double half = 0.5L / std::pow(10.0L, decimals);
    for (int k = -3; k <= 3; ++k) {
      long double v = half;
      for (int s = 0; s < (k < 0 ? -k : k); ++s) v = std::nextafter(v, k < 0 ? 0.0L : 1.0L);
      failures += !Agrees(v, 0, decimals);
    }
  }
}

}  // namespace
