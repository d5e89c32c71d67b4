#include "io/run_file.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace odls::io {
namespace {

using json = nlohmann::ordered_json;

// SplitMix64: a fixed stream, so the draw is the same everywhere.
std::uint64_t Next(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// At most this many bytes of a value named in a message.
constexpr std::size_t kShown = 120;

std::string Shown(const json& value) {
  std::string text = value.dump();
  if (text.size() > kShown) text = text.substr(0, kShown) + "...";
  return text;
}

}  // namespace

std::vector<std::size_t> DrawForVerify(std::size_t count, std::size_t k) {
  std::vector<std::size_t> all(count);
  std::iota(all.begin(), all.end(), std::size_t{0});
  if (k >= count) return all;
  // The first k of a partial Fisher-Yates shuffle.
  std::uint64_t state = 0x6F646C73ull ^ count;
  for (std::size_t i = 0; i < k; ++i) {
    const std::size_t j = i + static_cast<std::size_t>(Next(state) % (count - i));
    std::swap(all[i], all[j]);
  }
  all.resize(k);
  std::sort(all.begin(), all.end());
  return all;
}

bool VerifyByRerun(const TVerifySource& units, std::size_t k, std::string& error) {
  for (const std::size_t i : DrawForVerify(units.Count, k)) {
    const json read = units.Read(i);
    const json rerun = units.Rerun(i);
    for (const auto& [key, value] : rerun.items()) {
      if (key == "seconds") continue;
      const json given = read.contains(key) ? read[key] : json();
      if (given == value) continue;
      error = units.Where(i) + ": \"" + key + "\" is " + Shown(given) +
              ", a rerun of the unit gives " + Shown(value);
      return false;
    }
  }
  return true;
}

}  // namespace odls::io
