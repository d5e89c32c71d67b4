// The squares mode of odls-mates: the diagonal transversals and mates of
// every square of the input, then a summary of it (app.h).
#include "squares/squares.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/tasks.h"
#include "io/cli.h"
#include "io/input_file.h"
#include "io/progress.h"
#include "io/square_reader.h"
#include "mates/mates.h"
#include "odls-mates/app.h"
#include "odls-mates/modes.h"

namespace odls::mates::app {
namespace {

using json = nlohmann::ordered_json;

// The squares of a file, and whether it could be read at all.
struct TInput : io::TSquareFile {
  bool Unreadable = false;  // Error is "PATH: cannot be read": no square is reported
};

// The squares of `path` ("-": standard input), read line by line (each
// line bounded, the file never held whole): the squares up to the first
// fault of a malformed file, and that fault, or "PATH: cannot be read".
TInput ReadInput(const std::string& path, int order) {
  TInput file;
  io::TInputLines in;
  io::TSquareReader reader(order);
  std::string line, error;
  const auto take = [&] {
    for (io::TReadSquare& square : reader.Squares()) file.Squares.push_back(std::move(square));
    reader.Squares().clear();
  };
  if (!in.Open(path, error)) {
    file.Error = error;
    file.Unreadable = true;
    return file;
  }
  bool read = true;
  while (read && in.Next(line, error)) {
    read = reader.Take(line, in.Number());
    take();
  }
  if (error.empty() && read) read = reader.End(in.Number());
  take();
  if (!error.empty()) {
    file.Error = error;
    file.Unreadable = true;
  } else if (!read) {
    const std::string name = path == "-" ? "standard input" : path;
    file.Error = name + (reader.ErrorLine() > 0 ? ":" + std::to_string(reader.ErrorLine()) : "") +
                 ": " + reader.Error();
  }
  return file;
}

// What one square gave.
struct TSquareResult {
  TMatesCount Count;
  std::vector<TSquare> Mates;  // sorted; only for --list
};

// The squares on `threads` threads (threads >= 1), results by position.
// The first ones are searched whole, each by the thread that takes it with
// a finder of its own; the last `threads` of them (every one when there are
// fewer) are split (TMateSplit), their parts taken by whichever thread is
// free, so that a file's last heavy squares, or a file of one square, keep
// every thread busy where whole squares would leave all but a few idle.
// A thread that cannot start is done without.  Each square finished
// advances the progress line.
void FindAll(const std::vector<TSquare>& squares, int threads, bool keepMates,
             io::TProgress& progress, std::vector<TSquareResult>& results) {
  results.assign(squares.size(), {});
  // No more than kMostSplit squares split, in as many parts each as for
  // kMostSplit threads: their tables, made before the search, then take a
  // few MiB at most, whatever -t asks for.
  constexpr int kMostSplit = 64;
  const int busy = std::min(threads, kMostSplit);
  const std::size_t split = busy > 1 ? std::min<std::size_t>(squares.size(), busy) : 0;
  const std::size_t whole = squares.size() - split;

  // The split squares' parts, each with its result and its square's count
  // of parts still to search.
  struct TPart {
    std::size_t Square;  // of the split ones, 0..split-1
    std::size_t Part;
  };
  std::vector<std::unique_ptr<TMateSplit>> splits(split);
  std::vector<TPart> parts;
  for (std::size_t s = 0; s < split; ++s) {
    splits[s] = std::make_unique<TMateSplit>(squares[whole + s],
                                             static_cast<std::size_t>(busy) * kSplitPartsPerThread);
    for (std::size_t p = 0; p < splits[s]->Parts(); ++p) parts.push_back({s, p});
    if (splits[s]->Parts() == 0) progress.Advance();
  }
  std::vector<TSquareResult> partResults(parts.size());
  std::unique_ptr<std::atomic<std::size_t>[]> partsLeft(new std::atomic<std::size_t>[split]);
  for (std::size_t s = 0; s < split; ++s) partsLeft[s].store(splits[s]->Parts());

  std::vector<std::unique_ptr<TMateFinder>> finders(static_cast<std::size_t>(threads));
  const auto search = [&](std::size_t k, int thread) {
    std::unique_ptr<TMateFinder>& finder = finders[static_cast<std::size_t>(thread)];
    if (!finder) finder = std::make_unique<TMateFinder>();
    TSquareResult& r = k < whole ? results[k] : partResults[k - whole];
    const auto sink = [&r](const TSquare& b) { r.Mates.push_back(b); };
    if (k < whole) {
      r.Count = keepMates ? finder->Find(squares[k], sink) : finder->Find(squares[k]);
      progress.Advance();
      return;
    }
    const TPart& part = parts[k - whole];
    const TMateSplit& of = *splits[part.Square];
    r.Count = keepMates ? of.Search(part.Part, *finder, sink) : of.Search(part.Part, *finder);
    if (partsLeft[part.Square].fetch_sub(1, std::memory_order_acq_rel) == 1) progress.Advance();
  };
  RunTasks(threads, whole + parts.size(), search, detail::kThreadStackBytes);

  for (std::size_t s = 0; s < split; ++s) {
    TSquareResult& r = results[whole + s];
    r.Count = splits[s]->Top();
  }
  for (std::size_t j = 0; j < parts.size(); ++j) {
    TSquareResult& r = results[whole + parts[j].Square];
    r.Count.Mates += partResults[j].Count.Mates;
    r.Count.Nodes += partResults[j].Count.Nodes;
    r.Mates.insert(r.Mates.end(), partResults[j].Mates.begin(), partResults[j].Mates.end());
  }
  if (keepMates) {
    for (TSquareResult& r : results) std::sort(r.Mates.begin(), r.Mates.end());
  }
}

}  // namespace

cli::TOutcome RunSquares(const TOptions& options) {
  const std::string name = options.File == "-" ? "standard input" : options.File;
  const TInput file = ReadInput(options.File, options.Order);
  // An input that could not be read has no summary: the figures of what
  // was read before would pass for the file's.
  if (file.Unreadable) return cli::BadInput(file.Error);
  // The fault that stopped a malformed file is the run's failure, written
  // after the report, below the lines of the invalid squares before it.
  bool invalid = false;
  // The list: a file opened before the search, so that one that cannot be
  // written fails now; or standard output itself (/dev/stdout, or the file
  // standard output goes to), written through it, since a second open of
  // that file would write over the report.
  const bool listed = !options.ListFile.empty();
  const bool listToOut = listed && cli::IsStandardOutput(options.ListFile);
  std::FILE* list = nullptr;
  if (listed && !listToOut) {
    list = std::fopen(options.ListFile.c_str(), "wb");
    if (list == nullptr) return cli::OutputFailed(options.ListFile + ": cannot be written");
  }

  std::vector<TSquare> squares;
  for (const io::TReadSquare& read : file.Squares) {
    if (!read.Invalid.empty()) {
      cli::WriteLine(name + ":" + std::to_string(read.InvalidLine) + ": " + read.Invalid);
      invalid = true;
      continue;
    }
    TSquare a;
    a.Order = read.Order;
    std::copy(read.Cells.begin(), read.Cells.end(), a.Cells.begin());
    squares.push_back(a);
  }
  std::vector<TSquareResult> results;
  {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int threads = static_cast<int>(options.Threads == 0 ? cores : options.Threads);
    // On a terminal, once the search has taken a second: squares done of
    // all (cleared before anything else is written).
    io::TProgress progress("odls-mates:", squares.size(), 0, "squares");
    FindAll(squares, threads, listed, progress, results);
  }

  std::string out;
  std::string mateLines;
  std::map<std::uint64_t, std::uint64_t> spectrum;
  std::uint64_t withMate = 0, mates = 0;
  std::size_t k = 0;
  for (const io::TReadSquare& read : file.Squares) {
    if (!read.Invalid.empty()) {
      out += options.Json ? json{{"line", read.Line},
                                 {"order", read.Order},
                                 {"valid", false},
                                 {"fault", read.Invalid}}
                                    .dump() +
                                "\n"
                          : std::to_string(read.Line) + ": invalid " + read.Invalid + "\n";
      continue;
    }
    const TSquareResult& r = results[k++];
    ++spectrum[r.Count.Mates];
    mates += r.Count.Mates;
    withMate += r.Count.Mates > 0 ? 1 : 0;
    if (options.Json) {
      out += json{{"line", read.Line},
                  {"order", read.Order},
                  {"valid", true},
                  {"diagonal_transversals", r.Count.Transversals},
                  {"mates", r.Count.Mates}}
                 .dump() +
             "\n";
    } else {
      out += std::to_string(read.Line) + ": diagonal transversals " +
             std::to_string(r.Count.Transversals) + ", mates " + std::to_string(r.Count.Mates) +
             "\n";
    }
    for (const TSquare& b : r.Mates) {
      mateLines += std::to_string(read.Line) + " " + census::SquareDigits(b) + "\n";
    }
  }
  if (!options.Json) {
    out += "\nsquares read     " + std::to_string(file.Squares.size()) + "\n";
    out += "valid            " + std::to_string(squares.size()) + "\n";
    out += "with a mate      " + std::to_string(withMate) + "\n";
    out += "mates in all     " + std::to_string(mates) + "\n";
    out += "spectrum         mates  squares\n";
    for (const auto& [count, held] : spectrum) {
      std::string left = std::to_string(count), right = std::to_string(held);
      out += std::string(17 + 5 - std::min<std::size_t>(5, left.size()), ' ') + left +
             std::string(9 - std::min<std::size_t>(8, right.size()), ' ') + right + "\n";
    }
  }
  if (listToOut) out = mateLines + out;
  if (list != nullptr) {
    const bool ok = cli::WriteAll(list, mateLines);
    if (std::fclose(list) != 0 || !ok) return cli::OutputFailed(options.ListFile + ": write error");
  }
  if (!cli::WriteAll(stdout, out)) return cli::OutputFailed("standard output: write error");
  if (!file.Error.empty()) return cli::BadInput(file.Error);
  if (invalid) return cli::TFailure{kExitBadInput, ""};  // each named on its line
  return std::nullopt;
}

}  // namespace odls::mates::app
