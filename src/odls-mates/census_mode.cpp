// The census of pairs from the command line (--census N, its parts and
// checkpoints) and the merge of its parts (--merge), over pairs.h; the
// files are those of pairs_file.h.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "census/census.h"
#include "io/cli.h"
#include "io/input_file.h"
#include "io/progress.h"
#include "io/run_file.h"
#include "mates/pairs.h"
#include "odls-mates/app.h"
#include "odls-mates/modes.h"
#include "odls-mates/pairs_file.h"

namespace odls::mates::app {
namespace {

using io::TPart;

// An output that could not be written, named in its message; the run ends
// with exit 3.
struct TWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The units of a part, in order.
std::vector<int> UnitsOf(const TPairsRun& run, const io::TPart& part) {
  std::vector<int> units;
  for (int u = 0; u < run.Units; ++u) {
    if (io::InPart(static_cast<std::size_t>(u), part)) units.push_back(u);
  }
  return units;
}

// The reader of the unit lines of a file (io/run_file.h): each checked, of
// the part and once, into `units`, its "PATH:LINE" into `whereOf`.  The
// header is the caller's.
io::TRunFileCodec UnitLines(const std::string& path, const TPairsRun& run, const io::TPart& part,
                            std::map<int, TPairsTally>& units,
                            std::map<int, std::string>& whereOf) {
  io::TRunFileCodec codec;
  codec.Unit = [&path, &run, &part, &units, &whereOf](const io::TRunLine& line, std::string& why) {
    if (line.Value.is_discarded()) {
      why = "not a line of JSON";
      return false;
    }
    int unit = 0;
    TPairsTally tally;
    if (!UnitFromJson(line.Value, run, unit, tally, why)) return false;
    if (!io::InPart(static_cast<std::size_t>(unit), part)) {
      why = "unit " + std::to_string(unit) + " is not of part " + io::PartText(part);
      return false;
    }
    if (!units.emplace(unit, std::move(tally)).second) {
      why = "unit " + std::to_string(unit) + " twice";
      return false;
    }
    whereOf[unit] = path + ":" + std::to_string(line.Number);
    return true;
  };
  return codec;
}

// The checkpoint (io/run_file.h): the units it holds, and the file open to
// append more.
class TCheckpoint {
 public:
  // Reads or starts the checkpoint at `path` of `run`'s part.  False with
  // the message and exit code otherwise.  An empty file, or one that holds
  // the start of the run's line alone (a run stopped as it created the
  // file), is a fresh start.
  bool Open(const std::string& path, const TPairsRun& run, const io::TPart& part,
            std::map<int, TPairsTally>& done, std::map<int, std::string>& whereOf,
            std::string& error, int& code) {
    const json runJson = CheckpointHeader(run, part);
    const std::string header = runJson.dump();
    const io::TCheckpointFile::TReader read = [&](const std::string& text, std::size_t& keep,
                                                  std::string& why) {
      io::TRunFileCodec codec = UnitLines(path, run, part, done, whereOf);
      codec.Header = [&](const io::TRunLine& line, std::string& what) {
        if (line.Value == runJson) return true;
        what = "not a checkpoint of this run (" + header + ")";
        return false;
      };
      return io::ReadRunFile(path, text, io::TLastLine::kMayBeCut, codec, keep, why);
    };
    const io::TCheckpointOpen opened = File_.Open(path, header + "\n", read, error);
    code = opened == io::TCheckpointOpen::kBadFile ? kExitBadInput : kExitOutput;
    return opened == io::TCheckpointOpen::kOk;
  }

  bool Append(const std::string& line, std::string& error) { return File_.Append(line, error); }
  bool Close(std::string& error) { return File_.Close(error); }

 private:
  io::TCheckpointFile File_{io::TCheckpointMessages{"a link to nothing", "not a regular file",
                                                    "not a regular file", "cannot be written",
                                                    "write error"}};
};

// `k` of `units` (whereOf[u] the line of unit u), drawn by unit, run again
// on `workers` threads and compared with their lines.
bool VerifyUnits(const TPairsCensus& census, const std::map<int, TPairsTally>& units,
                 const std::map<int, std::string>& whereOf, std::size_t k, int workers,
                 std::string& error) {
  std::vector<int> order;
  for (const auto& [unit, tally] : units) order.push_back(unit);
  io::TVerifySource source;
  source.Count = order.size();
  source.Where = [&](std::size_t i) { return whereOf.at(order[i]); };
  source.Read = [&](std::size_t i) { return UnitToJson(order[i], units.at(order[i])); };
  source.Rerun = [&](std::size_t i) {
    TPairsTally again;
    census.Run({order[i]}, workers,
               [&again](int, TPairsTally&& tally) { again = std::move(tally); });
    return UnitToJson(order[i], again);
  };
  return io::VerifyByRerun(source, k, error);
}

int Workers(const TOptions& options) {
  return options.Threads == 0 ? census::kAllCores : static_cast<int>(options.Threads);
}

std::size_t VerifyCount(const TOptions& options, std::size_t byDefault) {
  return options.Verify < 0 ? byDefault : static_cast<std::size_t>(options.Verify);
}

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
  const io::TPart part = options.Part;
  const std::vector<int> mine = UnitsOf(run, part);
  std::map<int, TPairsTally> done;
  TCheckpoint checkpoint;
  const bool checkpointed = !options.CheckpointFile.empty();
  if (checkpointed) {
    std::string error;
    int code = kExitOk;
    std::map<int, std::string> whereOf;
    if (!checkpoint.Open(options.CheckpointFile, run, part, done, whereOf, error, code)) {
      return cli::TFailure{code, error};
    }
    if (!VerifyUnits(census, done, whereOf, VerifyCount(options, 0), Workers(options), error)) {
      return cli::BadInput(error);
    }
  }
  std::vector<int> left;
  for (int u : mine) {
    if (done.count(u) == 0) left.push_back(u);
  }
  // A unit that cannot be recorded ends the run: the census stops handing
  // out units when the callback throws, and rethrows here.
  std::string writeError;
  try {
    io::TProgress progress("order " + std::to_string(run.Order) + " census of pairs:", mine.size(),
                           done.size());
    census.Run(left, Workers(options), [&](int unit, TPairsTally&& tally) {
      if (checkpointed && !checkpoint.Append(UnitToJson(unit, tally).dump() + "\n", writeError)) {
        throw TWriteError(writeError);
      }
      done.emplace(unit, std::move(tally));
      progress.Advance();
    });
  } catch (const TWriteError& error) {
    return cli::OutputFailed(error.what());
  }
  std::string closeError;
  if (checkpointed && !checkpoint.Close(closeError)) {
    return cli::OutputFailed(closeError);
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
                                    : "part " + io::PartText(part) + ": " +
                                          std::to_string(mine.size()) + " of " +
                                          std::to_string(run.Units) + " units";
    out = CensusText(run, total, scope, seconds);
  }
  return Report(options, total, out);
}

cli::TOutcome RunPairsMerge(const TOptions& options) {
  std::map<int, TPairsTally> units;
  std::map<int, std::string> whereOf;
  std::unique_ptr<TPairsCensus> census;
  TPairsRun run;
  double seconds = 0;
  for (const std::string& path : options.MergeFiles) {
    std::string text, error;
    if (!io::ReadInputFile(path, text, error)) {
      return cli::BadInput(error);
    }
    json header;
    io::TPart part;
    const auto refuse = [&](std::size_t line, const std::string& why) {
      return cli::BadInput(path + (line > 0 ? ":" + std::to_string(line) : "") + ": " + why);
    };
    const std::string notPart =
        "not a part of a census of pairs (odls-mates --census N --part RES/MOD --json)";
    if (text.empty()) return refuse(1, notPart);
    std::map<int, TPairsTally> read;
    io::TRunFileCodec codec = UnitLines(path, run, part, read, whereOf);
    codec.Header = [&](const io::TRunLine& line, std::string& why) {
      header = line.Value;
      if (!header.is_object() || !header.contains("part") || !header["part"].is_string() ||
          !io::ParsePart(header["part"].get<std::string>(), part) || !header.contains("order") ||
          !header["order"].is_number_unsigned() || header["order"].get<std::uint64_t>() < 1 ||
          header["order"].get<std::uint64_t>() > kMaxPairsOrder) {
        why = notPart;
        return false;
      }
      const int order = static_cast<int>(header["order"].get<std::uint64_t>());
      if (!census) {
        census = std::make_unique<TPairsCensus>(order);
        run = RunOf(*census);
      } else if (order != run.Order) {
        why = "a part of the census of order " + std::to_string(order) + ", not " +
              std::to_string(run.Order);
        return false;
      }
      return true;
    };
    std::size_t bytes = 0;
    if (!io::ReadRunFile(path, text, io::TLastLine::kWhole, codec, bytes, error)) {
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
      return refuse(0, "part " + io::PartText(part) +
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
  if (!AddUp(units, total)) {
    return cli::BadInput("a main class in two parts");
  }
  if (census) {
    std::string error;
    if (!VerifyUnits(*census, units, whereOf, VerifyCount(options, io::kMergeVerifyUnits),
                     Workers(options), error)) {
      return cli::BadInput(error);
    }
  }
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
