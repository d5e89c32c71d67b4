// ODLS_ASSERT(condition): a contract of the code, checked where
// kCheckInvariants is true: debug builds (no NDEBUG) and builds that define
// ODLS_CHECK_INVARIANTS (the sanitizer build).  There a failed condition is
// written with its place to standard error and the process aborts, which
// the test runner reports as a crash.  Other builds (Release) compile the
// condition out, so it must have no side effects.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace odls {

#if defined(ODLS_CHECK_INVARIANTS) || !defined(NDEBUG)
inline constexpr bool kCheckInvariants = true;
#else
inline constexpr bool kCheckInvariants = false;
#endif

[[noreturn]] inline void ContractFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: contract failed: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace odls

#define ODLS_ASSERT(condition)                                                  \
  do {                                                                          \
    if constexpr (::odls::kCheckInvariants) {                                   \
      if (!(condition)) ::odls::ContractFailed(#condition, __FILE__, __LINE__); \
    }                                                                           \
  } while (false)
