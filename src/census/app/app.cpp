/*
 * Carries out one run of the census command, from the parsed options to an exit code. Main parses
 * the arguments and hands the options to Run, which picks one of five modes: a census or a part of
 * it, one named or numbered scheme, a scheme read from a file, a check of given squares, or a
 * merge of part files. Scheme and schema runs differ only in where the scheme comes from, and
 * share one search and report. Reports are built whole as text and written to standard output at
 * the end, while complaints and notices go to standard error. Failures travel back as exit codes,
 * except running out of memory, which Main catches as an exception.
 */
#include "census/app/app.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <set>

#include "census/app/checkpoint.h"
#include "census/app/input_file.h"
#include "census/app/merge.h"
#include "census/app/progress.h"
#include "census/app/results.h"
#include "census/app/schema_reader.h"
#include "census/app/sorted_list.h"
#include "census/app/square_reader.h"
#include "census/census.h"

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

// A failed run: the exit code and the line for standard error.
struct TFailure {
  int Code;
  std::string Message;
};

// Also used for notices that are no failure, such as the count of resumed units, so that standard
// output holds nothing but the report.
void Complain(const std::string& message) { std::fputs(UsageLine(message).c_str(), stderr); }

// Opens in binary mode, so line ends reach the parsers untranslated. An empty file is a success
// with empty text; error is set only when false is returned.
bool ReadFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  return true;
}

// "PATH:LINE: why", or "PATH: why" for a fault of the whole file.
std::string At(const std::string& path, int line, const std::string& why) {
  return path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + why;
}

// The number 0 differs in meaning on the two sides: Threads == 0 asks for all cores, while Workers
// = 0 is what a single thread becomes. Passing Threads through unchanged would therefore turn one
// request into the other. From 2 upwards the number is passed as it is.
TSearchOptions SearchOptions(const TOptions& options) {
  TSearchOptions search;
  if (options.Threads == 0) {
    search.Workers = kAllCores;
  } else if (options.Threads == 1) {
    search.Workers = 0;
  } else {
    search.Workers = static_cast<int>(options.Threads);
  }
  return search;
}

// The normalised squares of the main class of `canonical`, each once.
std::set<std::string> MainClassMembers(const TSquare& canonical) {
  // Several schemes can move the square to the same normalised form; the set drops the repeats and
  // yields the digit strings in ascending order.
  std::set<std::string> squares;
  for (const TScheme& g : LineKeepingSchemes(canonical.Order)) {
    squares.insert(SquareDigits(Normalised(Moved(canonical, g))));
  }
  return squares;
}

// The flush belongs to the check: fwrite may only fill the buffer, and a full disk would then show
// up after the exit code was chosen. ferror catches a write that failed before the flush.
int WriteOut(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Complain("standard output: write error");
    return kExitOutput;
  }
  return kExitOk;
}

// ---- The census -------------------------------------------------------------

int RunCensus(const TOptions& options) {
  // Chooses this part's units, takes over those a checkpoint already holds, runs the rest, then
  // combines all of them into totals, writes the optional list and reports. The order matters:
  // nothing is listed or printed until the results have passed the checks.
  const auto start = std::chrono::steady_clock::now();
  const int n = options.Order;
  const TPart part{options.PartRes, options.PartMod};
  const std::vector<TCensusUnit> units = CensusUnits(n);
  std::vector<std::size_t> mine;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (InPart(i, part)) mine.push_back(i);
  }

  std::vector<TUnitResult> results;
  TCheckpoint checkpoint;
  const bool recording = !options.CheckpointFile.empty();
  if (recording) {
    std::string error;
    const TCheckpoint::TOpen opened =
        checkpoint.Open(options.CheckpointFile, n, part, mine.size(), error);
    // A checkpoint file with bad content counts as bad input; other failures to open it count as
    // output errors.
    if (opened != TCheckpoint::TOpen::kOk) {
      Complain(error);
      return opened == TCheckpoint::TOpen::kBadFile ? kExitBadInput : kExitOutput;
    }
    results = checkpoint.Resumed();
    if (!results.empty()) {
      Complain("resumed " + std::to_string(results.size()) + " of " + std::to_string(mine.size()) +
               " units from " + options.CheckpointFile);
    }
  }

  {
    // Starts at the number of resumed units, so the loop advances only for units run now. The
    // enclosing block destroys the progress object before anything below is written.
    TProgress progress("order " + std::to_string(n) + " census:", mine.size(), results.size());
    const TSearchOptions search = SearchOptions(options);
    for (std::size_t position : mine) {
      const TCensusUnit& unit = units[position];
      // Matches by the unit itself, not by its position, so the resumed results may come in any
      // order.
      const bool done = std::any_of(results.begin(), results.end(),
                                    [&unit](const TUnitResult& r) { return r.Unit == unit; });
      if (done) continue;
      TUnitResult result = RunCensusUnit(unit, search);
      // Recorded as soon as the unit is finished, so an interrupted run has to repeat only units
      // not yet recorded. This must precede the push_back below, which moves the result away.
      if (recording) {
        std::string error;
        if (!checkpoint.Record(result, error)) {
          Complain(error);
          return kExitOutput;
        }
      }
      results.push_back(std::move(result));
      progress.Advance();
    }
  }
  // Resumed and new results are mixed in the order they arrived. Sorting makes the order
  // independent of interruptions: units (class, piece) held as (2,0), (0,1), (0,0) become (0,0),
  // (0,1), (2,0).
  std::sort(results.begin(), results.end(), [](const TUnitResult& a, const TUnitResult& b) {
    return std::pair{a.Unit.Class, a.Unit.Piece} < std::pair{b.Unit.Class, b.Unit.Piece};
  });

  TCensusTotals totals;
  std::string error;
  if (recording && !checkpoint.CheckAcross(results, error)) {
    Complain(error);
    return kExitBadInput;
  }
  if (!CombineCensus(n, results, totals, &error)) {
    Complain("the unit results do not add up: " + error);
    return kExitBadInput;
  }
  // Elapsed time of this process up to the combined totals, without the writing of the list. The
  // steady clock is not disturbed by changes of the system time.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (options.List != TListKind::kNone) {
    // The main classes met, each once; for squares, their members (the
    // classes are disjoint, so every square comes once).
    std::set<std::string> canonical;
    for (const TUnitResult& result : results) {
      for (const TUnitClass& c : result.MainClasses) canonical.insert(c.Canonical);
    }
    TSortedList list(options.ListFile);
    bool ok = true;
    for (const std::string& digits : canonical) {
      if (options.List == TListKind::kClasses) {
        // Once an Add has failed, ok stays false and no later Add or Finish is called, so error
        // still holds the first failure's message.
        ok = ok && list.Add(digits, error);
        continue;
      }
      TSquare square;
      SquareFromDigits(n, digits, square);
      for (const std::string& member : MainClassMembers(square)) ok = ok && list.Add(member, error);
    }
    if (!ok || !list.Finish(error)) {
      Complain(error);
      return kExitOutput;
    }
  }

  const bool partGiven = options.PartGiven;
  // The JSON of a part carries the unit results beside the totals, where a full census gives the
  // totals alone. The table form takes a null part for a full census.
  if (options.Json) {
    return WriteOut(partGiven ? PartJsonLines(totals, seconds, part, results)
                              : CensusJsonText(totals, seconds));
  }
  return WriteOut(CensusTableText(totals, seconds, partGiven ? &part : nullptr));
}

// ---- One scheme -------------------------------------------------------------

int SearchOne(const TOptions& options, TSchemeRun& run) {
  // Expects run.Order, run.Name and run.Scheme to be set, and fills run.Result. The list pointer
  // stays null when no list was asked for.
  std::unique_ptr<TSortedList> list;
  if (options.List != TListKind::kNone) list = std::make_unique<TSortedList>(options.ListFile);
  std::string error;
  bool listed = true;
  TSquareSink sink;
  if (options.List == TListKind::kSquares) {
    // Squares go to the list while the search finds them. The lambda holds references to locals of
    // this function, so it must not be called after the function returns. For the other list kinds
    // the sink stays an empty function.
    sink = [&](const TSquare& a) { listed = listed && list->Add(SquareDigits(a), error); };
  }
  {
    TProgress progress("scheme " + run.Name + ":", 0, 0);
    if (!SearchScheme(run.Scheme, SearchOptions(options), run.Result, sink)) {
      Complain("scheme " + run.Name + " is not a permutation of the cells");
      return kExitBadInput;
    }
  }
  if (list != nullptr) {
    // Classes, unlike squares, are known only from the finished result, so they are added after
    // the search.
    if (options.List == TListKind::kClasses) {
      for (const TMainClassCount& c : run.Result.MainClasses) {
        listed = listed && list->Add(SquareDigits(c.Canonical), error);
      }
    }
    if (!listed || !list->Finish(error)) {
      Complain(error);
      return kExitOutput;
    }
  }
  return WriteOut(options.Json ? SchemeJsonText(run) : SchemeTableText(run));
}

int RunScheme(const TOptions& options) {
  TSchemeRun run;
  run.Order = options.Order;
  run.Name = options.Scheme;
  if (options.Scheme == "transpose") {
    run.Scheme = TransposeScheme(options.Order);
  } else if (options.Scheme == "antitranspose") {
    run.Scheme = AntiTransposeScheme(options.Order);
  } else {
    const std::vector<TSchemeClass>& classes = SchemeClasses(options.Order);
    // Whatever is not one of the two names must be a number that stoul accepts.
    const unsigned long index = std::stoul(options.Scheme);
    // With 5 classes the valid numbers are 0 to 4, and 5 ends here as a usage error.
    if (index >= classes.size()) {
      Complain("--scheme: order " + std::to_string(options.Order) + " has scheme classes 0.." +
               std::to_string(classes.size() - 1) + ", not " + options.Scheme);
      return kExitUsage;
    }
    run.Scheme = classes[index].Representative;
    // Names the scheme by the number as read, so "007" is reported as "7".
    run.Name = std::to_string(index);
    run.NameIsIndex = true;
  }
  return SearchOne(options, run);
}

int RunSchema(const TOptions& options) {
  std::string text;
  std::string error;
  if (!ReadFile(options.SchemaFile, text, error)) {
    Complain(error);
    return kExitBadInput;
  }
  const TSchemaFile file = ReadSchema(text, options.Order);
  if (!file.Error.empty()) {
    Complain(At(options.SchemaFile, file.ErrorLine, file.Error));
    return kExitBadInput;
  }
  TSchemeRun run;
  run.Order = options.Order;
  run.Name = options.SchemaFile;
  run.Scheme.Order = options.Order;
  // To[x] takes the file's entry for cell x, narrowed to 8 bits, so entries must be below 256. A
  // map that SearchScheme refuses as no permutation is reported by SearchOne.
  for (std::size_t x = 0; x < file.Map.size(); ++x) {
    run.Scheme.To[x] = static_cast<std::uint8_t>(file.Map[x]);
  }
  return SearchOne(options, run);
}

// ---- --check ----------------------------------------------------------------

int RunCheck(const TOptions& options) {
  std::string text;
  std::string error;
  if (!ReadFile(options.CheckFile, text, error)) {
    Complain(error);
    return kExitBadInput;
  }
  // Order 0 stands for an order not given on the command line; the order used from here on is that
  // of the first square, so the list must not be empty.
  const TSquareFile file = ReadSquares(text, options.OrderGiven ? options.Order : 0);
  if (!file.Error.empty()) {
    Complain(At(options.CheckFile, file.ErrorLine, file.Error));
    return kExitBadInput;
  }
  const int n = file.Squares.front().Order;
  const TScheme transpose = TransposeScheme(n);
  const TScheme antiTranspose = AntiTransposeScheme(n);
  const std::vector<TScheme>& schemes = LineKeepingSchemes(n);
  int code = kExitOk;
  std::string out;
  json list = json::array();
  for (const TReadSquare& read : file.Squares) {
    // An invalid square does not end the check: it is reported in both streams, sets the exit code
    // for the whole run, and the remaining squares are still examined.
    if (!read.Invalid.empty()) {
      Complain(At(options.CheckFile, read.InvalidLine, read.Invalid));
      code = kExitBadInput;
      if (options.Json) {
        list.push_back(json{{"line", read.Line}, {"valid", false}, {"fault", read.Invalid}});
      } else {
        out += std::to_string(read.Line) + ": invalid " + read.Invalid + "\n";
      }
      continue;
    }
    TSquare a;
    a.Order = n;
    std::copy(read.Cells.begin(), read.Cells.end(), a.Cells.begin());
    const TSquare normalised = Normalised(a);
    const TSquare canonical = CanonicalForm(a);
    // The positions index the list from LineKeepingSchemes for the same order. Several schemes may
    // share a class: three schemes of classes 4, 1 and 4 give schemes=3 and classes=1,4.
    const std::vector<int> positions = SchemesOf(a);
    std::set<int> classes;
    bool underTranspose = false;
    bool underAntiTranspose = false;
    for (int position : positions) {
      const TScheme& p = schemes[static_cast<std::size_t>(position)];
      classes.insert(SchemeClassOf(p));
      underTranspose = underTranspose || p == transpose;
      underAntiTranspose = underAntiTranspose || p == antiTranspose;
    }
    if (options.Json) {
      list.push_back(json{{"line", read.Line},
                          {"valid", true},
                          {"normalised", SquareDigits(normalised)},
                          {"canonical", SquareDigits(canonical)},
                          {"schemes", positions.size()},
                          {"classes", classes},
                          {"transpose", underTranspose},
                          {"antitranspose", underAntiTranspose}});
      continue;
    }
    std::string classList;
    for (int c : classes) classList += (classList.empty() ? "" : ",") + std::to_string(c);
    std::string named;
    if (underTranspose) named = "transpose";
    if (underAntiTranspose) named += std::string(named.empty() ? "" : ",") + "antitranspose";
    // Empty lists are written as "-", so each field keeps a value and a line can be split at its
    // spaces.
    out += std::to_string(read.Line) + ": valid normalised=" + SquareDigits(normalised) +
           " canonical=" + SquareDigits(canonical) +
           " schemes=" + std::to_string(positions.size()) +
           " classes=" + (classList.empty() ? "-" : classList) +
           " named=" + (named.empty() ? "-" : named) + "\n";
  }
  // In JSON mode out has stayed empty until here, as the loop filled the array instead.
  if (options.Json) out = json{{"order", n}, {"squares", list}}.dump(2) + "\n";
  const int written = WriteOut(out);
  // A failed write outranks the code for invalid squares, since the report itself is then
  // incomplete.
  return written != kExitOk ? written : code;
}

// ---- --merge ----------------------------------------------------------------

int RunMerge(const TOptions& options) {
  // Reads every part before merging, and the first part that cannot be read or has the wrong order
  // ends the run. At least one file is needed, as the order of the totals is taken from the first
  // part.
  std::vector<TPartFile> parts;
  for (const std::string& path : options.MergeFiles) {
    std::string text;
    std::string error;
    TPartFile part;
    // The second call runs only if the first succeeded, so error holds the message of the one that
    // failed.
    if (!ReadInputFile(path, text, error) || !ReadPartFile(path, text, part, error)) {
      Complain(error);
      return kExitBadInput;
    }
    if (options.OrderGiven && part.Order != options.Order) {
      Complain(path + ": a part of order " + std::to_string(part.Order) + ", not " +
               std::to_string(options.Order));
      return kExitBadInput;
    }
    parts.push_back(std::move(part));
  }
  std::vector<TUnitResult> units;
  std::string error;
  if (!MergeParts(parts, units, error)) {
    Complain(error);
    return kExitBadInput;
  }
  TCensusTotals totals;
  if (!CombineCensus(parts.front().Order, units, totals, &error)) {
    Complain("the parts do not add up: " + error);
    return kExitBadInput;
  }
  // The time shown comes from the combined totals, not from the duration of the merge.
  return WriteOut(options.Json ? CensusJsonText(totals, totals.Seconds)
                               : CensusTableText(totals, totals.Seconds));
}

}  // namespace

int Run(const TOptions& options) {
  // A list that cannot be written fails now, not after the search.
  if (options.List != TListKind::kNone) {
    // Opening with "wb" creates the file or empties an existing one, so an earlier list is gone
    // even if the run fails later.
    std::FILE* list = std::fopen(options.ListFile.c_str(), "wb");
    if (list == nullptr) {
      Complain(options.ListFile + ": cannot be written");
      return kExitOutput;
    }
    std::fclose(list);
  }
  switch (options.Mode) {
    case TMode::kCensus:
      return RunCensus(options);
    case TMode::kScheme:
      return RunScheme(options);
    case TMode::kSchema:
      return RunSchema(options);
    case TMode::kCheck:
      return RunCheck(options);
    case TMode::kMerge:
      return RunMerge(options);
  }
  // Reached only when Mode holds none of the values above.
  return kExitUsage;
}

int Main(int argc, const char* const* argv) {
  const TParsed parsed = ParseOptions(argc, argv);
  // Without a run there may be text for standard output, an error, or both. The output goes first,
  // and if writing it fails, that code replaces the parser's. The error text is printed as it
  // stands, without UsageLine.
  if (!parsed.Run) {
    if (!parsed.Output.empty()) {
      const int written = WriteOut(parsed.Output);
      if (written != kExitOk) return written;
    }
    if (!parsed.Error.empty()) std::fputs(parsed.Error.c_str(), stderr);
    return parsed.ExitCode;
  }
  try {
    // RunTasks rethrows a task's exception on its caller, so memory that runs out on one of its
    // threads can end up here as well.
    return Run(parsed.Options);
  } catch (const std::bad_alloc&) {
    Complain("out of memory");
    return kExitOutput;
  }
}

}  // namespace odls::census::app
