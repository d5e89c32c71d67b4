// The operating-system layer under the console runtime and the clock.
//
// Everything the program needs from the OS goes through these few calls, so
// that the rest of the code is the same on every platform.  Two
// implementations exist: platform_posix.cpp and platform_win32.cpp; the build
// links exactly one of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace odls::platform {

// Result of one raw read or write.  error is the OS error code of a failure
// (errno, or GetLastError on Windows), 0 on success.
struct TIoResult {
  std::ptrdiff_t bytes;  // bytes moved; 0 with error == 0 is the end of input
  int error;
};

// Prepares the standard handles: ignores SIGPIPE and SIGXFSZ (a broken pipe
// and a write past the file-size limit are reported as failed writes, not
// signals), records whether each handle is open.
void InitStdHandles();

bool StdinIsOpen();   // false: every read fails with status 104
bool StdoutIsOpen();  // false: every write fails with status 105

// True when standard output is an interactive console (a terminal), in which
// case every write statement is flushed when it ends.
bool StdoutIsConsole();

// Reads up to n bytes from standard input.  A broken pipe is reported as the
// end of input (bytes == 0, error == 0), as is an interrupted read that has
// nothing to deliver on a closed stream.
TIoResult ReadStdin(std::uint8_t* buf, std::size_t n);

// Writes all n bytes to standard output, retrying short writes; stops at the
// first failure and returns its error code.
TIoResult WriteStdout(const std::uint8_t* buf, std::size_t n);

// Sleeps for the given number of milliseconds.
void SleepMilliseconds(std::uint32_t ms);

// A high-resolution counter that changes from run to run (the seed source of
// the pseudo-random generator).
std::uint64_t PerformanceCounter();

// Ends the process at once with the exit code: no static destructors, no
// atexit handlers (other threads may still be running).
[[noreturn]] void ExitProcessNow(int code);

}  // namespace odls::platform
