// The end-to-end tests' way to odls-mates (support/program_runner.h): the
// built program (ODLS_MATES_EXE), or the one named by ODLS_MATES_TEST_PROGRAM,
// through pipes, with its standard input given, its outputs and exit code
// returned.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "support/program_runner.h"

namespace odls::mates::e2e {

inline const char* MatesProgram() {
  return test::ProgramNamedOr("ODLS_MATES_TEST_PROGRAM", ODLS_MATES_EXE);
}

// ODLS_TEST_PROGRAM, for the runs whose setup names no program; set before
// any test runs.
inline const bool kProgramChosen = [] {
  setenv("ODLS_TEST_PROGRAM", MatesProgram(), 1);
  return true;
}();

// One run of the setup, with odls-mates as its program, that must end by
// itself (a hang guard of 600 s in a Release build unless the setup sets
// its own).
inline test::TRunResult RunMatesWith(test::TRunSetup setup) {
  setup.program = MatesProgram();
  return test::RunToEnd(setup);
}

inline test::TRunResult RunMates(std::vector<std::string> args, const std::string& input = "",
                                 test::TStdout out = test::TStdout::kPipe) {
  test::TRunSetup setup;
  setup.args = std::move(args);
  setup.input = input;
  setup.out = out;
  setup.timeoutSeconds = 600;
  return RunMatesWith(std::move(setup));
}

using test::Joined;
using test::Lines;

}  // namespace odls::mates::e2e
