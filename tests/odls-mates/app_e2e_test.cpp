// odls-mates end to end: the built program run through pipes (and with
// standard error a pseudo-terminal, for the progress line), its standard
// output, standard error and exit code compared, against the library's
// own figures for the same squares.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "census/census.h"
#include "mates/mates.h"
#include "mates/random_square.h"
#include "mates_runner.h"
#include "support/program_runner.h"
#include "support/temp_folder.h"
#include "support/terminal_run.h"

namespace odls::mates {
namespace {

using json = nlohmann::json;

using e2e::kProgramChosen;
using e2e::Lines;
using e2e::RunMates;

class MatesApp : public test::TTempFolderTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kProgramChosen);
    test::TTempFolderTest::SetUp();
  }
};

// Squares with mates (SODLS of order 8 in steps, every third renamed out of
// normal form).
std::vector<TSquare> SomeSquares() {
  std::vector<TSquare> squares;
  census::TSchemeResult result;
  census::SearchScheme(census::TransposeScheme(8), census::TSearchOptions{}, result,
                       [&](const TSquare& a) { squares.push_back(a); });
  std::sort(squares.begin(), squares.end());
  std::vector<TSquare> some;
  for (std::size_t k = 0; k < squares.size(); k += 61) some.push_back(squares[k]);
  for (std::size_t k = 0; k < some.size(); k += 3) {
    for (int x = 0; x < 64; ++x) some[k].Cells[x] = static_cast<std::uint8_t>(7 - some[k].Cells[x]);
  }
  return some;
}

std::string Digits(const std::vector<TSquare>& squares) {
  std::string text;
  for (const TSquare& a : squares) text += census::SquareDigits(a) + "\n";
  return text;
}

TEST_F(MatesApp, UsageErrorsHelpAndVersion) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                               {"--order", "11"},
                                               {"--threads", "x"},
                                               {"--list"},
                                               {"a", "b"}}) {
    const test::TRunResult r = RunMates(args);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_EQ(r.output, "") << args[0];
    ASSERT_FALSE(r.errorOutput.empty());
    EXPECT_EQ(r.errorOutput.rfind("odls-mates: ", 0), 0u) << r.errorOutput;
    EXPECT_EQ(Lines(r.errorOutput).size(), 1u) << r.errorOutput;
  }
  const test::TRunResult help = RunMates({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("Usage: odls-mates"), std::string::npos);
  EXPECT_NE(help.output.find("--list"), std::string::npos);
  const test::TRunResult version = RunMates({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, std::string("odls-mates ") + ODLS_MATES_VERSION + "\n");
}

// The two squares of order 4 (one per line, and as rows) are each other's
// one mate: the whole output compared byte for byte.
TEST_F(MatesApp, ReadableOutputOfOrderFour) {
  const std::string a = "0123230132101032";
  TSquare square;
  ASSERT_TRUE(census::SquareFromDigits(4, a, square));
  const TMatesCount count = FindMates(square);
  const std::string t = std::to_string(count.Transversals);
  const test::TRunResult r = RunMates({}, a + "\n\n0 1 2 3\n2 3 0 1\n3 2 1 0\n1 0 3 2\n");
  EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
  EXPECT_EQ(r.errorOutput, "");
  EXPECT_EQ(r.output, "1: diagonal transversals " + t + ", mates 1\n" +
                          "3: diagonal transversals " + t + ", mates 1\n" +
                          "\n"
                          "squares read     2\n"
                          "valid            2\n"
                          "with a mate      2\n"
                          "mates in all     2\n"
                          "spectrum         mates  squares\n"
                          "                     1        2\n");
}

// JSON Lines and --list agree with the library square by square, whatever
// the threads; a square that is not diagonal Latin is named FILE:LINE, the
// others still done, exit 1.
TEST_F(MatesApp, JsonAndListAgreeWithTheLibrary) {
  std::vector<TSquare> squares = SomeSquares();
  std::string text = Digits(squares);
  const std::string bad = "0123456701234567012345670123456701234567012345670123456701234567";
  text.insert(text.find('\n') + 1, bad + "\n");  // line 2
  const std::string file = Write("in.txt", text);
  std::string first;
  for (const char* threads : {"1", "4"}) {
    const std::string list = Path(std::string("list") + threads);
    const test::TRunResult r = RunMates({"--json", "--threads", threads, "--list", list, file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errorOutput, "odls-mates: " + file + ":2: symbol 0 repeated in column 1\n");
    const std::vector<std::string> lines = Lines(r.output);
    ASSERT_EQ(lines.size(), squares.size() + 1);
    std::string expectedList;
    for (std::size_t k = 0, line = 1; k < lines.size(); ++k, ++line) {
      const json object = json::parse(lines[k]);
      EXPECT_EQ(object["line"], line);
      EXPECT_EQ(object["order"], 8);
      if (line == 2) {
        EXPECT_EQ(object["valid"], false);
        continue;
      }
      const TSquare& a = squares[line < 2 ? 0 : line - 2];
      const std::vector<TSquare> mates = DiagonalMates(a);
      EXPECT_EQ(object["mates"], mates.size());
      EXPECT_EQ(object["diagonal_transversals"], DiagonalTransversals(a).size());
      for (const TSquare& b : mates) {
        expectedList += std::to_string(line) + " " + census::SquareDigits(b) + "\n";
      }
    }
    EXPECT_EQ(Read(list), expectedList);
    if (first.empty()) first = r.output + Read(list);
    EXPECT_EQ(r.output + Read(list), first);
  }
}

TEST_F(MatesApp, BadInputsAndOutputs) {
  const std::string ok = census::SquareDigits(SomeSquares().front()) + "\n";
  // A malformed file: named with its line, exit 1.
  const std::string malformed = Write("bad.txt", ok + "0123\n");
  const test::TRunResult r1 = RunMates({malformed});
  EXPECT_EQ(r1.exitCode, 1);
  EXPECT_EQ(r1.errorOutput.rfind("odls-mates: " + malformed + ":2: ", 0), 0u) << r1.errorOutput;
  // A file that is not there.
  const test::TRunResult r2 = RunMates({Path("none.txt")});
  EXPECT_EQ(r2.exitCode, 1);
  EXPECT_EQ(r2.errorOutput, "odls-mates: " + Path("none.txt") + ": cannot be read\n");
  // A list that cannot be written, and a full standard output: exit 3.
  const test::TRunResult r3 = RunMates({"--list", Path("no/such/dir"), "-"}, ok);
  EXPECT_EQ(r3.exitCode, 3);
  EXPECT_EQ(r3.errorOutput, "odls-mates: " + Path("no/such/dir") + ": cannot be written\n");
  const test::TRunResult r4 = RunMates({}, ok, test::TStdout::kDevFull);
  EXPECT_EQ(r4.exitCode, 3);
  EXPECT_EQ(r4.errorOutput, "odls-mates: standard output: write error\n");
}

// Whatever the threads, the same bytes: squares split among the threads
// (fewer squares than threads, or the last ones of a longer file) give what
// one thread gives, the mates listed each once, in order.
TEST_F(MatesApp, TheSameOutputOnAnyNumberOfThreads) {
  const std::vector<TSquare> some = SomeSquares();
  std::mt19937 random(11);
  const std::vector<std::pair<std::string, std::vector<TSquare>>> files = {
      {"one.txt", {some[1]}},
      {"three.txt", {some[2], some[5], some[4]}},
      {"all.txt", some},
      {"ten.txt",
       {test_squares::RandomSquare(10, random), test_squares::RandomSquare(10, random)}}};
  for (const auto& [name, squares] : files) {
    const std::string file = Write(name, Digits(squares));
    std::string expectedList;
    for (std::size_t k = 0; k < squares.size(); ++k) {
      for (const TSquare& b : DiagonalMates(squares[k])) {
        expectedList += std::to_string(k + 1) + " " + census::SquareDigits(b) + "\n";
      }
    }
    std::string first;
    for (const char* threads : {"1", "2", "3", "15", "64"}) {
      SCOPED_TRACE(name + ", " + threads + " threads");
      const std::string list = Path(name + ".list" + threads);
      const test::TRunResult r = RunMates({"--threads", threads, "--list", list, file});
      EXPECT_EQ(r.exitCode, 0);
      // Past two threads per core the run is cut to that, with a line.
      const unsigned cap = 2 * std::max(1u, std::thread::hardware_concurrency());
      EXPECT_EQ(r.errorOutput, std::stoul(threads) <= cap
                                   ? std::string()
                                   : "odls-mates: --threads " + std::string(threads) + ": cut to " +
                                         std::to_string(cap) + ", two per core\n");
      EXPECT_EQ(Read(list), expectedList);
      if (first.empty()) first = r.output;
      EXPECT_EQ(r.output, first);
    }
    const std::vector<std::string> lines = Lines(first);
    ASSERT_GT(lines.size(), squares.size());
    for (std::size_t k = 0; k < squares.size(); ++k) {
      const TMatesCount count = FindMates(squares[k]);
      EXPECT_EQ(lines[k], std::to_string(k + 1) + ": diagonal transversals " +
                              std::to_string(count.Transversals) + ", mates " +
                              std::to_string(count.Mates));
    }
  }
}

// ---- The progress line, standard error a pseudo-terminal ------------------------

using test::Shown;
using test::TTerminalRun;

// A run of many squares (one square of order 10, 2,000 times on one
// thread) shows squares done of all on the terminal, rewritten in place,
// the count growing, and clears the line before it ends; its standard
// output is that of a run through pipes, which shows no line.  The line
// comes from the start and is rewritten every millisecond
// (ODLS_PROGRESS_SECONDS=0), so that the run need not last.
TEST_F(MatesApp, ALongRunShowsSquaresDoneOnATerminal) {
  ASSERT_EQ(setenv("ODLS_PROGRESS_SECONDS", "0", 1), 0);
  std::mt19937 random(2);
  const std::string square = census::SquareDigits(test_squares::RandomSquare(10, random));
  std::string text;
  constexpr int kSquares = 2000;
  for (int k = 0; k < kSquares; ++k) text += square + "\n";
  const std::string file = Write("long.txt", text);
  TTerminalRun run;
  ASSERT_TRUE(test::StartOnTerminal(run, ODLS_MATES_EXE, {"--threads", "1", file}));
  test::ReadUntil(run, 600, [](const TTerminalRun&) { return false; });
  ASSERT_TRUE(run.Exited);
  ASSERT_TRUE(WIFEXITED(run.Status));
  EXPECT_EQ(WEXITSTATUS(run.Status), 0);
  const test::TRunResult piped = RunMates({"--threads", "1", file});
  EXPECT_EQ(piped.errorOutput, "");
  EXPECT_EQ(run.Out, piped.output);

  const std::vector<std::string> lines = Shown(run.Error);
  ASSERT_GE(lines.size(), 4u) << run.Error;
  EXPECT_EQ(run.Error.find('\n'), std::string::npos) << run.Error;
  const std::string what = "odls-mates: ";
  int last = -1;
  std::size_t longest = 0;
  for (std::size_t k = 0; k + 2 < lines.size(); ++k) {
    const std::string& line = lines[k];
    longest = std::max(longest, line.size());
    int done = -1, total = -1;
    ASSERT_EQ(line.rfind(what, 0), 0u) << "'" << line << "'";
    ASSERT_EQ(std::sscanf(line.c_str() + what.size(), "%d/%d", &done, &total), 2) << line;
    EXPECT_NE(line.find(" squares, "), std::string::npos) << line;
    EXPECT_EQ(total, kSquares);
    EXPECT_GE(done, last);
    EXPECT_LE(done, kSquares);
    last = done;
  }
  EXPECT_GT(last, 0);
  // The longest line blanked out, the cursor back at the start.
  EXPECT_EQ(lines[lines.size() - 2], std::string(longest, ' '));
  EXPECT_EQ(lines.back(), "");
}

}  // namespace
}  // namespace odls::mates
