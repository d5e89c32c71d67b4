// Win32 implementation of the OS layer.
//
// The standard handles come from GetStdHandle; a missing or invalid handle
// counts as "not open".  Reads and writes go straight to ReadFile/WriteFile,
// errors are GetLastError codes.  A broken pipe on standard input is the end
// of input (the writer has gone), on standard output a failed write.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "runtime/platform.h"

namespace odls::platform {
namespace {
HANDLE gStdin = nullptr;
HANDLE gStdout = nullptr;
bool gStdoutConsole = false;

// One ReadFile/WriteFile call moves at most this much.  Old console hosts fail
// large console writes with ERROR_NOT_ENOUGH_MEMORY; 32 KiB is safe everywhere.
constexpr DWORD kMaxChunk = 32 * 1024;

// A standard handle is open when the process has one and it names a file,
// pipe or console: GetFileType fails (FILE_TYPE_UNKNOWN with an error) for a
// stale or closed handle.
HANDLE StdHandle(DWORD which) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  SetLastError(NO_ERROR);
  if (GetFileType(h) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return nullptr;
  return h;
}
}  // namespace

void InitStdHandles() {
  gStdin = StdHandle(STD_INPUT_HANDLE);
  gStdout = StdHandle(STD_OUTPUT_HANDLE);
  gStdoutConsole = false;
  if (gStdout != nullptr) {
    DWORD mode = 0;
    gStdoutConsole =
        (GetFileType(gStdout) & ~static_cast<DWORD>(FILE_TYPE_REMOTE)) == FILE_TYPE_CHAR &&
        GetConsoleMode(gStdout, &mode) != 0;
  }
}

bool StdinIsOpen() { return gStdin != nullptr; }
bool StdoutIsOpen() { return gStdout != nullptr; }
bool StdoutIsConsole() { return gStdoutConsole; }

TIoResult ReadStdin(std::uint8_t* buf, std::size_t n) {
  if (gStdin == nullptr) return {0, ERROR_INVALID_HANDLE};
  DWORD want = n > kMaxChunk ? kMaxChunk : static_cast<DWORD>(n);
  DWORD got = 0;
  if (ReadFile(gStdin, buf, want, &got, nullptr)) return {static_cast<std::ptrdiff_t>(got), 0};
  DWORD error = GetLastError();
  // The writing end of the pipe has closed: no more input will come.
  if (error == ERROR_BROKEN_PIPE) return {0, 0};
  return {0, static_cast<int>(error)};
}

TIoResult WriteStdout(const std::uint8_t* buf, std::size_t n) {
  if (gStdout == nullptr) return {0, ERROR_INVALID_HANDLE};
  std::size_t done = 0;
  while (done < n) {
    std::size_t left = n - done;
    DWORD want = left > kMaxChunk ? kMaxChunk : static_cast<DWORD>(left);
    DWORD put = 0;
    if (!WriteFile(gStdout, buf + done, want, &put, nullptr)) {
      return {static_cast<std::ptrdiff_t>(done), static_cast<int>(GetLastError())};
    }
    // A successful write that moves nothing would loop for ever.
    if (put == 0) return {static_cast<std::ptrdiff_t>(done), ERROR_WRITE_FAULT};
    done += put;
  }
  return {static_cast<std::ptrdiff_t>(done), 0};
}

void SleepMilliseconds(std::uint32_t ms) { Sleep(ms); }

std::uint64_t PerformanceCounter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
}

void ExitProcessNow(int code) { ExitProcess(static_cast<UINT>(code)); }

}  // namespace odls::platform
