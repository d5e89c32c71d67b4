// The program flow: one run from start to exit.
//
//   "Measuring CPU frequency..."   MeasureFrequency (about one second)
//   "Current CPU frequency is F GHz"
//   the menu, the prompt "Schema: ", the choice (one integer, rest of line skipped)
//   1 random / 2 fixed table / 3 transpose -> SelectedSchema -> the search
//     (every square found printed with the count and pace) -> "OK"
//   anything else -> "Selected schema is unsupported"
//   one more line of input is awaited, then exit code 0.
//
// Every failure ends the run through the run-time error stop (console.h),
// whose number is the exit code.
#pragma once

#include <cstddef>

#include "schema/cells.h"

namespace odls {

// The one schema of the run: zero-filled until the choice is acted on, then
// written whole once and only read by the search.
extern Schema SelectedSchema;

// Runs the program on the calling thread; returns the exit code of a
// normal ending (0).
int RunProgram();

// The stack of the thread that RunProgramOnItsOwnStack runs the program on:
// the deepest path (the search's entry, the pool's caller, the real
// formatter under the found-square report) takes a few KiB; this leaves
// room for the library's calls and the sanitizers' larger frames.
constexpr std::size_t kProgramStackBytes = std::size_t{1} << 20;

// RunProgram on a thread of its own with a stack of kProgramStackBytes, so
// that the process's stack limit (which sizes the main thread's stack, and
// may be a few KiB) plays no part; the calling thread only waits.  When no
// such thread can start, RunProgram runs on the calling thread, as if the
// thread had never been tried.  The thread computes its reals as the main
// thread does (extended precision, rounding to nearest).
int RunProgramOnItsOwnStack();

}  // namespace odls
