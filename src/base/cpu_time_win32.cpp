/*
 * Adds the kernel and user times that Windows keeps for the current thread.
 */
#include <windows.h>

#include "base/cpu_time.h"

namespace odls::platform {

double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user) == 0) return 0;
  const auto ticks = [](const FILETIME& t) {
    // The high half is widened first: shifting a 32-bit value by 32 is undefined.
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;  // in ticks of 100 ns
}

}  // namespace odls::platform
