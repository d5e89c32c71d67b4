#include "mates/app/app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "census/app/square_reader.h"
#include "census/squares.h"
#include "mates/mates.h"

#ifndef ODLS_MATES_VERSION
#error "the build gives the project version as ODLS_MATES_VERSION"
#endif

namespace odls::mates::app {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kProgram = "odls-mates";

struct TOptions {
  std::string File = "-";  // "-": standard input
  int Order = 0;           // 0: the order of the first square
  unsigned Threads = 0;    // 0: one per core
  bool Json = false;
  std::string ListFile;  // empty: no list
};

// "odls-mates: what\n", on one line.
std::string Line(const std::string& what) {
  std::string line = std::string(kProgram) + ": ";
  for (char c : what) line += c == '\n' || c == '\r' ? ' ' : c;
  while (line.back() == ' ') line.pop_back();
  return line + "\n";
}

void Complain(const std::string& what) { std::fputs(Line(what).c_str(), stderr); }

// Fills `options`; otherwise returns the exit code after writing the help,
// the version or the usage error.
bool ParseOptions(int argc, const char* const* argv, TOptions& options, int& code) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  CLI::App app{
      "Reports the diagonal transversals and the diagonal mates (the normalised\n"
      "diagonal Latin squares orthogonal to it) of every square in FILE, one square\n"
      "per line as N*N digits or N rows of digits with a blank line between squares,\n"
      "then a summary of the input.",
      kProgram};
  app.footer(
      "Exit codes: 0 done; 1 a bad input (a square that is not diagonal Latin, a\n"
      "malformed or unreadable FILE), named FILE:LINE on standard error; 2 a usage\n"
      "error; 3 an output could not be written, or memory ran out.\n");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", std::string(kProgram) + " " + ODLS_MATES_VERSION,
                       "Print the version and exit");
  app.add_option("FILE", options.File, "The squares; - or none: standard input")->default_str("-");
  app.add_option("-n,--order", options.Order, "The order, 1 to 10 (default: the first square's)")
      ->check(CLI::Range(1, 10).description(""))
      ->type_name("N");
  app.add_option("-t,--threads", options.Threads,
                 "Threads; 0: one per core, " + std::to_string(cores) + " here")
      ->check(CLI::Range(0u, 4096u).description(""))
      ->type_name("T")
      ->default_str("0");
  app.add_flag("--json", options.Json, "Write JSON Lines, one object per square")
      ->default_str("off");
  app.add_option("--list", options.ListFile, "Also write every mate to FILE (line, N*N digits)")
      ->type_name("FILE");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    code = std::fflush(stdout) == 0 ? kExitOk : kExitOutput;
    return false;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    code = std::fflush(stdout) == 0 ? kExitOk : kExitOutput;
    return false;
  } catch (const CLI::ParseError& error) {
    Complain(error.what());
    code = kExitUsage;
    return false;
  }
  return true;
}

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
  results.assign(squares.size(), {});
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    TMateFinder finder;
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < squares.size();) {
      TSquareResult& r = results[k];
      if (keepMates) {
        r.Count = finder.Find(squares[k], [&r](const TSquare& b) { r.Mates.push_back(b); });
        std::sort(r.Mates.begin(), r.Mates.end());
      } else {
        r.Count = finder.Find(squares[k]);
      }
    }
  };
  const unsigned wanted =
      threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : threads;
  const std::size_t count = std::min<std::size_t>(wanted, squares.size());
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < count; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // a thread that cannot start: the others do its share
    }
  }
  work();
  for (std::thread& t : pool) t.join();
}

bool Write(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

int Run(const TOptions& options) {
  const std::string name = options.File == "-" ? "standard input" : options.File;
  std::FILE* list = nullptr;
  if (!options.ListFile.empty()) {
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
      code = kExitBadInput;
    }
  }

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
  FindAll(squares, options.Threads, list != nullptr, results);

  std::string out;
  std::string listed;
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
      out += std::string(17 + 5 - std::min<std::size_t>(5, left.size()), ' ') + left +
             std::string(9 - std::min<std::size_t>(8, right.size()), ' ') + right + "\n";
    }
  }
  if (list != nullptr) {
    const bool ok = Write(list, listed);
    if (std::fclose(list) != 0 || !ok) {
      Complain(options.ListFile + ": write error");
      return kExitOutput;
    }
  }
  if (!Write(stdout, out) || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Complain("standard output: write error");
    return kExitOutput;
  }
  return code;
}

}  // namespace

int Main(int argc, const char* const* argv) {
  TOptions options;
  int code = kExitOk;
  if (!ParseOptions(argc, argv, options, code)) return code;
  try {
    return Run(options);
  } catch (const std::bad_alloc&) {
    Complain("out of memory");
    return kExitOutput;
  }
}

}  // namespace odls::mates::app
