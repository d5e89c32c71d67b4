// The real format as a string, for the tests and the fuzz targets.  The
// program itself only ever hands the text to the console (FormatRealTo).
#pragma once

#include <cstddef>
#include <string>

#include "runtime/real.h"

namespace odls::test {

inline thread_local std::string tRealText;

// The text FormatRealTo hands its sink, whole.
inline std::string FormatReal(long double value, int width, int decimals) {
  tRealText.clear();
  FormatRealTo(value, width, decimals,
               [](const char* text, std::size_t length) { tRealText.append(text, length); });
  return tRealText;
}

}  // namespace odls::test
