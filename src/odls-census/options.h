// The command line of odls-census: what the run does and with what.  The
// option table (options.cpp) is data; the help text is generated from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/exit_codes.h"

namespace odls::census::app {

// The exit codes and the outcome of the skeleton (io/exit_codes.h), named in
// the program's own namespace.
using cli::kExitBadInput;
using cli::kExitOk;
using cli::kExitOutput;
using cli::kExitUsage;
using cli::TFailure;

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
  unsigned Threads = 0;     // 0: all cores; at most cli::ThreadCap()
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
  // --estimate K: K pieces of the census or of the one scheme sampled
  // instead of the run (0: no estimate), their draws fixed by Seed.
  int Estimate = 0;
  std::uint64_t Seed = 1;
  // --verify K: K units of the files read (the parts of --merge, the units
  // a checkpoint resumes) run again and compared; -1 when not given: two
  // for --merge (io/run_file.h), none for a checkpoint.
  int Verify = -1;
};

// The units to verify by a rerun: --verify's K, else `byDefault`.
inline std::size_t VerifyUnits(const TOptions& options, std::size_t byDefault) {
  return options.Verify < 0 ? byDefault : static_cast<std::size_t>(options.Verify);
}

// What ParseOptions made of the command line: options to run with, or a
// text to print and an exit code (help and version: standard output, 0; a
// usage error: one line on standard error, 2).
struct TParsed {
  bool Run = false;
  TOptions Options;
  std::string Output;  // for standard output
  std::string Error;   // the usage error, without the program's name (ExitCode 2)
  std::string Notice;  // a line for standard error before the run (threads capped)
  int ExitCode = kExitOk;
};

TParsed ParseOptions(int argc, const char* const* argv);

}  // namespace odls::census::app
