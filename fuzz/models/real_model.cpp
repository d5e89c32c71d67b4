#include "models/real_model.h"

#include <cstring>
#include <vector>

namespace odls::model {
namespace {

// Non-negative big integer in base 10^9, least significant limb first.
using TBig = std::vector<std::uint32_t>;
constexpr std::uint32_t kBase = 1000000000u;

TBig BigFrom(std::uint64_t v) {
  TBig r;
  while (v != 0) {
    r.push_back(static_cast<std::uint32_t>(v % kBase));
    v /= kBase;
  }
  return r;
}

void BigMultiply(TBig& a, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : a) {
    std::uint64_t t = static_cast<std::uint64_t>(limb) * factor + carry;
    limb = static_cast<std::uint32_t>(t % kBase);
    carry = t / kBase;
  }
  while (carry != 0) {
    a.push_back(static_cast<std::uint32_t>(carry % kBase));
    carry /= kBase;
  }
}

std::string BigToString(const TBig& a) {
  if (a.empty()) return "";
  std::string s = std::to_string(a.back());
  for (std::size_t i = a.size() - 1; i-- > 0;) {
    std::string limb = std::to_string(a[i]);
    s.append(9 - limb.size(), '0');
    s += limb;
  }
  return s;
}

// Adds one unit at the last digit of a decimal digit string; true when the
// carry ran out of the top (the string is then 1 followed by zeros, one
// digit longer).
bool IncrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

}  // namespace

TExtended SplitExtended(long double value) {
  static_assert(sizeof(long double) >= 10, "needs the x86 80-bit extended type");
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  TExtended x{};
  std::memcpy(&x.significand, bytes, 8);
  std::uint16_t top = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
  x.negative = (top & 0x8000u) != 0;
  x.biasedExponent = static_cast<std::uint16_t>(top & 0x7FFFu);
  return x;
}

void ExactDecimal(long double value, std::string& digits, int& pointPosition) {
  TExtended x = SplitExtended(value);
  digits.clear();
  pointPosition = 0;
  if (x.significand == 0) return;
  // |value| = significand * 2^e, denormals using the smallest normal scale.
  int e = (x.biasedExponent == 0 ? 1 : x.biasedExponent) - 16383 - 63;
  TBig n = BigFrom(x.significand);
  if (e >= 0) {
    for (int left = e; left > 0; left -= 29) BigMultiply(n, 1u << (left < 29 ? left : 29));
    digits = BigToString(n);
    pointPosition = static_cast<int>(digits.size());
  } else {
    // significand * 2^e = significand * 5^-e / 10^-e.
    for (int left = -e; left > 0; left -= 13) {
      std::uint32_t power = 1;
      for (int k = 0; k < (left < 13 ? left : 13); ++k) power *= 5;
      BigMultiply(n, power);
    }
    digits = BigToString(n);
    pointPosition = static_cast<int>(digits.size()) + e;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

std::string ModelFormatReal(long double value, int width, int decimals) {
  TExtended x = SplitExtended(value);
  std::string digits;
  int point = 0;
  // Below 2^-300 (< 10^-90) neither rounding step can reach a visible
  // decimal for up to 80 decimals: every digit is 0.  Skipping the
  // expansion keeps denormals cheap.
  int unbiased = (x.biasedExponent == 0 ? 1 : x.biasedExponent) - 16383;
  if (x.significand != 0 && unbiased > -300) ExactDecimal(value, digits, point);

  // 1. 18 significant digits, ties to even.
  if (digits.size() > 18) {
    std::string kept = digits.substr(0, 18);
    char first = digits[18];
    bool restNonZero = digits.find_first_not_of('0', 19) != std::string::npos;
    bool up = first > '5' || (first == '5' && (restNonZero || (kept[17] - '0') % 2 == 1));
    if (up && IncrementDigits(kept)) {
      ++point;
      kept.pop_back();
    }
    digits = kept;
  }

  // 2. The fixed-point digits: integer part and d decimals, then the first
  //    dropped decimal decides.
  auto digitAt = [&](int index) -> char {  // index 0 = first digit of `digits`
    return index >= 0 && index < static_cast<int>(digits.size()) ? digits[index] : '0';
  };
  std::string fixed;  // integer digits followed by the decimals
  int integerDigits = point > 0 ? point : 1;
  for (int i = 0; i < integerDigits; ++i) fixed += digitAt(point - integerDigits + i);
  for (int k = 1; k <= decimals; ++k) fixed += digitAt(point + k - 1);
  if (digitAt(point + decimals) >= '5' && IncrementDigits(fixed)) ++integerDigits;

  std::string text = x.negative ? "-" : "";
  text.append(fixed, 0, integerDigits);
  if (decimals > 0) {
    text += '.';
    text.append(fixed, integerDigits, std::string::npos);
  }
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace odls::model
