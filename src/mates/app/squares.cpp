// The squares mode of odls-mates: the diagonal transversals and mates of
// every square of the input, then a summary of it (app.h).
#include "census/squares.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "census/app/square_reader.h"
#include "mates/app/app.h"
#include "mates/app/modes.h"
#include "mates/mates.h"

namespace odls::mates::app {
namespace {

using json = nlohmann::ordered_json;

// Reads the whole input into memory. An empty input is a success with empty text; only a failed
// open of a named file or a stream gone bad gives false.
bool ReadInput(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// What one square gave.
struct TSquareResult {
  TMatesCount Count;
  std::vector<TSquare> Mates;  // sorted; only for --list
};

// The squares in parallel, each thread with a finder of its own taking the
// next square; results by position.
void FindAll(const std::vector<TSquare>& squares, unsigned threads, bool keepMates,
             std::vector<TSquareResult>& results) {
  // Sized before any thread starts, so each thread writes to elements of its own without a lock
  // and the vector never reallocates under them.
  results.assign(squares.size(), {});
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    TMateFinder finder;
    // fetch_add hands out each index once. Relaxed order is enough because the counter guards no
    // other data; the joins make the results visible to the caller.
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < squares.size();) {
      TSquareResult& r = results[k];
      if (keepMates) {
        r.Count = finder.Find(squares[k], [&r](const TSquare& b) { r.Mates.push_back(b); });
        // Sorting makes the list independent of the order in which the finder reports mates.
        std::sort(r.Mates.begin(), r.Mates.end());
      } else {
        r.Count = finder.Find(squares[k]);
      }
    }
  };
  const unsigned wanted =
      threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : threads;
  // No more threads than squares: 8 wanted for 3 squares gives 3. With no squares the count is 0
  // and the work call below ends at once.
  const std::size_t count = std::min<std::size_t>(wanted, squares.size());
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread is a worker too.
  for (std::size_t t = 1; t < count; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // a thread that cannot start: the others do its share
    }
  }
  // The calling thread works until the squares run out, so all are done even if no other thread
  // could start.
  work();
  // The threads use locals of this function by reference, so they must end before it returns.
  for (std::thread& t : pool) t.join();
}

}  // namespace

int RunSquares(const TOptions& options) {
  const std::string name = options.File == "-" ? "standard input" : options.File;
  std::FILE* list = nullptr;
  if (!options.ListFile.empty()) {
    // Opened before the input is read, so that a path that cannot be written is reported before
    // the search rather than after it.
    list = std::fopen(options.ListFile.c_str(), "wb");
    if (list == nullptr) {
      Complain(options.ListFile + ": cannot be written");
      return kExitOutput;
    }
  }
  std::string text;
  int code = kExitOk;
  census::app::TSquareFile file;
  if (!ReadInput(options.File, text)) {
    Complain(name + ": cannot be read");
    code = kExitBadInput;
  } else {
    file = census::app::ReadSquares(text, options.Order);
    if (!file.Error.empty()) {
      Complain(name + (file.ErrorLine > 0 ? ":" + std::to_string(file.ErrorLine) : "") + ": " +
               file.Error);
      // Bad input does not end the run: whatever squares file holds are still searched and
      // reported, and code carries the failure to the end.
      code = kExitBadInput;
    }
  }

  // Holds the valid squares only, in file order; the report loop relies on this to match results
  // to squares.
  std::vector<TSquare> squares;
  for (const census::app::TReadSquare& read : file.Squares) {
    if (!read.Invalid.empty()) {
      Complain(name + ":" + std::to_string(read.InvalidLine) + ": " + read.Invalid);
      code = kExitBadInput;
      continue;
    }
    TSquare a;
    a.Order = read.Order;
    std::copy(read.Cells.begin(), read.Cells.end(), a.Cells.begin());
    squares.push_back(a);
  }
  std::vector<TSquareResult> results;
  // Mates are collected only when there is a list to write; otherwise just the counts are kept.
  FindAll(squares, options.Threads, list != nullptr, results);

  std::string out;
  std::string listed;
  // The ordered map, from a number of mates to how many squares have it, prints the spectrum in
  // ascending order.
  std::map<std::uint64_t, std::uint64_t> spectrum;
  std::uint64_t withMate = 0, mates = 0;
  std::size_t k = 0;
  for (const census::app::TReadSquare& read : file.Squares) {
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
    // k moves only on valid squares, so this loop must skip exactly those skipped when squares was
    // filled. For valid, invalid, valid, the third square takes results[1].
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
      listed += std::to_string(read.Line) + " " + census::SquareDigits(b) + "\n";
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
      // Right-aligns both numbers under the heading: 12 gets 20 blanks and ends in column 22, then
      // 3 gets 8 and ends in column 31. The min calls keep the unsigned subtractions from wrapping
      // and leave at least one blank between the numbers.
      out += std::string(17 + 5 - std::min<std::size_t>(5, left.size()), ' ') + left +
             std::string(9 - std::min<std::size_t>(8, right.size()), ' ') + right + "\n";
    }
  }
  if (list != nullptr) {
    // The result is kept so that the file is closed even after a failed write. fclose flushes the
    // rest, so its failure counts as well.
    const bool ok = Write(list, listed);
    if (std::fclose(list) != 0 || !ok) {
      Complain(options.ListFile + ": write error");
      // A failed list ends the run before the report is printed, and its code replaces that of a
      // bad input.
      return kExitOutput;
    }
  }
  if (!Write(stdout, out) || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Complain("standard output: write error");
    return kExitOutput;
  }
  // Still kExitBadInput if any square was invalid or the input faulty, even though the report was
  // written in full.
  return code;
}

}  // namespace odls::mates::app
