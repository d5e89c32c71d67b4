/*
 * Turns the command line into a TParsed: options to run with, a text to print, or a usage error.
 * The CLI11 table is declared first, partly bound straight to the fields of TOptions and partly to
 * locals that need more work after parsing. The parse comes next, and then the rules that tie
 * several options together are checked in turn, the first one broken ending the function. The mode
 * and the Run flag are set last, so a refused command line cannot look ready to run.
 */
#include "odls-census/options.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <utility>

#include "io/cli.h"
#include "io/part.h"

#ifndef ODLS_CENSUS_VERSION
#error "the build gives the project version as ODLS_CENSUS_VERSION"
#endif

namespace odls::census::app {

TParsed ParseOptions(int argc, const char* const* argv) {
  TParsed parsed;
  // CLI11 keeps references to these fields and writes to them during the parse, so `parsed` has to
  // stay in place until then.
  TOptions& o = parsed.Options;
  const unsigned cores = cli::Cores();

  CLI::App app{
      "Counts and classifies the normalised diagonal Latin squares of order N that are\n"
      "orthogonal to their image under a cell map that keeps the lines (a scheme).\n"
      "By default the census of every scheme: one row per conjugacy class, then the\n"
      "totals.",
      cli::Program()};
  cli::Describe(app, "[OPTIONS]",
                "Numbers (N, T, K, RES/MOD) are decimal digits alone: no sign, blank or base.\n"
                "\n"
                "Exit codes: 0 done; 1 an input file (--check, --schema, --merge, --checkpoint)\n"
                "is invalid, unreadable or too large, named with its line on standard error;\n"
                "2 a usage error; 3 an output could not be written (standard output, --list,\n"
                "--checkpoint: a full disk, a file size limit), or memory ran out.",
                ODLS_CENSUS_VERSION);
  // Every number by the one rule (cli::Decimal): CLI11 alone would read
  // " 4", "+4" and "0x4" as 4 and "010" as 8.
  auto* order = app.add_option("-n,--order", o.Order, "The order N of the squares, 1 to 10")
                    ->transform(cli::Decimal(1, 10))
                    ->type_name("N")
                    ->capture_default_str();
  // The range accepted here is wider than what is used: a count above the thread cap is not
  // refused but cut by CapThreads at the end, which leaves a notice.
  app.add_option("-t,--threads", o.Threads,
                 "Search threads; 0: one per core, " + std::to_string(cores) +
                     " here; at most two per core (more are cut to " +
                     std::to_string(cli::ThreadCap()) + ", with a line on standard error)")
      ->transform(cli::Decimal(0, 4096))
      ->type_name("T")
      ->default_str("0");
  app.add_flag("--json", o.Json, "Write the results as one JSON object")->default_str("off");
  // Kind and file arrive as two words in one vector: "--list squares out.txt" gives {"squares",
  // "out.txt"}. They are split into List and ListFile after the parse.
  std::vector<std::string> list;
  auto* listOption = app.add_option("--list", list,
                                    "Also write to FILE one square per line (N*N digits, row by "
                                    "row, sorted): squares, or the canonical forms of the classes");
  // Exactly two words are taken, which is why list[1] may be read below whenever `list` is not
  // empty.
  listOption->expected(2)->type_name("squares|classes FILE")->default_str("none");
  auto* checkpoint = app.add_option(
      "--checkpoint", o.CheckpointFile,
      "Record each finished unit of the census (or piece of the search of the --scheme or "
      "--schema) in FILE and resume from it when it exists");
  checkpoint->type_name("FILE")->default_str("none");
  // Kept as text and read by io::ParsePart later. The "0/1" below is just what the help shows and
  // does not set this string.
  std::string part;
  auto* partOption = app.add_option(
      "--part", part,
      "Run only part RES of MOD parts of the census, or of the pieces of the search of the "
      "--scheme or --schema (0 <= RES < MOD)");
  partOption->type_name("RES/MOD")->default_str("0/1");
  auto* estimate = app.add_option(
      "--estimate", o.Estimate,
      "Project the run's nodes, CPU seconds and squares, with 95% intervals, from K of its "
      "pieces drawn at random by class (at least two of each class; a one-scheme run: of its "
      "pieces)");
  // Starts at 1 because 0 in Estimate means that no estimate was asked for; the upper end keeps
  // the number within int.
  estimate->transform(cli::Decimal(1, 1 << 30))->type_name("K");
  estimate->default_str("none");
  auto* seed = app.add_option("--seed", o.Seed, "The draws of --estimate");
  seed->transform(cli::Decimal(0, UINT64_MAX))->type_name("S")->default_str("1");
  auto* verify = app.add_option("--verify", o.Verify,
                                "Run K units of the --merge files, or of those the --checkpoint "
                                "resumes, again and compare every count (drawn the same way "
                                "on every run)");
  // 0 is allowed here and differs from leaving the option out: VerifyUnits takes 0 as no units,
  // but falls back to the caller's default on the -1 that Verify starts with.
  verify->transform(cli::Decimal(0, 1 << 30))->type_name("K");
  verify->default_str("2 with --merge");

  // The modes: at most one; without one, the census.
  CLI::App* modes = app.add_option_group("Modes", "at most one; without one, the census");
  modes->group("Modes");
  modes->set_help_flag();  // a group has no help of its own
  auto* scheme = modes->add_option(
      "--scheme", o.Scheme,
      "One scheme only: transpose, antitranspose or K, a class index of the census table");
  scheme->type_name("SCHEME")->default_str("none");
  auto* schema = modes->add_option("--schema", o.SchemaFile,
                                   "One permutation of the N*N cells from FILE: N*N cell numbers "
                                   "(0..N*N-1, row by row), whitespace separated");
  schema->type_name("FILE")->default_str("none");
  auto* check = modes->add_option("--check", o.CheckFile,
                                  "Check the squares in FILE (one per line as N*N digits, or N "
                                  "rows of blank-separated digits with a blank line between "
                                  "squares)");
  check->type_name("FILE")->default_str("none");
  // --merge FILE...: the files are the operands, wherever they are, so that
  // options may follow --merge (--merge --json a b).
  bool merging = false;
  auto* merge = modes->add_flag("--merge", merging,
                                "Add up the JSON results of the parts of one census run, or "
                                "of one scheme's search");
  merge->type_name("FILE...")->default_str("none");
  std::vector<std::string> operands;
  // The empty group hides these operands from the help. They are accepted in any mode by the
  // parser and refused after it unless --merge is given.
  app.add_option("FILE", operands)->group("");
  // CLI11 enforces the limit, but its message is replaced below by one that names the modes given.
  modes->require_option(0, 1);
  listOption->excludes(check)->excludes(merge);
  // An estimate samples pieces instead of doing the run, so it has no full list, part or
  // checkpoint to offer. It stays allowed with --scheme and --schema.
  estimate->excludes(check)->excludes(merge)->excludes(listOption)->excludes(partOption);
  estimate->excludes(checkpoint);

  // Lets a check end the function in one return. The result is a copy of `parsed` as filled so
  // far, so the caller must go by Run and not by Options.
  const auto usage = [&parsed](const std::string& what) {
    parsed.Run = false;
    parsed.Error = what;
    parsed.ExitCode = kExitUsage;
    return parsed;
  };
  // The modes given, by name: "--scheme and --check".
  const auto modesGiven = [modes] {
    std::string names;
    std::size_t count = 0;
    // Goes by what was given and not by the values, so it also serves after a parse that failed.
    for (const CLI::Option* mode : modes->get_options()) {
      if (mode->count() == 0) continue;
      names += (count++ == 0 ? "" : " and ") + mode->get_name();
    }
    return std::pair{count, names};
  };
  std::string error;
  switch (cli::Parse(app, cli::Arguments(argc, argv, {"--merge"}), parsed.Output, error)) {
    case cli::TParse::kPrinted:
      parsed.ExitCode = kExitOk;
      return parsed;
    case cli::TParse::kUsage: {
      const auto [count, names] = modesGiven();
      // Two modes are reported in preference to the parser's own message, for example "--scheme
      // and --check: one mode at most".
      if (count > 1) return usage(names + ": one mode at most");
      return usage(error);
    }
    case cli::TParse::kRun:
      break;
  }
  // --merge is a flag and takes no value itself, so the need for at least one file has to be
  // checked by hand.
  if (merge->count() > 0) {
    if (operands.empty()) return usage("--merge: 1 required FILE... missing");
    o.MergeFiles = operands;
  } else if (!operands.empty()) {
    return usage(cli::NotExpected(operands));
  }

  // A part and a checkpoint: of the census, or of the search of one scheme.
  const std::string mode = modesGiven().second;
  // By now at most one mode is given, so `mode` is empty for the census or holds a single name.
  const bool oneScheme = scheme->count() > 0 || schema->count() > 0;
  for (const CLI::Option* searchOnly : {checkpoint, partOption}) {
    // Refuses --check and --merge here: "--check F --part 0/4" says that --part does not run with
    // --check.
    if (searchOnly->count() > 0 && !mode.empty() && !oneScheme) {
      return usage(searchOnly->get_name() +
                   " runs with the census, --scheme or --schema, not with " + mode);
    }
    // For one scheme the presence of --part is enough to refuse a list, even as 0/1. For the
    // census the later test goes by MOD, so --part 0/1 may be combined with --list.
    if (searchOnly->count() > 0 && oneScheme && !list.empty()) {
      return usage("--list needs the whole search of " + mode + " in one run, not " +
                   searchOnly->get_name());
    }
  }
  if (!list.empty()) {
    if (list[0] == "squares") {
      o.List = TListKind::kSquares;
    } else if (list[0] == "classes") {
      o.List = TListKind::kClasses;
    } else {
      return usage("--list: the kind is squares or classes, not '" + list[0] + "'");
    }
    o.ListFile = list[1];
  }
  // An empty FILE is a slip of the shell (an unset variable), not "none".
  const std::pair<const char*, const std::string*> files[] = {{"--list", &o.ListFile},
                                                              {"--checkpoint", &o.CheckpointFile},
                                                              {"--schema", &o.SchemaFile},
                                                              {"--check", &o.CheckFile}};
  // Asks whether the option was given, because the string of an absent option is empty too. It has
  // to come after ListFile is taken from `list`.
  for (const auto& [name, file] : files) {
    if (app.count(name) > 0 && file->empty()) return usage(std::string(name) + ": an empty FILE");
  }
  for (const std::string& file : o.MergeFiles) {
    if (file.empty()) return usage("--merge: an empty FILE");
  }
  // The list is written over from the start of the run: it cannot be the
  // checkpoint or the schema.
  if (o.List != TListKind::kNone) {
    if (cli::TOutcome same = cli::NotAnyOf("--list", o.ListFile,
                                           {{"--checkpoint", o.CheckpointFile},
                                            {"--schema", o.SchemaFile},
                                            {"--check", o.CheckFile}})) {
      return usage(same->Message);
    }
  }
  if (seed->count() > 0 && estimate->count() == 0) return usage("--seed needs --estimate");
  // Verification compares with recorded units, and those come from merged files or from a
  // checkpoint.
  if (verify->count() > 0 && merge->count() == 0 && checkpoint->count() == 0) {
    return usage("--verify needs --merge or --checkpoint");
  }
  io::TPart parsedPart;
  if (partOption->count() > 0 && !io::ParsePart(part, parsedPart)) {
    return usage("--part: '" + part + "' is not RES/MOD with 0 <= RES < MOD");
  }
  // Without --part these are the values a fresh TPart holds.
  o.PartRes = parsedPart.Res;
  o.PartMod = parsedPart.Mod;
  if (o.PartMod > 1 && o.List != TListKind::kNone) {
    return usage("--list needs the whole census, not a part of it");
  }
  if (scheme->count() > 0 && o.Scheme != "transpose" && o.Scheme != "antitranspose") {
    int index = 0;
    // Checks the form alone, and the number read is dropped: o.Scheme keeps the text. Whether the
    // class exists depends on the order and is left to the run.
    if (!io::ParseDecimal(o.Scheme, index)) {
      return usage("--scheme: '" + o.Scheme + "' is not transpose, antitranspose or a class index");
    }
  }
  // Comes after the last check that can refuse the command line, so a usage error carries no
  // notice about threads.
  parsed.Notice = cli::CapThreads(o.Threads);
  // Order has a default of 8, so its value cannot tell "-n 8" from no -n; the flag can.
  o.OrderGiven = order->count() > 0;
  o.PartGiven = partOption->count() > 0;
  // At most one of these four tests holds, so their order does not matter; if none does, Mode
  // keeps its default, the census.
  if (scheme->count() > 0) o.Mode = TMode::kScheme;
  if (schema->count() > 0) o.Mode = TMode::kSchema;
  if (check->count() > 0) o.Mode = TMode::kCheck;
  if (merge->count() > 0) o.Mode = TMode::kMerge;
  parsed.Run = true;
  return parsed;
}

}  // namespace odls::census::app
