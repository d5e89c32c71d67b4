// The console runtime: text output and integer input on the standard handles
// and the input/output status, whose check ends in the run-time error stop
// (run_error.h, the unit below the console).
//
// Model.  Every console statement of the program is a sequence of operations
// followed by EndStatement() and IoCheck():
//
//     WriteText("ODLS found: "); WriteInt(n); WriteLineEnd(); EndStatement(); IoCheck();
//
// The operations never stop the program.  A failure sets the input/output
// status (IoStatus()), which no operation ever clears; while it is non-zero
// every further operation does nothing, so the first failure is the one that
// is reported.  IoCheck() turns a non-zero status into the run-time error
// stop (run_error.h) with number (status AND 255), or 255 when those bits
// are 0 (run_errors.h).
//
// Status values: 104 standard input not open, 105 standard output not open,
// 106 invalid number, otherwise the OS error code of the failed read/write.
// A standard output that is not open sets 105 at the first write operation,
// not when the buffer would be written out, so the check after the first
// write statement stops the program.
//
// Output.  Text goes into an output buffer.  EndStatement() writes it out when
// standard output is a console; to a file or pipe it is written when the
// buffer fills, by FlushOutput() at exit, and before a run-time error report.
// Line ends are always CR LF.
//
// Input.  Buffered; the end of input is a read of no bytes, a broken pipe, or
// the byte 0x1A, which is never consumed, so every later read ends there too.
//
// Not thread-safe: only the console thread (the one that runs the program)
// uses the console.  A run-time error raised on a worker thread is handed to
// the console thread (run_error.h).
//
// The run-time error stop writes the console's buffered text out before its
// report: ConsoleReset hands the stop the console's way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/run_error.h"
#include "runtime/source_location.h"

namespace odls {

// Output operations.
void WriteText(std::string_view text);         // bytes as they stand
void WriteInt(std::int32_t value);             // "-" for negatives, no "+", no leading zeros
void WriteInt(std::int32_t value, int width);  // right-aligned by blanks, never cut
void WriteReal(long double value, int width, int decimals);  // see FormatRealTo (real.h)
void WriteLineEnd();                                         // CR LF
void EndStatement();                                         // statement-end flush
void FlushOutput();                                          // buffer out now (at exit)

// Input operations.
std::int32_t ReadInt();  // reading the choice: 0 at the end of input; 106 on a bad number
void SkipLine();         // discards through the next LF (a lone CR does not end a line)

// The input/output status and the input bytes consumed so far (read and not
// left unread), kept by the operations.  Inline: the program reads the status
// only through IoCheck, so only the tests and fuzzers, which read both, carry
// code for them.
namespace console_detail {
struct TTally {
  int status = 0;
  std::size_t consumed = 0;
};
extern TTally gTally;
}  // namespace console_detail
inline int IoStatus() { return console_detail::gTally.status; }
inline std::size_t InputBytesConsumed() { return console_detail::gTally.consumed; }

// Stops with run-time error (status AND 255) when the status is not 0.
void IoCheck(SourceLocation where = SourceLocation::current());

// ---- Hooks for tests and fuzzers --------------------------------------------
// The console normally talks to the platform layer.  These replace its byte
// source and sink and reset all console state (buffers, status, end-of-input),
// and make the run-time error stop write through the new sink.
using TReadFn = std::ptrdiff_t (*)(std::uint8_t* buf, std::size_t n, int* error);
using TWriteFn = bool (*)(const std::uint8_t* buf, std::size_t n, int* error);
// outputIsOpen = false: standard output cannot be opened (status 105 at the
// first write operation, the writer is never called).
void ConsoleReset(TReadFn reader, TWriteFn writer, bool outputIsConsole, bool outputIsOpen = true);
void ConsoleResetToPlatform();

}  // namespace odls
