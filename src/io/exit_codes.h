// The exit codes of odls-census, a contract that the help's footer and the
// manual page's EXIT STATUS document, and the failure a run ends with.
#pragma once

#include <string>

namespace odls::census::app {

inline constexpr int kExitOk = 0;
// An input file (--check, --schema, --merge, --checkpoint) is invalid,
// unreadable or too large; the message names the file and the line.
inline constexpr int kExitBadInput = 1;
// The command line itself: one line on standard error, nothing on standard
// output.
inline constexpr int kExitUsage = 2;
// An output could not be written (standard output, a --list file, the
// checkpoint file; a full disk, a file size limit), or memory ran out.
inline constexpr int kExitOutput = 3;

// How a run that did not end well ends: the exit code and the line for
// standard error, without the program's name (the writer in app.cpp adds
// it and folds the message onto one line).  An empty message when the
// run's lines on standard error have said it already (the invalid squares
// of --check, each named with its line).
struct TFailure {
  int Code = kExitUsage;
  std::string Message;
};

}  // namespace odls::census::app
