// The names of parts (--part RES/MOD, the "part" of a part file's header)
// by the one number rule: leading zeros read as decimal, never octal; no
// sign, blank or base prefix; nothing past INT_MAX.
#include "io/part.h"

#include <gtest/gtest.h>

#include <string>

namespace odls::io {
namespace {

TEST(PartNames, ReadByTheOneNumberRule) {
  const struct {
    const char* text;
    bool ok;
    int res, mod;
  } cases[] = {
      {"0/1", true, 0, 1},
      {"3/16", true, 3, 16},
      {"010/012", true, 10, 12},  // decimal, not octal (8/10)
      {"08/09", true, 8, 9},      // no octal digit error
      {"2147483646/2147483647", true, 2147483646, 2147483647},
      {"0/2147483648", false, 0, 0},  // past INT_MAX
      {"0/18446744073709551616", false, 0, 0},
      {"+1/2", false, 0, 0},
      {"1/0x2", false, 0, 0},
      {" 1/2", false, 0, 0},
      {"1/2 ", false, 0, 0},
      {"-1/2", false, 0, 0},
      {"2/2", false, 0, 0},
      {"0/0", false, 0, 0},
      {"/2", false, 0, 0},
      {"1/", false, 0, 0},
      {"1", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    TPart part{5, 7};
    EXPECT_EQ(ParsePart(c.text, part), c.ok);
    if (c.ok) {
      EXPECT_EQ(part.Res, c.res);
      EXPECT_EQ(part.Mod, c.mod);
      EXPECT_EQ(ParsePart(PartText(part), part), true);
    } else {
      EXPECT_EQ(part.Res, 5);  // untouched
      EXPECT_EQ(part.Mod, 7);
    }
  }
}

}  // namespace
}  // namespace odls::io
