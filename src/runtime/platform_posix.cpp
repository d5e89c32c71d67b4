// POSIX implementation of the OS layer.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/platform.h"

namespace odls::platform {
namespace {
bool gStdinOpen = true;
bool gStdoutOpen = true;
bool HandleIsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }
}  // namespace

void InitStdHandles() {
  // A write to a pipe whose reader has gone must fail with EPIPE, and a
  // write past the file-size limit with EFBIG, and be reported as a run-time
  // error, not kill the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  gStdinOpen = HandleIsOpen(STDIN_FILENO);
  gStdoutOpen = HandleIsOpen(STDOUT_FILENO);
}

bool StdinIsOpen() { return gStdinOpen; }
bool StdoutIsOpen() { return gStdoutOpen; }
bool StdoutIsConsole() { return gStdoutOpen && isatty(STDOUT_FILENO) == 1; }

TIoResult ReadStdin(std::uint8_t* buf, std::size_t n) {
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buf, n);
    if (got >= 0) return {got, 0};
    if (errno == EINTR) continue;
    if (errno == EPIPE) return {0, 0};  // a broken pipe is the end of input
    return {0, errno};
  }
}

TIoResult WriteStdout(const std::uint8_t* buf, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = write(STDOUT_FILENO, buf + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return {static_cast<std::ptrdiff_t>(done), errno};
    }
    done += static_cast<std::size_t>(put);
  }
  return {static_cast<std::ptrdiff_t>(done), 0};
}

void SleepMilliseconds(std::uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

std::uint64_t PerformanceCounter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL +
         static_cast<std::uint64_t>(now.tv_nsec);
}

void ExitProcessNow(int code) { _exit(code); }

}  // namespace odls::platform
