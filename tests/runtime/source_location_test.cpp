// The run-time error stop names the site that raised it through a defaulted
// SourceLocation argument; with clang 14 and libstdc++ 12 that class
// comes from the runtime's own header.  Either way, the default must record
// the caller's file and line, not the callee's or the header's.
#include "runtime/source_location.h"

#include <gtest/gtest.h>

#include <string>

namespace odls {
namespace {

SourceLocation Caller(SourceLocation where = SourceLocation::current()) { return where; }

TEST(SourceLocationTest, TheDefaultArgumentRecordsTheCallersSite) {
  const int firstLine = __LINE__ + 1;
  const SourceLocation first = Caller();
  const SourceLocation second = Caller();
  EXPECT_EQ(first.line(), static_cast<std::uint_least32_t>(firstLine));
  EXPECT_EQ(second.line(), first.line() + 1);
  EXPECT_EQ(std::string(first.file_name()), std::string(__FILE__));
  // The standard class may decorate the name; the plain one has just this.
  EXPECT_NE(std::string(first.function_name()).find("TestBody"), std::string::npos)
      << first.function_name();
}

TEST(SourceLocationTest, CurrentInPlaceRecordsItsOwnLine) {
  const SourceLocation here = SourceLocation::current();
  const int line = __LINE__ - 1;
  EXPECT_EQ(here.line(), static_cast<std::uint_least32_t>(line));
  EXPECT_EQ(SourceLocation().line(), 0u);
}

}  // namespace
}  // namespace odls
