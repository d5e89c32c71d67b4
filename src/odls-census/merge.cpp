/*
 * Reads the JSON lines of part files back into unit results and refuses what does not add up to
 * one census run. ReadPartFile proves one file complete and its header true to its units.
 * MergeParts then joins the parts in RES order and checks the main classes across them, and
 * VerifyParts runs a sample of the units again. TPartFile carries Units and Lines in step, so that
 * a fault found late can still be named as PATH:LINE. Failures come back as false with a message
 * in `error`.
 */
#include "odls-census/merge.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "io/run_file.h"
#include "odls-census/results.h"
#include "odls-census/unit_file.h"

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

// Line 1 of a part file: the census object of the part, with "part" and
// the number of unit lines that follow.
bool PartHeader(std::string_view text, const json& value, int& order, io::TPart& part,
                std::string& why) {
  if (value.is_discarded()) {
    // One JSON object over many lines: the layout of earlier builds (the
    // units in its list "units"), or the results of a whole run.
    const json whole = json::parse(text, nullptr, false);
    if (whole.is_object() && whole.contains("part") && whole.contains("units") &&
        whole["units"].is_array()) {
      why = "the results of a part in the older layout (one JSON object): run the part again";
      return false;
    }
    if (!whole.is_object()) {
      why = "not a line of a part file (not JSON)";
      return false;
    }
  }
  // Asked before the test for "part" and "units", so that a checkpoint given by mistake is named
  // as one.
  if (value.is_object() && value.contains("checkpoint")) {
    why = "a checkpoint, not the results of a part (run the parts with --part RES/MOD --json)";
    return false;
  }
  if (!value.is_object() || !value.contains("part") || !value.contains("units")) {
    why =
        "not the JSON result of a part (no \"part\" and \"units\": "
        "run the parts with --part RES/MOD --json)";
    return false;
  }
  // A missing "order" becomes null here and is refused below, shown as null in the message.
  const json orderValue = value.contains("order") ? value["order"] : json();
  // The range is tested in 64 bits before the value is narrowed to int: 4294967304 would otherwise
  // be able to pass as order 8.
  if (!orderValue.is_number_unsigned() || orderValue.get<std::uint64_t>() > kMaxOrder ||
      !IsValidOrder(orderValue.get<int>())) {
    why = "\"order\" " + orderValue.dump() + " is not an order from 1 to 10";
    return false;
  }
  order = orderValue.get<int>();
  // The type is asked first because get<std::string>() throws on a value that is no string.
  if (!value["part"].is_string() || !io::ParsePart(value["part"].get<std::string>(), part)) {
    why = "\"part\" is not RES/MOD with 0 <= RES < MOD";
    return false;
  }
  // Just the type is settled here; ReadPartFile compares the number with the lines once they have
  // been read.
  if (!value["units"].is_number_unsigned()) {
    why = "\"units\" is not the number of unit lines";
    return false;
  }
  return true;
}

}  // namespace

bool ReadPartFile(const std::string& path, std::string_view text, TPartFile& part,
                  std::string& error) {
  // Starts from an empty result, so a TPartFile used before leaves nothing behind. Units and Lines
  // are filled at the very end: after a failure they are empty, though Path and perhaps Order and
  // Part are set.
  part = TPartFile{};
  part.Path = path;
  TUnitFile file;
  const THeaderCheck header = [text](const json& value, int& order, io::TPart& p,
                                     std::string& why) {
    return PartHeader(text, value, order, p, why);
  };
  if (!ReadUnitFile(path, text, "part", header, TLastLine::kWhole, file, error)) return false;
  part.Order = file.Order;
  part.Part = file.Part;
  // Exactly the units of its part: the reader took only units of the part,
  // each once, so any one missing shows in the count.
  const std::vector<TCensusUnit> all = CensusUnits(part.Order);
  std::vector<bool> held(all.size(), false);
  // `held` is indexed by UnitPosition, which has to number the units in the order of CensusUnits;
  // the loop below relies on the same numbering for InPart.
  for (const TUnitResult& u : file.Units) held[UnitPosition(u.Unit)] = true;
  std::size_t expected = 0;
  const TCensusUnit* firstMissing = nullptr;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!io::InPart(i, part.Part)) continue;
    ++expected;
    if (!held[i] && firstMissing == nullptr) firstMissing = &all[i];
  }
  if (firstMissing != nullptr) {
    // The units held are distinct and belong to the part, so the difference is the number missing:
    // 12 expected and 10 read gives "lacks 2".
    error = path + ": part " + io::PartText(part.Part) + " lacks " +
            std::to_string(expected - file.Units.size()) + " of its units (class " +
            std::to_string(firstMissing->Class) + " first): an unfinished part";
    return false;
  }
  if (file.Header["units"].get<std::uint64_t>() != file.Units.size()) {
    error = path + ":1: \"units\" is " + file.Header["units"].dump() + ", the file holds " +
            std::to_string(file.Units.size()) + " unit lines";
    return false;
  }
  // The header's figures: those its units make, but for the seconds (the
  // wall clock of the part's run).
  TCensusTotals totals;
  std::string why;
  if (!CombineCensus(part.Order, file.Units, totals, &why)) {
    error = path + ": " + why;
    return false;
  }
  // The header is rebuilt by the function that writes it and parsed back, so both sides of the
  // comparison went through the same text form. An empty unit list leaves the header line alone.
  const json made = json::parse(PartJsonLines(totals, 0, part.Part, {}), nullptr, false);
  for (const auto& [key, value] : made.items()) {
    // These keys cannot be compared: the rebuilt header was given 0 seconds and no units. The
    // count was compared above.
    if (key == "seconds" || key == "units" || key == "part") continue;
    // A key the file lacks becomes null and so differs from what is wanted. The loop walks the
    // rebuilt keys, so a key found just in the file is not looked at.
    json given = file.Header.contains(key) ? file.Header[key] : json();
    json want = value;
    // Times are taken out of the rows on both sides before comparing. A row that is no object
    // stays as it is and makes the arrays differ.
    if (key == "classes" && given.is_array()) {
      for (json& row : given) {
        if (row.is_object()) row.erase("seconds");
      }
      for (json& row : want) row.erase("seconds");
    }
    if (given == want) continue;
    if (key != "classes") {
      error = path + ":1: \"" + key + "\" is " + given.dump().substr(0, 40) + ", its units make " +
              want.dump();
      return false;
    }
    std::size_t row = 0;
    // Finds the first row that differs. If 3 rows are wanted and the file has these and a fourth,
    // `row` stops at 3 and the message says "past 3"; if "classes" is no array, it stays 0 and
    // names the first wanted class.
    while (row < want.size() && given.is_array() && row < given.size() && given[row] == want[row]) {
      ++row;
    }
    error = path + ":1: \"classes\" is not what its units make (from the row of class " +
            (row < want.size() ? want[row]["index"].dump() : "past " + std::to_string(row)) + ")";
    return false;
  }
  part.Units = std::move(file.Units);
  part.Lines = std::move(file.Lines);
  return true;
}

bool MergeParts(const std::vector<TPartFile>& parts, std::vector<TUnitResult>& units,
                std::string& error) {
  units.clear();
  if (parts.empty()) {
    error = "no parts to merge";
    return false;
  }
  const TPartFile& first = parts.front();
  io::TPartSet set;
  for (const TPartFile& part : parts) {
    if (part.Order != first.Order) {
      error = part.Path + ": a part of order " + std::to_string(part.Order) + ", " + first.Path +
              " is of order " + std::to_string(first.Order);
      return false;
    }
    if (!set.Add(part.Part, part.Path, error)) return false;
  }
  const std::string missing = set.Missing();
  if (!missing.empty()) {
    error = "parts missing: " + missing;
    return false;
  }
  // Joining by RES makes the result independent of the order in which the files were named.
  std::vector<const TPartFile*> byRes;
  for (const std::size_t i : set.ByRes()) byRes.push_back(&parts[i]);
  std::vector<std::string> where;  // "PATH:LINE" of each unit
  // `units` and `where` grow in step, so where[i] is the source line of units[i]; the message
  // below depends on it.
  for (const TPartFile* part : byRes) {
    units.insert(units.end(), part->Units.begin(), part->Units.end());
    for (int line : part->Lines) where.push_back(part->Path + ":" + std::to_string(line));
  }
  std::size_t lacking = 0;
  std::size_t listing = 0;
  std::string why;
  // On failure `lacking` and `listing` are positions in `units`: the unit at fault and the one
  // whose list names it.
  if (!CheckMainClassesAcross(units, lacking, listing, why)) {
    error = where[lacking] + ": " + why + " (class " + std::to_string(units[listing].Unit.Class) +
            " lists it in " + where[listing] + ")";
    // A failed merge hands back no units, so a caller cannot go on with a set that failed the
    // check.
    units.clear();
    return false;
  }
  return true;
}

bool VerifyParts(const std::vector<TPartFile>& parts, std::size_t k, const TSearchOptions& search,
                 std::string& error) {
  // Points at a unit inside `parts` instead of copying it; `parts` must stay unchanged while these
  // are in use.
  struct TAt {
    const TPartFile* Part;
    std::size_t Index;
  };
  std::vector<TAt> units;
  for (const TPartFile& part : parts) {
    for (std::size_t i = 0; i < part.Units.size(); ++i) units.push_back({&part, i});
  }
  const auto unitOf = [&units](std::size_t i) -> const TUnitResult& {
    return units[i].Part->Units[units[i].Index];
  };
  // Sorted by unit position, so that index i means the same unit whatever the order of the files,
  // and the draw does not depend on it.
  std::sort(units.begin(), units.end(), [](const TAt& a, const TAt& b) {
    return UnitPosition(a.Part->Units[a.Index].Unit) < UnitPosition(b.Part->Units[b.Index].Unit);
  });
  io::TVerifySource source;
  source.Count = units.size();
  source.Where = [&units](std::size_t i) {
    return units[i].Part->Path + ":" + std::to_string(units[i].Part->Lines[units[i].Index]);
  };
  source.Read = [&](std::size_t i) { return UnitToJson(unitOf(i)); };
  // The fresh result passes through UnitToJson like the recorded one, so the two are compared key
  // by key in the same form. The lambdas hold references to locals, so `source` must not outlive
  // this call.
  source.Rerun = [&](std::size_t i) { return UnitToJson(RunCensusUnit(unitOf(i).Unit, search)); };
  return io::VerifyByRerun(source, k, error);
}

}  // namespace odls::census::app
