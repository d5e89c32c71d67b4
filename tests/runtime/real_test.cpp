// The fixed-point real format and the checked real arithmetic.
#include "runtime/real.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "runtime/console.h"
#include "runtime/console_harness.h"
#include "runtime/real_text.h"
#include "support/text_match.h"

namespace odls {
namespace {

// The frequency value of the frequency line: ticks per second converted
// exactly and divided by the single-precision 10^9.
long double Ghz(std::int64_t ticksPerSecond) {
  // 10^9 is 2^9 * 1953125 and 1953125 fits the 24 significant bits of a float, so the
  // single-precision divisor is exactly 10^9. The only rounding left is that of the long double
  // quotient.
  return static_cast<long double>(ticksPerSecond) / 1e9f;
}

// One row of the format table. The text is the whole expected output, left padding and sign
// included; the label only serves the failure message.
struct TRealCase {
  const char* what;
  long double value;
  int width;
  int decimals;
  const char* text;
};

// The expected texts follow from two roundings: first to 18 significant digits, then half away
// from zero at the last decimal asked for. 1.005L is stored slightly below 1.005, but its 18
// digits are 1.00500000000000000, so the third decimal is a 5 and the text is 1.01. A single
// rounding of the stored value would give 1.00.
TEST(FormatRealTest, Cases) {
  const TRealCase cases[] = {
      // halves round away from zero on the decimal expansion
      {"0.125", 0.125L, 2, 2, "0.13"},
      {"9.996 carries", 9.996L, 2, 2, "10.00"},
      {"0.005 (binary just below the half)", 0.005L, 2, 2, "0.01"},
      {"2.894", 2.894L, 2, 2, "2.89"},
      {"123.456", 123.456L, 2, 2, "123.46"},
      {"1.005 (binary below the half)", 1.005L, 2, 2, "1.01"},
      {"2.675 (binary below the half)", 2.675L, 2, 2, "2.68"},
      {"0.015 (binary below the half)", 0.015L, 2, 2, "0.02"},
      {"0.994999", 0.994999L, 2, 2, "0.99"},
      // the frequency values
      {"3 195 000 000 Hz", Ghz(3195000000), 2, 2, "3.20"},
      {"1 005 000 000 Hz", Ghz(1005000000), 2, 2, "1.01"},
      {"999 999 999 Hz", Ghz(999999999), 2, 2, "1.00"},
      {"3 192 615 027 Hz", Ghz(3192615027), 2, 2, "3.19"},
      {"-1 Hz", Ghz(-1), 2, 2, "-0.00"},
      {"0 Hz", Ghz(0), 2, 2, "0.00"},
      {"-2 500 000 000 Hz", Ghz(-2500000000), 2, 2, "-2.50"},
      // the paces of the report
      {"pace 1/2", 1.0L / 2.0L, 2, 2, "0.50"},
      {"pace 2/3", 2.0L / 3.0L, 2, 2, "0.67"},
      {"pace 1/8", 1.0L / 8.0L, 2, 2, "0.13"},
      {"pace 10/4", 10.0L / 4.0L, 2, 2, "2.50"},
      {"pace 12/0.5", 12.0L / 0.5L, 2, 2, "24.00"},
      {"pace 1/3", 1.0L / 3.0L, 2, 2, "0.33"},
      // signs
      {"negative zero", -0.0L, 2, 2, "-0.00"},
      {"-0.001", -0.001L, 2, 2, "-0.00"},
      {"-0.0049", -0.0049L, 2, 2, "-0.00"},
      {"-0.005", -0.005L, 2, 2, "-0.01"},
      {"-1e-30", -1e-30L, 2, 2, "-0.00"},
      {"-2.894", -2.894L, 2, 2, "-2.89"},
      {"-9.996", -9.996L, 2, 2, "-10.00"},
      {"positive zero", 0.0L, 2, 2, "0.00"},
      {"tiny positive", std::numeric_limits<long double>::denorm_min(), 2, 2, "0.00"},
      // carries through every digit
      {"99.995", 99.995L, 2, 2, "100.00"},
      {"0.995", 0.995L, 2, 2, "1.00"},
      {"9.995", 9.995L, 2, 2, "10.00"},
      {"999.999", 999.999L, 2, 2, "1000.00"},
      {"999999999.995 (binary below the half)", 999999999.995L, 2, 2, "1000000000.00"},
      // the carry out of the 18 digits into a new leading digit: one ulp below
      // 1, 10 and 100 has 18 nines and more, and rounds at 18 digits to 1, 10, 100
      {"1 minus one ulp", std::nextafter(1.0L, 0.0L), 2, 2, "1.00"},
      {"10 minus one ulp", std::nextafter(10.0L, 0.0L), 2, 2, "10.00"},
      {"100 minus one ulp", std::nextafter(100.0L, 0.0L), 2, 2, "100.00"},
      {"1 minus one ulp, 20 decimals", std::nextafter(1.0L, 0.0L), 0, 20, "1.00000000000000000000"},
      {"100 minus one ulp, 20 decimals", std::nextafter(100.0L, 0.0L), 0, 20,
       "100.00000000000000000000"},
      {"-10 plus one ulp", std::nextafter(-10.0L, 0.0L), 2, 2, "-10.00"},
      // the 18-digit step decides: one ulp below 0.125 is 0.12499999999999999999322...,
      // whose 18 significant digits are 0.125000000000000000
      {"0.125 minus one ulp", std::nextafter(0.125L, 0.0L), 2, 2, "0.13"},
      {"0.124999999999999998", 0.125L - 2e-18L, 2, 2, "0.12"},
      // 0.12499999999999999953...: 18 digits reach the half, 19 would not
      {"0.12499999999999999953", 0.12499999999999999953L, 2, 2, "0.13"},
      {"0.12499999999999999947", 0.12499999999999999947L, 2, 2, "0.12"},
      {"0.0049999999999999999 (18 digits stay below the half)", 0.0049999999999999999L, 2, 2,
       "0.00"},
      {"0.00499999999999999", 0.00499999999999999L, 2, 2, "0.00"},
      {"2.895", 2.895L, 2, 2, "2.90"},
      {"2.894999999999999990", 2.89499999999999999L, 2, 2, "2.89"},
      // large values: no exponent, no grouping
      {"1e9", 1e9L, 2, 2, "1000000000.00"},
      {"4294967296", 4294967296.0L, 2, 2, "4294967296.00"},
      {"9876543210.125", 9876543210.125L, 2, 2, "9876543210.13"},
      {"9999999999.994", 9999999999.994L, 2, 2, "9999999999.99"},
      {"9999999999.996", 9999999999.996L, 2, 2, "10000000000.00"},
      {"1234567.891", 1234567.891L, 2, 2, "1234567.89"},
      // other widths pad on the left only, never cut
      {"width 8", 1.5L, 8, 2, "    1.50"},
      {"width 5 exact", 12.5L, 5, 2, "12.50"},
      {"width 4 short", 12.5L, 4, 2, "12.50"},
      {"width 0", 1.5L, 0, 2, "1.50"},
      {"width 7 negative", -1.5L, 7, 2, "  -1.50"},
      {"width 6 negative zero", -0.0L, 6, 2, " -0.00"},
      {"width 10 large", 123456.789L, 10, 2, " 123456.79"},
      // other decimals
      {"3 decimals", 0.0005L, 0, 3, "0.001"},
      {"4 decimals", 2.0L / 3.0L, 10, 4, "    0.6667"},
      {"1 decimal", 0.25L, 2, 1, "0.3"},
      {"1 decimal carry", 9.95L, 2, 1, "10.0"},
      {"6 decimals", 1.0L / 7.0L, 2, 6, "0.142857"},
  };
  for (const TRealCase& c : cases) {
    // A mismatch does not end the loop, so one run reports every row that disagrees.
    const std::string got = test::FormatReal(c.value, c.width, c.decimals);
    EXPECT_EQ(got, c.text) << c.what << ": FormatReal(" << c.width << ", " << c.decimals << ")";
  }
}

// The digits of the format agree with the exact value's 18-significant-digit
// rounding (printf %.17Le is exact and rounds to nearest even) followed by a
// half-up rounding at the second decimal, over a sweep of paces and
// frequencies.
TEST(FormatRealTest, AgreesWithAnIndependentDecimalExpansion) {
  // Builds the two-decimal text from printf's digits alone, without calling the format under test.
  // It applies no width: the shortest result, such as 0.50, has four characters, so the width of 2
  // used in the sweeps never pads.
  auto reference = [](long double v) {
    char buf[64];
    // The sign is taken off here and put back at the end, so that the fixed offsets into buf hold
    // for negative values too. One digit before the point and 17 after it make the 18 significant
    // digits.
    std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(v));
    // buf: d.ddddddddddddddddde[+-]xx -> digits and exponent
    std::string digits;
    digits += buf[0];
    // The 17 digits fill buf[2] to buf[18] and the e stands at buf[19], so the exponent with its
    // sign starts at buf[20]. For 2/3, buf is 6.66666666666666667e-01: the digits are
    // 666666666666666667 and exp10 is -1.
    digits.append(buf + 2, 17);
    const int exp10 = std::atoi(buf + 20);
    // value = 0.digits * 10^(exp10 + 1); place the point
    const int intDigits = exp10 + 1;
    std::string whole, frac;
    // Values below 1 get a whole part of 0 and one zero after the point for each place the
    // exponent lies below -1. 1/86400 is about 1.157e-05, so intDigits is -4 and frac begins
    // 00001157.
    if (intDigits <= 0) {
      whole = "0";
      frac = std::string(static_cast<std::size_t>(-intDigits), '0') + digits;
    } else if (static_cast<std::size_t>(intDigits) >= digits.size()) {
      whole = digits + std::string(static_cast<std::size_t>(intDigits) - digits.size(), '0');
    } else {
      whole = digits.substr(0, static_cast<std::size_t>(intDigits));
      frac = digits.substr(static_cast<std::size_t>(intDigits));
    }
    // Two decimals are kept and the third decides the rounding, so frac must have at least three
    // digits before it is indexed.
    frac.resize(std::max<std::size_t>(frac.size(), 3), '0');
    // The point is left out of kept so that a carry can run from the decimals straight into the
    // whole part.
    std::string kept = whole + frac.substr(0, 2);
    // One digit is enough for rounding half up, since whatever follows a 5 cannot turn it down.
    // For 0.999995, kept is 099 and the next digit is 9: both nines become 0, the leading 0
    // becomes 1, and 100 is read as 1.00.
    if (frac[2] >= '5') {
      std::size_t k = kept.size();
      while (k > 0 && kept[k - 1] == '9') kept[--k] = '0';
      if (k == 0) {
        // Reached only when every kept digit was a 9: 9.996 gives 999, then 000, then 1000, which
        // is 10.00.
        kept.insert(kept.begin(), '1');
      } else {
        ++kept[k - 1];
      }
    }
    // signbit, unlike a comparison with zero, also sees the sign of -0.0, which the format prints
    // as -0.00.
    std::string text = std::signbit(v) ? "-" : "";
    text += kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
    return text;
  };
  int checked = 0;
  for (int found = 1; found <= 200; ++found) {
    for (const long double seconds : {0.5L, 1.0L, 3.0L, 7.0L, 0.001L, 123.456L, 86400.0L}) {
      const long double pace = static_cast<long double>(found) / seconds;
      ASSERT_EQ(test::FormatReal(pace, 2, 2), reference(pace)) << found << " / " << seconds;
      ++checked;
    }
  }
  // The sweep straddles 10^9 Hz: 0.99999 must carry up to 1.00, while 1.00001 must round down to
  // the same text.
  for (std::int64_t hz = 999990000; hz <= 1000010000; hz += 1250) {
    ASSERT_EQ(test::FormatReal(Ghz(hz), 2, 2), reference(Ghz(hz))) << hz;
    ASSERT_EQ(test::FormatReal(Ghz(3 * hz + 7), 2, 2), reference(Ghz(3 * hz + 7))) << 3 * hz + 7;
    ++checked;
  }
  // Guards against a loop that silently stops covering its range: 200 * 7 paces and 17 frequency
  // steps count 1417.
  EXPECT_GT(checked, 1000);
}

// ---- The floating-point stops ------------------------------------------------

TEST(CheckedRealTest, ResultsWhenNothingStops) {
  EXPECT_EQ(RealDivide(1.0L, 8.0L), 0.125L);
  EXPECT_EQ(RealDivide(-3.0L, 2.0L), -1.5L);
  EXPECT_EQ(RealDivide(0.0L, 5.0L), 0.0L);
  EXPECT_EQ(RealDivide(static_cast<long double>(3195000000LL), 1e9f), 3195000000.0L / 1e9L);
  // Halves go to the even neighbour here, so 2.5 gives 2 and 3.5 gives 4, unlike the text format,
  // which rounds halves away from zero.
  EXPECT_EQ(RealToInt64(2.5L), 2);
  EXPECT_EQ(RealToInt64(3.5L), 4);
  EXPECT_EQ(RealToInt64(-2.5L), -2);
  EXPECT_EQ(RealToInt64(2.4999L), 2);
  EXPECT_EQ(RealToInt64(-7.6L), -8);
  EXPECT_EQ(RealToInt64(3192615027.0L), 3192615027LL);
  // Both ends of the int64 range are exact in a 64-bit significand and must convert; 2^63, one
  // more than the maximum, is among the stops below.
  EXPECT_EQ(RealToInt64(-9223372036854775808.0L), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(RealToInt64(9223372036854775807.0L), std::numeric_limits<std::int64_t>::max());
}

// A nonzero value divided by zero stops with 200, an overflowing result with 205, and 0 / 0, a NaN
// operand or a conversion outside int64 with 207.
TEST(CheckedRealTest, StopsWithTheFloatingPointRunErrors) {
  struct TCase {
    const char* what;
    void (*op)();
    int code;
  };
  const TCase cases[] = {
      {"1 / 0", [] { RealDivide(1.0L, 0.0L); }, 200},
      {"-5 / 0", [] { RealDivide(-5.0L, 0.0L); }, 200},
      {"0 / 0", [] { RealDivide(0.0L, 0.0L); }, 207},
      {"NaN / 1", [] { RealDivide(std::numeric_limits<long double>::quiet_NaN(), 1.0L); }, 207},
      {"max / 0.5 overflows", [] { RealDivide(LDBL_MAX, 0.5L); }, 205},
      {"max * 2 overflows", [] { RealMultiply(LDBL_MAX, 2.0L); }, 205},
      {"to int64: 1e30", [] { RealToInt64(1e30L); }, 207},
      {"to int64: 2^63", [] { RealToInt64(9223372036854775808.0L); }, 207},
      {"to int64: NaN", [] { RealToInt64(std::numeric_limits<long double>::quiet_NaN()); }, 207},
      {"to int64: -inf", [] { RealToInt64(-std::numeric_limits<long double>::infinity()); }, 207},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The stop ends the process, so each operation runs in a child. The text written first shows
    // that earlier console output still comes out, ahead of the report.
    const test::TChildResult r = test::RunInChild("", false, [&] {
      WriteText("pace: ");
      EndStatement();
      c.op();
    });
    EXPECT_EQ(r.exitCode, c.code) << "signal " << r.signal;
    EXPECT_EQ(r.output.substr(0, 6), "pace: ");
    // The report starts right after the six characters of the text written before the operation.
    EXPECT_TRUE(test::IsRunErrorReport(r.output.substr(6), c.code)) << r.output;
  }
}

}  // namespace
}  // namespace odls
