// The one console harness of the tests: a scripted byte source and a
// collecting sink for the console runtime, the capture of what a piece of
// code prints, the redirection of a death-test child's output into a file,
// and (POSIX) a way to run a piece of code that ends the process in a forked
// child and capture what it wrote and its exit code.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

// Windows opens files in text mode unless told otherwise, which would turn
// every LF the console writes into CR LF.
#ifndef O_BINARY
#define O_BINARY 0
#endif

#include "runtime/console.h"

namespace odls::test {

// The input handed out by ScriptedRead: `input` in pieces of at most `chunk`
// bytes; once it is used up, every read reports `endError` (0: the end of
// input, otherwise a failed read with that error code).
struct TScript {
  std::string input;
  std::size_t chunk = 4096;
  std::size_t handedOut = 0;
  int endError = 0;
  int reads = 0;
};
inline TScript gScript;

inline std::ptrdiff_t ScriptedRead(std::uint8_t* buf, std::size_t n, int* error) {
  ++gScript.reads;
  if (gScript.handedOut == gScript.input.size()) {
    *error = gScript.endError;
    return gScript.endError != 0 ? -1 : 0;
  }
  std::size_t take = gScript.input.size() - gScript.handedOut;
  if (take > n) take = n;
  if (take > gScript.chunk) take = gScript.chunk;
  for (std::size_t k = 0; k < take; ++k)
    buf[k] = static_cast<std::uint8_t>(gScript.input[gScript.handedOut + k]);
  gScript.handedOut += take;
  *error = 0;
  return static_cast<std::ptrdiff_t>(take);
}

// Everything that reached the sink, the number of calls, and an optional
// failure: call number `failOnCall` (1-based) fails with `failError`.
struct TSink {
  std::string bytes;
  int calls = 0;
  int failOnCall = 0;
  int failError = 0;
  int fd = -1;  // when >= 0, accepted bytes are also written to this descriptor
};
inline TSink gSink;

inline bool CollectingWrite(const std::uint8_t* buf, std::size_t n, int* error) {
  ++gSink.calls;
  if (gSink.calls == gSink.failOnCall) {
    *error = gSink.failError;
    return false;
  }
  gSink.bytes.append(reinterpret_cast<const char*>(buf), n);
  if (gSink.fd >= 0) {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t put = write(gSink.fd, buf + done, n - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
  }
  *error = 0;
  return true;
}

// Resets the console onto a fresh script and sink.
inline void UseScript(const std::string& input, std::size_t chunk = 4096,
                      bool outputIsConsole = true) {
  gScript = TScript{};
  gScript.input = input;
  gScript.chunk = chunk;
  gSink = TSink{};
  ConsoleReset(ScriptedRead, CollectingWrite, outputIsConsole);
}

// Captures everything the console writes from here on (as to a console: every
// statement is written out at its end); the input is empty.
inline void StartCapture() { UseScript("", 4096, true); }

// Ends the capture: what was written, with the console back on the platform.
inline std::string StopCapture() {
  FlushOutput();
  std::string text = gSink.bytes;
  ConsoleResetToPlatform();
  return text;
}

// Sends everything the console writes (through its sink or straight to the
// standard output handle) into the file at `path`, as to a file; for the
// children of death tests, which run on every platform.
inline bool DescriptorWrite(const std::uint8_t* buf, std::size_t n, int* error) {
  *error = 0;
  while (n > 0) {
    const auto put = write(STDOUT_FILENO, buf, static_cast<unsigned>(n));
    if (put <= 0) {
      *error = 5;
      return false;
    }
    buf += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}
inline void RedirectStdoutTo(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0600);
  dup2(fd, STDOUT_FILENO);
  close(fd);
  gScript = TScript{};
  ConsoleReset(ScriptedRead, DescriptorWrite, false);
}
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

#ifndef _WIN32
struct TChildResult {
  std::string output;  // bytes the child's console wrote
  int exitCode = -1;   // -1 when it did not exit normally
  int signal = 0;
};

// Reads the child's end of the pipe to its end, then waits for the child:
// its output, exit code or signal.
inline TChildResult CollectChild(pid_t pid, int fd) {
  TChildResult result;
  char buf[4096];
  for (;;) {
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got <= 0) break;
    result.output.append(buf, static_cast<std::size_t>(got));
  }
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// Runs `body` in a forked child whose console reads `input` and whose sink
// forwards every accepted byte through a pipe to this process.  `body` is
// expected to end the process; if it returns, the child exits with 0.
inline TChildResult RunInChild(const std::string& input, bool outputIsConsole,
                               const std::function<void()>& body) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    UseScript(input, 4096, outputIsConsole);
    gSink.fd = fds[1];
    body();
    _exit(0);
  }
  close(fds[1]);
  return CollectChild(pid, fds[0]);
}

// Runs `body` in a forked child whose standard output handle is a pipe to
// this process, with the console left as it is; for the paths that write
// to the handle itself.  `body` is expected to end the process.
inline TChildResult RunOnStdoutInChild(const std::function<void()>& body) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    body();
    _exit(0);
  }
  close(fds[1]);
  return CollectChild(pid, fds[0]);
}
#endif

}  // namespace odls::test
