// How the end-to-end tests run odls-mates: the built program (ODLS_MATES_EXE)
// through pipes, with its standard input given, its outputs and exit code
// returned (support/program_runner.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_runner.h"

namespace odls::mates::e2e {

// The runner starts ODLS_TEST_PROGRAM; set before any test runs.
inline const bool kProgramChosen = [] {
  setenv("ODLS_TEST_PROGRAM", ODLS_MATES_EXE, 1);
  return true;
}();

inline test::TRunResult RunMates(std::vector<std::string> args, const std::string& input = "",
                                 test::TStdout out = test::TStdout::kPipe) {
  test::TRunSetup setup;
  setup.args = std::move(args);
  setup.input = input;
  setup.out = out;
  setup.timeoutSeconds = 600;
  test::TRunResult result = test::RunOdls(setup);
  EXPECT_EQ(result.error, "");
  EXPECT_FALSE(result.timedOut);
  return result;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace odls::mates::e2e
