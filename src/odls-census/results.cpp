#include "odls-census/results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "odls-census/unit_file.h"

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

// To whole milliseconds: 1.23456 becomes 1234.56, then 1235, then 1.235.
double Rounded(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

// The ordered JSON type keeps the keys as listed. Except for "seconds", the merge compares these
// values row by row, so a change here makes part files written before it fail.
json RowJson(const TCensusRow& row) {
  return json{{"index", row.Class.Index},
              {"size", row.Class.Size},
              {"fixed", row.Class.Fixed},
              {"cycle_type", row.Class.CycleType},
              {"centraliser", row.Class.Centraliser},
              {"squares", row.Squares},
              {"main_classes", row.MainClasses},
              {"nodes", row.Nodes},
              {"seconds", Rounded(row.Seconds)}};
}

// Right-aligned in `width`.
std::string Pad(const std::string& text, std::size_t width) {
  // Text that is too wide is kept whole and pushes the row out of line instead of losing digits.
  // The test also keeps the unsigned subtraction from wrapping round.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
std::string PadRight(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Count(std::uint64_t n) { return std::to_string(n); }

}  // namespace

std::string SecondsText(double seconds) {
  char text[32];
  // Three decimals are printed even for whole numbers: 2 gives "2.000".
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

namespace {

json CensusJson(const TCensusTotals& totals, double seconds) {
  // Made an array from the start, so that no complete row gives [] and not null.
  json classes = json::array();
  for (const TCensusRow& row : totals.Rows) {
    // Rows not yet complete are left out, so a part's list may be shorter than its
    // "scheme_classes".
    if (row.Complete) classes.push_back(RowJson(row));
  }
  return json{{"order", totals.Order},
              {"schemes", totals.Schemes},
              {"scheme_classes", totals.SchemeClasses},
              {"esodls", totals.Esodls},
              {"esodls_classes", totals.EsodlsClasses},
              {"sodls", totals.Sodls},
              {"sodls_classes", totals.SodlsClasses},
              {"dsodls", totals.Dsodls},
              {"dsodls_classes", totals.DsodlsClasses},
              {"complete", totals.Complete},
              {"nodes", totals.Nodes},
              {"seconds", Rounded(seconds)},
              {"classes", classes}};
}

}  // namespace

std::string CensusJsonText(const TCensusTotals& totals, double seconds) {
  return CensusJson(totals, seconds).dump(2) + "\n";
}

std::string PartJsonLines(const TCensusTotals& totals, double seconds, const io::TPart& part,
                          const std::vector<TUnitResult>& units) {
  json header = CensusJson(totals, seconds);
  header["part"] = io::PartText(part);
  // The count lets the reader notice lines that were lost. With an empty `units` the text is the
  // header line alone, which is how ReadPartFile uses it.
  header["units"] = units.size();
  std::string text = header.dump() + "\n";
  // dump() without an indent stays on one line, so the unit at index i stands on line i + 2 of the
  // file.
  for (const TUnitResult& unit : units) text += UnitToJson(unit).dump() + "\n";
  return text;
}

std::string CensusTableText(const TCensusTotals& totals, double seconds, const io::TPart* part) {
  // 10 is the length of the heading "cycle type"; a longer cycle type widens the column. Rows that
  // are skipped below count towards the width too.
  std::size_t cycleWidth = 10;
  for (const TCensusRow& row : totals.Rows) {
    cycleWidth = std::max(cycleWidth, row.Class.CycleType.size());
  }
  std::string text = "order " + std::to_string(totals.Order) + ": " + Count(totals.Schemes) +
                     " schemes in " + Count(totals.SchemeClasses) + " conjugacy classes";
  if (part != nullptr) text += ", part " + io::PartText(*part);
  text += "\n\n";
  // The widths here and in the rows below must be changed together, or the headings no longer
  // stand over their columns.
  text += Pad("class", 5) + Pad("size", 7) + Pad("fixed", 7) + "  " +
          PadRight("cycle type", cycleWidth) + Pad("centraliser", 13) + Pad("squares", 12) +
          Pad("main classes", 14) + "\n";
  for (const TCensusRow& row : totals.Rows) {
    if (!row.Complete) continue;
    text += Pad(std::to_string(row.Class.Index), 5) + Pad(Count(row.Class.Size), 7) +
            Pad(std::to_string(row.Class.Fixed), 7) + "  " +
            PadRight(row.Class.CycleType, cycleWidth) + Pad(Count(row.Class.Centraliser), 13) +
            Pad(Count(row.Squares), 12) + Pad(Count(row.MainClasses), 14) + "\n";
  }
  const auto line = [&text](const char* name, const std::string& value) {
    text += PadRight(name, 16) + value + "\n";
  };
  // Gives "5 in 1 main class" but "0 in 0 main classes".
  const auto inClasses = [](std::uint64_t squares, std::uint64_t classes) {
    return Count(squares) + " in " + Count(classes) + " main class" + (classes == 1 ? "" : "es");
  };
  text += "\n";
  line("schemes", Count(totals.Schemes));
  line("scheme classes", Count(totals.SchemeClasses));
  line("ESODLS", inClasses(totals.Esodls, totals.EsodlsClasses));
  line("SODLS", inClasses(totals.Sodls, totals.SodlsClasses));
  line("DSODLS", inClasses(totals.Dsodls, totals.DsodlsClasses));
  // Appears for an unfinished census alone; its absence means the totals are complete.
  if (!totals.Complete) line("complete", "no: a part of the census");
  line("seconds", SecondsText(seconds));
  return text;
}

std::string SchemeJsonText(const TSchemeRun& run) {
  json classes = json::array();
  for (const TMainClassCount& c : run.Result.MainClasses) {
    classes.push_back(json{
        {"canonical", SquareDigits(c.Canonical)}, {"squares", c.Squares}, {"size", c.ClassSize}});
  }
  json object{{"order", run.Order}};
  // A class index is written as a JSON number and a named scheme as a string: 12 or "transpose".
  // std::stoi throws on a name without leading digits, so NameIsIndex must be set just for numeric
  // names.
  if (run.NameIsIndex) {
    object["scheme"] = std::stoi(run.Name);
  } else {
    object["scheme"] = run.Name;
  }
  object["keeps_lines"] = KeepsLines(run.Scheme);
  object["fixed"] = FixedCells(run.Scheme);
  object["cycle_type"] = CycleType(run.Scheme);
  object["squares"] = run.Result.Squares;
  object["main_classes"] = run.Result.MainClasses.size();
  // The two keys are left out when DSODLS were not counted, which keeps "not counted" apart from a
  // count of 0.
  if (run.Result.CountsDsodls) {
    std::uint64_t dsodlsClasses = 0;
    // The comparison adds 1 for a class that holds at least one: counts of 0, 3 and 5 give 2
    // classes.
    for (const TMainClassCount& c : run.Result.MainClasses) dsodlsClasses += c.Dsodls > 0;
    object["dsodls"] = run.Result.Dsodls;
    object["dsodls_classes"] = dsodlsClasses;
  }
  // Placed after the counts, so that the possibly long list does not stand before them in the
  // output.
  object["classes"] = classes;
  object["nodes"] = run.Result.Nodes;
  object["seconds"] = Rounded(run.Result.Seconds);
  return object.dump(2) + "\n";
}

std::string SchemeTableText(const TSchemeRun& run) {
  std::string text = "order " + std::to_string(run.Order) + ", scheme " + run.Name + " (" +
                     CycleType(run.Scheme) + ", " + std::to_string(FixedCells(run.Scheme)) +
                     " fixed cells" + (KeepsLines(run.Scheme) ? "" : ", keeps no lines") + ")\n";
  // The labels are padded by hand to 16 columns, the width that CensusTableText uses for its
  // totals.
  text += "squares         " + Count(run.Result.Squares) + "\n";
  text += "main classes    " + Count(run.Result.MainClasses.size()) + "\n";
  if (run.Result.CountsDsodls) {
    std::uint64_t dsodlsClasses = 0;
    for (const TMainClassCount& c : run.Result.MainClasses) dsodlsClasses += c.Dsodls > 0;
    text += "DSODLS          " + Count(run.Result.Dsodls) + " in " + Count(dsodlsClasses) +
            " main class" + (dsodlsClasses == 1 ? "" : "es") + "\n";
  }
  // Without main classes the heading is dropped as well, and the text goes straight on to the
  // seconds.
  if (!run.Result.MainClasses.empty()) {
    text += "\n" + Pad("squares", 10) + Pad("class size", 12) + "  canonical form\n";
    for (const TMainClassCount& c : run.Result.MainClasses) {
      text += Pad(Count(c.Squares), 10) + Pad(Count(c.ClassSize), 12) + "  " +
              SquareDigits(c.Canonical) + "\n";
    }
  }
  text += "seconds         " + SecondsText(run.Result.Seconds) + "\n";
  return text;
}

}  // namespace odls::census::app
