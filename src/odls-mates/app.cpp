// odls-mates from the command line to the exit code: the options, and the
// mode they choose (modes.h).
#include "odls-mates/app.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "io/cli.h"
#include "io/part.h"
#include "mates/pairs.h"
#include "odls-mates/modes.h"

#ifndef ODLS_MATES_VERSION
#error "the build gives the project version as ODLS_MATES_VERSION"
#endif

namespace odls::mates::app {

namespace {

// Fills `options`, or returns how the run ends: the help or the version
// written (exit 0), or the usage error.  `notice`: a line for standard
// error before the run (threads cut to the cap).
bool ParseOptions(int argc, const char* const* argv, TOptions& options, std::string& notice,
                  cli::TOutcome& end) {
  const unsigned cores = cli::Cores();
  CLI::App app{
      "Reports the diagonal transversals and the diagonal mates (the normalised\n"
      "diagonal Latin squares orthogonal to it) of every square in FILE, one square\n"
      "per line as N*N digits or N rows of digits with a blank line between squares,\n"
      "then a summary of the input.  With --census N, the census of pairs of order N:\n"
      "every main class of diagonal Latin squares, the mates of each, and the figures\n"
      "of the order (squares, classes, those with a mate, pairs, the spectrum).",
      cli::Program()};
  cli::Describe(app, "[OPTIONS] [FILE]",
                "Numbers (N, T, RES/MOD) are decimal digits alone: no sign, blank or base.\n"
                "\n"
                "Exit codes: 0 done; 1 a bad input (a square that is not diagonal Latin, a\n"
                "malformed or unreadable FILE, checkpoint or part), named FILE:LINE on standard\n"
                "error; 2 a usage error; 3 an output could not be written, or memory ran out.",
                ODLS_MATES_VERSION);
  // The squares' FILE, or with --merge its FILEs: the operands, wherever
  // they are, so that options may follow --merge (--merge --json a b).
  std::vector<std::string> operands;
  // The operands are only collected here; which of them are allowed, and what they mean, is
  // settled by mode after the parse.
  app.add_option("FILE", operands, "The squares; - or none: standard input")
      ->type_name("FILE")
      ->default_str("-");
  auto* order = app.add_option("-n,--order", options.Order,
                               "The order, 1 to 10 (default: the first square's)")
                    ->transform(cli::Decimal(1, 10))
                    ->type_name("N");
  app.add_option("-t,--threads", options.Threads,
                 "Threads; 0: one per core, " + std::to_string(cores) +
                     " here; at most two per core (more are cut to " +
                     std::to_string(cli::ThreadCap()) + ", with a line on standard error)")
      ->transform(cli::Decimal(0, 4096))
      ->type_name("T")
      ->default_str("0");
  app.add_flag("--json", options.Json,
               "Write JSON: one object per square (JSON Lines), or the census's object")
      ->default_str("off");
  // --list FILE (the mates of the squares), or --list squares|classes FILE
  // as odls-census writes it: the kind is taken off before the parse.
  std::vector<std::string> args;
  std::string listKind;
  // The arguments are copied to `args` without the kind word, so the parser sees --list with a
  // single value: --list classes out.txt becomes --list out.txt, with listKind "classes".
  const std::vector<std::string> given = cli::Arguments(argc, argv, {"--merge"});
  for (std::size_t k = 0; k < given.size(); ++k) {
    // The kind is taken off only when another argument follows it. In a closing --list classes,
    // the word stays and is the name of the file.
    if (given[k] == "--list" && k + 2 < given.size() &&
        (given[k + 1] == "squares" || given[k + 1] == "classes")) {
      listKind = given[k + 1];
      args.push_back(given[k]);
      ++k;
      continue;
    }
    args.push_back(given[k]);
  }
  auto* list = app.add_option("--list", options.ListFile,
                              "Also write to FILE every mate (the square's line, a blank, N*N "
                              "digits); with --census or --merge, --list classes FILE: the "
                              "canonical form of every class with a mate, a blank, its mates")
                   ->type_name("[classes] FILE");
  auto* census =
      app.add_option("--census", options.Census, "The census of pairs of order N, 1 to 8")
          ->transform(cli::Decimal(1, kMaxPairsOrder))
          ->type_name("N");
  // Kept as text, since RES/MOD is not one number; io::ParsePart reads it after the parse.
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
  // A flag without a value of its own: the files stay operands, which is what lets other options
  // stand between --merge and them.
  bool merging = false;
  auto* merge =
      app.add_flag("--merge", merging, "Add up the part files of one census of pairs (the FILEs)")
          ->type_name("FILE...");
  auto* verify = app.add_option("--verify", options.Verify,
                                "With --merge or --checkpoint: run K units of the parts, or of "
                                "those the checkpoint resumes, again and compare every count "
                                "(drawn the same way on every run; default 2 with --merge)")
                     ->transform(cli::Decimal(0, 1 << 30))
                     ->type_name("K");
  // CLI11 makes an exclusion mutual, so each pair is named once. The rules that need an option to
  // be present, such as --part with --census, are checked by hand below.
  census->excludes(merge)->excludes(order);
  merge->excludes(order)->excludes(partOption)->excludes(checkpoint);
  // Sets the outcome and returns false, so that one return statement both records the usage error
  // and stops the parse.
  const auto usage = [&](const std::string& what) {
    end = cli::UsageError(what);
    return false;
  };
  std::string output, error;
  switch (cli::Parse(app, args, output, error)) {
    // After help or version `end` stays as the caller passed it, empty in Main, which is a
    // successful run; only a failed write fills it.
    case cli::TParse::kPrinted:
      if (!cli::WriteAll(stdout, output)) end = cli::OutputFailed("standard output: write error");
      return false;
    case cli::TParse::kUsage:
      return usage(error);
    case cli::TParse::kRun:
      break;
  }
  // Merge is tested first because it alone takes several operands. A census takes none and the
  // squares mode at most one, so for a b c the error is given b and c.
  if (merge->count() > 0) {
    if (operands.empty()) return usage("--merge: 1 required FILE... missing");
    options.MergeFiles = operands;
  } else if (census->count() > 0 && !operands.empty()) {
    return usage("--census excludes FILE");
  } else if (operands.size() > 1) {
    return usage(cli::NotExpected({operands.begin() + 1, operands.end()}));
  } else if (!operands.empty()) {
    options.File = operands.front();
  }
  // Both ways to a census of pairs, run or merged, share the rules for --list below.
  const bool pairs = census->count() > 0 || merge->count() > 0;
  // With both options present the message names --part. A merge cannot get here with either, as
  // the parser has refused the pair.
  if ((partOption->count() > 0 || checkpoint->count() > 0) && census->count() == 0) {
    return usage(std::string(partOption->count() > 0 ? "--part" : "--checkpoint") +
                 ": only with --census");
  }
  if (partOption->count() > 0 && !io::ParsePart(part, options.Part)) {
    return usage("--part: '" + part + "' is not RES/MOD with 0 <= RES < MOD");
  }
  // Recorded apart from the part itself, because --part 0/1 covers every unit just as no --part
  // does, yet with --json the first writes a part file and the second the census's object.
  options.PartGiven = partOption->count() > 0;
  // --verify 0 is still a given option and needs one of the two modes; it turns off the check that
  // a merge makes by default.
  if (verify->count() > 0 && merge->count() == 0 && checkpoint->count() == 0) {
    return usage("--verify: only with --merge or --checkpoint");
  }
  // A census takes only the kind "classes": a plain --list FILE and --list squares FILE both end
  // here.
  if (list->count() > 0 && pairs && listKind != "classes") {
    return usage("--list: the census lists classes: --list classes FILE");
  }
  // In the squares mode "squares" passes as another way to write the plain list, while "classes"
  // has no meaning there.
  if (list->count() > 0 && !pairs && listKind == "classes") {
    return usage("--list classes: only with --census or --merge");
  }
  // An empty FILE is a slip of the shell (an unset variable), not "none".
  if (list->count() > 0 && options.ListFile.empty()) return usage("--list: an empty FILE");
  // An empty name would otherwise look like no checkpoint at all, since RunPairsCensus tells the
  // two apart by empty(), and the run would go on without recording its units.
  if (checkpoint->count() > 0 && options.CheckpointFile.empty()) {
    return usage("--checkpoint: an empty FILE");
  }
  // Looks at every operand, so an empty name among the files of a merge is refused before any of
  // them is read.
  for (const std::string& file : operands) {
    if (file.empty()) return usage(merge->count() > 0 ? "--merge: an empty FILE" : "an empty FILE");
  }
  // The list is written from its start: it is none of the files the run
  // reads or keeps.
  std::vector<cli::TNamedFile> read = {{"FILE", options.File},
                                       {"--checkpoint", options.CheckpointFile}};
  // The inputs of a merge join the names that the list may not share, because opening the list for
  // writing would empty one of them.
  for (const std::string& file : options.MergeFiles) read.push_back({"--merge", file});
  // A filled outcome tests as true and is the error to end with; an empty one lets the run go on.
  if (cli::TOutcome same = cli::NotAnyOf("--list", options.ListFile, read)) {
    end = same;
    return false;
  }
  // Comes after all the usage checks, and Main writes the notice only when the parse succeeds, so
  // a usage error stands alone on standard error.
  notice = cli::CapThreads(options.Threads);
  return true;
}

}  // namespace

// The whole run, parse included, happens inside cli::Guarded, and its outcome goes through
// cli::Finish to become the exit code. An empty outcome is success.
int Main(int argc, const char* const* argv) {
  cli::Begin(kProgram);
  return cli::Finish(cli::Guarded([&]() -> cli::TOutcome {
    TOptions options;
    std::string notice;
    cli::TOutcome end;
    // False does not always mean an error: after --help or --version `end` is empty, and the run
    // ends here as done.
    if (!ParseOptions(argc, argv, options, notice, end)) return end;
    if (!notice.empty()) cli::WriteLine(notice);
    // --census takes 1 or more, so a positive value means the option was given.
    if (options.Census > 0) return RunPairsCensus(options);
    // ParseOptions refuses --merge without files and fills MergeFiles in no other case, so the
    // list itself tells the mode. Whatever is left is the squares mode, with or without a FILE.
    if (!options.MergeFiles.empty()) return RunPairsMerge(options);
    return RunSquares(options);
  }));
}

}  // namespace odls::mates::app
