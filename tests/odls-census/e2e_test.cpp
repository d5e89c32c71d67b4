// odls-census end to end: the built program run through pipes, its standard
// output, standard error and exit code compared, for the command line, the
// counts at small orders, --check, --schema, --list, checkpoints and parts.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "odls-census/census_runner.h"
#include "schema/cells.h"
#include "schema/sources.h"
#include "support/program_runner.h"
#include "support/temp_folder.h"

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

// The one-argument form the tests below call. 240 is the bound in seconds for a Release build,
// which the two-argument form takes as a guard against a hang, so a slow machine should not fail
// on it and a test must not read it as a speed limit.
test::TRunResult RunCensus(std::vector<std::string> args) {
  return test_runner::RunCensus(std::move(args), 240);
}

// Text for failure messages, not for a shell: arguments are not quoted, so {"--scheme", ""} comes
// out as "--scheme " and {"-n", " 4"} as "-n  4" with two spaces.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

// The run ended by itself with `code`, wrote nothing on standard error, and
// (for code 0) its output.
std::string Output(const std::vector<std::string>& args) {
  // The checks are EXPECT and not ASSERT because ASSERT needs a function returning void. After a
  // failure the text is still returned, so a caller goes on with whatever the run wrote.
  const test::TRunResult result = RunCensus(args);
  EXPECT_EQ(result.exitCode, 0) << Joined(args) << "\n" << result.errorOutput;
  EXPECT_EQ(result.errorOutput, "") << Joined(args);
  return result.output;
}

// Goes through Output, so a run that fails or writes a notice on standard error is already a
// failure here. A test that expects a notice, such as the resume line of a checkpoint, must call
// RunCensus and parse the output itself.
json JsonOf(const std::vector<std::string>& args) {
  const std::string text = Output(args);
  // The third argument turns exceptions off: text that is not JSON gives a discarded value, and
  // the check below can then show the arguments and the whole text in place of a bare parse error.
  json value = json::parse(text, nullptr, false);
  EXPECT_FALSE(value.is_discarded()) << Joined(args) << ":\n" << text;
  return value;
}

// The value with every "seconds" member removed, at any depth: the one thing
// that differs between runs of the same work.
json WithoutSeconds(json value) {
  // Works on its own copy, since the parameter is taken by value. An object loses its own member
  // first and then each remaining member is replaced by its cleaned form; numbers, strings and
  // booleans fall through both branches unchanged.
  if (value.is_object()) {
    value.erase("seconds");
    for (auto& [key, member] : value.items()) member = WithoutSeconds(member);
  } else if (value.is_array()) {
    for (json& element : value) element = WithoutSeconds(element);
  }
  return value;
}

// The table without its "seconds" line.
std::string WithoutSecondsLine(const std::string& table) {
  // The kept lines are each written back with a newline, so a text without a final newline gains
  // one. Compare two texts only after both have gone through here.
  std::istringstream in(table);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 can match only at the start of the line, so a line that merely
    // contains the word further on is kept.
    if (line.rfind("seconds", 0) != 0) kept += line + "\n";
  }
  return kept;
}

// Blank lines inside the text count, and a final newline adds no empty line at the end: "a\n\nb\n"
// and "a\n\nb" both give three lines. A test that cares about the last newline has to look at the
// text itself.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The fixture for tests that need files. Path names a file in the test's folder, Write creates or
// replaces one and returns its path, Read gives back its text, and Dir_ is the folder.
class CensusApp : public test::TTempFolderTest {};

// ---- The command line -------------------------------------------------------

TEST(CensusCommandLine, UsageErrorsAreOneLineOnStandardErrorAndExitTwo) {
  // A null message leaves the wording open, for instance where it comes with the parser's own
  // phrasing or where several complaints would be right; such a case is held to the shape of the
  // line alone.
  const struct {
    std::vector<std::string> args;
    const char* message;  // the line after "odls-census: "
  } cases[] = {
      {{"--order", "11"}, "--order: Value 11 not in range 1 to 10"},
      {{"--order", "0"}, "--order: Value 0 not in range 1 to 10"},
      {{"-n", "-3"}, "--order: Value -3 not in range 1 to 10"},
      {{"--order"}, "--order: 1 required N missing"},
      {{"--threads", "-1"}, nullptr},
      {{"--scheme", "mirror"},
       "--scheme: 'mirror' is not transpose, antitranspose or a class index"},
      {{"--order", "5", "--scheme", "17"}, "--scheme: order 5 has scheme classes 0..16, not 17"},
      {{"--part", "3/3"}, "--part: '3/3' is not RES/MOD with 0 <= RES < MOD"},
      {{"--part", "1"}, "--part: '1' is not RES/MOD with 0 <= RES < MOD"},
      {{"--part", "-1/2"}, "--part: '-1/2' is not RES/MOD with 0 <= RES < MOD"},
      {{"--part", "0/0"}, "--part: '0/0' is not RES/MOD with 0 <= RES < MOD"},
      {{"--list", "all", "f"}, "--list: the kind is squares or classes, not 'all'"},
      {{"--list", "squares"}, nullptr},
      {{"--part", "0/2", "--list", "classes", "f"},
       "--list needs the whole census, not a part of it"},
      {{"--scheme", "transpose", "--check", "f"}, "--scheme and --check: one mode at most"},
      {{"--check", "f", "--schema", "g"}, "--schema and --check: one mode at most"},
      {{"--check", "f", "--checkpoint", "c"},
       "--checkpoint runs with the census, --scheme or --schema, not with --check"},
      {{"--merge", "a", "--part", "0/2"},
       "--part runs with the census, --scheme or --schema, not with --merge"},
      {{"--scheme", "1", "--part", "0/2", "--list", "classes", "f"},
       "--list needs the whole search of --scheme in one run, not --part"},
      {{"--schema", "s", "--checkpoint", "c", "--list", "squares", "f"},
       "--list needs the whole search of --schema in one run, not --checkpoint"},
      {{"--list", "squares", "f", "--check", "g"}, "--list excludes --check"},
      // Numbers are decimal digits alone, whatever the option.
      {{"--scheme", ""}, "--scheme: '' is not transpose, antitranspose or a class index"},
      {{"--scheme", "+1"}, "--scheme: '+1' is not transpose, antitranspose or a class index"},
      {{"--scheme", " 1"}, "--scheme: ' 1' is not transpose, antitranspose or a class index"},
      {{"-n", " 4"}, "--order: ' 4' is not a number of decimal digits"},
      {{"-n", "+4"}, "--order: '+4' is not a number of decimal digits"},
      {{"-n", "0x4"}, "--order: '0x4' is not a number of decimal digits"},
      {{"-n", "4 "}, nullptr},
      {{"-t", "+2"}, "--threads: '+2' is not a number of decimal digits"},
      {{"-t", "0x2"}, "--threads: '0x2' is not a number of decimal digits"},
      // A leading zero is decimal, never octal: 010 is ten, 08 eight.
      {{"-n", "010", "--scheme", "100000"},
       "--scheme: order 10 has scheme classes 0..89, not 100000"},
      {{"-n", "08", "--scheme", "100000"},
       "--scheme: order 8 has scheme classes 0..61, not 100000"},
      {{"-n", "011", "--scheme", "100000"}, "--order: Value 011 not in range 1 to 10"},
      // The seed is any 64-bit number; past that it is out of range.
      {{"--estimate", "100", "--seed", "18446744073709551616"},
       "--seed: '18446744073709551616' is out of range: at most 18446744073709551615"},
      {{"--estimate", "100", "--seed", "-1"}, "--seed: '-1' is not a number of decimal digits"},
      // Options may follow --merge: they are not its files.
      {{"--merge", "--json"}, "--merge: 1 required FILE... missing"},
      {{"--part", ""}, "--part: '' is not RES/MOD with 0 <= RES < MOD"},
      {{"--part", "+0/2"}, "--part: '+0/2' is not RES/MOD with 0 <= RES < MOD"},
      {{"--part", "0/ 2"}, "--part: '0/ 2' is not RES/MOD with 0 <= RES < MOD"},
      // An empty FILE is not "none".
      {{"--checkpoint", ""}, "--checkpoint: an empty FILE"},
      {{"--list", "classes", ""}, nullptr},
      {{"--check", ""}, "--check: an empty FILE"},
      {{"--schema", ""}, "--schema: an empty FILE"},
      // The list is written over from the start: never the checkpoint.
      {{"--list", "squares", "run.txt", "--checkpoint", "run.txt"},
       "--list and --checkpoint name one file: run.txt"},
      {{"--check", "f", "--merge", "g"}, nullptr},
      {{"--check", "f", "--part", "0/2"}, nullptr},
      {{"--merge"}, nullptr},
      {{"--frobnicate"}, "The following argument was not expected: --frobnicate"},
      {{"8"}, "The following argument was not expected: 8"},
  };
  // Each case must fail with exit code 2 before anything reaches standard output, so a script that
  // reads the output never gets half a result from a mistyped command.
  for (const auto& c : cases) {
    const test::TRunResult result = RunCensus(c.args);
    EXPECT_EQ(result.exitCode, 2) << Joined(c.args);
    EXPECT_EQ(result.output, "") << Joined(c.args);
    if (c.message != nullptr) {
      EXPECT_EQ(result.errorOutput, std::string("odls-census: ") + c.message + "\n")
          << Joined(c.args);
    } else {
      EXPECT_EQ(result.errorOutput.rfind("odls-census: ", 0), 0u) << Joined(c.args);
      // One newline in the text, and below, that newline at its very end: together they mean
      // exactly one complete line, whatever it says.
      EXPECT_EQ(std::count(result.errorOutput.begin(), result.errorOutput.end(), '\n'), 1)
          << Joined(c.args) << ": " << result.errorOutput;
      EXPECT_EQ(result.errorOutput.back(), '\n') << Joined(c.args);
    }
  }
}

// The option names are looked up with their placeholders, so renaming a FILE or an N in the help
// fails here as well as dropping an option.
TEST(CensusCommandLine, HelpListsEveryOptionWithItsDefaultAndVersionIsTheProjects) {
  for (const char* help : {"--help", "-h"}) {
    const std::string text = Output({help});
    for (const char* option :
         {"--order N", "--threads T", "--json", "--scheme SCHEME", "--schema FILE",
          "--list squares|classes FILE", "--check FILE", "--checkpoint FILE", "--part RES/MOD",
          "--merge FILE...", "--version", "Exit codes:"}) {
      EXPECT_NE(text.find(option), std::string::npos) << option;
    }
    // These are searched anywhere in the text and are not tied to an option: a default printed
    // beside the wrong option would still pass.
    for (const char* defaults :
         {"(default: 8)", "(default: 0)", "(default: off)", "(default: 0/1)", "(default: none)"}) {
      EXPECT_NE(text.find(defaults), std::string::npos) << defaults;
    }
    // The limit keeps the help from wrapping on a terminal of 80 columns. The size is in bytes, so
    // a character outside ASCII would count more than once.
    for (const std::string& line : Lines(text)) EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_EQ(Output({"--version"}), std::string("odls-census ") + ODLS_CENSUS_VERSION + "\n");
}

// The names are taken from the help as printed and not from a list kept here, so a new option in
// the help fails this test until the manual page has it too.
TEST(CensusCommandLine, TheManualPageDocumentsEveryOptionAndExitCodeOfTheHelp) {
  std::ifstream in(std::string(ODLS_SOURCE_DIR) + "/man/odls-census.1");
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(page.empty());
  std::set<std::string> options;
  for (const std::string& line : Lines(Output({"--help"}))) {
    // Each "--" starts a name that runs as far as letters and digits go: "--list squares|classes
    // FILE" gives "list". A name with a hyphen inside would be cut at it, so "--dry-run" would be
    // looked up as "dry".
    for (std::size_t at = line.find("--"); at != std::string::npos; at = line.find("--", at + 2)) {
      std::size_t end = at + 2;
      while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) != 0)) ++end;
      // A bare "--" with no letter or digit after it has end equal to at + 2 and adds no name.
      if (end > at + 2) options.insert(line.substr(at + 2, end - at - 2));
    }
  }
  // Guards the loop below: if the help changed so that the scan found next to nothing, that loop
  // would pass without checking much.
  EXPECT_GE(options.size(), 12u);
  for (const std::string& option : options) {
    // The page writes a hyphen of an option as \- in roff, so "--json" has to be searched for as
    // \-\-json; the plain spelling would not be found.
    EXPECT_NE(page.find("\\-\\-" + option), std::string::npos) << "--" << option;
  }
  // The exit codes of the help's footer, each under EXIT STATUS.
  const std::string status = page.substr(page.find(".SH \"EXIT STATUS\""));
  // Each code must be the tag of its own .TP paragraph, alone on the .B line. Searching for the
  // bare digit would match almost any number on the page.
  for (const char* code : {"0", "1", "2", "3"}) {
    EXPECT_NE(status.find(std::string(".TP\n.B ") + code + "\n"), std::string::npos) << code;
  }
  // Pins the list as ending at 3: a further exit code has to be added here and to the loop above
  // together.
  EXPECT_EQ(status.find(".TP\n.B 4\n"), std::string::npos);
}

// ---- Counts -----------------------------------------------------------------

TEST(CensusCounts, TheJsonOfSmallOrdersHoldsThePublishedCounts) {
  // The class counts at order 7 show the scale: 192 schemes, 64 squares orthogonal to their
  // transpose in 2 main classes, and 256 squares with a scheme in 5.
  const struct {
    int order;
    std::uint64_t schemes, sodls, sodlsClasses;
    std::int64_t esodls, esodlsClasses;  // -1: no published figure to compare with
  } cases[] = {
      {1, 1, 1, 1, -1, -1},  {2, 8, 0, 0, 0, 0},     {3, 8, 0, 0, 0, 0},      {4, 32, 2, 1, -1, -1},
      {5, 32, 4, 1, -1, -1}, {6, 192, 0, 0, -1, -1}, {7, 192, 64, 2, 256, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("order " + std::to_string(c.order));
    const json census = JsonOf({"--order", std::to_string(c.order), "--json"});
    // Only the presence of the keys is checked, so that a key lost from the report is named in the
    // failure; a later lookup by a missing key would show merely a null.
    for (const char* key :
         {"order", "schemes", "scheme_classes", "esodls", "esodls_classes", "sodls",
          "sodls_classes", "dsodls", "dsodls_classes", "seconds", "classes"}) {
      EXPECT_TRUE(census.contains(key)) << key;
    }
    EXPECT_EQ(census["order"], c.order);
    EXPECT_EQ(census["schemes"], c.schemes);
    EXPECT_EQ(census["sodls"], c.sodls);
    EXPECT_EQ(census["sodls_classes"], c.sodlsClasses);
    // The two figures are signed for the sake of the -1 marker. A row with -1 still goes through
    // the checks that follow, which need no published count.
    if (c.esodls >= 0) {
      EXPECT_EQ(census["esodls"], c.esodls);
      EXPECT_EQ(census["esodls_classes"], c.esodlsClasses);
    }
    // DSODLS are SODLS, SODLS are ESODLS.
    EXPECT_LE(census["dsodls"], census["sodls"]);
    EXPECT_LE(census["sodls"], census["esodls"]);
    // The rows: every class once, in index order, their sizes adding up to
    // the group and each with size * centraliser = |G|.
    ASSERT_EQ(census["classes"].size(), census["scheme_classes"].get<std::size_t>());
    // Sums the class sizes. Conjugacy classes split the group, so at order 7 the 25 sizes must add
    // up to 192; a class listed twice or left out breaks the sum.
    std::uint64_t members = 0;
    for (std::size_t i = 0; i < census["classes"].size(); ++i) {
      const json& row = census["classes"][i];
      for (const char* key :
           {"index", "size", "fixed", "cycle_type", "centraliser", "squares", "main_classes"}) {
        EXPECT_TRUE(row.contains(key)) << key;
      }
      EXPECT_EQ(row["index"], i);
      // The orbit-stabiliser rule: the size of a conjugacy class times the order of the
      // centraliser of one of its members is the order of the group, here the number of schemes.
      EXPECT_EQ(row["size"].get<std::uint64_t>() * row["centraliser"].get<std::uint64_t>(),
                c.schemes);
      // A class has squares exactly when it has main classes. The two sides are compared as truth
      // values, so a row with squares but no main class fails, and so does the reverse.
      EXPECT_EQ(row["squares"] == 0, row["main_classes"] == 0);
      members += row["size"].get<std::uint64_t>();
    }
    EXPECT_EQ(members, c.schemes);
    // Class 0 is the identity, which fixes all n * n cells: "1^49" at order 7. At order 1 there is
    // one cell, and the exponent is left out.
    EXPECT_EQ(census["classes"][0]["cycle_type"],
              c.order == 1 ? "1" : "1^" + std::to_string(c.order * c.order));
  }
}

// Reaches the same numbers by two routes, a search of one scheme and the rows of the whole census,
// so a fault in either way of choosing the work shows as a difference.
TEST(CensusCounts, OneSchemeAgreesWithItsCensusRowAndTheTotals) {
  // The orders above 1 and up to 7 that have squares orthogonal to their transpose: 2, 4 and 64 of
  // them. At order 6 there are none, and this comparison would be 0 against 0.
  for (int n : {4, 5, 7}) {
    SCOPED_TRACE("order " + std::to_string(n));
    const std::string order = std::to_string(n);
    const json census = JsonOf({"--order", order, "--json"});
    const json transpose = JsonOf({"--order", order, "--scheme", "transpose", "--json"});
    for (const char* key : {"order", "scheme", "squares", "main_classes", "seconds"}) {
      EXPECT_TRUE(transpose.contains(key)) << key;
    }
    EXPECT_EQ(transpose["scheme"], "transpose");
    EXPECT_EQ(transpose["squares"], census["sodls"]);
    EXPECT_EQ(transpose["main_classes"], census["sodls_classes"]);
    const json anti = JsonOf({"--order", order, "--scheme", "antitranspose", "--json"});
    // Transpose and anti-transpose must give the same count: reversing the columns of a square
    // turns the one property into the other, and renaming symbols to normalise it again keeps it.
    EXPECT_EQ(anti["squares"], census["sodls"]);
    for (const json& row : census["classes"]) {
      const std::string index = std::to_string(row["index"].get<int>());
      const json one = JsonOf({"--order", order, "--scheme", index, "--json"});
      // For a scheme given by index the report holds the number, as the census row does, while for
      // a scheme given by name it holds the name as a string, as checked above.
      EXPECT_EQ(one["scheme"], row["index"]);
      EXPECT_EQ(one["squares"], row["squares"]) << "class " << index;
      EXPECT_EQ(one["main_classes"], row["main_classes"]) << "class " << index;
      EXPECT_EQ(one["cycle_type"], row["cycle_type"]) << "class " << index;
    }
  }
}

TEST(CensusCounts, TheTableShowsTheSameRowsAndTotals) {
  const json census = JsonOf({"--order", "7", "--json"});
  const std::vector<std::string> table = Lines(Output({"--order", "7"}));
  // The rows start at the fourth line, after the title and two more lines. The size is asserted
  // first because the loop indexes table[3 + i] without a further check.
  ASSERT_GE(table.size(), 3u + census["classes"].size());
  EXPECT_EQ(table[0], "order 7: 192 schemes in 25 conjugacy classes");
  for (std::size_t i = 0; i < census["classes"].size(); ++i) {
    const json& row = census["classes"][i];
    std::istringstream fields(table[3 + i]);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
    // The index is read from the front and the two counts from the back, so the test does not
    // depend on how the columns between them are laid out.
    ASSERT_GE(words.size(), 7u) << table[3 + i];
    EXPECT_EQ(words[0], std::to_string(row["index"].get<int>()));
    EXPECT_EQ(words[words.size() - 2], std::to_string(row["squares"].get<std::uint64_t>()));
    EXPECT_EQ(words.back(), std::to_string(row["main_classes"].get<std::uint64_t>()));
  }
  const std::string text = Output({"--order", "7"});
  // The newlines on both sides make this the whole line, spacing included: a count such as 1256 or
  // a suffix after "classes" would not match.
  EXPECT_NE(text.find("\nESODLS          256 in 5 main classes\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nSODLS           64 in 2 main classes\n"), std::string::npos) << text;
}

// Results arrive from the threads in no fixed order, so equal reports show that totals and rows do
// not depend on it. Five threads may also be more than the machine has cores.
TEST(CensusCounts, ThreadsChangeNothingButTheTime) {
  for (const char* order : {"6", "7"}) {
    const json all = WithoutSeconds(JsonOf({"--order", order, "--json"}));
    for (const char* threads : {"1", "2", "5"}) {
      EXPECT_EQ(WithoutSeconds(JsonOf({"--order", order, "--json", "--threads", threads})), all)
          << "order " << order << ", threads " << threads;
    }
  }
}

// Exit code 3 stands for an output that could not be written, apart from 1 for a bad input file
// and 2 for a wrong command line.
TEST_F(CensusApp, OutputsThatCannotBeWrittenExitThree) {
  test::TRunSetup full;
  full.args = {"--order", "5"};
  full.out = test::TStdout::kDevFull;
  // Called through RunOdls because RunCensus takes arguments alone and cannot redirect standard
  // output. The setup names no program, so the one in ODLS_TEST_PROGRAM runs, which
  // census_runner.h sets before any test.
  const test::TRunResult toFull = test::RunOdls(full);
  EXPECT_EQ(toFull.exitCode, 3);
  EXPECT_EQ(toFull.errorOutput, "odls-census: standard output: No space left on device\n");
  // A path through folders that do not exist, so opening it for writing fails for any user, also
  // for one whom file permissions would not stop.
  const std::string nowhere = Path("no/such/folder/file");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--order", "5", "--list", "squares", nowhere}, nowhere + ": cannot be written"},
      {{"--order", "5", "--scheme", "transpose", "--list", "classes", nowhere},
       nowhere + ": cannot be written"},
      {{"--order", "5", "--checkpoint", nowhere}, nowhere + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    const test::TRunResult result = RunCensus(c.args);
    EXPECT_EQ(result.exitCode, 3) << Joined(c.args);
    // No report may precede the failure: a caller that saw the counts on standard output could
    // take the run for a complete one.
    EXPECT_EQ(result.output, "") << Joined(c.args);
    EXPECT_EQ(result.errorOutput, "odls-census: " + c.message + "\n") << Joined(c.args);
  }
}

TEST_F(CensusApp, EveryModeToAFullDiskExitsThree) {
  const std::string square =
      Write("eight.txt", "0357162421753406742061536043571256024371426175301734206535160247\n");
  // One run for each pair of mode and format not covered by the census above. Output as short as
  // this can sit in a buffer until the program ends, so the error may show up only when the buffer
  // is flushed.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--check", square},
        std::vector<std::string>{"--check", square, "--json"},
        std::vector<std::string>{"-n", "5", "--scheme", "transpose"},
        std::vector<std::string>{"-n", "5", "--scheme", "3", "--json"}}) {
    test::TRunSetup full;
    full.args = args;
    full.out = test::TStdout::kDevFull;
    const test::TRunResult result = test::RunOdls(full);
    EXPECT_EQ(result.exitCode, 3) << Joined(args);
    EXPECT_EQ(result.errorOutput, "odls-census: standard output: No space left on device\n")
        << Joined(args);
  }
}

// By default the system ends a process that writes past its file size limit with SIGXFSZ. The
// write returns the error "File too large" only if the program ignores or handles that signal.
TEST_F(CensusApp, AFileSizeLimitIsAWriteErrorNotASignal) {
  // Small enough for the outputs below to pass it: the list of order 7 has 64 squares of 49 digits
  // and a newline each, 3200 bytes.
  const rlim_t limit = 1024;
  const std::string list = Path("list.txt");
  const std::string checkpoint = Path("run.checkpoint");
  const struct {
    std::vector<std::string> args;
    std::string message;  // the start of the line after "odls-census: "
  } cases[] = {
      {{"-n", "7", "--json"}, "standard output: File too large"},
      {{"-n", "7", "--scheme", "transpose", "--list", "squares", list}, list + ": File too large"},
      {{"-n", "7", "--checkpoint", checkpoint}, checkpoint},
  };
  for (const auto& c : cases) {
    test::TRunSetup setup;
    setup.args = c.args;
    // Standard output has to be a regular file here, since the limit does not apply to a pipe.
    setup.out = test::TStdout::kFile;
    setup.outputFile = Path("out.txt");
    setup.limits = {{RLIMIT_FSIZE, limit}};
    const test::TRunResult result = test::RunOdls(setup);
    // Checked on its own, so that a run ended by SIGXFSZ is reported as that and not just as a
    // wrong exit code.
    EXPECT_EQ(result.signal, 0) << Joined(c.args);
    EXPECT_EQ(result.exitCode, 3) << Joined(c.args);
    EXPECT_EQ(result.errorOutput.rfind("odls-census: " + c.message, 0), 0u)
        << Joined(c.args) << ": " << result.errorOutput;
    EXPECT_EQ(std::count(result.errorOutput.begin(), result.errorOutput.end(), '\n'), 1)
        << result.errorOutput;
  }
}

TEST_F(CensusApp, TheListIsNeverAnotherFileOfTheRunUnderAnotherName) {
  // The same file through a symbolic link or another spelling of its path.
  const std::string checkpoint = Write("run.checkpoint", "");
  // Without the link the first case below would name a file that does not exist and would test
  // something else, hence the assertion.
  ASSERT_EQ(symlink(checkpoint.c_str(), Path("link").c_str()), 0);
  const std::string schema = Write("schema.txt", "0 3 6\n1 4 7\n2 5 8\n");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-n", "5", "--list", "squares", Path("link"), "--checkpoint", checkpoint},
       "--list and --checkpoint name one file: " + Path("link")},
      {{"-n", "3", "--schema", schema, "--list", "classes", Dir_ + "/./schema.txt"},
       "--list and --schema name one file: " + Dir_ + "/./schema.txt"},
  };
  // Comparing the two names as text would miss both cases; the program must find out that they
  // lead to the same file, and must do so before it opens the list for writing.
  for (const auto& c : cases) {
    const test::TRunResult result = RunCensus(c.args);
    EXPECT_EQ(result.exitCode, 2) << Joined(c.args);
    EXPECT_EQ(result.errorOutput, "odls-census: " + c.message + "\n");
  }
  // Opening the list for writing would have emptied the file it shares. Both must still hold what
  // the test wrote: the refusal comes before any harm.
  EXPECT_EQ(Read(schema), "0 3 6\n1 4 7\n2 5 8\n");
  EXPECT_EQ(Read(checkpoint), "");
  // Two files of one name in different folders are two files.
  Output({"-n", "5", "--list", "squares", Path("a.txt"), "--checkpoint", Path("a.txt.ckpt")});
}

// A list that is standard output itself (/dev/stdout, or the very file
// standard output was sent to) goes out through it, before the report: a
// second open of the file would write over one with the other.
TEST_F(CensusApp, AListToStandardOutputKeepsBothInTheFile) {
  // The expected text is put together from two separate runs: the table of a run without a list,
  // and the list of a run that writes it to a file of its own.
  const std::vector<std::string> run{"-n", "5", "--scheme", "transpose"};
  const std::string table = Output(run);
  std::vector<std::string> listed = run;
  listed.insert(listed.end(), {"--list", "squares", Path("list")});
  Output(listed);
  const std::string list = Read(Path("list"));
  // Order 5 has four such squares. The size is asserted so that an empty list cannot make the
  // comparison below pass with nothing in front of the table.
  ASSERT_EQ(Lines(list).size(), 4u);
  const std::string out = Path("out.txt");
  // The same file reached in two ways: through the descriptor, and by its own path while standard
  // output already points at it.
  for (const std::string& name : {std::string("/dev/stdout"), out}) {
    test::TRunSetup setup;
    setup.args = run;
    setup.args.insert(setup.args.end(), {"--list", "squares", name});
    setup.out = test::TStdout::kFile;
    setup.outputFile = out;
    const test::TRunResult result = test::RunOdls(setup);
    EXPECT_EQ(result.exitCode, 0) << name << ": " << result.errorOutput;
    // The list comes first, then the table. The line with the time is dropped on both sides; lines
    // of the list are digits and are not touched by that.
    EXPECT_EQ(WithoutSecondsLine(Read(out)), WithoutSecondsLine(list + table)) << name;
  }
}

TEST(CensusCommandLine, ThreadsAboveTwoPerCoreAreCutWithALine) {
  // hardware_concurrency may return 0 when the number of cores is unknown, hence the floor of 1.
  // On 8 cores the cap is 16, on an unknown machine 2. The program has to reach the same figure.
  const unsigned cap = 2 * std::max(1u, std::thread::hardware_concurrency());
  const std::vector<std::string> run{"-n", "5", "--scheme", "transpose", "--json"};
  std::vector<std::string> many = run;
  many.insert(many.end(), {"-t", "4096"});
  const test::TRunResult cut = RunCensus(many);
  EXPECT_EQ(cut.exitCode, 0);
  // The notice goes to standard error and the exit code stays 0: a number of threads that is too
  // large is reduced and is no usage error.
  EXPECT_EQ(cut.errorOutput,
            "odls-census: --threads 4096: cut to " + std::to_string(cap) + ", two per core\n");
  EXPECT_EQ(WithoutSeconds(json::parse(cut.output)), WithoutSeconds(JsonOf(run)));
  // The boundary itself: exactly two per core must pass without the notice, so the cut applies
  // above the cap and not at it.
  std::vector<std::string> atCap = run;
  atCap.insert(atCap.end(), {"-t", std::to_string(cap)});
  Output(atCap);  // nothing on standard error
  // The comma closes the number: without it a cap of 16 would also be found in "cut to 160".
  EXPECT_NE(Output({"--help"}).find("cut to " + std::to_string(cap) + ","), std::string::npos);
}

TEST(CensusCounts, TheTableOfTheTransposeAndTheAntiTransposeHasTheirDsodls) {
  const json census = JsonOf({"-n", "7", "--json"});
  // The expected line is built from the figures of the JSON run and not from constants, so this
  // test compares the two formats and says nothing on whether the count is right.
  const std::string dsodls =
      "\nDSODLS          " + std::to_string(census["dsodls"].get<std::uint64_t>()) + " in " +
      std::to_string(census["dsodls_classes"].get<std::uint64_t>()) + " main classes\n";
  EXPECT_NE(Output({"-n", "7"}).find(dsodls), std::string::npos);
  for (const char* scheme : {"transpose", "antitranspose"}) {
    const std::string table = Output({"-n", "7", "--scheme", scheme});
    EXPECT_NE(table.find(dsodls), std::string::npos) << table;
    const json one = JsonOf({"-n", "7", "--scheme", scheme, "--json"});
    EXPECT_EQ(one["dsodls"], census["dsodls"]);
    EXPECT_EQ(one["dsodls_classes"], census["dsodls_classes"]);
  }
  // The line belongs to the transpose and the anti-transpose; the table of another class must not
  // carry it, not even with a count of 0.
  EXPECT_EQ(Output({"-n", "7", "--scheme", "10"}).find("DSODLS"), std::string::npos);
}

// ---- --check ----------------------------------------------------------------

TEST_F(CensusApp, CheckNamesTheTransposeForEveryCommittedSquare) {
  // The committed file has 1152 squares of order 8, one per line, so the report has one line for
  // each and its number is also the square's place in the file.
  const std::string data = std::string(ODLS_SOURCE_DIR) + "/tests/search/data/transpose_order.txt";
  const std::vector<std::string> report = Lines(Output({"--check", data}));
  ASSERT_EQ(report.size(), 1152u);
  std::set<std::string> normalised;
  for (std::size_t i = 0; i < report.size(); ++i) {
    const std::string& line = report[i];
    EXPECT_EQ(line.rfind(std::to_string(i + 1) + ": valid normalised=", 0), 0u) << line;
    // " named=" is 7 characters long and the names run to the end of the line, which is why the
    // rest of the line can be compared whole below.
    const std::size_t named = line.find(" named=");
    ASSERT_NE(named, std::string::npos) << line;
    const std::string names = line.substr(named + 7);
    EXPECT_TRUE(names == "transpose" || names == "transpose,antitranspose") << line;
    // "normalised=" is 11 characters long, and the 64 digits of a square of order 8 follow it.
    const std::size_t digits = line.find("normalised=") + 11;
    normalised.insert(line.substr(digits, 64));
  }
  // Their normalised forms are the squares of the transpose, each once.
  const std::string list = Path("transpose.txt");
  // No --order is given, so the run uses the default order 8, which is the order of the file.
  Output({"--scheme", "transpose", "--list", "squares", list});
  const std::vector<std::string> squares = Lines(Read(list));
  EXPECT_EQ(normalised, std::set<std::string>(squares.begin(), squares.end()));
  // 1152 lines went in and 1152 different forms came out, so no two squares of the file are
  // renamings of one another.
  EXPECT_EQ(normalised.size(), 1152u);
}

TEST_F(CensusApp, CheckReportsFormsAndSchemesInBothLayouts) {
  // An order-5 SODLS, not normalised (symbols renamed), as a line and as rows.
  const std::string list = Path("five.txt");
  // The squares are taken from the program's own list, so squares[1] is known to be in normalised
  // form and can serve as the expected answer below.
  Output({"--order", "5", "--scheme", "transpose", "--list", "squares", list});
  const std::vector<std::string> squares = Lines(Read(list));
  ASSERT_EQ(squares.size(), 4u);
  std::string renamed = squares[1];
  // Symbol s becomes 4 - s, so the first row 01234 turns into 43210. Renaming symbols keeps a
  // square Latin and orthogonal, so normalising must bring squares[1] back.
  for (char& c : renamed) c = static_cast<char>('0' + (4 - (c - '0')));
  std::string rows;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c)
      rows += std::string(" ") + renamed[static_cast<std::size_t>(5 * r + c)];
    rows += "\n";
  }
  const std::string file = Write("check.txt", renamed + "\n\n" + rows);
  const std::vector<std::string> report = Lines(Output({"--check", file}));
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(report[0].rfind("1: valid normalised=" + squares[1] + " canonical=", 0), 0u)
      << report[0];
  // The two reports may differ only in the number at the front, so each is compared from its first
  // space on.
  EXPECT_EQ(report[1].substr(report[1].find(' ')), report[0].substr(report[0].find(' ')));
  EXPECT_NE(report[0].find("transpose"), std::string::npos) << report[0];
  const json checked = JsonOf({"--check", file, "--json"});
  ASSERT_EQ(checked["squares"].size(), 2u);
  // "line" is the line on which the square begins, blank lines counted, while the text report
  // numbers the squares 1, 2 and so on.
  EXPECT_EQ(checked["squares"][1]["line"], 3);
  EXPECT_EQ(checked["squares"][1]["normalised"], squares[1]);
  EXPECT_EQ(checked["squares"][1]["transpose"], true);
  // The canonical form is one of the order's classes, the least of its class.
  const std::string classes = Path("classes.txt");
  Output({"--order", "5", "--scheme", "transpose", "--list", "classes", classes});
  // Order 5 has a single main class here, so its list is one line, and that line must be the
  // canonical form --check reported.
  EXPECT_EQ(Lines(Read(classes)),
            std::vector<std::string>{checked["squares"][0]["canonical"].get<std::string>()});
  // Without a newline at the end, the same report.
  const std::string bare = Write("bare.txt", renamed + "\n\n" + rows.substr(0, rows.size() - 1));
  EXPECT_EQ(Lines(Output({"--check", bare})), report);
}

// A fault in the input ends with exit code 1 and one message that starts with the file and, where
// there is one, the line, in the form editors and compilers use.
TEST_F(CensusApp, CheckRejectsBadFilesWithTheirLine) {
  const std::string good8 = "0357162421753406742061536043571256024371426175301734206535160247";
  std::string letter = good8;
  letter[20] = 'o';
  std::string rowRepeat = good8;
  std::swap(rowRepeat[8], rowRepeat[16]);  // row 2's first symbol into row 3 and back
  // Index 8 now holds 7, so row 2 reads 77753406 and the message names symbol 7. The copy also
  // repeats 7 in column 2, so the case pins that the row is what gets named.
  rowRepeat[9] = rowRepeat[8];             // row 2 holds its first symbol twice
  std::string diagonal;                    // rows and columns Latin, main diagonal all 0
  for (int r = 0; r < 8; ++r) {
    // Cell (r, c) is r - c modulo 8; the + 8 keeps the left side of % from being negative. Cell
    // (0, 1) gives 7, and r = c gives 0 along the main diagonal.
    for (int c = 0; c < 8; ++c) diagonal += static_cast<char>('0' + (r - c + 8) % 8);
  }
  // The file is read and reported as it goes: the squares before a fault
  // are reported, the fault stops the run.
  const std::string good = Output({"--check", Write("good.txt", good8 + "\n")});
  ASSERT_EQ(good.rfind("1: valid ", 0), 0u) << good;
  // Nine digits alone could be a square of order 3 or a row of order 9. Without --order they are
  // taken as the row, hence the message about an order 9 that still needs its other rows.
  const struct {
    const char* name;
    std::string text;
    std::string message;  // after "odls-census: FILE"
    std::string output;   // standard output
  } cases[] = {
      {"empty", "", ": no squares in the file", ""},
      {"short line", good8 + "\n" + good8.substr(0, 60) + "\n",
       ":2: short line: 60 digits, a square of order 8 has 64", good},
      {"long line", good8 + "\n" + good8 + "7\n",
       ":2: long line: 65 digits, a square of order 8 has 64", good},
      {"a letter", "\n" + letter, ":2: column 21: 'o' is not a digit", ""},
      {"mixed orders", good8 + "\n0123230132101032\n",
       ":2: a square of order 4 among squares of order 8 (line 1)", good},
      {"a row of order 9 alone", "012345678\n",
       ":1: the square begun on line 1 has 1 row, its order 9 needs 9", ""},
      {"repeated in a row", good8 + "\n" + rowRepeat + "\n",
       ":2: symbol " + std::string(1, rowRepeat[8]) + " repeated in row 2", ""},
      {"repeated in a diagonal", diagonal + "\n", ":1: symbol 0 repeated in the main diagonal",
       "1: invalid symbol 0 repeated in the main diagonal\n"},
  };
  for (const auto& c : cases) {
    const std::string file = Write("bad.txt", c.text);
    const test::TRunResult result = RunCensus({"--check", file});
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_EQ(result.errorOutput, "odls-census: " + file + c.message + "\n") << c.name;
    // The name is made a std::string so that == compares the characters; two const char pointers
    // would be compared by address.
    if (c.name != std::string("repeated in a row")) {
      EXPECT_EQ(result.output, c.output) << c.name;
    } else {
      // The good square is reported, the bad one named invalid.
      const std::vector<std::string> lines = Lines(result.output);
      ASSERT_EQ(lines.size(), 2u) << result.output;
      EXPECT_EQ(lines[0].rfind("1: valid ", 0), 0u);
      EXPECT_EQ(lines[1],
                "2: invalid symbol " + std::string(1, rowRepeat[8]) + " repeated in row 2");
    }
  }
  // A missing input file is exit code 1, the same as a bad one, whereas an output that cannot be
  // written is 3.
  const test::TRunResult missing = RunCensus({"--check", Path("none.txt")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.errorOutput, "odls-census: " + Path("none.txt") + ": cannot be read\n");
  EXPECT_EQ(missing.output, "");
}

// A consumer that parses standard output must get valid JSON even from a run that fails half way;
// the exit code and standard error carry the news of the fault.
TEST_F(CensusApp, CheckStopsAtAFaultWithTheJsonObjectClosed) {
  const std::string good8 = "0357162421753406742061536043571256024371426175301734206535160247";
  const std::string file = Write("cut.txt", good8 + "\n" + good8.substr(0, 60) + "\n");
  const test::TRunResult result = RunCensus({"--check", file, "--json"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.errorOutput,
            "odls-census: " + file + ":2: short line: 60 digits, a square of order 8 has 64\n");
  // Exceptions are off, so an object left open is reported with the text that was written, and the
  // assertion keeps the lookups below from running on a discarded value.
  const json report = json::parse(result.output, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << result.output;
  EXPECT_EQ(report["order"], 8);
  // The good square before the short line is kept, and the faulty one has no entry in the array.
  ASSERT_EQ(report["squares"].size(), 1u);
  EXPECT_EQ(report["squares"][0]["line"], 1);
  EXPECT_EQ(report["squares"][0]["valid"], true);
  // Written as the whole object would dump.
  EXPECT_EQ(result.output, Output({"--check", Write("good.txt", good8), "--json"}));
}

TEST_F(CensusApp, CheckNamesTheTransposeOrTheAntiTransposeAloneAtOrderNine) {
  // Orthogonal to its transpose and not to its anti-transpose; with its
  // columns reversed, the other way round.
  const std::string transpose =
      "012345678271536804546081723784203156357814260103628547835760412628457031460172385";
  std::string mirrored;
  for (int r = 0; r < 9; ++r) {
    // Reversing columns swaps the two roles. With B(r,c) = A(r,8-c), the anti-transpose of B at
    // (r,c) is B(8-c,8-r) = A(8-c,r), which is the transpose of A at (r,8-c). So B over its
    // anti-transpose shows the same pairs of symbols as A over its transpose.
    for (int c = 8; c >= 0; --c) mirrored += transpose[static_cast<std::size_t>(9 * r + c)];
  }
  const std::string file = Write("nine.txt", transpose + "\n" + mirrored + "\n");
  const std::vector<std::string> report = Lines(Output({"--check", file}));
  ASSERT_EQ(report.size(), 2u);
  // The comparison takes in the rest of the line, so a second name after the first would fail it.
  EXPECT_EQ(report[0].substr(report[0].find(" named=")), " named=transpose") << report[0];
  EXPECT_EQ(report[1].substr(report[1].find(" named=")), " named=antitranspose") << report[1];
  const json checked = JsonOf({"--check", file, "--json"});
  ASSERT_EQ(checked["squares"].size(), 2u);
  EXPECT_EQ(checked["squares"][0]["transpose"], true);
  EXPECT_EQ(checked["squares"][0]["antitranspose"], false);
  EXPECT_EQ(checked["squares"][1]["transpose"], false);
  EXPECT_EQ(checked["squares"][1]["antitranspose"], true);
}

TEST_F(CensusApp, CheckAtOrderThreeReadsNineDigitsAsASquareOfOrderThree) {
  // Without --order, a row of order 9 left unfinished (in the table of bad
  // files); with -n 3, a whole square of order 3, whose symbols go up to 2.
  const std::string file = Write("three.txt", "012345678\n");
  // The rows are 012, 345 and 678. Symbols of order 3 are 0 to 2, so the first one outside is the
  // 3 that opens row 2.
  const test::TRunResult result = RunCensus({"-n", "3", "--check", file});
  EXPECT_EQ(result.exitCode, 1);
  // The fault is told twice: standard output has it under the number of the square, standard error
  // under the file and line.
  EXPECT_EQ(result.output, "1: invalid symbol 3 in row 2, column 1 is outside 0..2\n");
  EXPECT_EQ(result.errorOutput,
            "odls-census: " + file + ":1: symbol 3 in row 2, column 1 is outside 0..2\n");
  // Rows 012, 120 and 201 are Latin and the main diagonal reads 0, 2, 1, but the anti-diagonal is
  // 2, 2, 2. The case shows that both diagonals are checked.
  const test::TRunResult latin = RunCensus({"-n", "3", "--check", Write("l.txt", "012120201\n")});
  EXPECT_EQ(latin.exitCode, 1);
  EXPECT_EQ(latin.output, "1: invalid symbol 2 repeated in the anti-diagonal\n");
}

TEST_F(CensusApp, InputFilesThatCannotBeReadOrAreTooLargeExitOne) {
  const struct {
    std::vector<std::string> args;
    std::string message;  // after "odls-census: "
  } cases[] = {
      {{"--check", Dir_}, Dir_ + ": cannot be read"},
      {{"--schema", Dir_}, Dir_ + ": cannot be read"},
      {{"--merge", Dir_}, Dir_ + ": cannot be read"},
      {{"--check", "/dev/zero"}, "/dev/zero:1: longer than 1 MiB"},
      {{"--schema", "/dev/zero"}, "/dev/zero: larger than 256 MiB"},
      {{"--merge", "/dev/zero"}, "/dev/zero: larger than 256 MiB"},
  };
  // /dev/zero has no end and no newline, so a size limit has to act while reading, not after it.
  // --check reads line by line and stops at a line of over 1 MiB; the other two modes have a limit
  // on the whole file.
  for (const auto& c : cases) {
    const test::TRunResult result = RunCensus(c.args);
    EXPECT_EQ(result.exitCode, 1) << Joined(c.args);
    EXPECT_EQ(result.output, "") << Joined(c.args);
    EXPECT_EQ(result.errorOutput, "odls-census: " + c.message + "\n") << Joined(c.args);
  }
}

// ---- --schema ---------------------------------------------------------------

std::string SchemaText(const Schema& schema) {
  // Eight numbers to a line: the newline follows cells 7, 15 and so on up to 63, and a space
  // follows the others.
  std::string text;
  for (int c = 0; c < 64; ++c)
    text += std::to_string(schema[static_cast<std::size_t>(c)]) + (c % 8 == 7 ? "\n" : " ");
  return text;
}

TEST_F(CensusApp, SchemaRunsTheProgramsOwnSchemasAndAnyPermutation) {
  // Filled by the library and written out as text, so the run must find by way of a file what
  // --scheme transpose finds by name: 1152 squares in 8 main classes.
  Schema transpose{};
  BuildTransposeSchema(transpose);
  const json t = JsonOf({"--schema", Write("transpose.txt", SchemaText(transpose)), "--json"});
  EXPECT_EQ(t["squares"], 1152);
  EXPECT_EQ(t["main_classes"], 8);
  EXPECT_EQ(t["keeps_lines"], true);
  const json fixed =
      JsonOf({"--schema", Write("fixed.txt", SchemaText(FixedOdlsSchema)), "--json"});
  EXPECT_EQ(fixed["squares"], 2);  // the program's choice 2: row 0 fixed, so normalised
  // This permutation does not take lines to lines, unlike the transpose above, so the run shows
  // that --schema also accepts what is no scheme of the census.
  EXPECT_EQ(fixed["keeps_lines"], false);
  // At order 5: the transpose written out, and the identity (no square is
  // orthogonal to itself beyond order 1).
  std::string five;
  std::string identity;
  for (int x = 0; x < 25; ++x) {
    // Cell x is row x / 5, column x % 5, and its transpose is column * 5 + row: cell 7 in row 1,
    // column 2 goes to 11. One file has the numbers on a single line and the other one per line,
    // so line breaks must not matter.
    five += std::to_string((x % 5) * 5 + x / 5) + " ";
    identity += std::to_string(x) + "\n";
  }
  EXPECT_EQ(JsonOf({"--order", "5", "--schema", Write("t5.txt", five), "--json"})["squares"], 4);
  // A square laid over itself gives pairs (s, s) alone, 5 different ones where 25 are needed.
  EXPECT_EQ(JsonOf({"--order", "5", "--schema", Write("i5.txt", identity), "--json"})["squares"],
            0);
}

TEST_F(CensusApp, SchemaRejectsWhatIsNotAPermutation) {
  // At order 3 a file must hold each of 0 to 8 once. Too few numbers are reported at the last
  // line, too many at the line where the tenth appears, and the empty file has no line to name.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"0 1 2\n3 4 5\n6 7", ":3: 8 cell numbers, order 3 needs 9"},
      {"0 1 2\n3 4 5\n6 7 8 0", ":3: more than 9 cell numbers (order 3)"},
      {"0 1 2\n3 4 4\n6 7 8", ":2: cell 4 appears twice (first on line 2): not a permutation"},
      {"0 1 2\n3 9 5\n6 7 8", ":2: cell 9 is outside 0..8 (order 3)"},
      {"0 1 2\n3 4 5\n6 7 eight", ":3: 'eight' is not a cell number"},
      {"", ": 0 cell numbers, order 3 needs 9"},
  };
  for (const auto& c : cases) {
    const std::string file = Write("schema.txt", c.text);
    const test::TRunResult result = RunCensus({"--order", "3", "--schema", file});
    EXPECT_EQ(result.exitCode, 1) << c.text;
    EXPECT_EQ(result.output, "") << c.text;
    EXPECT_EQ(result.errorOutput, "odls-census: " + file + c.message + "\n") << c.text;
  }
}

// ---- --list -----------------------------------------------------------------

TEST_F(CensusApp, ListsAreSortedOneSquarePerLine) {
  for (const std::vector<std::string>& run :
       {std::vector<std::string>{"--order", "7", "--scheme", "transpose"},
        std::vector<std::string>{"--order", "7"}}) {
    SCOPED_TRACE(Joined(run));
    std::vector<std::string> squaresRun = run;
    squaresRun.insert(squaresRun.end(), {"--json", "--list", "squares", Path("squares.txt")});
    const json result = JsonOf(squaresRun);
    std::vector<std::string> classesRun = run;
    classesRun.insert(classesRun.end(), {"--list", "classes", Path("classes.txt")});
    Output(classesRun);
    const std::string squaresText = Read(Path("squares.txt"));
    const std::vector<std::string> squares = Lines(squaresText);
    const std::vector<std::string> classes = Lines(Read(Path("classes.txt")));
    // Two arguments mean the run of the whole census, four the run of one scheme. The reports name
    // their counts differently, hence the choice of key below.
    const bool census = run.size() == 2;
    EXPECT_EQ(squares.size(), result[census ? "esodls" : "squares"].get<std::size_t>());
    EXPECT_EQ(classes.size(),
              result[census ? "esodls_classes" : "main_classes"].get<std::size_t>());
    // Lines cannot tell whether the last line was closed, so the text itself is checked.
    EXPECT_EQ(squaresText.back(), '\n');
    for (const std::vector<std::string>* list : {&squares, &classes}) {
      EXPECT_TRUE(std::is_sorted(list->begin(), list->end()));
      // Sorted and without repeats: a set of the same size as the list means that no square is
      // there twice.
      EXPECT_EQ(std::set<std::string>(list->begin(), list->end()).size(), list->size());
      for (const std::string& square : *list) {
        // 49 digits make a square of order 7, and the first row in natural order makes it
        // normalised.
        EXPECT_EQ(square.size(), 49u);
        EXPECT_EQ(square.substr(0, 7), "0123456");
      }
    }
    // Every canonical form is a listed square, and --check finds every
    // listed square valid and orthogonal to some scheme's image.
    for (const std::string& c : classes) {
      // binary_search needs the sorted order that was checked above; if that check fails, misses
      // here may follow from it.
      EXPECT_TRUE(std::binary_search(squares.begin(), squares.end(), c)) << c;
    }
    const std::vector<std::string> report = Lines(Output({"--check", Path("squares.txt")}));
    ASSERT_EQ(report.size(), squares.size());
    for (std::size_t i = 0; i < report.size(); ++i) {
      EXPECT_EQ(report[i].find(std::to_string(i + 1) + ": valid normalised=" + squares[i]), 0u);
      // The spaces on both sides make it the whole field, so a count that merely contains the
      // digit, such as 10, is not taken for 0.
      EXPECT_EQ(report[i].find(" schemes=0 "), std::string::npos) << report[i];
      if (!census) {
        // Holds for the list of the transpose alone. In the list of the whole census a square may
        // owe its place to another scheme.
        EXPECT_NE(report[i].find("named=transpose"), std::string::npos) << report[i];
      }
    }
  }
}

// ---- Checkpoints and parts --------------------------------------------------

TEST_F(CensusApp, ACheckpointResumesWithEveryUnitOnce) {
  const json whole = WithoutSeconds(JsonOf({"--order", "6", "--json"}));
  const std::string file = Path("run.checkpoint");
  const json first = JsonOf({"--order", "6", "--json", "--checkpoint", file});
  EXPECT_EQ(WithoutSeconds(first), whole);
  const std::vector<std::string> lines = Lines(Read(file));
  const std::size_t units = whole["scheme_classes"].get<std::size_t>();  // one unit per class
  // One line that identifies the run, then one for each finished unit.
  ASSERT_EQ(lines.size(), 1 + units);

  // A run killed after three units, in the middle of writing the fourth.
  std::string partial;
  for (std::size_t i = 0; i < 4; ++i) partial += lines[i] + "\n";
  // Half of the fourth unit's line and no newline, as a kill in the middle of a write leaves it.
  // That unit must not be counted as done.
  partial += lines[4].substr(0, lines[4].size() / 2);
  Write("run.checkpoint", partial);
  const test::TRunResult resumed = RunCensus({"--order", "6", "--json", "--checkpoint", file});
  EXPECT_EQ(resumed.exitCode, 0);
  // The notice is on standard error, which is why RunCensus is used here: Output would take it for
  // a failure.
  EXPECT_EQ(resumed.errorOutput,
            "odls-census: resumed 3 of " + std::to_string(units) + " units from " + file + "\n");
  EXPECT_EQ(WithoutSeconds(json::parse(resumed.output)), whole);
  const std::vector<std::string> after = Lines(Read(file));
  // The torn line must have been removed before new ones were added. Left in place, it would have
  // run into the next unit's line or made the file longer than this.
  EXPECT_EQ(after.size(), 1 + units);
  // No line occurs twice, so the three resumed units were not run and written again.
  EXPECT_EQ(std::set<std::string>(after.begin(), after.end()).size(), after.size());
  // A finished checkpoint: everything resumed, nothing run again.
  const test::TRunResult again = RunCensus({"--order", "6", "--checkpoint", file});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.errorOutput, "odls-census: resumed " + std::to_string(units) + " of " +
                                   std::to_string(units) + " units from " + file + "\n");
  EXPECT_EQ(WithoutSecondsLine(again.output), WithoutSecondsLine(Output({"--order", "6"})));
  // Nothing was appended, so no unit was run a second time.
  EXPECT_EQ(Lines(Read(file)).size(), 1 + units);

  // Not this run's file, or damaged before its last line.
  const struct {
    std::vector<std::string> args;
    std::string text;
    std::string message;
  } bad[] = {
      {{"--order", "5"}, lines[0] + "\n", ":1: the checkpoint of another run"},
      {{"--order", "6", "--part", "0/2"}, lines[0] + "\n", ":1: the checkpoint of another run"},
      {{"--order", "6"}, "{}\n", ":1: not a checkpoint file of odls-census"},
      {{"--order", "6"},
       lines[0] + "\n" + lines[1] + "\nxyz\n" + lines[2] + "\n",
       ":3: not a line of a checkpoint file"},
      {{"--order", "6"}, lines[0] + "\n" + lines[1] + "\n" + lines[1] + "\n", ":3: class "},
  };
  // Only a torn last line is forgiven. The line "xyz" has a whole line after it and so cannot come
  // from a kill, and a unit recorded twice would be counted twice; both end the run, as does a
  // header of another order or part.
  for (const auto& c : bad) {
    Write("bad.checkpoint", c.text);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--checkpoint", Path("bad.checkpoint")});
    const test::TRunResult result = RunCensus(args);
    EXPECT_EQ(result.exitCode, 1) << c.message;
    EXPECT_EQ(result.output, "") << c.message;
    // Compared as a prefix because one message is given only up to "class ", without the rest of
    // its wording.
    EXPECT_EQ(result.errorOutput.rfind("odls-census: " + Path("bad.checkpoint") + c.message, 0), 0u)
        << result.errorOutput;
  }
}

TEST_F(CensusApp, PartsMergeIntoTheWholeRunExactly) {
  for (int n : {6, 7}) {
    SCOPED_TRACE("order " + std::to_string(n));
    const std::string order = std::to_string(n);
    const json whole = JsonOf({"--order", order, "--json"});
    std::vector<std::string> files;
    std::set<int> classes;
    std::size_t unitCount = 0;
    for (int res = 0; res < 3; ++res) {
      const std::string part = std::to_string(res) + "/3";
      const std::string text = Output({"--order", order, "--json", "--part", part});
      // JSON Lines: the part's census object, then its units.
      const std::vector<std::string> lines = Lines(text);
      const json result = json::parse(lines.front());
      EXPECT_EQ(result["part"], part);
      EXPECT_EQ(result["complete"], false);
      // The part says how many unit lines follow, so a file cut off after a whole line can be told
      // from a complete one.
      EXPECT_EQ(result["units"], lines.size() - 1);
      for (std::size_t i = 1; i < lines.size(); ++i) {
        // A set, so a unit that appears in two parts is counted once here but twice in unitCount.
        classes.insert(json::parse(lines[i])["class"].get<int>());
      }
      unitCount += lines.size() - 1;
      files.push_back(Write("part" + std::to_string(res) + ".json", text));
    }
    // As many units as the census has classes, and below, no two alike: at order 7 the three parts
    // together hold each of the 25 classes exactly once.
    EXPECT_EQ(unitCount, whole["scheme_classes"].get<std::size_t>());
    EXPECT_EQ(classes.size(), unitCount);  // the parts share no unit
    std::vector<std::string> merge{"--json", "--merge"};
    // Given as parts 2, 0 and 1, so the result must not depend on the order of the files. The
    // table below merges them in their natural order.
    merge.insert(merge.end(), {files[2], files[0], files[1]});
    EXPECT_EQ(WithoutSeconds(JsonOf(merge)), WithoutSeconds(whole));
    EXPECT_EQ(WithoutSecondsLine(Output({"--merge", files[0], files[1], files[2]})),
              WithoutSecondsLine(Output({"--order", order})));
  }
}

// Options come anywhere, also after --merge and among its files; the seed
// takes every 64-bit number.
TEST_F(CensusApp, OptionsMayFollowMergeAndTheSeedIsAnySixtyFourBitNumber) {
  const std::string a = Write("a.json", Output({"-n", "5", "--json", "--part", "0/2"}));
  const std::string b = Write("b.json", Output({"-n", "5", "--json", "--part", "1/2"}));
  const json whole = WithoutSeconds(JsonOf({"-n", "5", "--json"}));
  // The last two forms have a file where no --merge stands directly before it: one ahead of the
  // option, the other after --merge= with its own value. Both must still count as files to merge.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--merge", "--json", a, b},
                                               {"--merge", a, "--json", b},
                                               {a, "--json", "--merge", b},
                                               {"--merge=" + a, b, "--json"}}) {
    EXPECT_EQ(WithoutSeconds(JsonOf(args)), whole) << Joined(args);
  }
  const json estimate =
      JsonOf({"-n", "5", "--estimate", "100", "--seed", "18446744073709551615", "--json"});
  // The largest 64-bit number. It comes back exactly only if it stays an unsigned integer all the
  // way; a double or a signed integer would change it.
  EXPECT_EQ(estimate["seed"], 18446744073709551615ull);
  // Leading zeros do not make the number octal: 0010 is ten, not eight.
  EXPECT_EQ(JsonOf({"-n", "5", "--estimate", "100", "--seed", "0010", "--json"})["seed"], 10);
}

TEST_F(CensusApp, MergeChecksThePartsAreOneRun) {
  // Names the file by order, RES and MOD, so "0/3" at order 5 becomes o5p0m3.json and parts of
  // different splits do not overwrite each other. RES is taken as a single digit.
  const auto part = [this](const std::string& order, const std::string& which) {
    return Write("o" + order + "p" + which.substr(0, 1) + "m" + which.substr(2) + ".json",
                 Output({"--order", order, "--json", "--part", which}));
  };
  const std::string a = part("5", "0/3");
  const std::string b = part("5", "1/3");
  const std::string c = part("5", "2/3");
  const std::string other = part("6", "2/3");
  const std::string two = part("5", "1/2");
  const std::string whole = Write("whole.json", Output({"--order", "5", "--json"}));
  std::string broken = Read(a);
  // Puts a member without a value in front of "units", which is a syntax error, followed by a line
  // break.
  broken.insert(broken.find("\"units\""), "\"x\": ,\n  ");
  const std::string syntax = Write("syntax.json", broken);
  // A unit whose main class is no square of the order, on the part's line 1 + k
  // for its k-th unit.
  std::string tampered = Read(b);
  // The first main class of the first unit that has one; what is found is the bracket pair, and
  // the digits of the square start 3 characters further on.
  const std::size_t canonical = tampered.find("[[\"");
  ASSERT_NE(canonical, std::string::npos) << tampered;
  // The row 01234 five times: of the right length and with good digits, but each column repeats
  // one symbol. So the merge has to test the square itself and not just its form.
  tampered.replace(canonical + 3, 25, "0123401234012340123401234");
  const std::string bad = Write("tampered.json", tampered);
  const int badLine =
      1 + static_cast<int>(
              std::count(tampered.begin(), tampered.begin() + static_cast<long>(canonical), '\n'));
  // b appears twice in the third case, and the message names the file of the first occurrence as
  // well, here the same path.
  const struct {
    std::vector<std::string> files;
    std::string message;
  } cases[] = {
      {{a, c}, "parts missing: 1/3"},
      {{a}, "parts missing: 1/3, 2/3"},
      {{a, b, b, c}, b + ": part 1/3 again (also " + b + ")"},
      {{a, b, other}, other + ": a part of order 6, " + a + " is of order 5"},
      {{a, b, two}, two + ": part 1/2, " + a + " is part 0/3: not parts of one run"},
      {{a, whole},
       whole + ":1: not the JSON result of a part (no \"part\" and \"units\": run the "
               "parts with --part RES/MOD --json)"},
      {{syntax, b, c}, syntax + ":"},
      {{a, b, Path("none.json")}, Path("none.json") + ": cannot be read"},
      {{a, bad, c},
       bad + ":" + std::to_string(badLine) +
           ": '0123401234012340123401234' is not a square of order 5"},
  };
  for (const auto& m : cases) {
    std::vector<std::string> args{"--merge"};
    args.insert(args.end(), m.files.begin(), m.files.end());
    const test::TRunResult result = RunCensus(args);
    EXPECT_EQ(result.exitCode, 1) << m.message;
    // A merge that fails prints no totals, since a sum over parts of different runs, or with a
    // part missing or repeated, would look like a real count.
    EXPECT_EQ(result.output, "") << m.message;
    EXPECT_EQ(result.errorOutput.rfind("odls-census: " + m.message, 0), 0u) << result.errorOutput;
    EXPECT_EQ(std::count(result.errorOutput.begin(), result.errorOutput.end(), '\n'), 1);
  }
  // The syntax error is named at its line.
  const test::TRunResult result = RunCensus({"--merge", syntax, b, c});
  // Counted from the broken text itself, so the test keeps working if the layout of the part's
  // JSON object moves the fault to another line.
  const int line =
      1 + static_cast<int>(std::count(
              broken.begin(), broken.begin() + static_cast<long>(broken.find("\"x\"")), '\n'));
  EXPECT_EQ(result.errorOutput.rfind("odls-census: " + syntax + ":" + std::to_string(line) +
                                         ": not a line of a part file (not JSON)",
                                     0),
            0u)
      << result.errorOutput;
}

}  // namespace
}  // namespace odls::census::app
