// odls-census from the command line to the exit code: the option parsing
// (options.h), the run of the mode chosen, writing the results on standard
// output, and on standard error the notices of the run and, once it has
// ended, its failure (exit_codes.h).
#pragma once

namespace odls::census::app {

int Main(int argc, const char* const* argv);

}  // namespace odls::census::app
