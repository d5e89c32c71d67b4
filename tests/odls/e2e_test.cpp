// End-to-end runs of the built program through pipes: the whole output byte
// for byte (the measured frequency aside) and the exit code, for every menu
// path and every input/output fault.  The runs of one table go on at once, so
// each table costs about one frequency measurement of wall time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "schema/cells.h"
#include "schema/sources.h"
#include "search/known_squares.h"
#include "search/mate_checker.h"
#include "search/transpose_order.h"
#include "support/program_runner.h"
#include "support/text_match.h"

namespace odls {
namespace {

using test::Printable;
using test::RunOdls;
using test::TRunResult;
using test::TRunSetup;
using test::TStdin;
using test::TStdout;

using test::kFirstLine;
using test::kMenu;
using test::kUnsupported;

// What follows the menu.
enum class TEnding {
  kUnsupported,   // exactly "Selected schema is unsupported"
  kSearchThenOk,  // zero or more found-square reports, then exactly "OK"
  kRunError,      // exactly the run-time error report of `exitCode`
  kNothing,       // standard output is not captured
};

// Which squares a search run must report.
enum class TSquares {
  kAny,        // none expected (random schema): each square is a diagonal Latin
               // square with 0..7 in row 0
  kFixed,      // the two squares of the fixed table
  kTranspose,  // the 1152 self-orthogonal squares, each once, each a mate of its transpose,
               // in the committed order
};

struct TCase {
  const char* what;
  TRunSetup setup;
  TEnding ending;
  int exitCode;
  TSquares squares = TSquares::kAny;
};

using odls::test::TCells;

// The squares of the reports in `middle` (already checked by AreReports).
std::vector<TCells> ReportedSquares(const std::string& middle) {
  std::vector<TCells> squares;
  std::size_t pos = 0;
  while (pos < middle.size()) {
    TCells cells{};
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) cells[r * 8 + c] = middle[pos + 2 * c + 1] - '0';
      pos = middle.find("\r\n", pos) + 2;
    }
    pos = middle.find("\r\n", pos) + 2;  // the report line
    pos = middle.find("\r\n", pos) + 2;  // the empty line
    squares.push_back(cells);
  }
  return squares;
}

void CheckSquares(TSquares which, const std::vector<TCells>& squares) {
  switch (which) {
    case TSquares::kAny: {
      for (const TCells& a : squares) {
        const std::string why = odls::test::CheckDiagonalLatin(a, "A");
        EXPECT_EQ(why, "") << odls::test::CellsText(a);
        for (int c = 0; c < 8; ++c) EXPECT_EQ(a[c], c) << odls::test::CellsText(a);
      }
      break;
    }
    case TSquares::kFixed: {
      ASSERT_EQ(squares.size(), 2u);
      EXPECT_EQ(squares[0], test::kFixedSquares[0]);
      EXPECT_EQ(squares[1], test::kFixedSquares[1]);
      std::array<std::int32_t, 64> schema{};
      for (int c = 0; c < 64; ++c) schema[c] = FixedOdlsSchema[c];
      for (const TCells& a : squares) EXPECT_EQ(odls::test::CheckMatePair(a, schema), "");
      EXPECT_NE(squares[0], squares[1]);
      break;
    }
    case TSquares::kTranspose: {
      ASSERT_EQ(squares.size(), 1152u);
      EXPECT_EQ(squares[0], test::kFirstTransposeSquare);
      // In the reference search's order, as committed.
      const std::vector<TCells> committed = test::TransposeOrder();
      for (std::size_t k = 0; k < squares.size(); ++k) {
        ASSERT_EQ(squares[k], committed[k]) << "square " << k + 1 << " out of order";
      }
      Schema transpose{};
      BuildTransposeSchema(transpose);
      std::array<std::int32_t, 64> schema{};
      for (int c = 0; c < 64; ++c) schema[c] = transpose[c];
      std::set<TCells> seen;
      for (const TCells& a : squares) {
        ASSERT_EQ(odls::test::CheckMatePair(a, schema), "") << odls::test::CellsText(a);
        ASSERT_TRUE(seen.insert(a).second) << "reported twice:\n" << odls::test::CellsText(a);
      }
      break;
    }
  }
}

// Splits off the fixed head: the first line, the frequency line (any value of
// the form d+.dd) and the menu with the prompt.  Returns false with a reason.
bool StripHead(const std::string& output, std::string& rest, std::string& why) {
  if (output.compare(0, kFirstLine.size(), kFirstLine) != 0) {
    why = "the first line is missing";
    return false;
  }
  const std::size_t end = output.find("\r\n", kFirstLine.size());
  if (end == std::string::npos ||
      !test::IsFrequencyLine(output.substr(kFirstLine.size(), end + 2 - kFirstLine.size()))) {
    why = "no frequency line";
    return false;
  }
  const std::string afterFrequency = output.substr(end + 2);
  if (afterFrequency.compare(0, kMenu.size(), kMenu) != 0) {
    why = "the menu differs";
    return false;
  }
  rest = afterFrequency.substr(kMenu.size());
  return true;
}

// Checks that `middle` is a sequence of found-square reports numbered 1, 2, ...:
// eight rows of eight " d" cells, "ODLS found: n, pace: p.pp ODLS/s", an empty line.
bool AreReports(const std::string& middle, std::string& why) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < middle.size()) {
    const std::size_t end = middle.find("\r\n", pos);
    if (end == std::string::npos) {
      why = "a report line without CR LF";
      return false;
    }
    lines.push_back(middle.substr(pos, end - pos));
    pos = end + 2;
  }
  if (lines.size() % 10 != 0) {
    why = "reports are ten lines each";
    return false;
  }
  for (std::size_t k = 0; k < lines.size(); k += 10) {
    for (std::size_t r = 0; r < 8; ++r) {
      const std::string& row = lines[k + r];
      bool good = row.size() == 16;
      for (std::size_t c = 0; good && c < 16; c += 2)
        good = row[c] == ' ' && row[c + 1] >= '0' && row[c + 1] <= '7';
      if (!good) {
        why = "bad square row: " + row;
        return false;
      }
    }
    std::string_view line = lines[k + 8];
    if (!test::Eat(line, "ODLS found: " + std::to_string(k / 10 + 1) + ", pace: ") ||
        !test::EatReal2(line) || line != " ODLS/s" || !lines[k + 9].empty()) {
      why = "bad report line: " + lines[k + 8];
      return false;
    }
  }
  return true;
}

void CheckRun(const TCase& c, const TRunResult& r) {
  SCOPED_TRACE(std::string(c.what) + ", input \"" + Printable(c.setup.input) + "\"");
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_FALSE(r.timedOut) << "the program did not end; output so far:\n" << Printable(r.output);
  EXPECT_EQ(r.signal, 0) << "ended by a signal";
  EXPECT_EQ(r.exitCode, c.exitCode);
  if (c.setup.holdFinalLine) {
    EXPECT_EQ(Printable(r.outputBeforeFinalLine), "")
        << "output to a pipe arrived before the final line was read";
  }
  EXPECT_EQ(Printable(r.errorOutput), "") << "standard error";
  if (c.ending == TEnding::kNothing) return;
  std::string rest, why;
  ASSERT_TRUE(StripHead(r.output, rest, why)) << why << "; output:\n" << Printable(r.output);
  switch (c.ending) {
    case TEnding::kUnsupported:
      EXPECT_EQ(Printable(rest), Printable(kUnsupported));
      break;
    case TEnding::kSearchThenOk: {
      ASSERT_GE(rest.size(), 4u) << Printable(rest);
      EXPECT_EQ(rest.substr(rest.size() - 4), "OK\r\n") << Printable(rest);
      const std::string middle = rest.substr(0, rest.size() - 4);
      ASSERT_TRUE(AreReports(middle, why)) << why;
      CheckSquares(c.squares, ReportedSquares(middle));
      break;
    }
    case TEnding::kRunError:
      EXPECT_TRUE(test::IsRunErrorReport(rest, c.exitCode)) << "after the menu:\n"
                                                            << Printable(rest);
      break;
    case TEnding::kNothing:
      break;
  }
}

std::vector<TRunResult> RunEach(const std::vector<TRunSetup>& setups) {
  std::vector<TRunResult> results(setups.size());
  std::vector<std::thread> runs;
  for (std::size_t k = 0; k < setups.size(); ++k) {
    runs.emplace_back([&, k] { results[k] = RunOdls(setups[k]); });
  }
  for (std::thread& t : runs) t.join();
  return results;
}

void RunAll(const std::vector<TCase>& cases) {
  std::vector<TRunResult> results(cases.size());
  std::vector<std::thread> runs;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    runs.emplace_back([&, k] { results[k] = RunOdls(cases[k].setup); });
  }
  for (std::thread& t : runs) t.join();
  for (std::size_t k = 0; k < cases.size(); ++k) CheckRun(cases[k], results[k]);
}

TRunSetup In(std::string input, TStdin in = TStdin::kPipe, TStdout out = TStdout::kPipe,
             std::vector<std::string> args = {}, double timeoutSeconds = 300) {
  TRunSetup setup;
  setup.input = std::move(input);
  setup.in = in;
  setup.out = out;
  setup.args = std::move(args);
  setup.timeoutSeconds = timeoutSeconds;
  return setup;
}

// The input, then the final line only once the program waits for it.
TRunSetup Held(std::string input, std::string finalLine) {
  TRunSetup setup = In(std::move(input));
  setup.holdFinalLine = true;
  setup.finalLine = std::move(finalLine);
  return setup;
}

TEST(EndToEndTest, UnsupportedChoices) {
  RunAll({
      {"empty input", In(""), TEnding::kUnsupported, 0},
      {"standard input /dev/null", In("", TStdin::kDevNull), TEnding::kUnsupported, 0},
      {"0", In("0\n"), TEnding::kUnsupported, 0},
      {"4", In("4\n"), TEnding::kUnsupported, 0},
      {"-1", In("-1\n"), TEnding::kUnsupported, 0},
      {"-2147483648", In("-2147483648\n"), TEnding::kUnsupported, 0},
      {"$FFFFFFFF is -1", In("$FFFFFFFF\n"), TEnding::kUnsupported, 0},
      {"empty lines, then 4", In("\n\r\n\n   4\n"), TEnding::kUnsupported, 0},
      {"4 and the final line", In("4\nbye\n"), TEnding::kUnsupported, 0},
      {"4 without a line end", In("4"), TEnding::kUnsupported, 0},
      {"Ctrl+Z before the number",
       In("\x1A"
          "3\n"),
       TEnding::kUnsupported, 0},
      {"only blanks", In("  \t \r\n"), TEnding::kUnsupported, 0},
      {"arguments are ignored", In("4\n", TStdin::kPipe, TStdout::kPipe, {"3", "--help"}),
       TEnding::kUnsupported, 0},
  });
}

TEST(EndToEndTest, SchemaChoices) {
  const TEnding search = TEnding::kSearchThenOk;
  const TSquares fixed = TSquares::kFixed;
  const TSquares transpose = TSquares::kTranspose;
  RunAll({
      {"1", In("1\n"), search, 0, TSquares::kAny},
      {"2", In("2\n"), search, 0, fixed},
      {"3", In("3\n"), search, 0, transpose},
      {"+3", In("+3\n"), search, 0, transpose},
      {"$3", In("$3\n"), search, 0, transpose},
      {"0x3", In("0x3\n"), search, 0, transpose},
      {"03 after blanks", In("  \t03\n"), search, 0, transpose},
      {"3 followed by words, then another line", In("3 words\nanother line\n"), search, 0,
       transpose},
      {"3 and the end of input at the final wait", In("3"), search, 0, transpose},
  });
}

// Output to a pipe leaves at the buffer's end or at exit: a run whose output
// fits in the buffer sends nothing before the final wait has read its line,
// and everything after.
TEST(EndToEndTest, PipedOutputLeavesAfterTheFinalLine) {
  RunAll({
      {"4, then the final line", Held("4\n", "bye\n"), TEnding::kUnsupported, 0},
      {"2, then the final line", Held("2\n", "\n"), TEnding::kSearchThenOk, 0, TSquares::kFixed},
      {"4, then the end of input", Held("4\n", ""), TEnding::kUnsupported, 0},
  });
}

TEST(EndToEndTest, InvalidChoicesStopWith106) {
  RunAll({
      {"abc", In("abc\n"), TEnding::kRunError, 106},
      {"3x", In("3x\n"), TEnding::kRunError, 106},
      {"3.0", In("3.0\n"), TEnding::kRunError, 106},
      {"2147483648", In("2147483648\n"), TEnding::kRunError, 106},
      {"lone $", In("$\n"), TEnding::kRunError, 106},
      {"lone -", In("-\n"), TEnding::kRunError, 106},
      {"$100000000", In("$100000000\n"), TEnding::kRunError, 106},
      {"invalid without a line end", In("x"), TEnding::kRunError, 106},
  });
}

TEST(EndToEndTest, InputOutputFaults) {
  RunAll({
      {"standard input closed", In("", TStdin::kClosed), TEnding::kRunError, 104},
      {"standard input a directory", In("", TStdin::kDirectory), TEnding::kRunError, 21},
      {"standard output closed", In("4\n", TStdin::kPipe, TStdout::kClosed), TEnding::kNothing,
       105},
      // 105 at the first line, before the frequency measurement and the read:
      // with the input held open, a program that went on to read would never end
      {"standard output closed, input open and silent",
       In("", TStdin::kPipeHeldOpen, TStdout::kClosed, {}, 30), TEnding::kNothing, 105},
      {"standard output closed, input open, choice 3",
       In("3\n", TStdin::kPipeHeldOpen, TStdout::kClosed, {}, 30), TEnding::kNothing, 105},
      {"standard input and output closed", In("", TStdin::kClosed, TStdout::kClosed),
       TEnding::kNothing, 105},
      {"standard output /dev/full", In("4\n", TStdin::kPipe, TStdout::kDevFull), TEnding::kNothing,
       28},
      {"standard output /dev/full, choice 3", In("3\n", TStdin::kPipe, TStdout::kDevFull),
       TEnding::kNothing, 28},
      {"standard output a pipe without reader", In("4\n", TStdin::kPipe, TStdout::kBrokenPipe),
       TEnding::kNothing, 32},
      // the report cannot be written either; the error number stays the exit code
      {"standard output a pipe without reader, bad choice",
       In("abc\n", TStdin::kPipe, TStdout::kBrokenPipe), TEnding::kNothing, 106},
  });
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A write past the file-size limit fails with EFBIG (27) instead of killing
// the program with SIGXFSZ.  The write that crosses the limit puts out the
// bytes up to it, so the file holds exactly the first `limit` bytes of the
// output; the report cannot follow, the file being full.
TEST(EndToEndTest, FileSizeLimitStopsWith27) {
  struct TLimitCase {
    const char* choice;
    rlim_t limit;
  };
  const TLimitCase cases[] = {
      {"4\n", 100},   // inside the menu, written at the final flush
      {"2\n", 200},   // inside the first square, written at the final flush
      {"3\n", 200},   // inside the first square, written when the buffer fills
      {"3\n", 4096},  // exactly one buffer: the next write puts out nothing
  };
  std::vector<TRunSetup> setups;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    TRunSetup setup = In(cases[k].choice, TStdin::kPipe, TStdout::kFile);
    setup.outputFile = "e2e_file_size_" + std::to_string(k) + ".out";
    setup.limits = {{RLIMIT_FSIZE, cases[k].limit}};
    setups.push_back(setup);
  }
  setups.push_back(In("3\n"));  // the whole output, for the squares after the first
  const std::vector<TRunResult> results = RunEach(setups);
  const TRunResult& whole = results.back();
  ASSERT_EQ(whole.exitCode, 0) << Printable(whole.output);
  std::string wholeRest, why;
  ASSERT_TRUE(StripHead(whole.output, wholeRest, why)) << why;
  const std::vector<TCells> transposeSquares =
      ReportedSquares(wholeRest.substr(0, wholeRest.size() - 4));

  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const TLimitCase& c = cases[k];
    const TRunResult& r = results[k];
    SCOPED_TRACE(std::string("choice ") + c.choice + " limit " + std::to_string(c.limit));
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.signal, 0) << "ended by a signal";
    EXPECT_EQ(r.exitCode, 27);
    EXPECT_EQ(Printable(r.errorOutput), "");
    const std::string file = ReadWholeFile(setups[k].outputFile);
    ASSERT_EQ(file.size(), c.limit) << Printable(file);
    const std::size_t frequencyEnd = file.find("\r\n", kFirstLine.size());
    ASSERT_NE(frequencyEnd, std::string::npos) << Printable(file);
    const std::string frequencyLine =
        file.substr(kFirstLine.size(), frequencyEnd + 2 - kFirstLine.size());
    ASSERT_TRUE(test::IsFrequencyLine(frequencyLine)) << Printable(file);
    const std::string head = kFirstLine + frequencyLine + kMenu;
    if (c.limit == 4096) {
      // Whole reports, then the start of the next one, of the whole run's squares.
      ASSERT_EQ(file.compare(0, head.size(), head), 0) << Printable(file);
      const std::string rest = file.substr(head.size());
      const std::size_t lastReportEnd = rest.rfind("\r\n\r\n");
      ASSERT_NE(lastReportEnd, std::string::npos);
      const std::string reports = rest.substr(0, lastReportEnd + 4);
      ASSERT_TRUE(AreReports(reports, why)) << why;
      const std::vector<TCells> squares = ReportedSquares(reports);
      ASSERT_LT(squares.size(), transposeSquares.size());
      for (std::size_t n = 0; n < squares.size(); ++n) EXPECT_EQ(squares[n], transposeSquares[n]);
      const std::string next = test::RowsText(transposeSquares[squares.size()]) +
                               "ODLS found: " + std::to_string(squares.size() + 1) + ", pace: ";
      const std::string tail = rest.substr(reports.size());
      EXPECT_EQ(Printable(tail.substr(0, next.size())),
                Printable(next.substr(0, std::min(next.size(), tail.size()))));
      continue;
    }
    std::string expected = head;
    if (c.choice[0] == '4') expected += kUnsupported;
    if (c.choice[0] == '2') expected += test::RowsText(test::kFixedSquares[0]);
    if (c.choice[0] == '3') expected += test::RowsText(transposeSquares[0]);
    ASSERT_GE(expected.size(), c.limit);
    EXPECT_EQ(Printable(file), Printable(expected.substr(0, c.limit)));
  }
}

// Limits on the address space.  The sanitizers reserve far more address space
// than any limit here leaves, so those builds cannot run the program at all.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ODLS_E2E_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ODLS_E2E_SANITIZED 1
#endif
#endif

#ifndef ODLS_E2E_SANITIZED
// The same with a limit on the child's address space, in bytes.
TRunSetup WithAddressSpace(std::string input, rlim_t bytes) {
  TRunSetup setup = In(std::move(input));
  setup.limits = {{RLIMIT_AS, bytes}};
  return setup;
}

constexpr rlim_t kKiB = 1024;
constexpr rlim_t kMiB = 1024 * kKiB;

// The least address space, to 16 KiB, in which the dialogue runs to its
// normal end (the unsupported choice 4: no search, nothing allocated); 0 when
// 64 MiB are not enough.  Two rounds of runs at once, 1 MiB steps then 16 KiB.
rlim_t LeastAddressSpaceForTheDialogue() {
  const auto firstThatRuns = [](rlim_t from, rlim_t step, int count) -> rlim_t {
    std::vector<TRunSetup> setups;
    for (int k = 1; k <= count; ++k) setups.push_back(WithAddressSpace("4\n", from + step * k));
    const std::vector<TRunResult> results = RunEach(setups);
    for (int k = 0; k < count; ++k) {
      if (results[k].exitCode == 0) return from + step * (k + 1);
    }
    return 0;
  };
  const rlim_t coarse = firstThatRuns(0, kMiB, 64);
  if (coarse == 0) return 0;
  return firstThatRuns(coarse - kMiB, 16 * kKiB, 64);
}
#endif

// The stack limit sizes the main thread's stack (and, by default, every
// thread's), but the program runs on a thread whose stack it sizes itself:
// a few KiB of limit give the whole run.  Below about 12 to 17 KiB (it
// varies with the placement of the stack: at 16 KiB about one start in a
// hundred) the dynamic loader runs out of stack mapping the C library,
// before the program starts, which the program cannot help.
#ifndef ODLS_E2E_SANITIZED
TRunSetup WithStack(std::string input, rlim_t bytes) {
  TRunSetup setup = In(std::move(input));
  setup.limits = {{RLIMIT_STACK, bytes}};
  return setup;
}
#endif

TEST(EndToEndTest, SmallStackLimitsGiveTheWholeRun) {
#ifdef ODLS_E2E_SANITIZED
  GTEST_SKIP() << "a sanitized program needs more stack to start than these limits";
#else
  const TEnding search = TEnding::kSearchThenOk;
  constexpr rlim_t kKiB = 1024;
  RunAll({
      {"choice 2, stack 20 KiB", WithStack("2\n", 20 * kKiB), search, 0, TSquares::kFixed},
      {"choice 3, stack 20 KiB", WithStack("3\n", 20 * kKiB), search, 0, TSquares::kTranspose},
      {"choice 2, stack 24 KiB", WithStack("2\n", 24 * kKiB), search, 0, TSquares::kFixed},
      {"choice 3, stack 24 KiB", WithStack("3\n", 24 * kKiB), search, 0, TSquares::kTranspose},
      {"choice 2, stack 32 KiB", WithStack("2\n", 32 * kKiB), search, 0, TSquares::kFixed},
      {"choice 3, stack 32 KiB", WithStack("3\n", 32 * kKiB), search, 0, TSquares::kTranspose},
      {"choice 1, stack 20 KiB", WithStack("1\n", 20 * kKiB), search, 0, TSquares::kAny},
      {"choice 2, stack 8 MiB", WithStack("2\n", 8192 * kKiB), search, 0, TSquares::kFixed},
      {"choice 3, stack 8 MiB", WithStack("3\n", 8192 * kKiB), search, 0, TSquares::kTranspose},
  });
#endif
}

// Worker threads that cannot start (no address space for their stacks) leave
// the output as it is; only memory that runs out for the search itself stops
// the program, with 203 after the menu.
TEST(EndToEndTest, AddressSpaceLimits) {
#ifdef ODLS_E2E_SANITIZED
  GTEST_SKIP() << "a sanitized program cannot run under these limits";
#else
  const rlim_t least = LeastAddressSpaceForTheDialogue();
  ASSERT_GT(least, 0u) << "the dialogue does not run in 64 MiB";
  const TEnding search = TEnding::kSearchThenOk;
  RunAll({
      {"choice 4 in the least space", WithAddressSpace("4\n", least), TEnding::kUnsupported, 0},
      {"choice 1, no room for the search", WithAddressSpace("1\n", least), TEnding::kRunError, 203},
      {"choice 2, no room for the search", WithAddressSpace("2\n", least), TEnding::kRunError, 203},
      {"choice 3, no room for the search", WithAddressSpace("3\n", least), TEnding::kRunError, 203},
      // less than one thread stack (8 MiB) to spare: the calling thread alone
      {"choice 3, no room for a worker", WithAddressSpace("3\n", least + 6 * kMiB), search, 0,
       TSquares::kTranspose},
      {"choice 2, no room for a worker", WithAddressSpace("2\n", least + 6 * kMiB), search, 0,
       TSquares::kFixed},
      {"choice 1, room for a few workers", WithAddressSpace("1\n", least + 40 * kMiB), search, 0,
       TSquares::kAny},
      {"choice 2, room for a few workers", WithAddressSpace("2\n", least + 40 * kMiB), search, 0,
       TSquares::kFixed},
      {"choice 3, room for a few workers", WithAddressSpace("3\n", least + 40 * kMiB), search, 0,
       TSquares::kTranspose},
      {"choice 3, room for more workers", WithAddressSpace("3\n", least + 160 * kMiB), search, 0,
       TSquares::kTranspose},
  });
#endif
}

}  // namespace
}  // namespace odls
