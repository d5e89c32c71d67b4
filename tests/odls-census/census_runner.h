// The end-to-end tests' way to odls-census: the program chosen once per
// test binary (this build's, or the one named by ODLS_CENSUS_TEST_PROGRAM,
// at which the packaging checks point the installed copy; the runner starts
// the program named by ODLS_TEST_PROGRAM), and one run of it that must end
// by itself with nothing wrong in the runner.  The test's build defines
// ODLS_CENSUS_EXE.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/program_runner.h"

namespace odls::census::app::test_runner {

inline const bool kProgramChosen = [] {
  const char* named = std::getenv("ODLS_CENSUS_TEST_PROGRAM");
  setenv("ODLS_TEST_PROGRAM", named != nullptr && *named != '\0' ? named : ODLS_CENSUS_EXE, 1);
  return true;
}();

// One run with `args`, stopped as a failure after `timeoutSeconds` in a
// Release build, scaled as the test cases' bounds are (ODLS_TEST_TIME_SCALE):
// a guard against a hang, no measure of speed.  Under ThreadSanitizer, with
// the suite's tests side by side, one order-9 run of the scheme-part tests
// outlasted 120 s.
inline test::TRunResult RunCensus(std::vector<std::string> args, int timeoutSeconds) {
#ifndef ODLS_TEST_TIME_SCALE
#define ODLS_TEST_TIME_SCALE 1
#endif
  test::TRunSetup setup;
  setup.args = std::move(args);
  setup.timeoutSeconds = timeoutSeconds * ODLS_TEST_TIME_SCALE;
  test::TRunResult result = test::RunOdls(setup);
  EXPECT_EQ(result.error, "");
  EXPECT_FALSE(result.timedOut);
  return result;
}

// The lines of a text, without their ends; and lines joined, each ended.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
inline std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace odls::census::app::test_runner
