// The census of pairs from the command line (--census N, its parts and
// checkpoints) and the merge of its parts (--merge), over pairs.h; the
// files are those of pairs_file.h.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "census/census.h"
#include "io/cli.h"
#include "io/input_file.h"
#include "io/progress.h"
#include "mates/pairs.h"
#include "odls-mates/app.h"
#include "odls-mates/modes.h"
#include "odls-mates/pairs_file.h"

namespace odls::mates::app {
namespace {

using census::app::TPart;

// An output that could not be written, named in its message; the run ends
// with exit 3.
struct TWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The lines of a file's text, with the line number of each and whether
// the last one ended in a newline.
struct TLines {
  std::vector<std::string_view> Lines;
  bool LastCut = false;        // the last line has no newline
  std::size_t WholeBytes = 0;  // the bytes up to the end of the last line with its newline
};

TLines SplitLines(std::string_view text) {
  TLines out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      out.Lines.push_back(text.substr(at));
      out.LastCut = true;
      break;
    }
    out.Lines.push_back(text.substr(at, end - at));
    at = end + 1;
    out.WholeBytes = at;
  }
  return out;
}

bool ParseLine(std::string_view line, json& value) {
  value = json::parse(line.begin(), line.end(), nullptr, false);
  return !value.is_discarded();
}

// The units of a part, in order.
std::vector<int> UnitsOf(const TPairsRun& run, const TPart& part) {
  std::vector<int> units;
  for (int u = 0; u < run.Units; ++u) {
    if (census::app::InPart(static_cast<std::size_t>(u), part)) units.push_back(u);
  }
  return units;
}

// The units read from a file, by unit, each checked and in the part.
// "PATH:LINE: why" in `error` at the first fault.
bool ReadUnits(const std::string& path, const TLines& lines, std::size_t count,
               const TPairsRun& run, const TPart& part, std::map<int, TPairsTally>& units,
               std::string& error) {
  for (std::size_t k = 1; k < count; ++k) {
    const std::string where = path + ":" + std::to_string(k + 1) + ": ";
    json value;
    if (!ParseLine(lines.Lines[k], value)) {
      error = where + "not a line of JSON";
      return false;
    }
    int unit = 0;
    TPairsTally tally;
    std::string why;
    if (!UnitFromJson(value, run, unit, tally, why)) {
      error = where + why;
      return false;
    }
    if (!census::app::InPart(static_cast<std::size_t>(unit), part)) {
      error =
          where + "unit " + std::to_string(unit) + " is not of part " + census::app::PartText(part);
      return false;
    }
    if (!units.emplace(unit, std::move(tally)).second) {
      error = where + "unit " + std::to_string(unit) + " twice";
      return false;
    }
  }
  return true;
}

// The checkpoint: the units it holds, and the file open to append more.
class TCheckpoint {
 public:
  ~TCheckpoint() {
    if (File_ != nullptr) std::fclose(File_);
  }

  // Reads or starts the checkpoint at `path` of `run`'s part.  False with
  // the message and exit code otherwise.
  bool Open(const std::string& path, const TPairsRun& run, const TPart& part,
            std::map<int, TPairsTally>& done, std::string& error, int& code) {
    Path_ = path;
    code = kExitBadInput;
    const std::string header = CheckpointHeader(run, part).dump() + "\n";
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
      if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
        error = path + ": a link to nothing";
        return false;
      }
      File_ = std::fopen(path.c_str(), "wb");
      if (File_ == nullptr) {
        error = path + ": cannot be written";
        code = kExitOutput;
        return false;
      }
      Append(header);
      return true;
    }
    if (!std::filesystem::is_regular_file(status)) {
      error = path + ": not a regular file";
      return false;
    }
    std::string text;
    if (!census::app::ReadInputFile(path, text, error)) return false;
    const TLines lines = SplitLines(text);
    // A last line without its newline: a run stopped while it wrote the
    // line, which is dropped (cut off in place) and done again.
    const std::size_t count = lines.Lines.size() - (lines.LastCut ? 1 : 0);
    json first;
    if (count == 0 || !ParseLine(lines.Lines[0], first) || first != CheckpointHeader(run, part)) {
      error =
          path + ":1: not a checkpoint of this run (" + header.substr(0, header.size() - 1) + ")";
      return false;
    }
    if (!ReadUnits(path, lines, count, run, part, done, error)) return false;
    if (lines.LastCut) {
      std::filesystem::resize_file(path, lines.WholeBytes, ec);
      if (ec) {
        error = path + ": cannot be written";
        code = kExitOutput;
        return false;
      }
    }
    File_ = std::fopen(path.c_str(), "ab");
    if (File_ == nullptr) {
      error = path + ": cannot be written";
      code = kExitOutput;
      return false;
    }
    return true;
  }

  // One line, flushed; TWriteError when it cannot be written.
  void Append(const std::string& line) {
    if (!cli::WriteAll(File_, line)) throw TWriteError(Path_ + ": write error");
  }

  bool Close() {
    const bool ok = std::fclose(File_) == 0;
    File_ = nullptr;
    return ok;
  }

 private:
  std::string Path_;
  std::FILE* File_ = nullptr;
};

// The list of the classes with a mate: canonical form, a blank, its mates.
bool WriteClassList(std::FILE* file, const TPairsTally& tally) {
  std::string text;
  for (const TMateClass& c : tally.Classes) {
    text += census::SquareDigits(c.Canonical) + " " + std::to_string(c.Mates) + "\n";
  }
  return cli::WriteAll(file, text);
}

bool WriteClassList(const std::string& path, const TPairsTally& tally) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = WriteClassList(file, tally);
  return std::fclose(file) == 0 && ok;
}

// The figures of the units, added in unit order; false when two of them
// list one class (each class is met in one task, so in one unit).
bool AddUp(const std::map<int, TPairsTally>& units, TPairsTally& total) {
  for (const auto& [unit, tally] : units) total.Add(tally);
  for (std::size_t k = 1; k < total.Classes.size(); ++k) {
    if (total.Classes[k - 1].Canonical == total.Classes[k].Canonical) return false;
  }
  return true;
}

// The figures written: standard output, then the list (through standard
// output when it is that file: a second open would write over the figures).
cli::TOutcome Report(const TOptions& options, const TPairsTally& total, const std::string& out) {
  const bool listToOut = !options.ListFile.empty() && cli::IsStandardOutput(options.ListFile);
  if (!options.ListFile.empty() && !listToOut && !WriteClassList(options.ListFile, total)) {
    return cli::OutputFailed(options.ListFile + ": write error");
  }
  if (!cli::WriteAll(stdout, out) || (listToOut && !WriteClassList(stdout, total))) {
    return cli::OutputFailed("standard output: write error");
  }
  return std::nullopt;
}

}  // namespace

cli::TOutcome RunPairsCensus(const TOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  const TPairsCensus census(options.Census);
  const TPairsRun run = RunOf(census);
  const TPart part = options.Part;
  const std::vector<int> mine = UnitsOf(run, part);
  std::map<int, TPairsTally> done;
  TCheckpoint checkpoint;
  const bool checkpointed = !options.CheckpointFile.empty();
  if (checkpointed) {
    std::string error;
    int code = kExitOk;
    if (!checkpoint.Open(options.CheckpointFile, run, part, done, error, code)) {
      return cli::TFailure{code, error};
    }
  }
  std::vector<int> left;
  for (int u : mine) {
    if (done.count(u) == 0) left.push_back(u);
  }
  try {
    census::app::TProgress progress(
        "order " + std::to_string(run.Order) + " census of pairs:", mine.size(), done.size());
    census.Run(left, options.Threads == 0 ? census::kAllCores : static_cast<int>(options.Threads),
               [&](int unit, TPairsTally&& tally) {
                 if (checkpointed) checkpoint.Append(UnitToJson(unit, tally).dump() + "\n");
                 done.emplace(unit, std::move(tally));
                 progress.Advance();
               });
  } catch (const TWriteError& error) {
    return cli::OutputFailed(error.what());
  }
  if (checkpointed && !checkpoint.Close()) {
    return cli::OutputFailed(options.CheckpointFile + ": write error");
  }
  TPairsTally total;
  if (!AddUp(done, total)) {
    return cli::BadInput(options.CheckpointFile + ": a main class in two units");
  }
  const double seconds = SecondsSince(start);
  const bool whole = !options.PartGiven;
  std::string out;
  if (options.Json && whole) {
    out = CensusToJson(run, total, static_cast<int>(done.size()), seconds).dump(2) + "\n";
  } else if (options.Json) {
    out = PartHeader(run, total, part, static_cast<int>(done.size()), seconds).dump() + "\n";
    for (const auto& [unit, tally] : done) out += UnitToJson(unit, tally).dump() + "\n";
  } else {
    const std::string scope = whole ? ""
                                    : "part " + census::app::PartText(part) + ": " +
                                          std::to_string(mine.size()) + " of " +
                                          std::to_string(run.Units) + " units";
    out = CensusText(run, total, scope, seconds);
  }
  return Report(options, total, out);
}

cli::TOutcome RunPairsMerge(const TOptions& options) {
  std::map<int, TPairsTally> units;
  std::unique_ptr<TPairsCensus> census;
  TPairsRun run;
  double seconds = 0;
  for (const std::string& path : options.MergeFiles) {
    std::string text, error;
    if (!census::app::ReadInputFile(path, text, error)) return cli::BadInput(error);
    const TLines lines = SplitLines(text);
    json header;
    TPart part;
    const auto refuse = [&](std::size_t line, const std::string& why) {
      return cli::BadInput(path + (line > 0 ? ":" + std::to_string(line) : "") + ": " + why);
    };
    if (lines.Lines.empty() || !ParseLine(lines.Lines[0], header) || !header.is_object() ||
        !header.contains("part") || !header["part"].is_string() ||
        !census::app::ParsePart(header["part"].get<std::string>(), part) ||
        !header.contains("order") || !header["order"].is_number_unsigned() ||
        header["order"].get<std::uint64_t>() < 1 ||
        header["order"].get<std::uint64_t>() > kMaxPairsOrder) {
      return refuse(
          1, "not a part of a census of pairs (odls-mates --census N --part RES/MOD --json)");
    }
    const int order = static_cast<int>(header["order"].get<std::uint64_t>());
    if (!census) {
      census = std::make_unique<TPairsCensus>(order);
      run = RunOf(*census);
    } else if (order != run.Order) {
      return refuse(1, "a part of the census of order " + std::to_string(order) + ", not " +
                           std::to_string(run.Order));
    }
    std::map<int, TPairsTally> read;
    if (!ReadUnits(path, lines, lines.Lines.size(), run, part, read, error)) {
      return cli::BadInput(error);
    }
    // The header: the figures of its units, all the units of its part.
    TPairsTally sum;
    if (!AddUp(read, sum)) return refuse(0, "a main class in two units");
    json expected = PartHeader(run, sum, part, static_cast<int>(read.size()), 0);
    json got = header;
    if (got.contains("seconds") && got["seconds"].is_number() &&
        got["seconds"].get<double>() >= 0) {
      seconds += got["seconds"].get<double>();
      got["seconds"] = 0;
    }
    if (got != expected)
      return refuse(1, "its figures are not those of its units (or of another build)");
    if (read.size() != UnitsOf(run, part).size()) {
      return refuse(0, "part " + census::app::PartText(part) +
                           " lacks units: " + std::to_string(read.size()) + " of " +
                           std::to_string(UnitsOf(run, part).size()));
    }
    for (auto& [unit, tally] : read) {
      if (!units.emplace(unit, std::move(tally)).second) {
        return refuse(0, "unit " + std::to_string(unit) + " is in an earlier file too");
      }
    }
  }
  TPairsTally total;
  if (!AddUp(units, total)) return cli::BadInput("a main class in two parts");
  const int unitsDone = static_cast<int>(units.size());
  std::string out;
  if (options.Json) {
    out = CensusToJson(run, total, unitsDone, seconds).dump(2) + "\n";
  } else {
    out = CensusText(run, total,
                     unitsDone == run.Units ? ""
                                            : std::to_string(unitsDone) + " of " +
                                                  std::to_string(run.Units) + " units",
                     seconds);
  }
  return Report(options, total, out);
}

}  // namespace odls::mates::app
