// The run-time error stop: the one way the program ends on a failure.
//
// The runtime is a stack, each unit built only on those below it:
//
//     console    text output, reading the choice, the input/output check
//     real       the real format, the checked real arithmetic
//     run_error  this stop (and the hand-over from worker threads)
//     platform   the OS layer
//
// The stop writes out the console's buffered text before its report, yet
// sits below the console: the console hands it its way out
// (SetRunErrorOutput) whenever it is set up, so nothing here calls up into
// the console.  The numbers it stops with are named in run_errors.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/source_location.h"

namespace odls {

// The stop: the buffered output out first, then the 29-character report
// "Runtime error NNN at XXXXXXXX" + CR LF written straight to standard
// output, then the process ends with exit code `code` (1..255).  The hex
// digits identify the raising site (a hash of its file name and line),
// stable for a given build.
[[noreturn]] void RunError(int code, SourceLocation where = SourceLocation::current());

// How the report leaves: `output` writes out whatever the console still
// holds, then the `n` report bytes unbuffered, ignoring failures (the process
// ends next either way).  The console installs its own when it is set up
// (ConsoleReset, console.h); until then, and with nullptr, the report goes
// straight to the platform's standard output.
using TStopOutput = void (*)(const std::uint8_t* report, std::size_t n);
void SetRunErrorOutput(TStopOutput output);

// ---- Worker threads -------------------------------------------------------
// A thread that has called BecomeWorkerThread() never touches the console.
// RunError on such a thread (memory exhausted in a worker) records the error
// as pending (the first one raised wins), calls the waker given to
// SetRunErrorWaker, and then blocks until the process ends.  The console
// thread, woken, takes the error over with RaisePendingRunError: its own
// buffered output goes out in order, then the one report, as RunError does.
// The waker must not allocate and must make every wait of the console
// thread on the workers end (it is set while no worker runs).
using TWakeFn = void (*)(void* context);
void BecomeWorkerThread();
void SetRunErrorWaker(TWakeFn wake, void* context);  // nullptr: none
bool RunErrorPending();
void RaisePendingRunError();  // stops with the pending error; returns when there is none

// The exact report text for a code and site id (no line end); for tests.
void FormatRunErrorReport(int code, std::uint32_t site, char out[29]);
std::uint32_t SiteId(const SourceLocation& where);

}  // namespace odls
