// The command line of odls-census: what the run does and with what.  The
// option table (options.cpp) is data; the help text is generated from it.
#pragma once

#include <string>
#include <vector>

namespace odls::census::app {

// The exit codes, a contract documented in the manual page.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;  // an input file (--check, --schema, --merge, --checkpoint)
inline constexpr int kExitUsage = 2;     // the command line itself

enum class TMode {
  kCensus,  // every scheme class (the default), optionally a part of it
  kScheme,  // one scheme: --scheme
  kSchema,  // one permutation of the cells from a file: --schema
  kCheck,   // squares from a file checked: --check
  kMerge,   // the JSON results of parts added up: --merge
};

enum class TListKind { kNone, kSquares, kClasses };

struct TOptions {
  TMode Mode = TMode::kCensus;
  int Order = 8;
  bool OrderGiven = false;  // --order on the command line (else the files' order for --check)
  unsigned Threads = 0;     // 0: all cores
  bool Json = false;
  // --scheme: "transpose", "antitranspose" or a class index (checked against
  // the order's class table when the run starts).
  std::string Scheme;
  std::string SchemaFile;
  TListKind List = TListKind::kNone;
  std::string ListFile;
  std::string CheckFile;
  std::string CheckpointFile;
  int PartRes = 0;
  int PartMod = 1;         // 1: the whole run
  bool PartGiven = false;  // --part on the command line (its results carry the units)
  std::vector<std::string> MergeFiles;
};

// What ParseOptions made of the command line: options to run with, or a
// text to print and an exit code (help and version: standard output, 0; a
// usage error: one line on standard error, 2).
struct TParsed {
  bool Run = false;
  TOptions Options;
  std::string Output;  // for standard output
  std::string Error;   // one line for standard error, "odls-census: ..." with its newline
  int ExitCode = kExitOk;
};

TParsed ParseOptions(int argc, const char* const* argv);

// One usage error line as the program writes it: "odls-census: what\n", the
// message folded onto one line.
std::string UsageLine(const std::string& what);

}  // namespace odls::census::app
