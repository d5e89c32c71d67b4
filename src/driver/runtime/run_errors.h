// The run-time error numbers the program stops with (RunError, console.h);
// each is also the exit code.  Read and write failures stop with the low 8
// bits of the operating system's error code instead.
#pragma once

namespace odls {

constexpr int kErrorInputNotOpen = 104;      // standard input is not open
constexpr int kErrorOutputNotOpen = 105;     // standard output is not open
constexpr int kErrorInvalidNumber = 106;     // the choice is not a valid integer
constexpr int kErrorDivisionByZero = 200;    // real division of a nonzero value by zero
constexpr int kErrorOutOfMemory = 203;       // an allocation failed
constexpr int kErrorOverflow = 205;          // a real result out of range
constexpr int kErrorInvalidOperation = 207;  // 0 / 0, a NaN, a real out of integer range
constexpr int kErrorInvariant = 227;         // an internal invariant check failed

}  // namespace odls
