// The input files: read whole within their bound, or line by line in blocks
// with each line bounded, the same lines whatever the block boundaries.
#include "io/input_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace odls::io {
namespace {

class InputFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    std::ofstream(Path_, std::ios::binary) << text;
    return Path_;
  }
  void TearDown() override { std::remove(Path_.c_str()); }

  // The lines TInputLines gives, and the error it ends with.
  std::vector<std::string> Lines(const std::string& text, std::string& error) {
    TInputLines in;
    error.clear();
    std::vector<std::string> lines;
    if (!in.Open(Write(text), error)) return lines;
    for (std::string line; in.Next(line, error);) {
      lines.push_back(line);
      EXPECT_EQ(in.Number(), static_cast<int>(lines.size()));
    }
    return lines;
  }

  // One file per test and run: the tests run at once, each in a process of
  // its own, and so may other builds' runs of them.
  std::string Path_ = ::testing::TempDir() + "odls-census-input-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                      std::to_string(std::random_device()()) + ".txt";
};

TEST_F(InputFile, LinesAreTheSameAcrossBlockBoundaries) {
  // Lines of every length around the 64 KiB block, so that newlines fall on
  // either side of its end and a line spans two or more blocks.
  for (std::size_t first : {0u, 1u, 65534u, 65535u, 65536u, 65537u, 200000u}) {
    const std::vector<std::string> want{std::string(first, 'a'), "", "b\r", std::string(70000, 'c'),
                                        "d"};
    std::string text;
    for (const std::string& line : want) text += line + "\n";
    std::string error;
    EXPECT_EQ(Lines(text, error), want) << first;
    EXPECT_EQ(error, "");
    // The last line without its newline.
    text.pop_back();
    EXPECT_EQ(Lines(text, error), want) << first;
    EXPECT_EQ(error, "");
  }
  std::string error;
  EXPECT_TRUE(Lines("", error).empty());
  EXPECT_EQ(error, "");
}

TEST_F(InputFile, ALineLongerThanTheBoundIsAFaultOfItsLine) {
  std::string error;
  const std::string longest(kMaxLineBytes, '7');
  EXPECT_EQ(Lines("1\n" + longest + "\n2", error), (std::vector<std::string>{"1", longest, "2"}));
  EXPECT_EQ(error, "");
  EXPECT_EQ(Lines("1\n2\n" + longest + "7\n3\n", error), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(error, Path_ + ":3: longer than 1 MiB");
  EXPECT_EQ(Lines(longest + "7", error), std::vector<std::string>{});
  EXPECT_EQ(error, Path_ + ":1: longer than 1 MiB");
}

TEST_F(InputFile, AWholeFileWithinItsBound) {
  std::string text;
  std::string error;
  const std::string some = "0 1 2\r\n3\n" + std::string(100000, ' ');
  ASSERT_TRUE(ReadInputFile(Write(some), text, error)) << error;
  EXPECT_EQ(text, some);
  ASSERT_TRUE(ReadInputFile(Write(""), text, error)) << error;
  EXPECT_EQ(text, "");
  EXPECT_FALSE(ReadInputFile(Path_ + ".none", text, error));
  EXPECT_EQ(error, Path_ + ".none: cannot be read");
  EXPECT_FALSE(ReadInputFile(::testing::TempDir(), text, error));
  EXPECT_EQ(error, ::testing::TempDir() + ": cannot be read");
  TInputLines lines;
  EXPECT_FALSE(lines.Open(Path_ + ".none", error));
  EXPECT_EQ(error, Path_ + ".none: cannot be read");
}

}  // namespace
}  // namespace odls::io
