// The files of the census of pairs (pairs_file.h).
#include "odls-mates/pairs_file.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "mates/mates.h"
#include "squares/squares.h"

namespace odls::mates::app {
namespace {

// A JSON integer from 0: parsed text holds it unsigned, a value built in
// memory may hold it signed.
bool Count(const json& value, std::uint64_t& count) {
  // Parsed counts from 0 up take this branch, so values above the signed 64-bit maximum are read
  // without wrapping.
  if (value.is_number_unsigned()) {
    count = value.get<std::uint64_t>();
    return true;
  }
  // The type is tested before the value is read as signed. A number written as 3.0 or 3e0 is held
  // as floating point and fails here, as do strings, null and negatives.
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0) return false;
  count = static_cast<std::uint64_t>(value.get<std::int64_t>());
  return true;
}

// Reads in.at(key), which throws when the key is absent, so UnitFromJson compares the key set
// before its first call. On failure the reason names the key.
bool Member(const json& in, const char* key, std::uint64_t& count, std::string& error) {
  if (Count(in.at(key), count)) return true;
  error = std::string("\"") + key + "\" is not a count";
  return false;
}

// Sets the reason and returns false, so a failed check can leave UnitFromJson in one statement.
bool Fail(std::string& error, const std::string& why) {
  error = why;
  return false;
}

std::string Number(std::uint64_t value) { return std::to_string(value); }

// Seconds with three decimals, as odls-census writes them.
std::string SecondsText(double seconds) {
  // snprintf cuts at the buffer's end; 32 bytes hold up to 27 characters before the point.
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

}  // namespace

TPairsRun RunOf(const TPairsCensus& census) {
  return {census.Order(), census.Units(), static_cast<std::uint64_t>(census.Tasks())};
}

json UnitToJson(int unit, const TPairsTally& tally) {
  json spectrum = json::array(), classes = json::array();
  // The spectrum is a map keyed by mates, so its lines come out ascending, as UnitFromJson
  // requires. The classes below keep the tally's order, which must already be ascending by
  // canonical form to be read back.
  for (const auto& [mates, line] : tally.Spectrum) {
    spectrum.push_back(json::array({mates, line.Classes, line.Squares}));
  }
  for (const TMateClass& c : tally.Classes) {
    classes.push_back(json::array({census::SquareDigits(c.Canonical), c.Size, c.Mates}));
  }
  return json{{"unit", unit},
              {"dls", tally.Dls},
              {"dls_classes", tally.DlsClasses},
              {"with_mate", tally.WithMate},
              {"with_mate_classes", tally.WithMateClasses},
              {"pairs", tally.Pairs},
              {"nodes", tally.Nodes},
              {"spectrum", spectrum},
              {"classes", classes}};
}

// Builds the unit in a local tally and compares the file's own totals with it last. `unit` and
// `tally` are assigned only after every check has passed, so a caller's values survive a refused
// unit.
bool UnitFromJson(const json& in, const TPairsRun& run, int& unit, TPairsTally& tally,
                  std::string& error) {
  static const std::set<std::string> kKeys = {
      "unit",  "dls",   "dls_classes", "with_mate", "with_mate_classes",
      "pairs", "nodes", "spectrum",    "classes"};
  if (!in.is_object()) return Fail(error, "not a unit of the census");
  // Comparing whole sets refuses a missing key as well as an extra one, in whatever order they
  // stand. From here on in.at() finds every key it asks for.
  std::set<std::string> keys;
  for (const auto& [key, value] : in.items()) keys.insert(key);
  if (keys != kKeys) return Fail(error, "not a unit of the census (its keys)");
  TPairsTally got;
  std::uint64_t index = 0;
  if (!Member(in, "unit", index, error)) return false;
  // Compared in 64 bits, before the cast to int at the end: 4294967296 is refused here rather than
  // wrapping to unit 0.
  if (index >= static_cast<std::uint64_t>(run.Units)) {
    return Fail(
        error, "unit " + Number(index) + " of a census of " + std::to_string(run.Units) + " units");
  }
  // The totals the file claims, held apart from those that `got` gathers from the classes and the
  // spectrum. Nodes go straight into `got`, having nothing here to be compared with.
  std::uint64_t dls = 0, dlsClasses = 0, withMate = 0, withMateClasses = 0, pairs = 0;
  if (!Member(in, "dls", dls, error) || !Member(in, "dls_classes", dlsClasses, error) ||
      !Member(in, "with_mate", withMate, error) ||
      !Member(in, "with_mate_classes", withMateClasses, error) ||
      !Member(in, "pairs", pairs, error) || !Member(in, "nodes", got.Nodes, error)) {
    return false;
  }
  // The most squares a main class can hold, used to bound each line of the spectrum.
  const std::uint64_t groupSize = census::LineKeepingSchemes(run.Order).size();
  // The spectrum: [mates, classes, squares] ascending by mates.
  const json& spectrum = in.at("spectrum");
  if (!spectrum.is_array()) return Fail(error, "\"spectrum\" is not a list");
  std::map<std::uint64_t, TSpectrumLine> lines;
  for (const json& line : spectrum) {
    std::uint64_t mates = 0;
    TSpectrumLine held;
    if (!line.is_array() || line.size() != 3 || !Count(line[0], mates) ||
        !Count(line[1], held.Classes) || !Count(line[2], held.Squares)) {
      return Fail(error, "a line of \"spectrum\" is not [mates, classes, squares]");
    }
    // The map's last key is the largest so far, so a repeated count fails as well as a descending
    // one: 1, 3, 3 stops at the second 3.
    if (!lines.empty() && mates <= lines.rbegin()->first) {
      return Fail(error, "\"spectrum\" is not in ascending mates, each once");
    }
    // Tests squares <= classes * groupSize by division, since the product of two counts from the
    // file could overflow. With a groupSize of 8 and 2 classes, 16 squares pass, 17 fail (17 / 8
    // is 2, remainder 1) and 24 fail (3 > 2).
    if (held.Classes == 0 || held.Squares < held.Classes ||
        held.Squares / groupSize > held.Classes ||
        (held.Squares / groupSize == held.Classes && held.Squares % groupSize != 0)) {
      return Fail(error, "the spectrum's line of " + Number(mates) +
                             " mates: " + Number(held.Squares) + " squares in " +
                             Number(held.Classes) + " classes");
    }
    lines.emplace(mates, held);
  }
  // The classes with a mate, each counted again.
  const json& classes = in.at("classes");
  if (!classes.is_array()) return Fail(error, "\"classes\" is not a list");
  TMateFinder finder;
  for (const json& entry : classes) {
    std::uint64_t size = 0, mates = 0;
    if (!entry.is_array() || entry.size() != 3 || !entry[0].is_string() || !Count(entry[1], size) ||
        !Count(entry[2], mates)) {
      return Fail(error, "a class is not [canonical form, class size, mates]");
    }
    const std::string digits = entry[0].get<std::string>();
    TSquare a;
    if (!census::SquareFromDigits(run.Order, digits, a)) {
      return Fail(error,
                  "\"" + digits + "\" is not a square of order " + std::to_string(run.Order));
    }
    // The order matters: CanonicalForm is reached only by squares already found to be diagonal
    // Latin.
    if (!census::IsDiagonalLatin(a) || census::CanonicalForm(a) != a) {
      return Fail(error, digits + " is not the canonical form of a main class");
    }
    // Strictly ascending, so a class listed twice fails too. The last class accepted is the one
    // that got.Count added at the end of the previous pass.
    if (!got.Classes.empty() && !(got.Classes.back().Canonical < a)) {
      return Fail(error, "\"classes\" is not sorted by canonical form, each once");
    }
    if (size != census::MainClassSize(a)) {
      return Fail(error, digits + ": its class holds " + Number(census::MainClassSize(a)) +
                             " squares, not " + Number(size));
    }
    // The search for mates comes after the cheaper checks, so a malformed entry is refused without
    // it. A count of 0 is refused even when the search agrees: such classes belong only in the
    // spectrum's line of 0.
    const std::uint64_t found = finder.Find(a).Mates;
    if (mates == 0 || mates != found) {
      return Fail(error, digits + ": " + Number(found) + " mates, not " + Number(mates));
    }
    got.Count(a, size, mates);
  }
  // The spectrum's lines from 1 mate on are the classes'; its line of 0
  // mates, the classes without one.
  std::map<std::uint64_t, TSpectrumLine> withMates = lines;
  // Erased from a copy, since `lines` must still give its line of 0 below; without such a line
  // this does nothing.
  withMates.erase(0);
  if (withMates != got.Spectrum) {
    return Fail(error, "\"spectrum\" is not that of \"classes\"");
  }
  if (lines.count(0) != 0) {
    // Added only after the comparison above, which needs got.Spectrum without a line of 0. These
    // squares raise just the totals of squares and classes: 3 classes of 20 squares add 20 and 3,
    // and leave the with-mate figures and pairs alone.
    const TSpectrumLine none = lines.at(0);
    got.Spectrum[0] = none;
    got.Dls += none.Squares;
    got.DlsClasses += none.Classes;
  }
  if (got.Dls != dls || got.DlsClasses != dlsClasses || got.WithMate != withMate ||
      got.WithMateClasses != withMateClasses || got.Pairs != pairs) {
    return Fail(error, "the unit's totals are not the sums of its spectrum and classes");
  }
  // The cast cannot lose anything, as index is below run.Units, an int.
  unit = static_cast<int>(index);
  tally = std::move(got);
  return true;
}

json CensusToJson(const TPairsRun& run, const TPairsTally& tally, int unitsDone, double seconds) {
  json spectrum = json::array();
  for (const auto& [mates, line] : tally.Spectrum) {
    spectrum.push_back({{"mates", mates}, {"classes", line.Classes}, {"squares", line.Squares}});
  }
  // The seconds are rounded as text and parsed back, so that they stay a JSON number with at most
  // three decimals: 1.23456 becomes 1.235.
  return json{{"order", run.Order},
              {"dls", tally.Dls},
              {"dls_classes", tally.DlsClasses},
              {"with_mate", tally.WithMate},
              {"with_mate_classes", tally.WithMateClasses},
              {"pairs", tally.Pairs},
              // No square, no largest number of mates (orders 2 and 3).
              {"max_mates", tally.Spectrum.empty() ? json(nullptr) : json(tally.MaxMates())},
              {"spectrum", spectrum},
              {"complete", unitsDone == run.Units},
              {"units_done", unitsDone},
              {"units", run.Units},
              {"tasks", run.Tasks},
              {"nodes", tally.Nodes},
              {"seconds", std::stod(SecondsText(seconds))}};
}

std::string CensusText(const TPairsRun& run, const TPairsTally& tally, const std::string& scope,
                       double seconds) {
  // Values start at column 24: "pairs" is followed by 19 spaces. Capping the length at 23 keeps
  // the unsigned subtraction from wrapping and leaves at least one space after a longer name.
  const auto field = [](const std::string& name, const std::string& value) {
    return name + std::string(24 - std::min<std::size_t>(23, name.size()), ' ') + value + "\n";
  };
  const auto classes = [](std::uint64_t n) {
    return Number(n) + (n == 1 ? " main class" : " main classes");
  };
  std::string text = "census of pairs of order " + std::to_string(run.Order) +
                     (scope.empty() ? "" : ", " + scope) + "\n\n";
  text += field("diagonal Latin squares", Number(tally.Dls) + " in " + classes(tally.DlsClasses));
  text += field("with a mate", Number(tally.WithMate) + " in " + classes(tally.WithMateClasses));
  text += field("pairs", Number(tally.Pairs));
  text += field("most mates of a square",
                tally.Spectrum.empty() ? std::string("-") : Number(tally.MaxMates()));
  text += "\n   mates    classes         squares\n";
  for (const auto& [mates, line] : tally.Spectrum) {
    // Three 64-bit counts of 20 digits with their separators take 64 bytes at most, so no row is
    // cut. The widths are minimums: a longer number shifts its row.
    char row[96];
    std::snprintf(row, sizeof row, "%8llu %10llu %15llu\n", static_cast<unsigned long long>(mates),
                  static_cast<unsigned long long>(line.Classes),
                  static_cast<unsigned long long>(line.Squares));
    text += row;
  }
  text += "\n" + field("seconds", SecondsText(seconds));
  return text;
}

json PartHeader(const TPairsRun& run, const TPairsTally& tally, const io::TPart& part,
                int unitsListed, double seconds) {
  // The units listed are passed as the units done, so "complete" is true only when the part lists
  // every unit of the census, not merely all of its own.
  json header = CensusToJson(run, tally, unitsListed, seconds);
  header["part"] = io::PartText(part);
  return header;
}

// Holds no figures or time, so the same run and part give the same line however far the run has
// got.
json CheckpointHeader(const TPairsRun& run, const io::TPart& part) {
  return json{{"checkpoint", "census of pairs"},
              {"order", run.Order},
              {"units", run.Units},
              {"tasks", run.Tasks},
              {"part", io::PartText(part)}};
}

}  // namespace odls::mates::app
