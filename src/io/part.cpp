/*
 * Tests whether a position falls in a part and turns parts into RES/MOD text and back. ParsePart
 * reads both halves through ParseDecimal, which narrows the shared 64-bit reader to int.
 */
#include "io/part.h"

#include <cstdint>
#include <limits>

#include "io/decimal.h"

namespace odls::io {

bool InPart(std::size_t position, const TPart& part) {
  return position % static_cast<std::size_t>(part.Mod) == static_cast<std::size_t>(part.Res);
}

std::string PartText(const TPart& part) {
  return std::to_string(part.Res) + "/" + std::to_string(part.Mod);
}

bool ParsePart(std::string_view text, TPart& part) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  TPart got;
  // A second slash stays in the MOD half and is refused there as no digit; 3/4 passes, 4/4 and 0/0
  // do not.
  if (!ParseDecimal(text.substr(0, slash), got.Res) ||
      !ParseDecimal(text.substr(slash + 1), got.Mod) || got.Mod < 1 || got.Res >= got.Mod) {
    return false;
  }
  part = got;
  return true;
}

bool ParseDecimal(std::string_view text, int& value) {
  std::uint64_t got = 0;
  if (cli::ReadDecimal(text, got) != cli::TNumber::kOk ||
      got > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    return false;
  }
  value = static_cast<int>(got);
  return true;
}

}  // namespace odls::io
