/*
 * Deals positions out to the parts by their remainder modulo MOD, and converts a part to and from
 * its RES/MOD text.
 */
#include "census/app/part.h"

namespace odls::census::app {

bool InPart(std::size_t position, const TPart& part) {
  return position % static_cast<std::size_t>(part.Mod) == static_cast<std::size_t>(part.Res);
}

std::string PartText(const TPart& part) {
  return std::to_string(part.Res) + "/" + std::to_string(part.Mod);
}

bool ParsePart(std::string_view text, TPart& part) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  const auto decimal = [](std::string_view digits, int& value) {
    // Nine digits stay below 2^31, so the sum cannot overflow a 32-bit int.
    if (digits.empty() || digits.size() > 9) return false;
    value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return true;
  };
  TPart got;
  // "1/2/3" fails here, because the second slash is not a digit.
  if (!decimal(text.substr(0, slash), got.Res) || !decimal(text.substr(slash + 1), got.Mod) ||
      got.Mod < 1 || got.Res >= got.Mod) {
    return false;
  }
  part = got;
  return true;
}

}  // namespace odls::census::app
