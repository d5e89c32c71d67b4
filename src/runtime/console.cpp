#include "runtime/console.h"

#include <cstring>

#include "runtime/platform.h"
#include "runtime/real.h"
#include "runtime/run_error.h"
#include "runtime/run_errors.h"

namespace odls {
namespace {

// 4 KiB blocks to a file or pipe: big enough that a search's reports go out
// in few writes, small enough that a reader sees progress.
constexpr std::size_t kOutputCapacity = 4096;
constexpr std::size_t kInputCapacity = 4096;
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::size_t kNumberRunLimit = 32;
// Bytes 0x00..0x20 (blank, tab, CR, LF, the other control characters) come
// before a number and end it.
constexpr int kLastBlank = 0x20;

std::ptrdiff_t PlatformRead(std::uint8_t* buf, std::size_t n, int* error) {
  if (!platform::StdinIsOpen()) {
    *error = kErrorInputNotOpen;
    return -1;
  }
  const platform::TIoResult r = platform::ReadStdin(buf, n);
  *error = r.error;
  return r.error != 0 ? -1 : r.bytes;
}

bool PlatformWrite(const std::uint8_t* buf, std::size_t n, int* error) {
  if (!platform::StdoutIsOpen()) {
    *error = kErrorOutputNotOpen;
    return false;
  }
  const platform::TIoResult r = platform::WriteStdout(buf, n);
  *error = r.error;
  return r.error == 0;
}

// The console's state, with the status and the consumed count in gTally
// (console.h).  Input: in[inPos..inLen) is read but not yet consumed; once
// inEnd is set every read reports the end of input (it is set by a read of
// no bytes, a read failure, or a 0x1A left unread).
struct TConsole {
  TReadFn read = PlatformRead;
  TWriteFn write = PlatformWrite;
  bool outputIsConsole = false;
  bool outputIsOpen = true;
  std::size_t outLen = 0;
  std::uint8_t out[kOutputCapacity];
  std::size_t inPos = 0;
  std::size_t inLen = 0;
  bool inEnd = false;
  std::uint8_t in[kInputCapacity];
};

TConsole gConsole;
using console_detail::gTally;

void SetStatus(int code) {
  if (gTally.status == 0) gTally.status = code;
}

// Writes the output buffer out whatever the status, so that text written
// before a failure still reaches the output ahead of the error report.
void WriteOutBuffer() {
  if (gConsole.outLen == 0) return;
  int error = 0;
  const bool ok = gConsole.write(gConsole.out, gConsole.outLen, &error);
  gConsole.outLen = 0;
  if (!ok) SetStatus(error);
}

// The run-time error stop's way out (run_error.h): the text written before
// the failure, then the report through the same writer, unbuffered.
void WriteOutBeforeStop(const std::uint8_t* report, std::size_t n) {
  WriteOutBuffer();
  int error = 0;
  gConsole.write(report, n, &error);
}

void PutBytes(const char* bytes, std::size_t n) {
  if (gTally.status != 0) return;
  if (!gConsole.outputIsOpen) {
    SetStatus(kErrorOutputNotOpen);
    return;
  }
  while (n > 0) {
    const std::size_t room = kOutputCapacity - gConsole.outLen;
    const std::size_t take = n < room ? n : room;
    std::memcpy(gConsole.out + gConsole.outLen, bytes, take);
    gConsole.outLen += take;
    bytes += take;
    n -= take;
    if (gConsole.outLen == kOutputCapacity) {
      WriteOutBuffer();
      if (gTally.status != 0) return;
    }
  }
}

// The next input byte without consuming it, or -1 at the end of input.
int PeekByte() {
  if (gConsole.inEnd) return -1;
  if (gConsole.inPos == gConsole.inLen) {
    int error = 0;
    const std::ptrdiff_t got = gConsole.read(gConsole.in, kInputCapacity, &error);
    if (got <= 0) {
      if (got < 0) SetStatus(error);
      gConsole.inEnd = true;
      return -1;
    }
    gConsole.inPos = 0;
    gConsole.inLen = static_cast<std::size_t>(got);
  }
  const std::uint8_t b = gConsole.in[gConsole.inPos];
  if (b == kCtrlZ) {
    gConsole.inEnd = true;  // 0x1A stays unread: every later read ends here too
    return -1;
  }
  return b;
}

void ConsumeByte() {
  ++gConsole.inPos;
  ++gTally.consumed;
}

int HexDigit(std::uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

// Parses a whole run as an integer: [+|-] decimal in the 32-bit range, or
// [+|-] ($ | x | X | 0x | 0X) hex digits fitting 32 bits, taken as a 32-bit
// pattern and then negated by a leading "-".
bool ParseNumber(const std::uint8_t* s, std::size_t len, std::int32_t& value) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < len && (s[pos] == '+' || s[pos] == '-')) {
    negative = s[pos] == '-';
    ++pos;
  }
  bool hex = false;
  if (pos < len && (s[pos] == '$' || s[pos] == 'x' || s[pos] == 'X')) {
    hex = true;
    ++pos;
  } else if (pos + 1 < len && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X')) {
    hex = true;
    pos += 2;
  }
  if (pos == len) return false;  // a lone sign or prefix
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : 2147483648ull;
  for (; pos < len; ++pos) {
    const int digit = hex ? HexDigit(s[pos]) : (s[pos] >= '0' && s[pos] <= '9' ? s[pos] - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  if (hex) {
    std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
    if (negative) pattern = 0u - pattern;
    value = static_cast<std::int32_t>(pattern);
    return true;
  }
  if (!negative && magnitude > 2147483647ull) return false;
  const std::uint32_t pattern =
      negative ? 0u - static_cast<std::uint32_t>(magnitude) : static_cast<std::uint32_t>(magnitude);
  value = static_cast<std::int32_t>(pattern);
  return true;
}

}  // namespace

console_detail::TTally console_detail::gTally;

void WriteText(std::string_view text) { PutBytes(text.data(), text.size()); }

void WriteInt(std::int32_t value) { WriteInt(value, 0); }

void WriteInt(std::int32_t value, int width) {
  char digits[12];
  int n = 0;
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  for (int pad = width - n; pad > 0; --pad) PutBytes(" ", 1);
  char text[12];
  for (int k = 0; k < n; ++k) text[k] = digits[n - 1 - k];
  PutBytes(text, static_cast<std::size_t>(n));
}

void WriteReal(long double value, int width, int decimals) {
  FormatRealTo(value, width, decimals, PutBytes);
}

void WriteLineEnd() { PutBytes("\r\n", 2); }

void EndStatement() {
  if (gConsole.outputIsConsole) WriteOutBuffer();
}

void FlushOutput() { WriteOutBuffer(); }

std::int32_t ReadInt() {
  if (gTally.status != 0) return 0;
  int b = PeekByte();
  while (b >= 0 && b <= kLastBlank) {
    ConsumeByte();
    b = PeekByte();
  }
  if (b < 0) return 0;  // the end of input before any number: choice 0
  std::uint8_t run[kNumberRunLimit];
  std::size_t len = 0;
  // The run ends at its 32nd byte without looking further: the next byte may
  // not have arrived yet, and reading it could block or fail.
  while (b > kLastBlank) {
    run[len++] = static_cast<std::uint8_t>(b);
    ConsumeByte();
    if (len == kNumberRunLimit) break;
    b = PeekByte();
  }
  std::int32_t value = 0;
  if (!ParseNumber(run, len, value)) {
    SetStatus(kErrorInvalidNumber);
    return 0;
  }
  return value;
}

void SkipLine() {
  if (gTally.status != 0) return;
  for (int b = PeekByte(); b >= 0; b = PeekByte()) {
    ConsumeByte();
    if (b == '\n') return;
  }
}

void IoCheck(SourceLocation where) {
  if (gTally.status == 0) return;
  // The exit code is the low 8 bits of the status; an OS code that is a
  // multiple of 256 must still end with a failure code, never with 0.
  const int code = gTally.status & kErrorCodeMask;
  RunError(code != 0 ? code : kErrorOsCodeLowBitsZero, where);
}

void ConsoleReset(TReadFn reader, TWriteFn writer, bool outputIsConsole, bool outputIsOpen) {
  SetRunErrorOutput(WriteOutBeforeStop);
  gConsole.read = reader;
  gConsole.write = writer;
  gConsole.outputIsConsole = outputIsConsole;
  gConsole.outputIsOpen = outputIsOpen;
  gTally.status = 0;
  gConsole.outLen = 0;
  gConsole.inPos = 0;
  gConsole.inLen = 0;
  gConsole.inEnd = false;
  gTally.consumed = 0;
}

void ConsoleResetToPlatform() {
  platform::InitStdHandles();
  ConsoleReset(PlatformRead, PlatformWrite, platform::StdoutIsConsole(), platform::StdoutIsOpen());
}

}  // namespace odls
