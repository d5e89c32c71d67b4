// The command-line skeleton's number rule and same-file check as units: the
// edges that the programs' end-to-end tests reach only one at a time.
#include "io/cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "support/temp_folder.h"

namespace odls::cli {
namespace {

TEST(CliNumbers, DecimalDigitsAloneUpToTwoToTheSixtyFourMinusOne) {
  const struct {
    const char* Text;
    TNumber Read;
    // Value is compared only where Read is kOk. In the refused rows its 0 is a filler, since the
    // loop expects the starting value there.
    std::uint64_t Value;
  } cases[] = {
      {"0", TNumber::kOk, 0},
      {"010", TNumber::kOk, 10},  // never octal
      {"08", TNumber::kOk, 8},
      {"0000000000000000000000000000000000042", TNumber::kOk, 42},
      {"18446744073709551615", TNumber::kOk, UINT64_MAX},
      {"018446744073709551615", TNumber::kOk, UINT64_MAX},
      {"18446744073709551616", TNumber::kTooLarge, 0},
      {"99999999999999999999", TNumber::kTooLarge, 0},
      {"184467440737095516150", TNumber::kTooLarge, 0},
      {"", TNumber::kNotDecimal, 0},
      {"+4", TNumber::kNotDecimal, 0},
      {"-4", TNumber::kNotDecimal, 0},
      {" 4", TNumber::kNotDecimal, 0},
      {"4 ", TNumber::kNotDecimal, 0},
      {"0x4", TNumber::kNotDecimal, 0},
      {"4e1", TNumber::kNotDecimal, 0},
  };
  for (const auto& c : cases) {
    // 7 is the Value of no row, so it shows whether ReadDecimal wrote to its argument: an accepted
    // "0" must turn it into 0, a refused "+4" must leave it at 7.
    std::uint64_t value = 7;
    EXPECT_EQ(ReadDecimal(c.Text, value), c.Read) << "'" << c.Text << "'";
    EXPECT_EQ(value, c.Read == TNumber::kOk ? c.Value : 7) << "'" << c.Text << "'";
  }
}

// The transform hands CLI11 plain digits, or says why not.
TEST(CliNumbers, TheTransformGivesPlainDigitsOrItsMessage) {
  const CLI::Validator order = Decimal(1, 10);
  // With the full 64-bit range the faults are worded differently from those of a narrow range:
  // "-1" is here no number of digits, while order reports "-3" as outside 1 to 10, and a number
  // past the maximum gets "at most" instead of a range.
  const CLI::Validator seed = Decimal(0, UINT64_MAX);
  const struct {
    const CLI::Validator* Check;
    std::string Text;
    std::string Message;  // "" when taken
    std::string Handed;   // the text CLI11 then reads
  } cases[] = {
      {&order, "010", "", "10"},
      {&order, "08", "", "8"},
      {&order, "11", "Value 11 not in range 1 to 10", ""},
      {&order, "0", "Value 0 not in range 1 to 10", ""},
      {&order, "-3", "Value -3 not in range 1 to 10", ""},
      {&order, "99999999999999999999", "Value 99999999999999999999 not in range 1 to 10", ""},
      {&order, "+4", "'+4' is not a number of decimal digits", ""},
      {&order, "x", "'x' is not a number of decimal digits", ""},
      {&seed, "0018446744073709551615", "", "18446744073709551615"},
      {&seed, "18446744073709551616",
       "'18446744073709551616' is out of range: at most 18446744073709551615", ""},
      {&seed, "-1", "'-1' is not a number of decimal digits", ""},
  };
  for (const auto& c : cases) {
    // The validator rewrites the string it is given, so it needs a copy that is not const; "010"
    // becomes "10" in place.
    std::string text = c.Text;
    EXPECT_EQ((*c.Check)(text), c.Message) << c.Text;
    if (c.Message.empty()) {
      EXPECT_EQ(text, c.Handed) << c.Text;
    }
  }
}

class CliFiles : public test::TTempFolderTest {};

TEST_F(CliFiles, OneFileUnderAnyNameTwoFilesApart) {
  // Both files hold the same byte, so a comparison by content would wrongly join a and b in the
  // check further down.
  const std::string a = Write("a", "x");
  Write("b", "x");
  ASSERT_EQ(symlink(a.c_str(), Path("link").c_str()), 0);
  // A hard link is a second name for the same inode, with no link to follow: neither comparing the
  // paths nor resolving symbolic links would show that it is a.
  ASSERT_EQ(link(a.c_str(), Path("hard").c_str()), 0);
  EXPECT_TRUE(SameFile(a, a));
  EXPECT_TRUE(SameFile(a, Dir_ + "/./a"));
  EXPECT_TRUE(SameFile(Path("link"), a));
  EXPECT_TRUE(SameFile(a, Path("hard")));
  EXPECT_FALSE(SameFile(a, Path("b")));
  // Not there yet: one path once spelled out, else two.
  EXPECT_TRUE(SameFile(Path("new"), Dir_ + "/../" + Dir_.substr(Dir_.rfind('/') + 1) + "/new"));
  EXPECT_FALSE(SameFile(Path("new"), Path("new2")));
  EXPECT_FALSE(SameFile(Path("new"), a));
  // The "-" entry must be passed over without ending the search, so that FILE is still compared.
  // The message quotes the path given for --list, the link, not the file it leads to.
  const TOutcome same = NotAnyOf("--list", Path("link"), {{"-", "-"}, {"FILE", a}});
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->Code, kExitUsage);
  EXPECT_EQ(same->Message, "--list and FILE name one file: " + Path("link"));
  // An empty path stands for an option that names no file and must not count as a match; b and a
  // are two files.
  EXPECT_FALSE(NotAnyOf("--list", Path("b"), {{"FILE", a}, {"--checkpoint", ""}}).has_value());
}

}  // namespace
}  // namespace odls::cli
