// The run-time error numbers the program stops with (RunError,
// run_error.h); each is also the exit code.  Read and write failures stop
// with the low 8 bits of the operating system's error code instead.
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

// A failed read or write stops with (its OS error code AND kErrorCodeMask),
// or with kErrorOsCodeLowBitsZero when those bits are all 0: a failure must
// never end the process with the exit code of a success.
constexpr int kErrorCodeMask = 0xFF;
constexpr int kErrorOsCodeLowBitsZero = 255;

}  // namespace odls
