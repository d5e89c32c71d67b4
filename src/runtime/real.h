// Extended-precision reals: the fixed-point text format and the checked
// arithmetic that stands in for unmasked floating-point exceptions, which
// stops through the run-time error stop (run_error.h).
//
// All real arithmetic of the program is in `long double`, which on x86 is the
// 80-bit extended type (64-bit significand, round to nearest even).  The
// floating-point stops are made by tests before each division and conversion:
//   200 division by zero, 205 overflow, 207 invalid operation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/source_location.h"

namespace odls {

// Hands `sink`, in pieces and without allocating, the fixed-point text of
// `value` with exactly `decimals` decimals, padded on the left with blanks
// to `width` characters (never cut):
//   * "-" when the sign bit is set (so -0.00 exists), no "+";
//   * the magnitude is first rounded to 18 significant decimal digits (to
//     nearest, ties to even, on the exact binary value), then that digit
//     string is rounded at the d-th decimal by its first dropped digit alone
//     (5..9 up, with carry; 0..4 cut);
//   * at least one integer digit, never an exponent.
// 0.125 -> "0.13", 9.996 -> "10.00", 2.894 -> "2.89".
// Values that are not finite are never formatted by the program (the checked
// arithmetic stops first); they give "NaN" / "Inf" / "-Inf" here.
// Decimals above 64 are taken as 64.  The console writes reals this way,
// inside the search too.
using TTextSink = void (*)(const char* text, std::size_t length);
void FormatRealTo(long double value, int width, int decimals, TTextSink sink);

// a / b, stopping with 200 (b == 0, a != 0), 207 (both 0, or a NaN operand)
// or 205 (a finite quotient out of range).
long double RealDivide(long double a, long double b,
                       SourceLocation where = SourceLocation::current());

// a * b, stopping with 207 for a NaN operand and 205 on overflow.
long double RealMultiply(long double a, long double b,
                         SourceLocation where = SourceLocation::current());

// Rounds to the nearest signed 64-bit integer, ties to even; 207 when the
// value is not finite or out of range (the x87 invalid-operation case).
std::int64_t RealToInt64(long double value, SourceLocation where = SourceLocation::current());

// Sets the x87 precision control of the calling thread to the 64-bit
// significand (round to nearest unchanged) on 32-bit x86, where a thread the
// OS starts may run at 53 bits (Windows threads do); does nothing elsewhere.
// Every thread that computes with long double calls it first.
void SetExtendedPrecision();

}  // namespace odls
