#include "runtime/real.h"

#include <cfloat>
#include <cmath>

#include "runtime/run_error.h"
#include "runtime/run_errors.h"

namespace odls {
namespace {

static_assert(LDBL_MANT_DIG <= 64, "the significand must fit in 64 bits");

// Big integers for the exact decimal expansion: little-endian limbs in base
// 10^9.  A finite long double is M * 2^k with M < 2^64 and -16445 <= k <=
// 16320, so M * 5^-k has at most 20 + 11495 digits and M * 2^k at most 4933:
// 1300 limbs hold either.
constexpr std::uint32_t kBase = 1000000000u;
constexpr int kMaxLimbs = 1300;

struct TBig {
  std::uint32_t limb[kMaxLimbs];
  int size;  // limbs in use; the top one is non-zero
};

void MultiplySmall(TBig& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (int k = 0; k < n.size; ++k) {
    const std::uint64_t t = static_cast<std::uint64_t>(n.limb[k]) * factor + carry;
    n.limb[k] = static_cast<std::uint32_t>(t % kBase);
    carry = t / kBase;
  }
  while (carry != 0) {
    n.limb[n.size++] = static_cast<std::uint32_t>(carry % kBase);
    carry /= kBase;
  }
}

// The magnitude rounded to 18 significant digits: digits[0..17] (the first
// non-zero unless the value is 0) times 10^exponent.
struct TDecimal18 {
  char digits[18];
  int exponent;
};

int DecimalWidth(std::uint32_t v) {
  int n = 1;
  for (; v >= 10; v /= 10) ++n;
  return n;
}

// Adds one unit in the last place of digits[0..n); true when the carry ran
// out of the top (all digits were 9 and are now 0).
bool IncrementDigits(char* digits, int n) {
  for (int k = n; k-- > 0;) {
    if (digits[k] != '9') {
      ++digits[k];
      return false;
    }
    digits[k] = '0';
  }
  return true;
}

// Exact expansion of M * 2^k, then rounding to 18 significant digits, to
// nearest with ties to even on the exact value.
TDecimal18 RoundTo18Digits(long double magnitude) {
  TDecimal18 d{};
  for (char& c : d.digits) c = '0';
  if (magnitude == 0) return d;
  int e = 0;
  const long double fraction = std::frexp(magnitude, &e);  // [0.5, 1)
  auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  int k = e - 64;  // magnitude == significand * 2^k exactly
  while ((significand & 1u) == 0) {
    significand >>= 1;
    ++k;
  }
  TBig n;
  n.size = 0;
  for (std::uint64_t rest = significand; rest != 0; rest /= kBase) {
    n.limb[n.size++] = static_cast<std::uint32_t>(rest % kBase);
  }
  int exponent = 0;  // of the last digit of n
  if (k >= 0) {
    for (; k >= 29; k -= 29) MultiplySmall(n, 1u << 29);
    if (k > 0) MultiplySmall(n, 1u << k);
  } else {
    // significand * 2^k == significand * 5^-k * 10^k
    exponent = k;
    int fives = -k;
    for (; fives >= 13; fives -= 13) MultiplySmall(n, 1220703125u);  // 5^13
    std::uint32_t rest = 1;
    for (; fives > 0; --fives) rest *= 5;
    MultiplySmall(n, rest);
  }
  // Walk the digits from the top: keep 18, note the first dropped digit and
  // whether any later one is non-zero.
  const int topWidth = DecimalWidth(n.limb[n.size - 1]);
  const int total = topWidth + 9 * (n.size - 1);
  int kept = 0;
  char first = '0';
  bool restNonZero = false;
  for (int li = n.size - 1; li >= 0; --li) {
    const int width = li == n.size - 1 ? topWidth : 9;
    std::uint32_t limb = n.limb[li];
    char text[9];
    for (int p = width; p-- > 0; limb /= 10) text[p] = static_cast<char>('0' + limb % 10);
    for (int p = 0; p < width; ++p) {
      if (kept < 18) {
        d.digits[kept++] = text[p];
      } else if (kept == 18) {
        first = text[p];
        ++kept;
      } else {
        restNonZero |= text[p] != '0';
      }
    }
  }
  d.exponent = exponent + total - 18;  // of digits[17]
  const bool lastOdd = ((d.digits[17] - '0') & 1) != 0;
  if (first > '5' || (first == '5' && (restNonZero || lastOdd))) {
    if (IncrementDigits(d.digits, 18)) {  // 999..9 + 1 = 1000..0, one digit up
      d.digits[0] = '1';
      ++d.exponent;
    }
  }
  return d;
}

// The unpadded text: sign, integer digits, point, decimals.  A long double
// below 1.2e4932 has at most 4933 integer digits.
constexpr int kMaxDecimals = 64;
struct TRealText {
  char text[1 + 4933 + 1 + 1 + kMaxDecimals];
  int length;
};

void BuildRealText(long double value, int decimals, TRealText& out) {
  out.length = 0;
  auto put = [&out](char c) { out.text[out.length++] = c; };
  auto putString = [&put](const char* s) {
    while (*s != '\0') put(*s++);
  };
  if (std::isnan(value)) return putString("NaN");
  if (std::isinf(value)) return putString(value < 0 ? "-Inf" : "Inf");
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  const TDecimal18 d = RoundTo18Digits(std::fabs(value));
  // Digit at 10^p of the 18-digit value, p from the top down to -decimals-1.
  auto digitAt = [&d](int p) -> char {
    const int index = 17 - (p - d.exponent);
    return index >= 0 && index < 18 ? d.digits[index] : '0';
  };
  // Rounding at the last decimal by the first dropped digit alone: collect
  // the kept digits 10^top .. 10^-decimals, then add one unit if the digit at
  // 10^-(decimals+1) is 5..9.
  const int top = d.exponent + 17 > 0 ? d.exponent + 17 : 0;
  char kept[4934 + kMaxDecimals + 1];
  int n = 0;
  kept[n++] = '0';  // room for a carry out of the top
  for (int p = top; p >= -decimals; --p) kept[n++] = digitAt(p);
  if (digitAt(-decimals - 1) >= '5') IncrementDigits(kept, n);
  if (std::signbit(value)) put('-');
  const int integerDigits = n - decimals;
  int lead = 0;
  while (lead + 1 < integerDigits && kept[lead] == '0') ++lead;
  for (int k = lead; k < integerDigits; ++k) put(kept[k]);
  if (decimals > 0) {
    put('.');
    for (int k = integerDigits; k < n; ++k) put(kept[k]);
  }
}

}  // namespace

void FormatRealTo(long double value, int width, int decimals, TTextSink sink) {
  TRealText t;
  BuildRealText(value, decimals, t);
  for (int pad = width - t.length; pad > 0; --pad) sink(" ", 1);
  sink(t.text, static_cast<std::size_t>(t.length));
}

long double RealDivide(long double a, long double b, SourceLocation where) {
  if (std::isnan(a) || std::isnan(b)) RunError(kErrorInvalidOperation, where);
  if (b == 0) RunError(a == 0 ? kErrorInvalidOperation : kErrorDivisionByZero, where);
  if (std::isinf(a) && std::isinf(b)) RunError(kErrorInvalidOperation, where);
  const long double q = a / b;
  if (std::isinf(q) && !std::isinf(a)) RunError(kErrorOverflow, where);
  return q;
}

long double RealMultiply(long double a, long double b, SourceLocation where) {
  if (std::isnan(a) || std::isnan(b)) RunError(kErrorInvalidOperation, where);
  const long double p = a * b;
  if (std::isnan(p)) RunError(kErrorInvalidOperation, where);  // infinity times zero
  if (std::isinf(p) && !std::isinf(a) && !std::isinf(b)) RunError(kErrorOverflow, where);
  return p;
}

std::int64_t RealToInt64(long double value, SourceLocation where) {
  if (!std::isfinite(value)) RunError(kErrorInvalidOperation, where);
  const long double rounded = std::nearbyint(value);  // the current mode: to nearest, ties to even
  constexpr long double kTwo63 = 9223372036854775808.0L;
  if (rounded >= kTwo63 || rounded < -kTwo63) RunError(kErrorInvalidOperation, where);
  return static_cast<std::int64_t>(rounded);
}

void SetExtendedPrecision() {
#if defined(__i386__) && defined(__GNUC__)
  std::uint16_t control = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(control));
  control = static_cast<std::uint16_t>(control | 0x0300u);  // PC = 11: 64-bit significand
  __asm__ __volatile__("fldcw %0" : : "m"(control));
#endif
}

}  // namespace odls
