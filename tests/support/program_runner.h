// The one way the tests start a program of the suite (odls, odls-census,
// odls-mates) as a child process: chosen standard handles, environment,
// resource limits (setrlimit in the child) and extra descriptors, what it
// writes captured and how it ended, under a hang guard scaled for the slower
// builds.  Spawn() is the child's set-up alone, which the terminal runs
// (terminal_run.h) share.  Thread-safe: several runs may go on at once
// (descriptors are created close-on-exec, and the forked child makes only
// async-signal-safe calls before exec).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/text_match.h"

extern char** environ;

#ifndef ODLS_TEST_TIME_SCALE
#define ODLS_TEST_TIME_SCALE 1
#endif

namespace odls::test {

// How much longer than a Release build this build may take: the factor of
// tests/CMakeLists.txt (sanitizers, ThreadSanitizer, emulated builds).
inline constexpr double kTimeScale = ODLS_TEST_TIME_SCALE;

// A hang guard of `releaseSeconds` in a Release build, scaled for this one:
// a bound past which a run is taken to hang, never a measure of speed.
inline constexpr double HangGuard(double releaseSeconds) { return releaseSeconds * kTimeScale; }

// kPipeHeldOpen: the input is written and the pipe stays open until the
// program has ended, so a program that waits for more input never ends.
enum class TStdin { kPipe, kPipeHeldOpen, kClosed, kDirectory, kDevNull };
// kFile: standard output is the regular file TRunSetup::outputFile.
enum class TStdout { kPipe, kClosed, kDevFull, kBrokenPipe, kFile };

// A descriptor the program finds open besides the standard three: `path`
// opened with `flags` (created 0644 with O_CREAT), or, when `from` is 0 or
// more, that descriptor of the test duplicated.
struct TExtraFd {
  int fd = 3;  // its number in the program: 3 and up
  std::string path;
  int flags = O_RDONLY;
  int from = -1;
};

struct TRunSetup {
  std::string program;  // empty: ProgramUnderTest()
  std::string input;    // written to the stdin pipe, which is then closed
  TStdin in = TStdin::kPipe;
  TStdout out = TStdout::kPipe;
  std::vector<std::string> args;  // extra command-line arguments
  // setrlimit(resource, {limit, limit}) in the child before exec.
  std::vector<std::pair<int, rlim_t>> limits;
  // The environment: the test's own (none with clearEnv), less unsetEnv,
  // with env set over it.
  bool clearEnv = false;
  std::vector<std::string> unsetEnv;
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<TExtraFd> fds;
  // Run as this user and group (no supplementary groups): a test run as
  // root that needs a user the file permissions hold.  -1: as the test.
  int uid = -1;
  int gid = -1;
  std::string outputFile;  // for TStdout::kFile, created or truncated
  // The hang guard in a Release build, scaled by HangGuard().
  double timeoutSeconds = 300.0;
  // With holdFinalLine, standard input stays open after `input` until the
  // program waits in a read of it with nothing left to read (its final
  // wait); what it has written by then is kept apart, and only then is
  // `finalLine` written and the pipe closed.
  bool holdFinalLine = false;
  std::string finalLine;
};

struct TRunResult {
  std::string output;       // everything written to standard output (kPipe only)
  std::string errorOutput;  // everything written to standard error
  int exitCode = -1;        // -1 when the process did not exit by itself
  int signal = 0;           // the signal that ended it, if any
  bool timedOut = false;
  std::string error;                  // a failure of the harness itself
  std::string outputBeforeFinalLine;  // holdFinalLine: written before the final line was sent
};

// True when the thread (a task of /proc/<pid>/task) sleeps in read(0, ...)
// (Linux x86-64: syscall 0 on descriptor 0).
inline bool TaskBlockedReadingStdin(const std::string& task) {
  FILE* stat = std::fopen((task + "/stat").c_str(), "r");
  if (stat == nullptr) return false;
  char state = '?';
  const int got = std::fscanf(stat, "%*d (%*[^)]) %c", &state);
  std::fclose(stat);
  if (got != 1 || state != 'S') return false;
  FILE* call = std::fopen((task + "/syscall").c_str(), "r");
  if (call == nullptr) return false;
  char line[32] = {};
  const bool read = std::fgets(line, sizeof line, call) != nullptr;
  std::fclose(call);
  return read && std::string(line).rfind("0 0x0 ", 0) == 0;
}

// True when some thread of the process sleeps in read(0, ...), as /proc
// shows it: the program's dialogue runs on a thread of its own while the
// main thread waits for it.
inline bool BlockedReadingStdin(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return false;
  bool blocked = false;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    if (TaskBlockedReadingStdin(tasks + "/" + entry->d_name)) blocked = true;
  }
  closedir(dir);
  return blocked;
}

// Reads what the pipe holds now, without waiting.
inline void DrainAvailable(int fd, std::string& into) {
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return;
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got <= 0) return;
    into.append(buf, static_cast<std::size_t>(got));
  }
}

// The program named by the environment variable `variable` (the packaging
// checks point it at an installed copy, so that the same expectations hold
// the packaged program), else `built`, this build's own.
inline const char* ProgramNamedOr(const char* variable, const char* built) {
  const char* named = std::getenv(variable);
  return named != nullptr && *named != '\0' ? named : built;
}

// The program the runs start when a setup names none: ODLS_TEST_PROGRAM, else
// this build's odls.  The odls-census and odls-mates tests set it once
// before any test runs (census_runner.h, mates_runner.h).
inline const char* ProgramUnderTest() {
#ifdef ODLS_EXE
  static const char* const program = ProgramNamedOr("ODLS_TEST_PROGRAM", ODLS_EXE);
#else
  static const char* const program = ProgramNamedOr("ODLS_TEST_PROGRAM", "");
#endif
  return program;
}

// What a child is started with.  Descriptors of the test: -1 for a standard
// handle leaves it closed in the child.
struct TChildPlan {
  std::string program;
  std::vector<std::string> args;  // after the program's own name
  int in = -1;
  int out = -1;
  int err = -1;
  std::vector<std::pair<int, int>> fds;  // {number in the child, descriptor of the test}
  std::vector<std::pair<int, rlim_t>> limits;
  bool clearEnv = false;
  std::vector<std::string> unsetEnv;
  std::vector<std::pair<std::string, std::string>> env;
  bool newSession = false;  // setsid(): the child leads a session of its own
  int uid = -1;             // setgroups(0), setgid(gid), setuid(uid) when 0 or more
  int gid = -1;
};

// The environment a child gets: NAME=VALUE strings.
inline std::vector<std::string> ChildEnvironment(const TChildPlan& plan) {
  std::vector<std::string> entries;
  const auto named = [](const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
  };
  if (!plan.clearEnv) {
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const auto dropped = [&](const std::string& name) { return named(entry, name); };
      if (std::none_of(plan.unsetEnv.begin(), plan.unsetEnv.end(), dropped) &&
          std::none_of(plan.env.begin(), plan.env.end(),
                       [&](const auto& set) { return dropped(set.first); }))
        entries.push_back(entry);
    }
  }
  for (const auto& [name, value] : plan.env) entries.push_back(name + "=" + value);
  return entries;
}

// Forks and execs the plan's program; the child's pid, or -1 with `error`
// saying which step failed (the set-up in the child included: "...at step
// x" where the exec itself failed, "u" where the user could not be taken).  The child
// gets the default actions of SIGPIPE and SIGXFSZ (death) and no signal
// blocked: the program must survive a broken pipe and a file-size limit by
// itself.
inline pid_t Spawn(const TChildPlan& plan, std::string& error) {
  // Feeding a program that has already stopped must fail with EPIPE here,
  // not kill the test.
  static const bool pipeSignalIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipeSignalIgnored;
  std::vector<std::string> argStore{plan.program};
  argStore.insert(argStore.end(), plan.args.begin(), plan.args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = ChildEnvironment(plan);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Every descriptor the child is given is first raised above all the
  // numbers it is given, so that no dup2 in the child closes one still to be
  // used.
  int top = 2;
  for (const auto& [number, from] : plan.fds) top = std::max(top, number);
  std::vector<int> owned;  // closed here once the child has them
  const auto closeOwned = [&owned] {
    for (int fd : owned) close(fd);
  };
  const auto raised = [&](int fd) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, top + 1);
    if (high >= 0) owned.push_back(high);
    return high;
  };
  int execPipe[2] = {-1, -1};  // the child's report of a failed set-up or exec
  if (pipe2(execPipe, O_CLOEXEC) != 0) {
    error = "pipe";
    return -1;
  }
  owned.push_back(execPipe[0]);
  owned.push_back(execPipe[1]);
  const int report = raised(execPipe[1]);
  int standard[3] = {-1, -1, -1};
  bool ok = report >= 0;
  const int given[3] = {plan.in, plan.out, plan.err};
  for (int k = 0; k < 3; ++k) {
    if (ok && given[k] >= 0) ok = (standard[k] = raised(given[k])) >= 0;
  }
  std::vector<std::pair<int, int>> extra;
  for (const auto& [number, from] : plan.fds) {
    const int high = ok ? raised(from) : -1;
    ok = ok && number > 2 && high >= 0;
    extra.emplace_back(number, high);
  }
  if (!ok) {
    error = "cannot set up the child's descriptors (extra ones numbered from 3)";
    closeOwned();
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: async-signal-safe calls only.
    const auto fail = [report](char step) {
      if (write(report, &step, 1) < 0) _exit(127);
      _exit(127);
    };
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaults, nullptr);
    sigaction(SIGXFSZ, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (plan.newSession && setsid() < 0) fail('s');
    for (int k = 0; k < 3; ++k) {
      if (standard[k] < 0) {
        close(k);
      } else if (dup2(standard[k], k) < 0) {
        fail(static_cast<char>('0' + k));
      }
    }
    for (const auto& [number, from] : extra) {
      if (dup2(from, number) < 0) fail('f');
    }
    // Nothing else of the test's reaches the program, not even a descriptor
    // the test inherited without close-on-exec: up to the highest number
    // given, what is not given is closed; above it, everything (the report
    // pipe included) is closed by the exec.
    for (int number = 3; number <= top; ++number) {
      bool given = false;
      for (const auto& e : extra) given = given || e.first == number;
      if (!given) close(number);
    }
    close_range(static_cast<unsigned>(top) + 1, ~0u, CLOSE_RANGE_CLOEXEC);
    for (const auto& [resource, limit] : plan.limits) {
      const rlimit both{limit, limit};
      if (setrlimit(resource, &both) != 0) fail('r');
    }
    if (plan.uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(plan.gid)) != 0 ||
                          setuid(static_cast<uid_t>(plan.uid)) != 0))
      fail('u');
    execve(argv[0], argv.data(), envp.data());
    fail('x');
  }
  close(execPipe[1]);
  close(report);
  owned.erase(std::remove_if(owned.begin(), owned.end(),
                             [&](int fd) { return fd == execPipe[1] || fd == report; }),
              owned.end());
  if (pid < 0) {
    error = "fork failed";
    closeOwned();
    return -1;
  }
  char failedStep = 0;
  while (read(execPipe[0], &failedStep, 1) < 0 && errno == EINTR) {
  }
  closeOwned();
  if (failedStep != 0) {
    error = std::string("the child's set-up failed at step ") + failedStep;
    int status = 0;
    waitpid(pid, &status, 0);
    return -1;
  }
  return pid;
}

// The plan of a setup's child, all but its standard handles: the extra
// descriptors opened from their paths into `opened` (the caller closes them
// once the child has started).  False with `error` when one cannot be opened.
inline bool PlanOf(const TRunSetup& setup, TChildPlan& plan, std::vector<int>& opened,
                   std::string& error) {
  plan.program = setup.program.empty() ? ProgramUnderTest() : setup.program;
  plan.args = setup.args;
  plan.limits = setup.limits;
  plan.clearEnv = setup.clearEnv;
  plan.unsetEnv = setup.unsetEnv;
  plan.env = setup.env;
  plan.uid = setup.uid;
  plan.gid = setup.gid;
  for (const TExtraFd& extra : setup.fds) {
    int from = extra.from;
    if (from < 0) {
      from = open(extra.path.c_str(), extra.flags | O_CLOEXEC, 0644);
      if (from < 0) {
        error = "cannot open " + extra.path + " for descriptor " + std::to_string(extra.fd);
        return false;
      }
      opened.push_back(from);
    }
    plan.fds.emplace_back(extra.fd, from);
  }
  return true;
}

// One run of the setup's program to its end (or its hang guard).
inline TRunResult RunOdls(const TRunSetup& setup) {
  TRunResult result;
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  int inFile = -1;              // standard input opened here, when not a pipe
  int outFile = -1;             // standard output opened here, when not a pipe
  std::vector<int> extraFiles;  // the extra descriptors opened here
  const auto closeAll = [&] {
    for (int fd :
         {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1], inFile, outFile}) {
      if (fd >= 0) close(fd);
    }
    for (int fd : extraFiles) close(fd);
    extraFiles.clear();
  };
  const bool inIsPipe = setup.in == TStdin::kPipe || setup.in == TStdin::kPipeHeldOpen;
  bool ok = pipe2(errPipe, O_CLOEXEC) == 0;
  if (ok && inIsPipe) ok = pipe2(inPipe, O_CLOEXEC) == 0;
  if (ok && (setup.out == TStdout::kPipe || setup.out == TStdout::kBrokenPipe))
    ok = pipe2(outPipe, O_CLOEXEC) == 0;
  if (ok && setup.in == TStdin::kDirectory)
    ok = (inFile = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0;
  if (ok && setup.in == TStdin::kDevNull)
    ok = (inFile = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;
  if (ok && setup.out == TStdout::kDevFull)
    ok = (outFile = open("/dev/full", O_WRONLY | O_CLOEXEC)) >= 0;
  if (ok && setup.out == TStdout::kFile) {
    outFile = open(setup.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ok = outFile >= 0;
  }
  if (!ok) {
    result.error = "cannot set up the standard handles";
    closeAll();
    return result;
  }
  TChildPlan plan;
  if (!PlanOf(setup, plan, extraFiles, result.error)) {
    closeAll();
    return result;
  }
  if (setup.out == TStdout::kBrokenPipe) {
    close(outPipe[0]);  // the reader is gone before the program writes
    outPipe[0] = -1;
  }
  plan.in = inIsPipe ? inPipe[0] : inFile;
  plan.out = outPipe[1] >= 0 ? outPipe[1] : outFile;
  plan.err = errPipe[1];
  const pid_t pid = Spawn(plan, result.error);
  for (int* fd : {&inPipe[0], &outPipe[1], &errPipe[1], &inFile, &outFile}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  for (int fd : extraFiles) close(fd);
  extraFiles.clear();
  if (pid < 0) {
    closeAll();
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
  }

  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(HangGuard(setup.timeoutSeconds));
  if (inPipe[1] >= 0 && setup.holdFinalLine) {
    // The final wait: the input all taken and the program asleep in a read
    // of standard input, seen twice 20 ms apart.  Output that arrives before
    // it is read off as it comes, so that a full pipe cannot stop the program.
    int seen = 0;
    while (seen < 2) {
      if (std::chrono::steady_clock::now() >= deadline) {
        result.timedOut = true;
        break;
      }
      if (outPipe[0] >= 0) DrainAvailable(outPipe[0], result.outputBeforeFinalLine);
      int left = -1;
      const bool drained = ioctl(inPipe[1], FIONREAD, &left) == 0 && left == 0;
      seen = drained && BlockedReadingStdin(pid) ? seen + 1 : 0;
      usleep(20000);
    }
    if (outPipe[0] >= 0) DrainAvailable(outPipe[0], result.outputBeforeFinalLine);
    result.output = result.outputBeforeFinalLine;
    if (!result.timedOut && !setup.finalLine.empty()) {
      const ssize_t put = write(inPipe[1], setup.finalLine.data(), setup.finalLine.size());
      if (put != static_cast<ssize_t>(setup.finalLine.size())) result.error = "final line";
    }
  }
  if (inPipe[1] >= 0 && setup.in != TStdin::kPipeHeldOpen) {
    close(inPipe[1]);
    inPipe[1] = -1;
  }

  // Standard output and standard error to their ends.
  std::string* sinks[2] = {&result.output, &result.errorOutput};
  int* sources[2] = {&outPipe[0], &errPipe[0]};
  while (*sources[0] >= 0 || *sources[1] >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      break;
    }
    pollfd p[2];
    for (int k = 0; k < 2; ++k) p[k] = {*sources[k], POLLIN, 0};  // -1 is skipped
    const int ready = poll(p, 2, static_cast<int>(left.count()));
    if (ready <= 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (p[k].fd < 0 || p[k].revents == 0) continue;
      char buf[65536];
      const ssize_t got = read(p[k].fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        close(*sources[k]);
        *sources[k] = -1;
        continue;
      }
      sinks[k]->append(buf, static_cast<std::size_t>(got));
    }
  }

  int status = 0;
  for (;;) {
    if (result.timedOut) kill(pid, SIGKILL);
    const pid_t done = waitpid(pid, &status, result.timedOut ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      result.error = "waitpid";
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timedOut = true;
    } else if (done == 0) {
      usleep(2000);
    }
  }
  closeAll();
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// One run that must end by itself with nothing wrong in the runner: what
// the end-to-end tests of every program call.
inline TRunResult RunToEnd(const TRunSetup& setup) {
  TRunResult result = RunOdls(setup);
  EXPECT_EQ(result.error, "");
  EXPECT_FALSE(result.timedOut) << "no end within the hang guard of "
                                << HangGuard(setup.timeoutSeconds) << " s";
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

}  // namespace odls::test
