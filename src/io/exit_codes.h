// The exit codes of odls-census and odls-mates, a contract that each
// program's help footer and manual page (EXIT STATUS) document, and the
// outcome a mode of either program ends with.  The one definition of them.
#pragma once

#include <optional>
#include <string>

namespace odls::cli {

inline constexpr int kExitOk = 0;
// An input file (a file of squares, --check, --schema, --merge,
// --checkpoint) is invalid, unreadable or too large; the message names the
// file and the line.
inline constexpr int kExitBadInput = 1;
// The command line itself: one line on standard error, nothing on standard
// output.
inline constexpr int kExitUsage = 2;
// An output could not be written (standard output, a --list file, the
// checkpoint file; a full disk, a file size limit), or memory ran out.
inline constexpr int kExitOutput = 3;

// How a run that did not end well ends: the exit code and the line for
// standard error, without the program's name (cli::Finish adds it and folds
// the message onto one line).  An empty message when the run's lines on
// standard error have said it already (the invalid squares of a file, each
// named with its line).
struct TFailure {
  int Code = kExitUsage;
  std::string Message;
};

// What a mode returns: nothing when it is done, else its failure.  The
// failure is written once the mode has returned (cli::Finish), so that no
// progress line is open when it is.
using TOutcome = std::optional<TFailure>;

}  // namespace odls::cli
