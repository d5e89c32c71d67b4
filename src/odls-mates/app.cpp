// odls-mates from the command line to the exit code: the options, and the
// mode they choose (modes.h).
#include "odls-mates/app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "io/part.h"
#include "mates/pairs.h"
#include "odls-mates/modes.h"

#ifndef ODLS_MATES_VERSION
#error "the build gives the project version as ODLS_MATES_VERSION"
#endif

namespace odls::mates::app {

std::string Line(const std::string& what) {
  std::string line = std::string(kProgram) + ": ";
  for (char c : what) line += c == '\n' || c == '\r' ? ' ' : c;
  while (line.back() == ' ') line.pop_back();
  return line + "\n";
}

void Complain(const std::string& what) { std::fputs(Line(what).c_str(), stderr); }

bool Write(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

namespace {

// Fills `options`; otherwise returns the exit code after writing the help,
// the version or the usage error.
bool ParseOptions(int argc, const char* const* argv, TOptions& options, int& code) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  CLI::App app{
      "Reports the diagonal transversals and the diagonal mates (the normalised\n"
      "diagonal Latin squares orthogonal to it) of every square in FILE, one square\n"
      "per line as N*N digits or N rows of digits with a blank line between squares,\n"
      "then a summary of the input.  With --census N, the census of pairs of order N:\n"
      "every main class of diagonal Latin squares, the mates of each, and the figures\n"
      "of the order (squares, classes, those with a mate, pairs, the spectrum).",
      kProgram};
  app.footer(
      "Exit codes: 0 done; 1 a bad input (a square that is not diagonal Latin, a\n"
      "malformed or unreadable FILE, checkpoint or part), named FILE:LINE on standard\n"
      "error; 2 a usage error; 3 an output could not be written, or memory ran out.\n");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", std::string(kProgram) + " " + ODLS_MATES_VERSION,
                       "Print the version and exit");
  auto* file = app.add_option("FILE", options.File, "The squares; - or none: standard input")
                   ->default_str("-");
  auto* order = app.add_option("-n,--order", options.Order,
                               "The order, 1 to 10 (default: the first square's)")
                    ->check(CLI::Range(1, 10).description(""))
                    ->type_name("N");
  app.add_option("-t,--threads", options.Threads,
                 "Threads; 0: one per core, " + std::to_string(cores) + " here")
      ->check(CLI::Range(0u, 4096u).description(""))
      ->type_name("T")
      ->default_str("0");
  app.add_flag("--json", options.Json,
               "Write JSON: one object per square (JSON Lines), or the census's object")
      ->default_str("off");
  // --list FILE (the mates of the squares), or --list squares|classes FILE
  // as odls-census writes it: the kind is taken off before the parse.
  std::vector<std::string> args;
  std::string listKind;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--list" && k + 2 < argc &&
        (std::string(argv[k + 1]) == "squares" || std::string(argv[k + 1]) == "classes")) {
      listKind = argv[k + 1];
      args.push_back(arg);
      ++k;
      continue;
    }
    args.push_back(arg);
  }
  auto* list = app.add_option("--list", options.ListFile,
                              "Also write to FILE every mate (the square's line, a blank, N*N "
                              "digits); with --census or --merge, --list classes FILE: the "
                              "canonical form of every class with a mate, a blank, its mates")
                   ->type_name("[classes] FILE");
  auto* census =
      app.add_option("--census", options.Census, "The census of pairs of order N, 1 to 8")
          ->check(CLI::Range(1, kMaxPairsOrder).description(""))
          ->type_name("N");
  std::string part;
  auto* partOption =
      app.add_option("--part", part,
                     "With --census: run only part RES of MOD parts (0 <= RES < MOD); with "
                     "--json, a part file for --merge")
          ->type_name("RES/MOD")
          ->default_str("0/1");
  auto* checkpoint = app.add_option("--checkpoint", options.CheckpointFile,
                                    "With --census: record each finished unit in FILE and "
                                    "resume from it when it exists")
                         ->type_name("FILE");
  auto* merge =
      app.add_option("--merge", options.MergeFiles, "Add up the part files of one census of pairs")
          ->expected(1, 1 << 20)
          ->type_name("FILE...");
  auto* verify = app.add_option("--verify", options.Verify,
                                "With --merge or --checkpoint: run K units of the parts, or of "
                                "those the checkpoint resumes, again and compare every count "
                                "(drawn the same way on every run; default 2 with --merge)")
                     ->check(CLI::Range(0, 1 << 30).description(""))
                     ->type_name("K");
  census->excludes(merge)->excludes(file)->excludes(order);
  merge->excludes(file)->excludes(order)->excludes(partOption)->excludes(checkpoint);
  std::vector<const char*> pointers = {argv[0]};
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  const auto usage = [&](const std::string& what) {
    Complain(what);
    code = kExitUsage;
    return false;
  };
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    code = std::fflush(stdout) == 0 ? kExitOk : kExitOutput;
    return false;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    code = std::fflush(stdout) == 0 ? kExitOk : kExitOutput;
    return false;
  } catch (const CLI::ParseError& error) {
    return usage(error.what());
  }
  const bool pairs = census->count() > 0 || merge->count() > 0;
  if ((partOption->count() > 0 || checkpoint->count() > 0) && census->count() == 0) {
    return usage(std::string(partOption->count() > 0 ? "--part" : "--checkpoint") +
                 ": only with --census");
  }
  if (partOption->count() > 0 && !census::app::ParsePart(part, options.Part)) {
    return usage("--part: '" + part + "' is not RES/MOD with 0 <= RES < MOD");
  }
  options.PartGiven = partOption->count() > 0;
  if (verify->count() > 0 && merge->count() == 0 && checkpoint->count() == 0) {
    return usage("--verify: only with --merge or --checkpoint");
  }
  if (list->count() > 0 && pairs && listKind != "classes") {
    return usage("--list: the census lists classes: --list classes FILE");
  }
  if (list->count() > 0 && !pairs && listKind == "classes") {
    return usage("--list classes: only with --census or --merge");
  }
  return true;
}

}  // namespace

int Main(int argc, const char* const* argv) {
  TOptions options;
  int code = kExitOk;
  if (!ParseOptions(argc, argv, options, code)) return code;
  try {
    if (options.Census > 0) return RunPairsCensus(options);
    if (!options.MergeFiles.empty()) return RunPairsMerge(options);
    return RunSquares(options);
  } catch (const std::bad_alloc&) {
    Complain("out of memory");
    return kExitOutput;
  }
}

}  // namespace odls::mates::app
