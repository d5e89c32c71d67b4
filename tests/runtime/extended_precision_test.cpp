// All real arithmetic runs with the 64-bit significand.  On 32-bit x86 the x87
// precision control is per thread and a thread started by Windows begins at
// 53 bits; SetExtendedPrecision puts it back.
#include <gtest/gtest.h>

#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "runtime/real.h"

namespace {

// 1 + 2^-63 is representable only with a 64-bit significand; at 53 bits the
// sum rounds back to 1.  volatile keeps the compiler from folding it.
bool SumKeepsSixtyFourBits() {
  volatile long double one = 1.0L;
  volatile long double tiny = 1.0L / 9223372036854775808.0L;  // 2^-63
  long double sum = one + tiny;
  return sum != one;
}

TEST(ExtendedPrecision, MainThreadHasSixtyFourBitSignificand) {
  EXPECT_TRUE(SumKeepsSixtyFourBits());
}

TEST(ExtendedPrecision, ThreadGetsSixtyFourBitsAfterSetExtendedPrecision) {
  bool keeps = false;
  std::thread worker([&keeps] {
    odls::SetExtendedPrecision();
    keeps = SumKeepsSixtyFourBits();
  });
  worker.join();
  EXPECT_TRUE(keeps);
}

#ifdef _WIN32
// A thread made by CreateThread starts at 53 bits (the std::thread of the
// mingw runtime resets the unit itself, a bare Win32 thread does not).
DWORD WINAPI BareThreadBody(LPVOID result) {
  odls::SetExtendedPrecision();
  *static_cast<bool*>(result) = SumKeepsSixtyFourBits();
  return 0;
}

TEST(ExtendedPrecision, BareWin32ThreadGetsSixtyFourBits) {
  bool keeps = false;
  HANDLE thread = CreateThread(nullptr, 0, BareThreadBody, &keeps, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_TRUE(keeps);
}
#endif

// SetExtendedPrecision changes only the precision: rounding stays to nearest
// with ties to even (1 + 3 * 2^-64 rounds up to 1 + 2^-62, 1 + 2^-64 to 1).
TEST(ExtendedPrecision, RoundingStaysToNearestEven) {
  std::thread worker([] {
    odls::SetExtendedPrecision();
    volatile long double one = 1.0L;
    volatile long double ulpHalf = 1.0L / 18446744073709551616.0L;  // 2^-64
    EXPECT_EQ(one + ulpHalf, one);
    EXPECT_NE(one + 3 * ulpHalf, one);
    EXPECT_EQ(one + 3 * ulpHalf, one + 4 * ulpHalf);
  });
  worker.join();
}

}  // namespace
