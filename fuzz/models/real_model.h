// A reference model of the fixed-point real format, written from the
// formatting rule alone (it shares no code with real.cpp): the exact decimal
// expansion of the extended-precision value is made with big-integer
// arithmetic, then
//   1. rounded to 18 significant digits, to nearest with ties to even;
//   2. rounded at the d-th decimal by the first dropped digit alone
//      (5..9 up with carry, 0..4 cut);
//   3. written as [-]int.frac ("-" whenever the sign bit is set, at least one
//      integer digit, a point only when d > 0), padded on the left with
//      blanks to `width` characters.
// Only finite values; x86 80-bit extended long double.
#pragma once

#include <cstdint>
#include <string>

namespace odls::model {

// The parts of an 80-bit extended value.
struct TExtended {
  bool negative;
  std::uint16_t biasedExponent;  // 0..0x7FFE for finite values
  std::uint64_t significand;     // explicit integer bit; 0 for zero
};

TExtended SplitExtended(long double value);

std::string ModelFormatReal(long double value, int width, int decimals);

// The exact decimal expansion of |value|: the digits without leading zeros
// ("" for zero) and the decimal exponent p with |value| = 0.DIGITS * 10^p.
// Exposed for tests of the model itself.
void ExactDecimal(long double value, std::string& digits, int& pointPosition);

}  // namespace odls::model
