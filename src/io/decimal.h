// The one rule for the numbers that the programs read from their command
// lines and their part names: decimal digits alone, no sign, blank or base
// prefix; leading zeros are read as decimal (010 is ten, 08 is eight),
// never octal.  Header-only, so that the readers of every io library share
// it without linking the command line.
#pragma once

#include <cstdint>
#include <string_view>

namespace odls::cli {

// kTooLarge: digits past 2^64 - 1.
enum class TNumber { kOk, kNotDecimal, kTooLarge };

inline TNumber ReadDecimal(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return TNumber::kNotDecimal;
  std::uint64_t got = 0;
  bool tooLarge = false;
  for (char c : text) {
    if (c < '0' || c > '9') return TNumber::kNotDecimal;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (got > (UINT64_MAX - digit) / 10) tooLarge = true;
    if (!tooLarge) got = got * 10 + digit;
  }
  if (tooLarge) return TNumber::kTooLarge;
  value = got;
  return TNumber::kOk;
}

}  // namespace odls::cli
