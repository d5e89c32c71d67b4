// The parts of a merge (run_file.h), a library of their own
// (odls_run_merge): odls-mates, whose merges may leave parts out, links
// none of it.
#include <limits>

#include "io/run_file.h"

namespace odls::io {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

}  // namespace

bool TPartSet::Add(const TPart& part, const std::string& path, std::string& error) {
  if (Paths_.empty()) {
    First_ = path;
    FirstPart_ = part;
    ByRes_.assign(static_cast<std::size_t>(part.Mod), kNone);
  }
  if (part.Mod != FirstPart_.Mod) {
    error = path + ": part " + PartText(part) + ", " + First_ + " is part " + PartText(FirstPart_) +
            ": not parts of one run";
    return false;
  }
  std::size_t& slot = ByRes_[static_cast<std::size_t>(part.Res)];
  if (slot != kNone) {
    error = path + ": part " + PartText(part) + " again (also " + Paths_[slot] + ")";
    return false;
  }
  slot = Paths_.size();
  Paths_.push_back(path);
  return true;
}

std::string TPartSet::Missing() const {
  std::string missing;
  for (std::size_t res = 0; res < ByRes_.size(); ++res) {
    if (ByRes_[res] == kNone) {
      missing +=
          (missing.empty() ? "" : ", ") + std::to_string(res) + "/" + std::to_string(ByRes_.size());
    }
  }
  return missing;
}

}  // namespace odls::io
