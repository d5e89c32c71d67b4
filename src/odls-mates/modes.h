// The modes of odls-mates and what they share: the options as parsed and
// the outcome each mode returns (io/cli.h writes the messages and gives
// the exit code).  Internal to the program.
#pragma once

#include <string>
#include <vector>

#include "io/cli.h"
#include "io/exit_codes.h"
#include "io/part.h"

namespace odls::mates::app {

using cli::kExitBadInput;
using cli::kExitOk;
using cli::kExitOutput;
using cli::kExitUsage;

inline constexpr const char* kProgram = "odls-mates";

struct TOptions {
  std::string File = "-";  // "-": standard input
  int Order = 0;           // 0: the order of the first square
  unsigned Threads = 0;    // 0: one per core
  bool Json = false;
  std::string ListFile;  // empty: no list (the mates, or with --census the classes)
  // The census of pairs of this order (0: none), its part and checkpoint.
  int Census = 0;
  io::TPart Part;
  bool PartGiven = false;               // --part, even 0/1: the results as a part file
  std::string CheckpointFile;           // empty: none
  std::vector<std::string> MergeFiles;  // --merge: the parts to add up
  // --verify K: K units of the parts (--merge) or of those the checkpoint
  // resumes run again and compared; -1 when not given: two for --merge
  // (io/run_file.h), none for a checkpoint.
  int Verify = -1;
};

// The modes, each to its outcome: nothing when done, else the failure with
// its exit code and message, written by cli::Finish once the mode has
// returned.  Lines the run writes on its way (the invalid squares) go
// through cli::WriteLine.
cli::TOutcome RunSquares(const TOptions& options);
cli::TOutcome RunPairsCensus(const TOptions& options);
cli::TOutcome RunPairsMerge(const TOptions& options);

}  // namespace odls::mates::app
