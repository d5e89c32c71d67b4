// The end-to-end tests' way to odls-census (support/program_runner.h): the
// program chosen once per test binary, this build's (ODLS_CENSUS_EXE, which
// the test's build defines) or the one named by ODLS_CENSUS_TEST_PROGRAM, at
// which the packaging checks point the installed copy; and one run of it that
// must end by itself with nothing wrong in the runner.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "support/program_runner.h"

namespace odls::census::app::test_runner {

inline const char* CensusProgram() {
  return test::ProgramNamedOr("ODLS_CENSUS_TEST_PROGRAM", ODLS_CENSUS_EXE);
}

// ODLS_TEST_PROGRAM, for the runs whose setup names no program and for the
// tests that start the program by hand; set before any test runs.
inline const bool kProgramChosen = [] {
  setenv("ODLS_TEST_PROGRAM", CensusProgram(), 1);
  return true;
}();

// One run of the setup, with odls-census as its program.
inline test::TRunResult RunCensusWith(test::TRunSetup setup) {
  setup.program = CensusProgram();
  return test::RunToEnd(setup);
}

// One run with `args`, stopped as a failure after `timeoutSeconds` in a
// Release build, scaled as the test cases' bounds are (test::HangGuard): a
// guard against a hang, no measure of speed.  Under ThreadSanitizer, with the
// suite's tests side by side, one order-9 run of the scheme-part tests
// outlasted 120 s.
inline test::TRunResult RunCensus(std::vector<std::string> args, int timeoutSeconds) {
  test::TRunSetup setup;
  setup.args = std::move(args);
  setup.timeoutSeconds = timeoutSeconds;
  return RunCensusWith(std::move(setup));
}

using test::Joined;
using test::Lines;

}  // namespace odls::census::app::test_runner
