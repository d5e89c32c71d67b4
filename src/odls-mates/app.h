// odls-mates from the command line to the exit code.  It reads diagonal
// Latin squares (as odls-census --check reads them: one square per line, or
// rows with a blank line between squares; standard input without a FILE or
// with "-") and reports for each its diagonal transversals and diagonal
// mates (mates/mates.h), then a summary of the input.
//
// Exit codes: 0 done; 1 a bad input (a square that is not diagonal Latin,
// a malformed or unreadable file: named FILE:LINE on standard error, the
// other squares still processed); 2 a usage error (one line on standard
// error); 3 an output that cannot be written (standard output, the --list
// file), or memory ran out (io/exit_codes.h).
#pragma once

namespace odls::mates::app {

int Main(int argc, const char* const* argv);

}  // namespace odls::mates::app
