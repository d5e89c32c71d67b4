/*
 * Reads the JSON result of one part and joins such parts into the units of the whole census.
 * ReadPartFile parses the text, checks each unit and then compares the units with the exact set
 * the part owns. MergeParts relies on that: it looks only at order, MOD and RES, and does not
 * check the units again. Much of the reading code serves the messages, which name the line of a
 * faulty unit although the parsed JSON no longer knows its lines.
 */
#include "census/app/merge.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

// Counts the newlines before the offset, so the first line is 1. The offset is clamped to the
// text, which lets callers pass the end, or npos for a string not found.
int LineAt(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 +
         static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

}  // namespace

bool ReadPartFile(const std::string& path, std::string_view text, TPartFile& part,
                  std::string& error) {
  part = TPartFile{};
  part.Path = path;
  json object;
  try {
    object = json::parse(text);
  } catch (const json::parse_error& e) {
    const int line = e.byte == 0 ? 1 : LineAt(text, e.byte - 1);
    std::string what = e.what();
    const std::size_t colon = what.find("syntax error");
    // Drops the library's prefix before "syntax error", as the message already has its own path
    // and line.
    if (colon != std::string::npos) what = what.substr(colon);
    error = path + ":" + std::to_string(line) + ": not JSON: " + what;
    return false;
  }
  // The line of each unit: the units are written one per line after the
  // line that opens "units".
  std::vector<int> unitLines;
  // This looks for the exact spelling with one blank. JSON laid out in another way is still read,
  // but its units may then have no lines of their own.
  const std::size_t opened = text.find("\"units\": [");
  if (opened != std::string_view::npos) {
    int line = LineAt(text, opened);
    std::size_t at = text.find('\n', opened);
    while (at != std::string_view::npos) {
      ++line;
      const std::size_t start = at + 1;
      at = text.find('\n', start);
      const std::size_t first = text.find_first_not_of(' ', start);
      // A blank line fails the test, because the first character that is not a space is then the
      // newline at `at`. On a last line without a newline, `at` is npos and the test still holds.
      if (first != std::string_view::npos && first < at && text[first] == '{') {
        unitLines.push_back(line);
      }
    }
  }
  try {
    if (!object.is_object() || !object.contains("part") || !object.contains("units")) {
      error = path +
              ":1: not the JSON result of a part (no \"part\" and \"units\": "
              "run the parts with --part RES/MOD --json)";
      return false;
    }
    // A missing "order", or a value of the wrong type here or in "part", throws and is reported by
    // the catch below.
    part.Order = object.at("order").get<int>();
    if (!IsValidOrder(part.Order)) {
      error = path + ":1: order " + std::to_string(part.Order) + " is outside 1..10";
      return false;
    }
    if (!ParsePart(object.at("part").get<std::string>(), part.Part)) {
      error = path + ":1: \"part\" is not RES/MOD with 0 <= RES < MOD";
      return false;
    }
    const json& units = object.at("units");
    if (!units.is_array()) {
      error = path + ":1: \"units\" is not a list";
      return false;
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
      TUnitResult unit;
      std::string why;
      if (!UnitFromJson(units[i], part.Order, unit, why)) {
        // The collected lines are used only if there is one for each unit; otherwise the index
        // could point to the wrong line or past the end.
        const int line = unitLines.size() == units.size() ? unitLines[i] : LineAt(text, opened);
        error = path + ":" + std::to_string(line) + ": " + why;
        return false;
      }
      part.Units.push_back(std::move(unit));
    }
  } catch (const json::exception& e) {
    error = path + ":1: " + e.what();
    return false;
  }
  // Exactly the units of its part.
  const std::vector<TCensusUnit> all = CensusUnits(part.Order);
  std::set<std::size_t> expected;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // For example, part 1/3 of seven units owns positions 1 and 4.
    if (InPart(i, part.Part)) expected.insert(i);
  }
  for (std::size_t i = 0; i < part.Units.size(); ++i) {
    const std::size_t position = static_cast<std::size_t>(
        std::find(all.begin(), all.end(), part.Units[i].Unit) - all.begin());
    const int line = unitLines.size() == part.Units.size() ? unitLines[i] : 1;
    // Erasing each position as it is met catches both cases at once: a unit of another part was
    // never in the set, and a repeated one has already left it.
    if (expected.erase(position) == 0) {
      error = path + ":" + std::to_string(line) + ": class " +
              std::to_string(part.Units[i].Unit.Class) + " piece " +
              std::to_string(part.Units[i].Unit.Piece) + " is not in part " + PartText(part.Part) +
              " or comes twice";
      return false;
    }
  }
  if (!expected.empty()) {
    error = path + ": part " + PartText(part.Part) + " lacks " + std::to_string(expected.size()) +
            " of its units (class " + std::to_string(all[*expected.begin()].Class) +
            " first): an unfinished part";
    return false;
  }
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
  // One slot for each RES, indexed directly; ParsePart has ensured MOD >= 1 and 0 <= RES < MOD.
  // The slots point into `parts`, which must stay unchanged meanwhile.
  std::vector<const TPartFile*> byRes(static_cast<std::size_t>(first.Part.Mod), nullptr);
  for (const TPartFile& part : parts) {
    if (part.Order != first.Order) {
      error = part.Path + ": a part of order " + std::to_string(part.Order) + ", " + first.Path +
              " is of order " + std::to_string(first.Order);
      return false;
    }
    if (part.Part.Mod != first.Part.Mod) {
      error = part.Path + ": part " + PartText(part.Part) + ", " + first.Path + " is part " +
              PartText(first.Part) + ": not parts of one run";
      return false;
    }
    // A reference to the slot itself, so the assignment below fills the table.
    const TPartFile*& slot = byRes[static_cast<std::size_t>(part.Part.Res)];
    if (slot != nullptr) {
      error = part.Path + ": part " + PartText(part.Part) + " again (also " + slot->Path + ")";
      return false;
    }
    slot = &part;
  }
  std::string missing;
  for (std::size_t res = 0; res < byRes.size(); ++res) {
    if (byRes[res] == nullptr) {
      missing += (missing.empty() ? "" : ", ") + std::to_string(res) + "/" +
                 std::to_string(first.Part.Mod);
    }
  }
  if (!missing.empty()) {
    error = "parts missing: " + missing;
    return false;
  }
  // The units follow RES, whatever the order of the files, but not the census order: 0/2 and 1/2
  // give positions 0, 2, 4 and then 1, 3, 5.
  for (const TPartFile* part : byRes) {
    units.insert(units.end(), part->Units.begin(), part->Units.end());
  }
  return true;
}

}  // namespace odls::census::app
