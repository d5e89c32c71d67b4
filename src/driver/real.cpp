#include "driver/real.h"

#include <cfloat>
#include <cmath>
#include <string_view>
#include <vector>

#include "driver/console.h"

// GCC 12 reports false -Wrestrict overlaps inside std::string's own inlined
// copies at -O2 (GCC bug 105329); the code below only appends and resizes.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace odls {
namespace {

static_assert(LDBL_MANT_DIG <= 64, "the significand must fit in 64 bits");

// The exact decimal expansion of a finite non-negative long double:
// value == digits * 10^exponent, digits without leading zeros ("0" for 0).
struct TDecimal {
  std::string digits;
  int exponent = 0;
};

// Little-endian base-10^9 big integer helpers, enough for M * 2^k and M * 5^k.
using TBig = std::vector<std::uint32_t>;
constexpr std::uint32_t kBase = 1000000000u;

void MultiplySmall(TBig& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : n) {
    const std::uint64_t t = static_cast<std::uint64_t>(limb) * factor + carry;
    limb = static_cast<std::uint32_t>(t % kBase);
    carry = t / kBase;
  }
  while (carry != 0) {
    n.push_back(static_cast<std::uint32_t>(carry % kBase));
    carry /= kBase;
  }
}

std::string ToDigits(const TBig& n) {
  std::string s = std::to_string(n.back());
  for (std::size_t k = n.size() - 1; k-- > 0;) {
    const std::string limb = std::to_string(n[k]);
    s.append(9 - limb.size(), '0');
    s += limb;
  }
  return s;
}

TDecimal ExactDecimal(long double magnitude) {
  if (magnitude == 0) return {"0", 0};
  int e = 0;
  const long double fraction = std::frexp(magnitude, &e);  // [0.5, 1)
  auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  int k = e - 64;  // magnitude == significand * 2^k exactly
  while ((significand & 1u) == 0) {
    significand >>= 1;
    ++k;
  }
  TBig n{static_cast<std::uint32_t>(significand % kBase),
         static_cast<std::uint32_t>((significand / kBase) % kBase),
         static_cast<std::uint32_t>(significand / kBase / kBase)};
  while (n.size() > 1 && n.back() == 0) n.pop_back();
  TDecimal d;
  if (k >= 0) {
    for (; k >= 29; k -= 29) MultiplySmall(n, 1u << 29);
    if (k > 0) MultiplySmall(n, 1u << k);
    d.exponent = 0;
  } else {
    // significand * 2^k == significand * 5^-k * 10^k
    d.exponent = k;
    int fives = -k;
    for (; fives >= 13; fives -= 13) MultiplySmall(n, 1220703125u);  // 5^13
    std::uint32_t rest = 1;
    for (; fives > 0; --fives) rest *= 5;
    MultiplySmall(n, rest);
  }
  d.digits = ToDigits(n);
  return d;
}

// `text` with `fill` added on the left up to `size` characters.
std::string PadLeft(const std::string& text, std::size_t size, char fill) {
  std::string padded;
  padded.reserve(size);
  padded.append(size - text.size(), fill);
  padded.append(text);
  return padded;
}

// Adds one unit in the last place of a digit string; returns true when the
// carry ran out of the top (the string became 1000...0 with one digit more).
bool IncrementDigits(std::string& digits) {
  for (std::size_t k = digits.size(); k-- > 0;) {
    if (digits[k] != '9') {
      ++digits[k];
      return false;
    }
    digits[k] = '0';
  }
  digits = PadLeft(digits, digits.size() + 1, '1');
  return true;
}

// Rounds to 18 significant digits, to nearest with ties to even on the exact
// value.
void RoundToSignificant(TDecimal& d) {
  constexpr std::size_t kKeep = 18;
  if (d.digits.size() <= kKeep) return;
  const std::size_t dropped = d.digits.size() - kKeep;
  const char first = d.digits[kKeep];
  bool restNonZero = false;
  for (std::size_t k = kKeep + 1; k < d.digits.size(); ++k) restNonZero |= d.digits[k] != '0';
  d.digits.resize(kKeep);
  d.exponent += static_cast<int>(dropped);
  const bool lastOdd = ((d.digits.back() - '0') & 1) != 0;
  if (first > '5' || (first == '5' && (restNonZero || lastOdd))) {
    if (IncrementDigits(d.digits)) {
      d.digits.pop_back();
      ++d.exponent;
    }
  }
}

}  // namespace

std::string FormatReal(long double value, int width, int decimals) {
  std::string text;
  if (std::isnan(value)) {
    text = "NaN";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-Inf" : "Inf";
  } else {
    if (decimals < 0) decimals = 0;
    TDecimal d = ExactDecimal(std::fabs(value));
    RoundToSignificant(d);
    // Align so the last digit stands at 10^-(decimals+1): the first dropped
    // digit alone decides the rounding at the last kept decimal.
    const int guard = -(decimals + 1);
    if (d.exponent > guard) {
      d.digits.append(static_cast<std::size_t>(d.exponent - guard), '0');
    } else if (d.exponent < guard) {
      const auto cut = static_cast<std::size_t>(guard - d.exponent);
      d.digits.resize(cut >= d.digits.size() ? 0 : d.digits.size() - cut);
    }
    const char first = d.digits.empty() ? '0' : d.digits.back();
    if (!d.digits.empty()) d.digits.pop_back();
    if (d.digits.empty()) d.digits = "0";
    if (first >= '5') IncrementDigits(d.digits);
    const auto fractional = static_cast<std::size_t>(decimals);
    if (d.digits.size() < fractional + 1) {
      d.digits = PadLeft(d.digits, fractional + 1, '0');
    }
    std::size_t lead = 0;
    while (lead + fractional + 1 < d.digits.size() && d.digits[lead] == '0') ++lead;
    if (std::signbit(value)) text = "-";
    const std::string_view all = d.digits;
    text += all.substr(lead, all.size() - fractional - lead);
    if (fractional > 0) {
      text += '.';
      text += all.substr(all.size() - fractional);
    }
  }
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
    text = PadLeft(text, static_cast<std::size_t>(width), ' ');
  }
  return text;
}

long double RealDivide(long double a, long double b, std::source_location where) {
  if (std::isnan(a) || std::isnan(b)) RunError(207, where);
  if (b == 0) RunError(a == 0 ? 207 : 200, where);
  if (std::isinf(a) && std::isinf(b)) RunError(207, where);
  const long double q = a / b;
  if (std::isinf(q) && !std::isinf(a)) RunError(205, where);
  return q;
}

long double RealMultiply(long double a, long double b, std::source_location where) {
  if (std::isnan(a) || std::isnan(b)) RunError(207, where);
  const long double p = a * b;
  if (std::isnan(p)) RunError(207, where);  // infinity times zero
  if (std::isinf(p) && !std::isinf(a) && !std::isinf(b)) RunError(205, where);
  return p;
}

std::int64_t RealToInt64(long double value, std::source_location where) {
  if (!std::isfinite(value)) RunError(207, where);
  const long double rounded = std::nearbyint(value);  // the current mode: to nearest, ties to even
  constexpr long double kTwo63 = 9223372036854775808.0L;
  if (rounded >= kTwo63 || rounded < -kTwo63) RunError(207, where);
  return static_cast<std::int64_t>(rounded);
}

}  // namespace odls
