#include <cstddef>

#include "base/threads.h"
#include "odls/program.h"
#include "runtime/real.h"

namespace {

// The stack of the thread the program runs on: the deepest path (the
// search's entry, the pool's caller, the real formatter under the
// found-square report) takes a few KiB; this leaves room for the library's
// calls and the sanitizers' larger frames.
constexpr std::size_t kProgramStackBytes = std::size_t{1} << 20;

struct TProgramRun {
  int ExitCode = 0;
};

void RunProgramOnThread(void* run) {
  // A new thread may start at a lower x87 precision (32-bit Windows).
  odls::SetExtendedPrecision();
  static_cast<TProgramRun*>(run)->ExitCode = odls::RunProgram();
}

// RunProgram on a thread of its own with a stack of kProgramStackBytes, so
// that the process's stack limit (which sizes the main thread's stack, and
// may be a few KiB) plays no part; the calling thread only waits.  When no
// such thread can start, RunProgram runs on the calling thread, as if the
// thread had never been tried.  The thread computes its reals as the main
// thread does (extended precision, rounding to nearest).
int RunProgramOnItsOwnStack() {
  TProgramRun run;
  odls::platform::TThread* thread =
      odls::platform::StartThread(RunProgramOnThread, &run, kProgramStackBytes);
  if (thread == nullptr) return odls::RunProgram();
  odls::platform::JoinThread(thread);
  return run.ExitCode;
}

}  // namespace

int main() { return RunProgramOnItsOwnStack(); }
