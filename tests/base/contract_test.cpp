// The contract check (base/contract.h) as the build configures it: where
// invariants are checked, a failed condition ends the process with its
// place on standard error; elsewhere (Release) the condition is compiled
// out and never evaluated.
#include "base/contract.h"

#include <gtest/gtest.h>

namespace odls {
namespace {

TEST(Contract, AFailedConditionEndsTheProcessWhereChecked) {
  int evaluated = 0;
  const auto fails = [&] {
    ++evaluated;
    return false;
  };
  if constexpr (kCheckInvariants) {
    EXPECT_DEATH(ODLS_ASSERT(fails()), "contract_test.cpp:[0-9]+: contract failed: fails\\(\\)");
    int held = 0;
    ODLS_ASSERT(++held == 1);  // a condition that holds is evaluated once
    EXPECT_EQ(held, 1);
  } else {
    ODLS_ASSERT(fails());
    EXPECT_EQ(evaluated, 0);
  }
}

}  // namespace
}  // namespace odls
