// The command-line skeleton that odls-census and odls-mates share, so that
// both answer a user the same way: the start of a run (the program's name,
// a file-size limit made a write error), the one writer of standard error,
// the outcome of a mode mapped to the exit code (exit_codes.h), the one rule
// for numbers, the thread cap, the checks that an output is no other file
// of the run, the help's layout and the version.  Library odls_cli.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/decimal.h"
#include "io/exit_codes.h"

namespace odls::cli {

// ---- The run and its messages -----------------------------------------------

// Names the program for every line on standard error ("odls-mates: ...")
// and ignores SIGXFSZ: past a file size limit (ulimit -f) a write then
// fails with EFBIG and ends the run with exit 3 naming the file, instead of
// the signal killing the program mid-line.  Called first thing in Main.
void Begin(const char* program);

// The name given to Begin.
const char* Program();

// "PROGRAM: what\n" on one line: each run of line ends inside `what`
// becomes one blank, blanks at the end are dropped.
std::string MessageLine(const std::string& what);

// The one writer of standard error: MessageLine(what).
void WriteLine(const std::string& what);

TFailure BadInput(std::string message);      // exit 1
TFailure UsageError(std::string message);    // exit 2
TFailure OutputFailed(std::string message);  // exit 3

// The exit code of an outcome, its message written (when it has one).
int Finish(const TOutcome& outcome);

// `mode()` run with nothing thrown past it: memory running out is exit 3
// "out of memory"; any other exception (a thread or a file the system
// refused) exit 3 with its text.
template <typename TMode>
TOutcome Guarded(TMode&& mode) noexcept;

// All of `text` to `out`, flushed.  False with errno telling why.
bool WriteAll(std::FILE* out, const std::string& text);

// ---- Numbers ------------------------------------------------------------------

// The number rule (io/decimal.h): ReadDecimal and TNumber.

// The number rule as a CLI11 transform from `min` to `max`, given to an
// option with Option::transform (whatever its other checks, it runs first).
// Its messages, after "--option: ":
//   "'+4' is not a number of decimal digits"
//   "Value 11 not in range 1 to 10" (also for a negative number, "-3")
//   "'18446744073709551616' is out of range: at most 18446744073709551615"
//      (when the range is all 64-bit numbers)
// The value is handed on to CLI11 as plain decimal digits (no leading
// zero), which its conversion cannot read as octal.
CLI::Validator Decimal(std::uint64_t min, std::uint64_t max);

// ---- Threads ------------------------------------------------------------------

// The most search threads a run starts: two per core.  More only share
// the cores and start threads for nothing: on 15 cores the order-8 census
// took 0.76 s with -t 15, 0.92 s with -t 30 and 15.0 s with -t 4096.
unsigned ThreadCap();

// The threads of the machine (at least 1): what -t 0 gives.
unsigned Cores();

// Threads above the cap cut to it: the notice for standard error
// ("--threads 4096: cut to 30, two per core"), or "" when `threads` is
// within it.
std::string CapThreads(unsigned& threads);

// ---- Files --------------------------------------------------------------------

// Whether two paths name one file: the same text, the same existing file by
// device and inode (POSIX: through links, hard links and other spellings),
// or, for files not there yet, one path once "." and ".." and the links of
// its folders are resolved.
bool SameFile(const std::string& a, const std::string& b);

// Whether `path` is the file standard output writes to (/dev/stdout, or the
// file it was redirected to): a second open of it would write over what
// goes out through standard output, so such a list goes through stdout.
bool IsStandardOutput(const std::string& path);

// An output path checked against the files a run reads or keeps: a usage
// error "--list and --checkpoint name one file: PATH" for the first of
// `others` (name and path; empty paths and "-" skipped) that is the same
// file as `path`.
struct TNamedFile {
  std::string Name;  // "--checkpoint", "FILE"
  std::string Path;
};
TOutcome NotAnyOf(const std::string& name, const std::string& path,
                  const std::vector<TNamedFile>& others);

// ---- The parse ----------------------------------------------------------------

// The help's layout: the usage line given, then each option's names and
// value with its description and default wrapped to 80 columns beside
// them; an option group as a section of its own.
class THelpFormatter : public CLI::Formatter {
 public:
  explicit THelpFormatter(std::string usage) : Usage_(std::move(usage)) {}
  std::string make_usage(const CLI::App* app, std::string name) const override;
  std::string make_option(const CLI::Option* opt, bool) const override;
  std::string make_expanded(const CLI::App* group) const override;
  // CLI11's help, but a blank line only between the option groups shown
  // (the hidden group of an operand adds none).
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override;

 private:
  std::string Usage_;  // after "Usage: PROGRAM "
};

// Sets the program's help layout (THelpFormatter with `usage`), footer,
// -h/--help and --version ("PROGRAM VERSION").
void Describe(CLI::App& app, const std::string& usage, const std::string& footer,
              const char* version);

// The command line split so that every option may come anywhere: a
// "--name=value" of an option in `split` becomes "--name" and "value".
std::vector<std::string> Arguments(int argc, const char* const* argv,
                                   const std::vector<std::string>& split);

enum class TParse { kRun, kPrinted, kUsage };
// Parses `args` (without the program's name): kRun; kPrinted with the help
// or the version in `output` (for standard output, exit 0); kUsage with
// CLI11's message in `error`.
TParse Parse(CLI::App& app, const std::vector<std::string>& args, std::string& output,
             std::string& error);

// "The following argument was not expected: X" (or "arguments were ...:
// X Y"), as CLI11 says it, for operands the program takes no more of.
std::string NotExpected(const std::vector<std::string>& extra);

// ---- Implementation -----------------------------------------------------------

template <typename TMode>
TOutcome Guarded(TMode&& mode) noexcept {
  try {
    return mode();
  } catch (const std::bad_alloc&) {
    return OutputFailed("out of memory");
  } catch (const std::exception& error) {
    return OutputFailed(error.what());
  } catch (...) {
    return OutputFailed("an unknown failure");
  }
}

}  // namespace odls::cli
