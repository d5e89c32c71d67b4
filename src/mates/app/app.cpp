// odls-mates from the command line to the exit code: the options, and the
// mode they choose (modes.h).
#include "mates/app/app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <thread>

#include "mates/app/modes.h"

#ifndef ODLS_MATES_VERSION
#error "the build gives the project version as ODLS_MATES_VERSION"
#endif

namespace odls::mates::app {

std::string Line(const std::string& what) {
  std::string line = std::string(kProgram) + ": ";
  // Line breaks inside the message become blanks, so a complaint is always a single line on
  // standard error. The trimming below stops at the latest at the colon after the program name, so
  // the string cannot run empty.
  for (char c : what) line += c == '\n' || c == '\r' ? ' ' : c;
  while (line.back() == ' ') line.pop_back();
  return line + "\n";
}

void Complain(const std::string& what) { std::fputs(Line(what).c_str(), stderr); }

// True means only that the stream accepted the text, which may still sit in its buffer; the caller
// has to flush or close and check that too.
bool Write(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

namespace {

// Fills `options`; otherwise returns the exit code after writing the help,
// the version or the usage error.
bool ParseOptions(int argc, const char* const* argv, TOptions& options, int& code) {
  // hardware_concurrency may return 0 when the count is unknown.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  CLI::App app{
      "Reports the diagonal transversals and the diagonal mates (the normalised\n"
      "diagonal Latin squares orthogonal to it) of every square in FILE, one square\n"
      "per line as N*N digits or N rows of digits with a blank line between squares,\n"
      "then a summary of the input.",
      kProgram};
  // The codes are plain text here and must be kept in step with the kExit constants.
  app.footer(
      "Exit codes: 0 done; 1 a bad input (a square that is not diagonal Latin, a\n"
      "malformed or unreadable FILE), named FILE:LINE on standard error; 2 a usage\n"
      "error; 3 an output could not be written, or memory ran out.\n");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", std::string(kProgram) + " " + ODLS_MATES_VERSION,
                       "Print the version and exit");
  // default_str changes only what the help shows; without the argument, options.File keeps the
  // value TOptions gave it.
  app.add_option("FILE", options.File, "The squares; - or none: standard input")->default_str("-");
  // An explicit 0 is refused by the range check. The emptied description keeps CLI11 from adding
  // the range to the help line.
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
    // CLI11 reports help and version by throwing types derived from ParseError, so their handlers
    // must stand before the general one, or both would end as usage errors.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    // The flush brings out a failed write while the exit code can still tell of it.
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

}  // namespace

int Main(int argc, const char* const* argv) {
  TOptions options;
  int code = kExitOk;
  // False covers help and version as well as errors, so code may be kExitOk here.
  if (!ParseOptions(argc, argv, options, code)) return code;
  try {
    return RunSquares(options);
  } catch (const std::bad_alloc&) {
    // Running out of memory shares code 3 with failed outputs, as the help says.
    Complain("out of memory");
    return kExitOutput;
  }
}

}  // namespace odls::mates::app
