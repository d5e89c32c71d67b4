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

#include "schema/cells.h"

namespace odls {

// The one schema of the run: zero-filled until the choice is acted on, then
// written whole once and only read by the search.
extern Schema SelectedSchema;

// Runs the program; returns the exit code of a normal ending (0).
int RunProgram();

}  // namespace odls
