// The census results as the program writes and reads them: the table and
// the JSON object of a census (whole or a part), of one scheme, and the unit
// results that checkpoint files and part files carry.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "census/app/part.h"
#include "census/census.h"

namespace odls::census::app {

// One unit result as one JSON object (the checkpoint's lines, the units of a
// part file), and back.  UnitFromJson checks the types and that the unit is
// one of CensusUnits(order); false with a message otherwise.
nlohmann::ordered_json UnitToJson(const TUnitResult& unit);
bool UnitFromJson(const nlohmann::ordered_json& json, int order, TUnitResult& unit,
                  std::string& error);

// The census object: order, the totals, seconds (wall clock of the run),
// nodes and the classes complete in the results (all of them in a whole
// run).  With `units` (a run of --part, or a merge's parts), "part" and
// "units" too, the units one per line, so that a reader can name the line of
// a faulty one.
std::string CensusJsonText(const TCensusTotals& totals, double seconds, const TPart* part = nullptr,
                           const std::vector<TUnitResult>* units = nullptr);

// The readable census: one row per conjugacy class, then the totals.
std::string CensusTableText(const TCensusTotals& totals, double seconds,
                            const TPart* part = nullptr);

// One scheme's search: `name` is "transpose", "antitranspose", a class
// index, or the file of a --schema.
struct TSchemeRun {
  int Order = 0;
  std::string Name;
  bool NameIsIndex = false;  // the JSON writes the index as a number
  TScheme Scheme;
  TSchemeResult Result;
};

std::string SchemeJsonText(const TSchemeRun& run);
std::string SchemeTableText(const TSchemeRun& run);

// Seconds as the outputs write them: three decimals.
std::string SecondsText(double seconds);

}  // namespace odls::census::app
