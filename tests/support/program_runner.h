// Runs the built program as a child process with chosen standard handles and
// resource limits and captures what it writes and how it ends.  Thread-safe:
// several runs may go on at once (descriptors are created close-on-exec, and
// the forked child makes only async-signal-safe calls before exec).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/text_match.h"

extern char** environ;

namespace odls::test {

// kPipeHeldOpen: the input is written and the pipe stays open until the
// program has ended, so a program that waits for more input never ends.
enum class TStdin { kPipe, kPipeHeldOpen, kClosed, kDirectory, kDevNull };
// kFile: standard output is the regular file TRunSetup::outputFile.
enum class TStdout { kPipe, kClosed, kDevFull, kBrokenPipe, kFile };

struct TRunSetup {
  std::string input;  // written to the stdin pipe, which is then closed
  TStdin in = TStdin::kPipe;
  TStdout out = TStdout::kPipe;
  std::vector<std::string> args;  // extra command-line arguments
  // setrlimit(resource, {limit, limit}) in the child before exec.
  std::vector<std::pair<int, rlim_t>> limits;
  std::string outputFile;  // for TStdout::kFile, created or truncated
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

inline TRunResult RunOdls(const TRunSetup& setup) {
  // Feeding a program that has already stopped must fail with EPIPE here,
  // not kill the test (the child gets the default action back, see below).
  static const bool pipeSignalIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipeSignalIgnored;
  TRunResult result;
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  int execPipe[2] = {-1, -1};  // the child's report of a failed set-up or exec
  int inFile = -1;             // standard input opened here, when not a pipe
  int outFile = -1;            // standard output opened here, when not a pipe
  const auto closeAll = [&] {
    for (int fd :
         {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1], inFile, outFile}) {
      if (fd >= 0) close(fd);
    }
  };
  const bool inIsPipe = setup.in == TStdin::kPipe || setup.in == TStdin::kPipeHeldOpen;
  bool ok = pipe2(errPipe, O_CLOEXEC) == 0 && pipe2(execPipe, O_CLOEXEC) == 0;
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
  if (setup.out == TStdout::kBrokenPipe) {
    close(outPipe[0]);  // the reader is gone before the program writes
    outPipe[0] = -1;
  }
  const int childIn = inIsPipe ? inPipe[0] : inFile;
  const int childOut = outPipe[1] >= 0 ? outPipe[1] : outFile;

  std::vector<std::string> argStore{ProgramUnderTest()};
  argStore.insert(argStore.end(), setup.args.begin(), setup.args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const auto fail = [&execPipe](char step) {
      if (write(execPipe[1], &step, 1) < 0) _exit(127);
      _exit(127);
    };
    // The child: async-signal-safe calls only.  The program must survive a
    // broken pipe and a file-size limit by itself: it starts with the default
    // actions of SIGPIPE and SIGXFSZ (death) and no signal blocked.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaults, nullptr);
    sigaction(SIGXFSZ, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (childIn >= 0) {
      if (dup2(childIn, 0) < 0) fail('0');
    } else {
      close(0);
    }
    if (childOut >= 0) {
      if (dup2(childOut, 1) < 0) fail('1');
    } else {
      close(1);
    }
    if (dup2(errPipe[1], 2) < 0) fail('2');
    for (const auto& [resource, limit] : setup.limits) {
      const rlimit both{limit, limit};
      if (setrlimit(resource, &both) != 0) fail('r');
    }
    execve(argv[0], argv.data(), environ);
    fail('x');
  }
  for (int* fd : {&inPipe[0], &outPipe[1], &errPipe[1], &execPipe[1], &inFile, &outFile}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (pid < 0) {
    result.error = "fork failed";
    closeAll();
    return result;
  }
  char failedStep = 0;
  while (read(execPipe[0], &failedStep, 1) < 0 && errno == EINTR) {
  }
  if (failedStep != 0)
    result.error = std::string("the child's set-up failed at step ") + failedStep;

  if (inPipe[1] >= 0) {
    // Small inputs fit in the pipe; a program that stops early leaves EPIPE.
    std::size_t done = 0;
    while (done < setup.input.size()) {
      const ssize_t put = write(inPipe[1], setup.input.data() + done, setup.input.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
  }

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(setup.timeoutSeconds);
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

}  // namespace odls::test
