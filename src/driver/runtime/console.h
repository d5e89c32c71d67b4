// The console runtime: text output and integer input on the standard handles,
// the input/output status and the run-time error stop.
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
// stop with number (status AND 255).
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
// the console thread, see the worker threads below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/runtime/source_location.h"

namespace odls {

// Output operations.
void WriteText(std::string_view text);         // bytes as they stand
void WriteInt(std::int32_t value);             // "-" for negatives, no "+", no leading zeros
void WriteInt(std::int32_t value, int width);  // right-aligned by blanks, never cut
void WriteReal(long double value, int width, int decimals);  // see FormatReal (real.h)
void WriteLineEnd();                                         // CR LF
void EndStatement();                                         // statement-end flush
void FlushOutput();                                          // buffer out now (at exit)

// Input operations.
std::int32_t ReadInt();  // reading the choice: 0 at the end of input; 106 on a bad number
void SkipLine();         // discards through the next LF (a lone CR does not end a line)

int IoStatus();
// Stops with run-time error (status AND 255) when the status is not 0.
void IoCheck(SourceLocation where = SourceLocation::current());

// The run-time error stop: buffered output out first, then the 29-character
// report "Runtime error NNN at XXXXXXXX" + CR LF written straight to standard
// output, then the process ends with exit code `code` (1..255).  The hex
// digits identify the raising site (a hash of its file name and line), stable
// for a given build.
[[noreturn]] void RunError(int code, SourceLocation where = SourceLocation::current());

// ---- Worker threads -------------------------------------------------------
// A thread that has called BecomeWorkerThread() never touches the console.
// RunError on such a thread (memory exhausted in a worker) records the error
// as pending (the first one raised wins), calls the waker given to
// SetRunErrorWaker, and then blocks until the process ends.  The console
// thread, woken, takes the error over with RaisePendingRunError: its own
// buffered output goes out in order, then the one report, as RunError does.
// The waker must not allocate and must make every wait of the console
// thread on the workers end (it is set while no worker runs).
using TWakeFn = void (*)(void* context);
void BecomeWorkerThread();
void SetRunErrorWaker(TWakeFn wake, void* context);  // nullptr: none
bool RunErrorPending();
void RaisePendingRunError();  // stops with the pending error; returns when there is none

// The exact report text for a code and site id (no line end); for tests.
void FormatRunErrorReport(int code, std::uint32_t site, char out[29]);
std::uint32_t SiteId(const SourceLocation& where);

// ---- Hooks for tests and fuzzers --------------------------------------------
// The console normally talks to the platform layer.  These replace its byte
// source and sink and reset all console state (buffers, status, end-of-input).
using TReadFn = std::ptrdiff_t (*)(std::uint8_t* buf, std::size_t n, int* error);
using TWriteFn = bool (*)(const std::uint8_t* buf, std::size_t n, int* error);
// outputIsOpen = false: standard output cannot be opened (status 105 at the
// first write operation, the writer is never called).
void ConsoleReset(TReadFn reader, TWriteFn writer, bool outputIsConsole, bool outputIsOpen = true);
void ConsoleResetToPlatform();
// Number of input bytes consumed so far (read and not left unread).
std::size_t InputBytesConsumed();

}  // namespace odls
