// A program run with standard error on a pseudo-terminal and standard
// output on a pipe, watched while it goes on: what the console tests of
// the command-line tools read their progress lines from.  Started by the
// program runner's Spawn() (program_runner.h).  POSIX only (openpty: link
// util).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/program_runner.h"

namespace odls::test {

struct TTerminalRun {
  pid_t Pid = -1;
  int Terminal = -1;  // the master side: what the program writes on standard error
  int Output = -1;    // the read end of its standard output
  std::string Error;
  std::string Out;
  std::string SpawnError;  // a failed start, as Spawn() says it
  bool Exited = false;
  int Status = 0;

  ~TTerminalRun() {
    if (Pid > 0 && !Exited) {
      kill(Pid, SIGKILL);
      waitpid(Pid, &Status, 0);
    }
    if (Terminal >= 0) close(Terminal);
    if (Output >= 0) close(Output);
  }
};

// Starts the setup's program (its program, arguments, environment, limits
// and extra descriptors; standard input is /dev/null) in a session of its
// own, through the runner's Spawn().
inline bool StartOnTerminal(TTerminalRun& run, const TRunSetup& setup) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  termios mode{};
  tcgetattr(slave, &mode);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as written
  tcsetattr(slave, TCSANOW, &mode);
  int out[2] = {-1, -1};
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0 || pipe2(out, O_CLOEXEC) != 0) {
    for (int fd : {master, slave, null}) {
      if (fd >= 0) close(fd);
    }
    return false;
  }
  for (int fd : {master, slave}) fcntl(fd, F_SETFD, FD_CLOEXEC);
  std::vector<int> opened;
  TChildPlan plan;
  const bool ok = PlanOf(setup, plan, opened, run.SpawnError);
  plan.in = null;
  plan.out = out[1];
  plan.err = slave;
  plan.newSession = true;
  if (ok) run.Pid = Spawn(plan, run.SpawnError);
  for (int fd : opened) close(fd);
  for (int fd : {slave, null, out[1]}) close(fd);
  run.Terminal = master;
  run.Output = out[0];
  return ok && run.Pid > 0;
}

// fileLimit: RLIMIT_FSIZE for the program (0: none), set in the child.
inline bool StartOnTerminal(TTerminalRun& run, const char* program, std::vector<std::string> args,
                            rlim_t fileLimit = 0) {
  TRunSetup setup;
  setup.program = program;
  setup.args = std::move(args);
  if (fileLimit > 0) setup.limits.emplace_back(RLIMIT_FSIZE, fileLimit);
  return StartOnTerminal(run, setup);
}

// Reads both until `done(run)` holds, the program has ended and its output
// is read, or the hang guard of `seconds` in a Release build (HangGuard)
// passes.
template <typename TDone>
inline void ReadUntil(TTerminalRun& run, double seconds, TDone done) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(HangGuard(seconds));
  while (!done(run) && std::chrono::steady_clock::now() < deadline) {
    pollfd p[2] = {{run.Terminal, POLLIN, 0}, {run.Output, POLLIN, 0}};
    if (poll(p, 2, 100) > 0) {
      char buf[4096];
      for (int k = 0; k < 2; ++k) {
        if ((p[k].revents & (POLLIN | POLLHUP)) == 0) continue;
        const ssize_t got = read(p[k].fd, buf, sizeof buf);
        if (got > 0) (k == 0 ? run.Error : run.Out).append(buf, static_cast<std::size_t>(got));
        if (got <= 0 && k == 1 && run.Exited) {
          // Its output is all read; what it wrote last on the terminal
          // may still wait there.
          for (pollfd left{run.Terminal, POLLIN, 0}; poll(&left, 1, 0) > 0;) {
            const ssize_t more = read(run.Terminal, buf, sizeof buf);
            if (more <= 0) break;
            run.Error.append(buf, static_cast<std::size_t>(more));
          }
          return;
        }
      }
    }
    if (!run.Exited && waitpid(run.Pid, &run.Status, WNOHANG) == run.Pid) run.Exited = true;
  }
}

// The progress lines shown: what lies between the carriage returns.
inline std::vector<std::string> Shown(const std::string& error) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while ((at = error.find('\r', at)) != std::string::npos) {
    const std::size_t end = error.find('\r', at + 1);
    lines.push_back(error.substr(at + 1, end == std::string::npos ? end : end - at - 1));
    at = at + 1;
  }
  return lines;
}

}  // namespace odls::test
