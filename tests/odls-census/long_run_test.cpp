// odls-census in long runs, started here and watched while they go on, with
// standard error a pseudo-terminal and standard output a pipe.  A run of
// more than a second shows its progress on standard error, one line
// rewritten in place (CR, no newline), and clears it at the end; standard
// output carries the results alone.  The runs here set
// ODLS_PROGRESS_SECONDS=0, a line from the start rewritten every
// millisecond, so that none of them needs to last.  A run killed mid-way resumes from its
// checkpoint file to the results of a run that was never stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/terminal_run.h"

namespace odls::census::app {
namespace {

const char* Program() {
  const char* named = std::getenv("ODLS_CENSUS_TEST_PROGRAM");
  return named != nullptr && *named != '\0' ? named : ODLS_CENSUS_EXE;
}

using test::ReadUntil;
using test::Shown;
using test::TTerminalRun;

bool Start(TTerminalRun& run, std::vector<std::string> args, rlim_t fileLimit = 0) {
  setenv("ODLS_PROGRESS_SECONDS", "0", 1);
  return test::StartOnTerminal(run, Program(), std::move(args), fileLimit);
}

// "WHAT K/M NOUN, M:SS elapsed[, about [H:]M:SS left]" and blanks.
bool IsProgressLine(const std::string& line, const std::string& what, int& done, int& total,
                    const std::string& noun = "units") {
  if (line.rfind(what, 0) != 0) return false;
  int minutes = 0;
  int seconds = 0;
  int used = 0;
  const std::string format = "%d/%d " + noun + ", %d:%2d elapsed%n";
  if (std::sscanf(line.c_str() + what.size(), format.c_str(), &done, &total, &minutes, &seconds,
                  &used) != 4) {
    return false;
  }
  std::string rest = line.substr(what.size() + static_cast<std::size_t>(used));
  rest.erase(rest.find_last_not_of(' ') + 1);
  if (rest.empty()) return true;
  int a = 0;
  int b = 0;
  int tail = 0;
  used = -1;  // set only when " left" ends the line
  return std::sscanf(rest.c_str(), ", about %d:%2d%n", &a, &b, &tail) == 2 &&
         (rest.substr(static_cast<std::size_t>(tail)) == " left" ||
          (std::sscanf(rest.c_str() + tail, ":%2d left%n", &a, &used) == 1 &&
           static_cast<std::size_t>(tail + used) == rest.size()));
}

TEST(CensusLongRun, ALongRunRewritesItsProgressLineInPlace) {
  // The order-9 census takes minutes: a line must come, and be rewritten.
  TTerminalRun run;
  ASSERT_TRUE(Start(run, {"--order", "9"}));
  ReadUntil(run, 120, [](const TTerminalRun& r) { return Shown(r.Error).size() >= 3; });
  const std::vector<std::string> lines = Shown(run.Error);
  ASSERT_GE(lines.size(), 3u) << run.Error;
  EXPECT_EQ(run.Error.find('\n'), std::string::npos) << run.Error;
  EXPECT_EQ(run.Error[0], '\r');
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {  // the last may be cut short
    int done = -1;
    int total = -1;
    EXPECT_TRUE(IsProgressLine(lines[i], "order 9 census: ", done, total))
        << "'" << lines[i] << "'";
    EXPECT_LE(done, total);
  }
  EXPECT_EQ(run.Out, "");
}

TEST(CensusLongRun, TheLineIsClearedBeforeTheProgramEnds) {
  // One order-9 scheme on one thread: a line that keeps the time alone.
  TTerminalRun run;
  ASSERT_TRUE(Start(run, {"--order", "9", "--scheme", "6", "--threads", "1"}));
  ReadUntil(run, 600, [](const TTerminalRun&) { return false; });
  ASSERT_TRUE(run.Exited);
  ASSERT_TRUE(WIFEXITED(run.Status));
  EXPECT_EQ(WEXITSTATUS(run.Status), 0);
  EXPECT_EQ(run.Out.rfind("order 9, scheme 6 (", 0), 0u) << run.Out;
  for (const std::string& line : Shown(run.Error)) {
    int minutes = -1;
    int seconds = -1;
    char tail = 0;
    const bool progress =
        std::sscanf(line.c_str(), "scheme 6: %d:%2d elapsed%c", &minutes, &seconds, &tail) == 2;
    EXPECT_TRUE(progress || line.find_first_not_of(' ') == std::string::npos) << "'" << line << "'";
  }
  EXPECT_EQ(run.Error.find('\n'), std::string::npos) << run.Error;
  // The longest line blanked out, the cursor back at the start.
  std::size_t longest = 0;
  const std::vector<std::string> lines = Shown(run.Error);
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  ASSERT_GE(lines.size(), 3u) << run.Error;
  EXPECT_EQ(lines[lines.size() - 2], std::string(longest, ' '));
  EXPECT_EQ(lines.back(), "");
}

TEST(CensusLongRun, ASchemePartCountsItsPiecesOnTheLineAndClearsIt) {
  // Half the pieces of an order-9 scheme on one thread: its pieces are the
  // part's on the line, never fewer than before.
  TTerminalRun run;
  ASSERT_TRUE(Start(run, {"--order", "9", "--scheme", "6", "--part", "0/2", "--threads", "1"}));
  ReadUntil(run, 600, [](const TTerminalRun&) { return false; });
  ASSERT_TRUE(run.Exited);
  ASSERT_TRUE(WIFEXITED(run.Status));
  EXPECT_EQ(WEXITSTATUS(run.Status), 0);
  EXPECT_NE(run.Out.find("\npieces          32 of 64\n"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Error.find('\n'), std::string::npos) << run.Error;
  const std::vector<std::string> lines = Shown(run.Error);
  ASSERT_GE(lines.size(), 3u) << run.Error;
  int last = 0;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    int done = -1;
    int total = -1;
    EXPECT_TRUE(IsProgressLine(lines[i], "scheme 6: ", done, total, "pieces"))
        << "'" << lines[i] << "'";
    EXPECT_EQ(total, 32);
    EXPECT_GE(done, last);
    EXPECT_LE(done, total);
    last = done;
  }
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  EXPECT_EQ(lines[lines.size() - 2], std::string(longest, ' '));
  EXPECT_EQ(lines.back(), "");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs to the end; its standard output.
std::string Finish(std::vector<std::string> args, std::string* error = nullptr) {
  TTerminalRun run;
  EXPECT_TRUE(Start(run, std::move(args)));
  ReadUntil(run, 600, [](const TTerminalRun&) { return false; });
  EXPECT_TRUE(run.Exited && WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0);
  if (error != nullptr) *error = run.Error;
  return run.Out;
}

TEST(CensusLongRun, AFailureMidRunIsWrittenOnALineOfItsOwn) {
  // The order-8 census on one thread whose checkpoint meets a file size
  // limit at one of its last units: the progress line is up by then, and
  // must be cleared before the complaint, never run into it.
  std::string dir = ::testing::TempDir() + "odls-census-limit-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string whole = dir + "/whole.checkpoint";
  Finish({"--order", "8", "--checkpoint", whole});
  const std::size_t size = ReadFile(whole).size();
  ASSERT_GT(size, 1000u);
  const std::string checkpoint = dir + "/cut.checkpoint";
  TTerminalRun run;
  ASSERT_TRUE(Start(run, {"--order", "8", "--threads", "1", "--checkpoint", checkpoint},
                    static_cast<rlim_t>(size - 400)));
  ReadUntil(run, 600, [](const TTerminalRun&) { return false; });
  ASSERT_TRUE(run.Exited);
  ASSERT_TRUE(WIFEXITED(run.Status)) << run.Error;
  EXPECT_EQ(WEXITSTATUS(run.Status), 3) << run.Error;
  EXPECT_EQ(run.Out, "");
  const std::size_t complaint = run.Error.find("odls-census: " + checkpoint);
  ASSERT_NE(complaint, std::string::npos) << run.Error;
  EXPECT_EQ(run.Error.find('\n'), run.Error.size() - 1) << run.Error;  // one line, the last
  const std::vector<std::string> lines = Shown(run.Error.substr(0, complaint));
  ASSERT_GE(lines.size(), 2u) << "no progress line before the failure: " << run.Error;
  EXPECT_EQ(run.Error[complaint - 1], '\r') << run.Error;
  EXPECT_EQ(lines.back(), "");  // the cursor back at the start of a blanked line
  EXPECT_EQ(lines[lines.size() - 2].find_first_not_of(' '), std::string::npos)
      << "'" << lines[lines.size() - 2] << "'";
  std::system(("rm -rf '" + dir + "'").c_str());
}

nlohmann::ordered_json WithoutSeconds(nlohmann::ordered_json value) {
  if (value.is_object()) {
    value.erase("seconds");
    for (auto& [key, member] : value.items()) member = WithoutSeconds(member);
  } else if (value.is_array()) {
    for (auto& element : value) element = WithoutSeconds(element);
  }
  return value;
}

TEST(CensusLongRun, AKilledRunResumesFromItsCheckpointToTheWholeResult) {
  std::string dir = ::testing::TempDir() + "odls-census-kill-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string checkpoint = dir + "/order8.checkpoint";
  // On one thread, killed once three units are recorded (or at its end, on
  // a machine fast enough to finish first: the resume then has all).
  {
    TTerminalRun run;
    ASSERT_TRUE(
        Start(run, {"--order", "8", "--threads", "1", "--json", "--checkpoint", checkpoint}));
    const auto units = [&checkpoint] {
      const std::string text = ReadFile(checkpoint);
      return std::count(text.begin(), text.end(), '\n') - 1;
    };
    ReadUntil(run, 600, [&units](const TTerminalRun&) { return units() >= 3; });
    ASSERT_GE(units(), 3) << run.Error;
    kill(run.Pid, SIGKILL);
    waitpid(run.Pid, &run.Status, 0);
    run.Exited = true;
  }
  const std::string text = ReadFile(checkpoint);
  const long recorded = std::count(text.begin(), text.end(), '\n') - 1;
  std::string error;
  const std::string resumed =
      Finish({"--order", "8", "--json", "--checkpoint", checkpoint}, &error);
  // The resume line, then progress lines.
  const std::string prefix = "odls-census: resumed ";
  const std::string suffix = " units from " + checkpoint + "\n";
  const std::string first = error.substr(0, error.find('\n') + 1);
  long resumedUnits = -1;
  long allUnits = -1;
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << error;
  ASSERT_EQ(std::sscanf(first.c_str() + prefix.size(), "%ld of %ld", &resumedUnits, &allUnits), 2);
  EXPECT_EQ(first.substr(first.size() - suffix.size()), suffix);
  EXPECT_EQ(resumedUnits, recorded);
  const std::string whole = Finish({"--order", "8", "--json"});
  EXPECT_EQ(WithoutSeconds(nlohmann::ordered_json::parse(resumed)),
            WithoutSeconds(nlohmann::ordered_json::parse(whole)));
  // Every unit recorded once.
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(checkpoint));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  EXPECT_EQ(static_cast<long>(lines.size()), 1 + allUnits);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace odls::census::app
