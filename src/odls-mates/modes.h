// The modes of odls-mates and what they share: the options as parsed, the
// messages on standard error, the writes.  Internal to the program.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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
  census::app::TPart Part;
  bool PartGiven = false;               // --part, even 0/1: the results as a part file
  std::string CheckpointFile;           // empty: none
  std::vector<std::string> MergeFiles;  // --merge: the parts to add up
};

// "odls-mates: what\n" on standard error, on one line (cli::WriteLine).
void Complain(const std::string& what);

// All of text written to out.
bool Write(std::FILE* out, const std::string& text);

// The modes, each to its exit code (app.h).
int RunSquares(const TOptions& options);
int RunPairsCensus(const TOptions& options);
int RunPairsMerge(const TOptions& options);

}  // namespace odls::mates::app
