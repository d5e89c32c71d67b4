// The sorted list writer: whatever the bound on the lines held, the file is
// every line added, sorted, and no run file is left behind.
#include "io/sorted_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace odls::census::app {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(SortedList, RunsMergeIntoOneSortedFile) {
  std::mt19937 random(20261224);
  const std::string dir =
      ::testing::TempDir() + "odls-census-list-" + std::to_string(std::random_device()());
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) {
    std::string line;
    for (int k = 0; k < 1 + static_cast<int>(random() % 6); ++k) {
      line += static_cast<char>('0' + random() % 3);
    }
    lines.push_back(line);  // duplicates and prefixes of each other among them
  }
  std::vector<std::string> sorted = lines;
  std::sort(sorted.begin(), sorted.end());
  std::string expected;
  for (const std::string& line : sorted) expected += line + "\n";
  const std::string path = dir + "/list.txt";
  for (std::size_t bound : {1, 2, 7, 64, 199, 200, 1000}) {
    TSortedList list(path, bound);
    std::string error;
    for (const std::string& line : lines) ASSERT_TRUE(list.Add(line, error)) << error;
    ASSERT_TRUE(list.Finish(error)) << error;
    EXPECT_EQ(Read(path), expected) << "bound " << bound;
    EXPECT_FALSE(Exists(path + ".run0")) << "bound " << bound;
  }
  {
    TSortedList empty(path, 4);
    std::string error;
    ASSERT_TRUE(empty.Finish(error));
    EXPECT_EQ(Read(path), "");
  }
  {
    // Not finished: its runs go with it.
    TSortedList dropped(path, 2);
    std::string error;
    for (const std::string& line : lines) ASSERT_TRUE(dropped.Add(line, error));
    EXPECT_TRUE(Exists(path + ".run0"));
  }
  EXPECT_FALSE(Exists(path + ".run0"));
  TSortedList nowhere(dir + "/no/such/folder/list.txt", 2);
  std::string error;
  EXPECT_TRUE(nowhere.Add("1", error));
  EXPECT_FALSE(nowhere.Add("0", error));
  EXPECT_EQ(error, dir + "/no/such/folder/list.txt.run0: cannot be written");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace odls::census::app
