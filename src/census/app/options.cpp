/*
 * Declares the options with CLI11, parses the command line into a TOptions and prepares the text
 * and exit code for help, version or a usage error. CLI11 writes most values straight into the
 * result, while --list and --part go through local variables and are converted after parsing.
 * Ranges and options that exclude each other are stated in the declarations; the other rules are
 * checked by hand afterwards. Nothing is printed here, and Run is set only when every check has
 * passed.
 */
#include "census/app/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <thread>

#include "census/app/part.h"

#ifndef ODLS_CENSUS_VERSION
#error "the build gives the project version as ODLS_CENSUS_VERSION"
#endif

namespace odls::census::app {
namespace {

constexpr const char* kProgram = "odls-census";

// The help's option lines: the names and the value, then the description
// with the default, wrapped to 80 columns beside them.
class THelpFormatter : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* opt, bool) const override {
    std::string names;
    for (const std::string& name : opt->get_snames()) names += (names.empty() ? "-" : ", -") + name;
    for (const std::string& name : opt->get_lnames()) {
      names += (names.empty() ? "--" : ", --") + name;
    }
    std::string head = "  " + names;
    // A flag takes no value and has type size 0, so no value name is shown for it.
    if (!opt->get_type_name().empty() && opt->get_type_size() != 0) {
      head += " " + opt->get_type_name();
    }
    std::string text = opt->get_description();
    if (!opt->get_default_str().empty()) text += " (default: " + opt->get_default_str() + ")";
    constexpr std::size_t kIndent = 26;
    constexpr std::size_t kWidth = 80;
    std::string out = head;
    std::size_t column = head.size();
    // Up to 24 characters leave at least two blanks before the description. "  -n, --order N" has
    // 15, so 11 blanks follow on the same line; a longer head gets a line of its own.
    if (column + 2 > kIndent) {
      out += "\n";
      column = 0;
    }
    std::size_t at = 0;
    bool lineStart = true;
    while (at < text.size()) {
      std::size_t end = text.find(' ', at);
      if (end == std::string::npos) end = text.size();
      const std::string word = text.substr(at, end - at);
      at = end + 1;
      // The 1 is the blank before the word. At column 74 a word of five letters ends exactly at 80
      // and stays, while one of six moves to the next line. A word too long for any line is not
      // split.
      if (!lineStart && column + 1 + word.size() > kWidth) {
        out += "\n";
        column = 0;
        lineStart = true;
      }
      if (lineStart) {
        out += std::string(kIndent - column, ' ');
        column = kIndent;
      } else {
        out += ' ';
        ++column;
      }
      out += word;
      column += word.size();
      lineStart = false;
    }
    return out + "\n";
  }
};

}  // namespace

std::string UsageLine(const std::string& what) {
  // The prefix ends in a blank, so line breaks at the start of the message add no second one. With
  // an empty message that blank is trimmed and "odls-census:" remains.
  std::string line = std::string(kProgram) + ": ";
  bool blank = false;
  for (char c : what) {
    if (c == '\n' || c == '\r') {
      blank = true;
      continue;
    }
    // A run of line breaks becomes one blank, written only when another character follows:
    // "a\r\n\nb" gives "a b".
    if (blank && line.back() != ' ') line += ' ';
    blank = false;
    line += c;
  }
  while (line.back() == ' ') line.pop_back();
  return line + "\n";
}

TParsed ParseOptions(int argc, const char* const* argv) {
  TParsed parsed;
  // An alias into the result: the options below are bound to these fields, so parsing fills
  // `parsed` directly.
  TOptions& o = parsed.Options;
  // hardware_concurrency may return 0 when the number is unknown. The value is used only in the
  // help text; Threads itself stays 0 for the default.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

  CLI::App app{
      "Counts and classifies the normalised diagonal Latin squares of order N that are\n"
      "orthogonal to their image under a cell map that keeps the lines (a scheme).\n"
      "By default the census of every scheme: one row per conjugacy class, then the\n"
      "totals.",
      kProgram};
  app.formatter(std::make_shared<THelpFormatter>());
  app.footer(
      "Exit codes: 0 done; 1 an input file (--check, --schema, --merge, --checkpoint)\n"
      "is invalid or unreadable, named with its line on standard error; 2 a usage\n"
      "error; 3 an output could not be written, or memory ran out.");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", std::string(kProgram) + " " + ODLS_CENSUS_VERSION,
                       "Print the version and exit");
  // The empty description keeps the range's own text out of the value name in the help; the range
  // is still enforced. The default shown is taken from o.Order.
  auto* order = app.add_option("-n,--order", o.Order, "The order N of the squares, 1 to 10")
                    ->check(CLI::Range(1, 10).description(""))
                    ->type_name("N")
                    ->capture_default_str();
  app.add_option("-t,--threads", o.Threads,
                 "Search threads; 0: one per core, " + std::to_string(cores) + " here")
      ->check(CLI::Range(0u, 4096u).description(""))
      ->type_name("T")
      ->default_str("0");
  app.add_flag("--json", o.Json, "Write the results as one JSON object")->default_str("off");
  auto* scheme = app.add_option(
      "--scheme", o.Scheme,
      "One scheme only: transpose, antitranspose or K, a class index of the census table");
  scheme->type_name("SCHEME")->default_str("none");
  auto* schema = app.add_option("--schema", o.SchemaFile,
                                "One permutation of the N*N cells from FILE: N*N cell numbers "
                                "(0..N*N-1, row by row), whitespace separated");
  schema->type_name("FILE")->default_str("none");
  std::vector<std::string> list;
  auto* listOption = app.add_option("--list", list,
                                    "Also write to FILE one square per line (N*N digits, row by "
                                    "row, sorted): squares, or the canonical forms of the classes");
  // Exactly two values, so the code after parsing may read list[1] whenever the list is not empty.
  listOption->expected(2)->type_name("squares|classes FILE")->default_str("none");
  auto* check = app.add_option("--check", o.CheckFile,
                               "Check the squares in FILE (one per line as N*N digits, or N rows "
                               "of blank-separated digits with a blank line between squares)");
  check->type_name("FILE")->default_str("none");
  auto* checkpoint = app.add_option(
      "--checkpoint", o.CheckpointFile,
      "Record each finished unit of the census in FILE and resume from it when it exists");
  checkpoint->type_name("FILE")->default_str("none");
  std::string part;
  auto* partOption = app.add_option(
      "--part", part, "Run only part RES of MOD parts of the census (0 <= RES < MOD)");
  partOption->type_name("RES/MOD")->default_str("0/1");
  auto* merge = app.add_option("--merge", o.MergeFiles,
                               "Add up the JSON results of the parts of one census run");
  merge->expected(1, 1 << 20)->type_name("FILE...")->default_str("none");

  // At most one of the modes; the census options only with the census.
  for (CLI::Option* mode : {scheme, schema, check, merge}) {
    for (CLI::Option* other : {scheme, schema, check, merge}) {
      if (other != mode) mode->excludes(other);
    }
  }
  for (CLI::Option* censusOnly : {checkpoint, partOption}) {
    for (CLI::Option* other : {scheme, schema, check, merge}) censusOnly->excludes(other);
  }
  // --list remains possible with --scheme and --schema as well as with the census.
  listOption->excludes(check)->excludes(merge);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    parsed.Output = app.help();
    parsed.ExitCode = kExitOk;
    return parsed;
  } catch (const CLI::CallForAllHelp&) {
    parsed.Output = app.help();
    parsed.ExitCode = kExitOk;
    return parsed;
  } catch (const CLI::CallForVersion& version) {
    parsed.Output = std::string(version.what()) + "\n";
    parsed.ExitCode = kExitOk;
    return parsed;
  } catch (const CLI::ParseError& error) {
    parsed.Error = UsageLine(error.what());
    parsed.ExitCode = kExitUsage;
    return parsed;
  }

  const auto usage = [&parsed](const std::string& what) {
    parsed.Error = UsageLine(what);
    parsed.ExitCode = kExitUsage;
    return parsed;
  };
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
  TPart parsedPart;
  if (!part.empty() && !ParsePart(part, parsedPart)) {
    return usage("--part: '" + part + "' is not RES/MOD with 0 <= RES < MOD");
  }
  if (!part.empty()) {
    o.PartRes = parsedPart.Res;
    o.PartMod = parsedPart.Mod;
  }
  // The test is on MOD, not on whether --part was given, so --part 0/1, the whole census, may go
  // with --list.
  if (o.PartMod > 1 && o.List != TListKind::kNone) {
    return usage("--list needs the whole census, not a part of it");
  }
  if (!o.Scheme.empty() && o.Scheme != "transpose" && o.Scheme != "antitranspose") {
    int index = 0;
    const char* end = o.Scheme.data() + o.Scheme.size();
    auto [stop, error] = std::from_chars(o.Scheme.data(), end, index);
    // The whole text must be a number: "12x" stops before the end, "-1" is below 0 and a number
    // too large for an int sets the error. The index itself is dropped, and Scheme keeps the text.
    if (error != std::errc() || stop != end || index < 0) {
      return usage("--scheme: '" + o.Scheme + "' is not transpose, antitranspose or a class index");
    }
  }
  // The count tells an order typed as 8 from the default 8, which the value alone cannot.
  o.OrderGiven = order->count() > 0;
  o.PartGiven = partOption->count() > 0;
  // The exclusions above let at most one of these four be given, so their order does not matter;
  // with none the mode stays kCensus.
  if (scheme->count() > 0) o.Mode = TMode::kScheme;
  if (schema->count() > 0) o.Mode = TMode::kSchema;
  if (check->count() > 0) o.Mode = TMode::kCheck;
  if (merge->count() > 0) o.Mode = TMode::kMerge;
  parsed.Run = true;
  return parsed;
}

}  // namespace odls::census::app
