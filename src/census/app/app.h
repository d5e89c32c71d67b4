// odls-census from the command line to the exit code: the option parsing
// (options.h) and the run of the mode chosen, writing the results on
// standard output, errors and the resume line on standard error.
#pragma once

#include "census/app/options.h"

namespace odls::census::app {

// An output could not be written (standard output, a --list file, the
// checkpoint file).
inline constexpr int kExitOutput = 3;

int Main(int argc, const char* const* argv);

int Run(const TOptions& options);

}  // namespace odls::census::app
