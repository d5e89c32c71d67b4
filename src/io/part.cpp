#include "io/part.h"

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
  TPart got;
  if (!ParseDecimal(text.substr(0, slash), got.Res) ||
      !ParseDecimal(text.substr(slash + 1), got.Mod) || got.Mod < 1 || got.Res >= got.Mod) {
    return false;
  }
  part = got;
  return true;
}

bool ParseDecimal(std::string_view text, int& value) {
  if (text.empty() || text.size() > 9) return false;
  int got = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    got = got * 10 + (c - '0');
  }
  value = got;
  return true;
}

}  // namespace odls::census::app
