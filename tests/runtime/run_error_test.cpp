// The run-time error stop: the report's text, its place after the console's
// buffered output, the exit code, the site digits, the hand-over from worker
// threads, and the way out before any console is set up.
#include "runtime/run_error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "runtime/console.h"
#include "runtime/console_harness.h"
#include "runtime/source_location.h"
#include "support/text_match.h"

namespace odls {
namespace {

using test::Printable;
using test::RunInChild;

TEST(RunErrorReportTest, TextAndLayout) {
  struct TCase {
    int code;
    std::uint32_t site;
    const char* text;
  };
  const TCase cases[] = {
      {1, 0x00000000u, "Runtime error   1 at 00000000"},
      {5, 0x0000001Au, "Runtime error   5 at 0000001A"},
      {28, 0xDEADBEEFu, "Runtime error  28 at DEADBEEF"},
      {99, 0x12345678u, "Runtime error  99 at 12345678"},
      {104, 0x9ABCDEF0u, "Runtime error 104 at 9ABCDEF0"},
      {106, 0x00C0FFEEu, "Runtime error 106 at 00C0FFEE"},
      {227, 0x0000ABCDu, "Runtime error 227 at 0000ABCD"},
      {255, 0xFFFFFFFFu, "Runtime error 255 at FFFFFFFF"},
  };
  for (const TCase& c : cases) {
    char out[30];
    out[29] = '#';
    FormatRunErrorReport(c.code, c.site, out);
    EXPECT_EQ(out[29], '#') << "wrote past 29 characters for code " << c.code;
    EXPECT_EQ(std::string(out, 29), c.text);
    EXPECT_EQ(out[16], '0' + c.code % 10) << "the last digit is the 17th character";
  }
}

std::string ReportFor(int code, const SourceLocation& where) {
  char out[29];
  FormatRunErrorReport(code, SiteId(where), out);
  return std::string(out, 29) + "\r\n";
}

TEST(RunErrorTest, BufferedTextFirstThenTheReportThenTheExit) {
  for (const int code : {1, 42, 106, 255}) {
    SCOPED_TRACE("code " + std::to_string(code));
    const test::TChildResult r = RunInChild("", false, [&] {
      WriteText("Measuring CPU frequency...");
      WriteLineEnd();
      EndStatement();
      WriteText("Schema: ");
      EndStatement();
      RunError(code);
    });
    const std::string text = "Measuring CPU frequency...\r\nSchema: ";
    EXPECT_EQ(r.exitCode, code) << "signal " << r.signal;
    ASSERT_EQ(r.output.substr(0, text.size()), text) << Printable(r.output);
    EXPECT_TRUE(test::IsRunErrorReport(r.output.substr(text.size()), code)) << Printable(r.output);
  }
}

// A run-time error on a worker thread (memory exhausted there) is raised by
// the console thread: its own output goes out first, in order, then the one
// report; the worker itself writes nothing.
std::atomic<bool> gWoken{false};
void NoteWake(void* context) { static_cast<std::atomic<bool>*>(context)->store(true); }

TEST(RunErrorTest, WorkerErrorIsRaisedByTheConsoleThreadAfterItsOutput) {
  const test::TChildResult r = RunInChild("", false, [] {
    SetRunErrorWaker(NoteWake, &gWoken);
    WriteText("Schema: ");
    EndStatement();
    if (RunErrorPending()) _exit(1);
    RaisePendingRunError();  // none pending: returns
    std::thread([] {
      BecomeWorkerThread();
      RunError(203);
    }).detach();
    while (!gWoken.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!RunErrorPending()) _exit(2);  // the waker runs once the error is pending
    WriteText("the rest of the line");
    WriteLineEnd();
    EndStatement();
    RaisePendingRunError();
    _exit(3);
  });
  const std::string text = "Schema: the rest of the line\r\n";
  EXPECT_EQ(r.exitCode, 203) << "signal " << r.signal;
  ASSERT_EQ(r.output.substr(0, text.size()), text) << Printable(r.output);
  EXPECT_TRUE(test::IsRunErrorReport(r.output.substr(text.size()), 203)) << Printable(r.output);
}

TEST(RunErrorTest, HexDigitsNameTheRaisingSite) {
  const SourceLocation here = SourceLocation::current();
  const test::TChildResult r = RunInChild("", true, [&] { RunError(7, here); });
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(Printable(r.output), Printable(ReportFor(7, here)));

  const SourceLocation other = SourceLocation::current();
  EXPECT_NE(SiteId(here), SiteId(other)) << "two lines, two sites";
}

// Before the console is set up (ConsoleReset), and with no way out given,
// the report goes straight to the standard output handle; a way out that is
// given gets the report bytes, unbuffered, and nothing else.
std::string gHandedOut;
void NoteReport(const std::uint8_t* report, std::size_t n) {
  gHandedOut.assign(reinterpret_cast<const char*>(report), n);
  const ssize_t put = write(STDOUT_FILENO, gHandedOut.data(), gHandedOut.size());
  (void)put;
}

TEST(RunErrorTest, WithoutAConsoleTheReportGoesStraightToStandardOutput) {
  const SourceLocation here = SourceLocation::current();
  const test::TChildResult straight = test::RunOnStdoutInChild([&] {
    SetRunErrorOutput(nullptr);
    RunError(42, here);
  });
  EXPECT_EQ(straight.exitCode, 42) << "signal " << straight.signal;
  EXPECT_EQ(Printable(straight.output), Printable(ReportFor(42, here)));

  const test::TChildResult given = test::RunOnStdoutInChild([&] {
    SetRunErrorOutput(NoteReport);
    RunError(9, here);
  });
  EXPECT_EQ(given.exitCode, 9) << "signal " << given.signal;
  EXPECT_EQ(Printable(given.output), Printable(ReportFor(9, here)));
}

}  // namespace
}  // namespace odls
