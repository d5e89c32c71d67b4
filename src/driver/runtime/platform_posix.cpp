// POSIX implementation of the OS layer.
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "driver/runtime/platform.h"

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

struct TThread {
  pthread_t Id;
  void (*Run)(void*);
  void* Context;
};

namespace {
void* RunThread(void* thread) {
  const TThread& t = *static_cast<TThread*>(thread);
  t.Run(t.Context);
  return nullptr;
}
}  // namespace

TThread* StartThread(void (*run)(void*), void* context, std::size_t stackBytes) {
  // The stack size goes to pthread_attr_setstacksize rounded up to whole
  // pages; without it glibc would take RLIMIT_STACK as the size.
  const long page = sysconf(_SC_PAGESIZE);
  const std::size_t unit = page > 0 ? static_cast<std::size_t>(page) : 4096;
  const auto least = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  std::size_t bytes = stackBytes < least ? least : stackBytes;
  bytes = (bytes + unit - 1) / unit * unit;
  auto* thread = static_cast<TThread*>(std::malloc(sizeof(TThread)));
  if (thread == nullptr) return nullptr;
  thread->Run = run;
  thread->Context = context;
  pthread_attr_t attributes;
  bool started = false;
  if (pthread_attr_init(&attributes) == 0) {
    started = pthread_attr_setstacksize(&attributes, bytes) == 0 &&
              pthread_create(&thread->Id, &attributes, RunThread, thread) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (started) return thread;
  std::free(thread);
  return nullptr;
}

void JoinThread(TThread* thread) {
  pthread_join(thread->Id, nullptr);
  std::free(thread);
}

void ExitProcessNow(int code) { _exit(code); }

}  // namespace odls::platform
