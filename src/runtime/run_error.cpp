#include "runtime/run_error.h"

#include <atomic>
#include <cstring>

#include "runtime/platform.h"

namespace odls {
namespace {

// The report is 29 characters and CR LF:
//   "Runtime error NNN at XXXXXXXX"
//    0         1         2
//    01234567890123456789012345678
// the number right-aligned in columns 14..16, the site in 21..28.
constexpr std::size_t kReportLength = 29;
constexpr int kNumberFirst = 14;
constexpr int kNumberLast = 16;
constexpr int kSiteLast = 28;
constexpr int kSiteDigits = 8;

// FNV-1a, 32 bits.
constexpr std::uint32_t kFnvOffsetBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

TStopOutput gOutput = nullptr;

// A run-time error raised on a worker thread, for the console thread to
// raise: the code in the high half, the site id in the low half; 0 while
// there is none.  Workers only ever set it (once), the console thread reads it.
std::atomic<std::uint64_t> gPendingRunError{0};
thread_local bool tIsWorker = false;
TWakeFn gWake = nullptr;
void* gWakeContext = nullptr;

[[noreturn]] void StopWith(int code, std::uint32_t site) {
  std::uint8_t report[kReportLength + 2];
  FormatRunErrorReport(code, site, reinterpret_cast<char*>(report));
  report[kReportLength] = '\r';
  report[kReportLength + 1] = '\n';
  if (gOutput != nullptr) {
    gOutput(report, sizeof report);
  } else if (platform::StdoutIsOpen()) {
    platform::WriteStdout(report, sizeof report);
  }
  platform::ExitProcessNow(code);
}

// A worker must not touch the console, which the console thread may be
// writing at this moment: the error waits for the console thread, and the
// worker for the end of the process.
[[noreturn]] void HandToConsoleThread(int code, std::uint32_t site) {
  std::uint64_t none = 0;
  gPendingRunError.compare_exchange_strong(none, (static_cast<std::uint64_t>(code) << 32) | site,
                                           std::memory_order_acq_rel);
  if (gWake != nullptr) gWake(gWakeContext);
  for (;;) platform::SleepMilliseconds(1000);
}

}  // namespace

void RunError(int code, SourceLocation where) {
  if (tIsWorker) HandToConsoleThread(code, SiteId(where));
  StopWith(code, SiteId(where));
}

void SetRunErrorOutput(TStopOutput output) { gOutput = output; }

void BecomeWorkerThread() { tIsWorker = true; }

void SetRunErrorWaker(TWakeFn wake, void* context) {
  gWake = wake;
  gWakeContext = context;
}

bool RunErrorPending() { return gPendingRunError.load(std::memory_order_acquire) != 0; }

void RaisePendingRunError() {
  const std::uint64_t pending = gPendingRunError.load(std::memory_order_acquire);
  if (pending == 0) return;
  StopWith(static_cast<int>(pending >> 32), static_cast<std::uint32_t>(pending));
}

std::uint32_t SiteId(const SourceLocation& where) {
  // FNV-1a over "file:line" with the file's directories stripped, so the id
  // names the raising site and does not depend on where the tree was built.
  const char* file = where.file_name();
  for (const char* p = file; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') file = p + 1;
  }
  std::uint32_t hash = kFnvOffsetBasis;
  auto mix = [&hash](unsigned char c) {
    hash ^= c;
    hash *= kFnvPrime;
  };
  for (const char* p = file; *p != '\0'; ++p) mix(static_cast<unsigned char>(*p));
  mix(':');
  for (std::uint32_t line = where.line(); line != 0; line /= 10)
    mix(static_cast<unsigned char>('0' + line % 10));
  return hash;
}

void FormatRunErrorReport(int code, std::uint32_t site, char out[29]) {
  static constexpr char kTemplate[] = "Runtime error     at 00000000";
  static_assert(sizeof(kTemplate) == kReportLength + 1);
  std::memcpy(out, kTemplate, kReportLength);
  // The number is right-aligned so that its last digit is the 17th character.
  int pos = kNumberLast;
  unsigned magnitude = static_cast<unsigned>(code);
  do {
    out[pos--] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && pos >= kNumberFirst);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int k = 0; k < kSiteDigits; ++k) out[kSiteLast - k] = kHex[(site >> (4 * k)) & 0xF];
}

}  // namespace odls
