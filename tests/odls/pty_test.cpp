// The program on a terminal (a pseudo-terminal): every statement is on screen
// as soon as it ends, the frequency line comes about one second after the
// first line, the menu and the prompt are there before anything is typed, and
// the closing waits for a line.
//
// The terminal keeps its line discipline (a typed CR becomes LF, the line is
// delivered at Enter), but echoes nothing and leaves the program's output as
// it is, so that the bytes read here are exactly the program's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/program_runner.h"
#include "support/text_match.h"

namespace odls {
namespace {

using Clock = std::chrono::steady_clock;
using test::Printable;

using test::kFirstLine;
using test::kMenu;

struct TTerminalRun {
  int master = -1;
  pid_t pid = -1;
  std::string output;
  bool exited = false;
  int status = 0;
};

// The program with standard input and output on the terminal, in a session
// of its own, through the runner's child set-up (program_runner.h).
bool Start(TTerminalRun& run) {
  int master = -1, slave = -1;
  termios mode{};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  tcgetattr(slave, &mode);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  mode.c_lflag |= ICANON;
  mode.c_iflag |= ICRNL;
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(slave, TCSANOW, &mode);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);

  test::TChildPlan plan;
  plan.program = test::ProgramUnderTest();
  plan.in = slave;
  plan.out = slave;
  plan.err = STDERR_FILENO;
  plan.newSession = true;
  std::string error;
  run.pid = test::Spawn(plan, error);
  close(slave);
  run.master = master;
  return run.pid > 0;
}

// Reads what the program writes until `done(output)` holds or `seconds` pass.
template <typename TDone>
bool ReadUntil(TTerminalRun& run, double seconds, TDone done) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done(run.output)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{run.master, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buf[4096];
    const ssize_t got = read(run.master, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return done(run.output);  // EIO: the terminal's last user has gone
    run.output.append(buf, static_cast<std::size_t>(got));
  }
  return true;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void Type(const TTerminalRun& run, const std::string& keys) {
  ASSERT_EQ(write(run.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

bool StillRunning(TTerminalRun& run) {
  if (run.exited) return false;
  const pid_t done = waitpid(run.pid, &run.status, WNOHANG);
  if (done == run.pid) run.exited = true;
  return !run.exited;
}

// Waits for the exit; -1 when the program had to be killed.
int WaitExit(TTerminalRun& run, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (StillRunning(run) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!run.exited) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, &run.status, 0);
    run.exited = true;
    return -1;
  }
  return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

struct TCleanup {
  TTerminalRun& run;
  ~TCleanup() {
    if (!run.exited && run.pid > 0) {
      kill(run.pid, SIGKILL);
      waitpid(run.pid, &run.status, 0);
    }
    if (run.master >= 0) close(run.master);
  }
};

// The head of every run on a terminal: the first line alone, the frequency
// line after the one-second measurement, then the menu and the prompt with
// nothing typed.  `started`: a time before the program was started, so that
// the second it must wait is measured from a point it cannot precede,
// however late this test reads its lines (no upper bound: a loaded machine
// may show the line late).
void ExpectHeadBeforeAnyInput(TTerminalRun& run, Clock::time_point started) {
  ASSERT_TRUE(ReadUntil(run, test::HangGuard(10), [](const std::string& o) {
    return o.find("\r\n") != std::string::npos;
  })) << Printable(run.output);
  EXPECT_EQ(Printable(run.output), Printable(kFirstLine)) << "the first line is on screen alone";

  ASSERT_TRUE(ReadUntil(run, test::HangGuard(10), [](const std::string& o) {
    return o.find("\r\n", kFirstLine.size()) != std::string::npos;
  })) << Printable(run.output);
  const double gap = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_GE(gap, 1.0) << "the frequency line comes after the one-second measurement";
  const std::string frequencyLine = run.output.substr(kFirstLine.size());
  EXPECT_TRUE(test::IsFrequencyLine(frequencyLine.substr(0, frequencyLine.find("\r\n") + 2)))
      << Printable(frequencyLine);

  ASSERT_TRUE(
      ReadUntil(run, test::HangGuard(5), [](const std::string& o) { return EndsWith(o, kMenu); }))
      << "the menu and the prompt are on screen before any input:\n"
      << Printable(run.output);
  EXPECT_EQ(run.output.size(), kFirstLine.size() + frequencyLine.find("\r\n") + 2 + kMenu.size());
  EXPECT_TRUE(StillRunning(run)) << "waiting for the choice";
}

// A dialogue after the head: lines that are no choice (nothing printed, the
// program still waiting), the choice line, the closing it brings (the
// unsupported schema, or a run error report with `errorCode`), and then
// either the exit (errorCode's) or the final wait for one more line, which
// `lastLine` ends.
struct TDialogue {
  const char* Name;
  std::vector<std::string> Ignored;
  std::string Choice;
  int ErrorCode;  // 0: the closing is the unsupported schema's line
  std::string LastLine;
  const char* Why;  // what the final wait shows
};

// Named in the test's listing by its name, not its bytes.
void PrintTo(const TDialogue& c, std::ostream* out) { *out << c.Name; }

class TerminalDialogue : public ::testing::TestWithParam<TDialogue> {};

TEST_P(TerminalDialogue, ClosesAsTheChoiceSays) {
  const TDialogue& d = GetParam();
  TTerminalRun run;
  const auto started = Clock::now();
  ASSERT_TRUE(Start(run));
  TCleanup cleanup{run};
  ExpectHeadBeforeAnyInput(run, started);
  if (HasFatalFailure()) return;
  const std::size_t head = run.output.size();

  // Enter on empty lines: nothing is printed, the prompt is not repeated.
  for (const std::string& line : d.Ignored) Type(run, line);
  if (!d.Ignored.empty()) {
    ReadUntil(run, 0.3, [](const std::string&) { return false; });
    EXPECT_EQ(run.output.size(), head) << Printable(run.output.substr(head));
    EXPECT_TRUE(StillRunning(run));
  }

  Type(run, d.Choice);
  if (d.ErrorCode != 0) {
    ASSERT_TRUE(ReadUntil(run, test::HangGuard(5), [&](const std::string& o) {
      return EndsWith(o, "\r\n") && o.size() > head;
    })) << Printable(run.output);
    EXPECT_TRUE(test::IsRunErrorReport(run.output.substr(head), d.ErrorCode))
        << Printable(run.output.substr(head));
    EXPECT_EQ(WaitExit(run, test::HangGuard(5)), d.ErrorCode);
    return;
  }
  const std::string closing = test::kUnsupported;
  ASSERT_TRUE(ReadUntil(run, test::HangGuard(5), [&](const std::string& o) {
    return o.size() >= head + closing.size();
  })) << Printable(run.output);
  EXPECT_EQ(Printable(run.output.substr(head)), Printable(closing));

  // The closing line is followed by a wait for one more line.
  ReadUntil(run, 0.3, [](const std::string&) { return false; });
  EXPECT_TRUE(StillRunning(run)) << d.Why;
  EXPECT_EQ(run.output.size(), head + closing.size()) << "nothing more is written";

  Type(run, d.LastLine);
  EXPECT_EQ(WaitExit(run, test::HangGuard(5)), 0);
  ReadUntil(run, 0.2, [](const std::string&) { return false; });
  EXPECT_EQ(run.output.size(), head + closing.size()) << Printable(run.output.substr(head));
}

const TDialogue kDialogues[] = {
    {"UnsupportedChoiceThenTheFinalWait", {}, "4\r", 0, "\r", "the program must wait for a line"},
    // The words after the number go with the skipped rest of the line, so
    // the final wait needs a line of its own.
    {"EmptyLinesKeepWaitingAndTheRestOfTheChoiceLineIsDiscarded",
     {"\r", "  \r"},
     "  -1 more words\r",
     0,
     "bye\r",
     "the rest of the choice line must not satisfy the final wait"},
    {"InvalidChoiceReportsRightAfterTheLine", {}, "3x\r", 106, "", ""},
};

INSTANTIATE_TEST_SUITE_P(TerminalTest, TerminalDialogue, ::testing::ValuesIn(kDialogues),
                         [](const ::testing::TestParamInfo<TDialogue>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace odls
