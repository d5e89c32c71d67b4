// The census results as the program writes them: the table and the JSON
// object of a census (whole or a part, whose unit results go with it), and
// of one scheme.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "census/census.h"
#include "io/part.h"

namespace odls::census::app {

// The census object: order, the totals, seconds (wall clock of the run),
// nodes and the classes complete in the results (all of them in a whole
// run), as one JSON object over many lines.
std::string CensusJsonText(const TCensusTotals& totals, double seconds);

// The results of a part (unit_file.h): its census object, with "part" and
// "units" (the number of unit lines that follow), on line 1, then the unit
// results one per line, so that --merge can read every count back and name
// the line of a faulty one.
std::string PartJsonLines(const TCensusTotals& totals, double seconds, const io::TPart& part,
                          const std::vector<TUnitResult>& units);

// The readable census: one row per conjugacy class, then the totals.
std::string CensusTableText(const TCensusTotals& totals, double seconds,
                            const io::TPart* part = nullptr);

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
