#include "odls-census/app.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "census/census.h"
#include "io/cli.h"
#include "io/exit_codes.h"
#include "io/input_file.h"
#include "io/progress.h"
#include "io/run_file.h"
#include "io/schema_reader.h"
#include "io/sorted_list.h"
#include "io/square_reader.h"
#include "odls-census/checkpoint.h"
#include "odls-census/estimate.h"
#include "odls-census/merge.h"
#include "odls-census/options.h"
#include "odls-census/results.h"
#include "odls-census/scheme_parts.h"

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

using cli::BadInput;
using cli::OutputFailed;
using cli::TOutcome;
using cli::WriteLine;

// "PATH:LINE: why", or "PATH: why" for a fault of the whole file.
std::string At(const std::string& path, int line, const std::string& why) {
  return path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + why;
}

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
  std::set<std::string> squares;
  for (const TScheme& g : LineKeepingSchemes(canonical.Order)) {
    squares.insert(SquareDigits(Normalised(Moved(canonical, g))));
  }
  return squares;
}

// Standard output; a write that fails (a full disk, a file size limit: the
// signal of the limit is ignored, so the write fails with EFBIG) is exit 3.
TOutcome WriteOut(const std::string& text) {
  errno = 0;
  if (!cli::WriteAll(stdout, text)) {
    return OutputFailed(std::string("standard output: ") +
                        (errno != 0 ? std::strerror(errno) : "write error"));
  }
  return std::nullopt;
}

// ---- The census -------------------------------------------------------------

TOutcome RunCensus(const TOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  const int n = options.Order;
  const io::TPart part{options.PartRes, options.PartMod};
  const std::vector<TCensusUnit> units = CensusUnits(n);
  std::vector<std::size_t> mine;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (io::InPart(i, part)) mine.push_back(i);
  }

  std::vector<TUnitResult> results;
  TCheckpoint checkpoint;
  const bool recording = !options.CheckpointFile.empty();
  if (recording) {
    std::string error;
    const TCheckpoint::TOpen opened =
        checkpoint.Open(options.CheckpointFile, n, part, mine.size(), error);
    if (opened != TCheckpoint::TOpen::kOk) {
      return TFailure{opened == TCheckpoint::TOpen::kBadFile ? kExitBadInput : kExitOutput, error};
    }
    results = checkpoint.Resumed();
    if (!checkpoint.Verify(VerifyUnits(options, 0), SearchOptions(options), error)) {
      return BadInput(error);
    }
    if (!results.empty()) {
      WriteLine("resumed " + std::to_string(results.size()) + " of " + std::to_string(mine.size()) +
                " units from " + options.CheckpointFile);
    }
  }

  {
    io::TProgress progress("order " + std::to_string(n) + " census:", mine.size(), results.size());
    const TSearchOptions search = SearchOptions(options);
    std::vector<bool> done(units.size(), false);
    for (const TUnitResult& r : results) done[UnitPosition(r.Unit)] = true;
    for (std::size_t position : mine) {
      const TCensusUnit& unit = units[position];
      if (done[position]) continue;
      TUnitResult result = RunCensusUnit(unit, search);
      if (recording) {
        std::string error;
        if (!checkpoint.Record(result, error)) return OutputFailed(error);
      }
      results.push_back(std::move(result));
      progress.Advance();
    }
  }
  std::sort(results.begin(), results.end(), [](const TUnitResult& a, const TUnitResult& b) {
    return std::pair{a.Unit.Class, a.Unit.Piece} < std::pair{b.Unit.Class, b.Unit.Piece};
  });

  TCensusTotals totals;
  std::string error;
  if (recording && !checkpoint.CheckAcross(results, error)) return BadInput(error);
  if (!CombineCensus(n, results, totals, &error)) {
    return BadInput("the unit results do not add up: " + error);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (options.List != TListKind::kNone) {
    // The main classes met, each once; for squares, their members (the
    // classes are disjoint, so every square comes once).
    std::set<std::string> canonical;
    for (const TUnitResult& result : results) {
      for (const TUnitClass& c : result.MainClasses) canonical.insert(c.Canonical);
    }
    io::TSortedList list(options.ListFile);
    bool ok = true;
    for (const std::string& digits : canonical) {
      if (options.List == TListKind::kClasses) {
        ok = ok && list.Add(digits, error);
        continue;
      }
      TSquare square;
      SquareFromDigits(n, digits, square);
      for (const std::string& member : MainClassMembers(square)) ok = ok && list.Add(member, error);
    }
    if (!ok || !list.Finish(error)) return OutputFailed(error);
  }

  const bool partGiven = options.PartGiven;
  if (options.Json) {
    return WriteOut(partGiven ? PartJsonLines(totals, seconds, part, results)
                              : CensusJsonText(totals, seconds));
  }
  return WriteOut(CensusTableText(totals, seconds, partGiven ? &part : nullptr));
}

// ---- One scheme -------------------------------------------------------------

TOutcome SearchOne(const TOptions& options, TSchemeRun& run) {
  if (options.PartGiven || !options.CheckpointFile.empty()) {
    std::string output;
    if (TOutcome failed =
            RunSchemePieces(options, SearchOptions(options), run, WriteLine, output)) {
      return failed;
    }
    return WriteOut(output);
  }
  std::unique_ptr<io::TSortedList> list;
  if (options.List != TListKind::kNone) list = std::make_unique<io::TSortedList>(options.ListFile);
  std::string error;
  bool listed = true;
  TSquareSink sink;
  if (options.List == TListKind::kSquares) {
    sink = [&](const TSquare& a) { listed = listed && list->Add(SquareDigits(a), error); };
  }
  {
    io::TProgress progress("scheme " + run.Name + ":", 0, 0);
    if (!SearchScheme(run.Scheme, SearchOptions(options), run.Result, sink)) {
      return BadInput("scheme " + run.Name + " is not a permutation of the cells");
    }
  }
  if (list != nullptr) {
    if (options.List == TListKind::kClasses) {
      for (const TMainClassCount& c : run.Result.MainClasses) {
        listed = listed && list->Add(SquareDigits(c.Canonical), error);
      }
    }
    if (!listed || !list->Finish(error)) return OutputFailed(error);
  }
  return WriteOut(options.Json ? SchemeJsonText(run) : SchemeTableText(run));
}

// The scheme that --scheme names.
TOutcome NamedScheme(const TOptions& options, TSchemeRun& run) {
  run.Order = options.Order;
  run.Name = options.Scheme;
  if (options.Scheme == "transpose") {
    run.Scheme = TransposeScheme(options.Order);
  } else if (options.Scheme == "antitranspose") {
    run.Scheme = AntiTransposeScheme(options.Order);
  } else {
    const std::vector<TSchemeClass>& classes = SchemeClasses(options.Order);
    int index = -1;  // decimal digits: ParseOptions checked them
    if (!io::ParseDecimal(options.Scheme, index) ||
        static_cast<std::size_t>(index) >= classes.size()) {
      return TFailure{kExitUsage, "--scheme: order " + std::to_string(options.Order) +
                                      " has scheme classes 0.." +
                                      std::to_string(classes.size() - 1) + ", not " +
                                      options.Scheme};
    }
    run.Scheme = classes[static_cast<std::size_t>(index)].Representative;
    run.Name = std::to_string(index);
    run.NameIsIndex = true;
  }
  return std::nullopt;
}

TOutcome RunScheme(const TOptions& options) {
  TSchemeRun run;
  if (TOutcome named = NamedScheme(options, run)) return named;
  return SearchOne(options, run);
}

// The scheme of the --schema file.
TOutcome SchemaOfFile(const TOptions& options, TSchemeRun& run) {
  std::string text;
  std::string error;
  if (!io::ReadInputFile(options.SchemaFile, text, error)) return BadInput(error);
  const io::TSchemaFile file = io::ReadSchema(text, options.Order);
  if (!file.Error.empty()) return BadInput(At(options.SchemaFile, file.ErrorLine, file.Error));
  run.Order = options.Order;
  run.Name = options.SchemaFile;
  run.Scheme.Order = options.Order;
  for (std::size_t x = 0; x < file.Map.size(); ++x) {
    run.Scheme.To[x] = static_cast<std::uint8_t>(file.Map[x]);
  }
  return std::nullopt;
}

TOutcome RunSchema(const TOptions& options) {
  TSchemeRun run;
  if (TOutcome read = SchemaOfFile(options, run)) return read;
  return SearchOne(options, run);
}

// ---- --estimate -------------------------------------------------------------

// The subtrees a sampled piece walks whole.  A heavy subtree costs the
// sample about its depths times its heavy children times the limit (each
// child is walked within it to be told light or heavy), so the limit sets
// the cost of a piece.
// - Up to order 9, 2^24 nodes, about a fifth of a second of a core: nearly
//   every task ends within it, so the pieces are walked whole.
// - At order 10, 2^20: with 2^24 a piece took 380 s of CPU for the
//   transpose's class and 680 s for class 88 (5e10 nodes walked), and the
//   census's three pieces a class were stopped after 33 minutes and 8
//   hours of CPU on 15 cores.  With 2^20 a piece took 31 s and 52 s, the
//   census's 270 pieces 4 minutes (1 hour of CPU), and the figures kept
//   within their intervals: the transpose's class from 16 pieces 1.48e15
//   nodes (1.23e15 to 1.72e15) against 1.40e15 (1.25e15 to 1.55e15) with
//   2^24; class 88 from three pieces 5.3e20 against 4.9e20.
std::uint64_t LeafNodesOf(int n) {
  return n >= 10 ? std::uint64_t{1} << 20 : std::uint64_t{1} << 24;
}

// The draws of a piece's subtrees: the seed, the stratum and the piece.
std::uint64_t PieceSeed(std::uint64_t seed, std::size_t stratum, int piece) {
  return seed * 0x9E3779B97F4A7C15ull ^ (stratum + 1) * 0xC2B2AE3D27D4EB4Full ^
         static_cast<std::uint64_t>(piece + 1) * 0x165667B19E3779F9ull;
}

TOutcome RunEstimate(const TOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  const int n = options.Order;
  TEstimateRun run;
  run.Order = n;
  run.Seed = static_cast<std::uint64_t>(options.Seed);
  run.LeafNodes = LeafNodesOf(n);
  TSchemeRun scheme;
  // Each class's piece 0 is a stratum of its own, always drawn: it alone
  // holds the nodes above the tasks, which in a small tree are all of
  // them.  The other pieces are alike.
  const int pieces = PiecesOf(n);
  const auto addClass = [&run, pieces](int cls) {
    run.Strata.push_back(TStratum{cls, 1, 0, {}, {}});
    if (pieces > 1) run.Strata.push_back(TStratum{cls, pieces - 1, 1, {}, {}});
  };
  if (options.Mode == TMode::kCensus) {
    for (const TSchemeClass& cls : SchemeClasses(n)) addClass(cls.Index);
  } else {
    if (TOutcome named = options.Mode == TMode::kScheme ? NamedScheme(options, scheme)
                                                        : SchemaOfFile(options, scheme)) {
      return named;
    }
    if (!IsPermutation(scheme.Scheme)) {
      return BadInput("scheme " + scheme.Name + " is not a permutation of the cells");
    }
    run.Census = false;
    run.Scheme = scheme.Name;
    run.SchemeIsIndex = scheme.NameIsIndex;
    addClass(-1);
  }
  const std::size_t least = LeastSample(run.Strata);
  const std::size_t total = PiecesIn(run);
  const std::size_t wanted = std::min(static_cast<std::size_t>(options.Estimate), total);
  if (wanted < least) {
    const std::string each = pieces == 1 ? "its piece" : "piece 0 and two more";
    return TFailure{kExitUsage, "--estimate " + std::to_string(options.Estimate) +
                                    ": this run needs at least " + std::to_string(least) +
                                    " pieces, " + each + (run.Census ? " of each class" : "")};
  }
  run.Threads =
      options.Threads > 0 ? static_cast<int>(options.Threads) : static_cast<int>(cli::Cores());
  {
    io::TProgress progress("order " + std::to_string(n) + " estimate:", wanted, 0, "pieces");
    DrawSample(
        run.Strata, wanted, run.Seed, run.Threads, [&](std::size_t h, int piece, int workers) {
          TSearchOptions search = SearchOptions(options);
          search.Workers = workers;
          const int cls = run.Strata[h].Class;
          // A class of one piece has no spread to measure: walked whole.
          const bool whole = pieces == 1;
          const std::uint64_t leaf = whole ? ~std::uint64_t{0} : run.LeafNodes;
          const std::uint64_t seed = PieceSeed(run.Seed, h, piece);
          TPieceEstimate estimate;
          if (run.Census) {
            estimate = EstimateCensusUnit(TCensusUnit{n, cls, piece, pieces}, search, leaf, seed);
          } else {
            EstimateSchemePiece(scheme.Scheme, piece, pieces, search, leaf, seed, estimate);
          }
          progress.Advance();
          return estimate;
        });
  }
  run.Projection = Project(run.Strata);
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WriteOut(options.Json ? EstimateJsonText(run) : EstimateTableText(run));
}

// ---- --check ----------------------------------------------------------------

// The report of --check, written as the squares are read: a line per square,
// or one JSON object whose list of squares grows, closed at the end.
class TCheckReport {
 public:
  explicit TCheckReport(const TOptions& options) : Options_(options) {}

  // One square read; a failure when standard output fails.
  TOutcome Add(const io::TReadSquare& read) {
    if (Schemes_ == nullptr) Start(read.Order);
    if (!read.Invalid.empty()) {
      WriteLine(At(Options_.CheckFile, read.InvalidLine, read.Invalid));
      Invalid_ = true;
      if (Options_.Json) {
        Element(json{{"line", read.Line}, {"valid", false}, {"fault", read.Invalid}});
      } else {
        Out_ += std::to_string(read.Line) + ": invalid " + read.Invalid + "\n";
      }
      return Flush(false);
    }
    TSquare a;
    a.Order = Order_;
    std::copy(read.Cells.begin(), read.Cells.end(), a.Cells.begin());
    const TSquare normalised = Normalised(a);
    const TSquare canonical = CanonicalForm(a);
    const std::vector<int> positions = SchemesOf(a);
    std::set<int> classes;
    bool underTranspose = false;
    bool underAntiTranspose = false;
    for (int position : positions) {
      const TScheme& p = (*Schemes_)[static_cast<std::size_t>(position)];
      classes.insert(SchemeClassOf(p));
      underTranspose = underTranspose || p == Transpose_;
      underAntiTranspose = underAntiTranspose || p == AntiTranspose_;
    }
    if (Options_.Json) {
      Element(json{{"line", read.Line},
                   {"valid", true},
                   {"normalised", SquareDigits(normalised)},
                   {"canonical", SquareDigits(canonical)},
                   {"schemes", positions.size()},
                   {"classes", classes},
                   {"transpose", underTranspose},
                   {"antitranspose", underAntiTranspose}});
      return Flush(false);
    }
    std::string classList;
    for (int c : classes) classList += (classList.empty() ? "" : ",") + std::to_string(c);
    std::string named;
    if (underTranspose) named = "transpose";
    if (underAntiTranspose) named += std::string(named.empty() ? "" : ",") + "antitranspose";
    Out_ += std::to_string(read.Line) + ": valid normalised=" + SquareDigits(normalised) +
            " canonical=" + SquareDigits(canonical) +
            " schemes=" + std::to_string(positions.size()) +
            " classes=" + (classList.empty() ? "-" : classList) +
            " named=" + (named.empty() ? "-" : named) + "\n";
    return Flush(false);
  }

  // The end of the report (the JSON object closed, when it was begun).
  TOutcome End() {
    if (Options_.Json && Schemes_ != nullptr) Out_ += Elements_ > 0 ? "\n  ]\n}\n" : "]\n}\n";
    return Flush(true);
  }

  bool Invalid() const { return Invalid_; }

 private:
  void Start(int order) {
    Order_ = order;
    Transpose_ = TransposeScheme(order);
    AntiTranspose_ = AntiTransposeScheme(order);
    Schemes_ = &LineKeepingSchemes(order);
    if (Options_.Json) Out_ = "{\n  \"order\": " + std::to_string(order) + ",\n  \"squares\": [";
  }

  // One member of "squares", as the object's dump(2) would place it.
  void Element(const json& value) {
    std::string text = value.dump(2);
    std::string indented = "    ";
    for (char c : text) {
      indented += c;
      if (c == '\n') indented += "    ";
    }
    Out_ += (Elements_++ == 0 ? "\n" : ",\n") + indented;
  }

  // Standard output, in blocks of about 1 MiB (all of it at the end).
  TOutcome Flush(bool all) {
    if (!all && Out_.size() < (std::size_t{1} << 20)) return std::nullopt;
    TOutcome written = WriteOut(Out_);
    Out_.clear();
    return written;
  }

  const TOptions& Options_;
  int Order_ = 0;
  TScheme Transpose_;
  TScheme AntiTranspose_;
  const std::vector<TScheme>* Schemes_ = nullptr;  // set by the first square
  std::string Out_;
  std::size_t Elements_ = 0;
  bool Invalid_ = false;
};

// The squares are read and reported line by line: the memory does not grow
// with the file.  A malformed file stops the run at its fault (exit 1), the
// squares before it reported (and the JSON object closed).
TOutcome RunCheck(const TOptions& options) {
  io::TInputLines in;
  std::string error;
  if (!in.Open(options.CheckFile, error)) return BadInput(error);
  io::TSquareReader reader(options.OrderGiven ? options.Order : 0);
  TCheckReport report(options);
  std::string line;
  bool read = true;
  while (read && in.Next(line, error)) {
    read = reader.Take(line, in.Number());
    for (const io::TReadSquare& square : reader.Squares()) {
      if (TOutcome written = report.Add(square)) return written;
    }
    reader.Squares().clear();
  }
  if (error.empty() && read) read = reader.End(in.Number());
  for (const io::TReadSquare& square : reader.Squares()) {
    if (TOutcome written = report.Add(square)) return written;
  }
  if (TOutcome written = report.End()) return written;
  if (!error.empty()) return BadInput(error);
  if (!read) return BadInput(At(options.CheckFile, reader.ErrorLine(), reader.Error()));
  if (report.Invalid()) return TFailure{kExitBadInput, ""};  // each named on its line
  return std::nullopt;
}

// ---- --merge ----------------------------------------------------------------

TOutcome RunMerge(const TOptions& options) {
  std::vector<TPartFile> parts;
  for (const std::string& path : options.MergeFiles) {
    std::string text;
    std::string error;
    TPartFile part;
    if (!io::ReadInputFile(path, text, error)) return BadInput(error);
    // The parts of one scheme's search merge apart (scheme_parts.h).
    if (IsSchemePartText(text)) {
      if (!parts.empty()) {
        return BadInput(path + ": a part of one scheme's search, " + parts.front().Path +
                        " a part of the census: the two kinds do not merge together");
      }
      std::string output;
      if (TOutcome failed = MergeSchemeParts(options, SearchOptions(options), output)) {
        return failed;
      }
      return WriteOut(output);
    }
    if (!ReadPartFile(path, text, part, error)) return BadInput(error);
    if (options.OrderGiven && part.Order != options.Order) {
      return BadInput(path + ": a part of order " + std::to_string(part.Order) + ", not " +
                      std::to_string(options.Order));
    }
    parts.push_back(std::move(part));
  }
  std::vector<TUnitResult> units;
  std::string error;
  if (!MergeParts(parts, units, error)) return BadInput(error);
  if (!VerifyParts(parts, VerifyUnits(options, io::kMergeVerifyUnits), SearchOptions(options),
                   error)) {
    return BadInput(error);
  }
  TCensusTotals totals;
  if (!CombineCensus(parts.front().Order, units, totals, &error)) {
    return BadInput("the parts do not add up: " + error);
  }
  return WriteOut(options.Json ? CensusJsonText(totals, totals.Seconds)
                               : CensusTableText(totals, totals.Seconds));
}

// The run of the mode chosen.
TOutcome Run(const TOptions& options) {
  // A list that cannot be written fails now, not after the search (a list
  // to standard output goes out through it: see TSortedList).
  if (options.List != TListKind::kNone && !cli::IsStandardOutput(options.ListFile)) {
    std::FILE* list = std::fopen(options.ListFile.c_str(), "wb");
    if (list == nullptr) return OutputFailed(options.ListFile + ": cannot be written");
    std::fclose(list);
  }
  if (options.Estimate > 0) return RunEstimate(options);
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
  return TFailure{kExitUsage, "no such mode"};
}

}  // namespace

int Main(int argc, const char* const* argv) {
  cli::Begin("odls-census");
  return cli::Finish(cli::Guarded([&]() -> TOutcome {
    const TParsed parsed = ParseOptions(argc, argv);
    if (!parsed.Run) {
      if (!parsed.Output.empty()) {
        if (TOutcome written = WriteOut(parsed.Output)) return written;
      }
      if (!parsed.Error.empty()) return TFailure{parsed.ExitCode, parsed.Error};
      return std::nullopt;
    }
    if (!parsed.Notice.empty()) WriteLine(parsed.Notice);
    return Run(parsed.Options);
  }));
}

}  // namespace odls::census::app
