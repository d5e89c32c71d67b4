// Runs the built program as a child process with chosen standard handles and
// captures what it writes and how it ends.  Thread-safe: several runs may go
// on at once (posix_spawn, descriptors created close-on-exec).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/text_match.h"

extern char** environ;

namespace odls::test {

enum class TStdin { kPipe, kClosed, kDirectory, kDevNull };
enum class TStdout { kPipe, kClosed, kDevFull, kBrokenPipe };

struct TRunSetup {
  std::string input;  // written to the stdin pipe, which is then closed
  TStdin in = TStdin::kPipe;
  TStdout out = TStdout::kPipe;
  std::vector<std::string> args;  // extra command-line arguments
};

struct TRunResult {
  std::string output;  // everything written to standard output (kPipe only)
  int exitCode = -1;   // -1 when the process did not exit by itself
  int signal = 0;      // the signal that ended it, if any
  bool timedOut = false;
  std::string error;  // a failure of the harness itself
};

// The program the runs start: the build's own, or the one named by the
// environment variable ODLS_TEST_PROGRAM (the packaging checks point it at an
// installed copy, so that the same expectations hold the packaged program).
inline const char* ProgramUnderTest() {
  static const char* const program = [] {
    const char* named = std::getenv("ODLS_TEST_PROGRAM");
    return named != nullptr && *named != '\0' ? named : ODLS_EXE;
  }();
  return program;
}

inline TRunResult RunOdls(const TRunSetup& setup, double timeoutSeconds = 300.0) {
  // Feeding a program that has already stopped must fail with EPIPE here,
  // not kill the test (the child gets the default action back, see below).
  static const bool pipeSignalIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipeSignalIgnored;
  TRunResult result;
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  if (setup.in == TStdin::kPipe && pipe2(inPipe, O_CLOEXEC) != 0) {
    result.error = "pipe";
    return result;
  }
  if ((setup.out == TStdout::kPipe || setup.out == TStdout::kBrokenPipe) &&
      pipe2(outPipe, O_CLOEXEC) != 0) {
    result.error = "pipe";
    return result;
  }
  if (setup.out == TStdout::kBrokenPipe) {
    close(outPipe[0]);  // the reader is gone before the program writes
    outPipe[0] = -1;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  switch (setup.in) {
    case TStdin::kPipe:
      posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
      break;
    case TStdin::kClosed:
      posix_spawn_file_actions_addclose(&actions, 0);
      break;
    case TStdin::kDirectory:
      posix_spawn_file_actions_addopen(&actions, 0, "/", O_RDONLY | O_DIRECTORY, 0);
      break;
    case TStdin::kDevNull:
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      break;
  }
  switch (setup.out) {
    case TStdout::kPipe:
    case TStdout::kBrokenPipe:
      posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
      break;
    case TStdout::kClosed:
      posix_spawn_file_actions_addclose(&actions, 1);
      break;
    case TStdout::kDevFull:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
  }
  // The program must survive a broken pipe by itself: start it with the
  // default action of SIGPIPE (death) whatever this process has set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argStore{ProgramUnderTest()};
  argStore.insert(argStore.end(), setup.args.begin(), setup.args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, ProgramUnderTest(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (inPipe[0] >= 0) close(inPipe[0]);
  if (outPipe[1] >= 0) close(outPipe[1]);
  if (spawned != 0) {
    result.error = "posix_spawn failed";
    if (inPipe[1] >= 0) close(inPipe[1]);
    if (outPipe[0] >= 0) close(outPipe[0]);
    return result;
  }

  if (inPipe[1] >= 0) {
    // Small inputs fit in the pipe; a program that stops early leaves EPIPE.
    std::size_t done = 0;
    while (done < setup.input.size()) {
      const ssize_t put = write(inPipe[1], setup.input.data() + done, setup.input.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    close(inPipe[1]);
  }

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  if (outPipe[0] >= 0) {
    char buf[65536];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        result.timedOut = true;
        break;
      }
      pollfd p{outPipe[0], POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;
      const ssize_t got = read(outPipe[0], buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      result.output.append(buf, static_cast<std::size_t>(got));
    }
    close(outPipe[0]);
  }

  int status = 0;
  for (;;) {
    if (result.timedOut) kill(pid, SIGKILL);
    const pid_t done = waitpid(pid, &status, result.timedOut ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      result.error = "waitpid";
      return result;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timedOut = true;
    } else if (done == 0) {
      usleep(2000);
    }
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace odls::test
