/*
 * Ties a census run to its checkpoint file: opening takes back the units already recorded, and
 * each unit finished later is appended as one more line. Open comes first, since it fills the
 * resumed units and, index for index, the line each stood on. The checks across units and by rerun
 * use that pairing to point an error at a line of the file.
 */
#include "odls-census/checkpoint.h"

#include <algorithm>
#include <utility>

#include "io/run_file.h"
#include "odls-census/unit_file.h"

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kTag = "odls-census checkpoint";

json RunLine(int order, const io::TPart& part, std::size_t units) {
  return json{
      {"checkpoint", kTag}, {"order", order}, {"part", io::PartText(part)}, {"units", units}};
}

}  // namespace

TCheckpoint::TOpen TCheckpoint::Open(const std::string& path, int order, const io::TPart& part,
                                     std::size_t units, std::string& error) {
  const json runJson = RunLine(order, part, units);
  const TCheckpointFile::TReader read = [&](const std::string& text, std::size_t& keep,
                                            std::string& why) {
    // The whole first line has to match, so a file written with 40 units is refused by a run of 41
    // even when order and part agree.
    const THeaderCheck header = [&](const json& value, int& fileOrder, io::TPart& filePart,
                                    std::string& what) {
      if (!value.is_object() || !value.contains("checkpoint") || value["checkpoint"] != kTag) {
        what = "not a checkpoint file of odls-census";
        return false;
      }
      if (value != runJson) {
        what = "the checkpoint of another run (" + value.dump() + "), not of order " +
               std::to_string(order) + " part " + io::PartText(part);
        return false;
      }
      fileOrder = order;
      filePart = part;
      return true;
    };
    TUnitFile file;
    if (!ReadUnitFile(path, text, "checkpoint", header, TLastLine::kMayBeCut, file, why)) {
      return false;
    }
    // Reached only once the whole text has been accepted, so a refused file leaves both vectors as
    // they were.
    Resumed_ = std::move(file.Units);
    Lines_ = std::move(file.Lines);
    keep = file.WholeBytes;
    return true;
  };
  return File_.Open(path, runJson.dump() + "\n", read, error);
}

bool TCheckpoint::CheckAcross(const std::vector<TUnitResult>& all, std::string& error) const {
  std::size_t lacking = 0;
  std::size_t listing = 0;
  std::string why;
  if (CheckMainClassesAcross(all, lacking, listing, why)) return true;
  // The units run now are the engine's own, so one of the two was resumed.
  const auto lineOf = [this](const TUnitResult& unit) {
    for (std::size_t k = 0; k < Resumed_.size(); ++k) {
      if (Resumed_[k].Unit == unit.Unit) return Lines_[k];
    }
    // 0 stands for a unit that was not resumed and so has no line to name.
    return 0;
  };
  const int line = lineOf(all[lacking]);
  const int other = lineOf(all[listing]);
  error = File_.Path() + ":" + std::to_string(line != 0 ? line : other) + ": " + why + " (class " +
          std::to_string(all[listing].Unit.Class) +
          (other != 0 ? " on line " + std::to_string(other) : std::string(", run now,")) +
          " lists it)";
  return false;
}

bool TCheckpoint::Verify(std::size_t k, const TSearchOptions& search, std::string& error) const {
  // Sorted indexes make the i-th unit independent of the order of recording: positions 5, 2, 9 in
  // the file give 1, 0, 2.
  std::vector<std::size_t> order(Resumed_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return UnitPosition(Resumed_[a].Unit) < UnitPosition(Resumed_[b].Unit);
  });
  io::TVerifySource source;
  source.Count = order.size();
  source.Where = [&](std::size_t i) {
    return File_.Path() + ":" + std::to_string(Lines_[order[i]]);
  };
  source.Read = [&](std::size_t i) { return UnitToJson(Resumed_[order[i]]); };
  source.Rerun = [&](std::size_t i) {
    return UnitToJson(RunCensusUnit(Resumed_[order[i]].Unit, search));
  };
  return io::VerifyByRerun(source, k, error);
}

// The newline marks the line as whole; without it a later Open would drop the unit. Resumed_ does
// not grow here.
bool TCheckpoint::Record(const TUnitResult& unit, std::string& error) {
  return File_.Append(UnitToJson(unit).dump() + "\n", error);
}

}  // namespace odls::census::app
