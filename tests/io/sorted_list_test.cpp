// The sorted list writer: whatever the bound on the lines held, the file is
// every line added, sorted, and no run file is left behind.
#include "io/sorted_list.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace odls::io {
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

#ifndef _WIN32
// A list that is standard output goes out through it, in runs kept in the
// temporary folder (none can be made beside /dev/stdout).  Standard output
// is sent to a file for the test.
TEST(SortedList, AListToStandardOutputSpillsItsRunsElsewhere) {
  const std::string file =
      ::testing::TempDir() + "odls-census-stdout-" + std::to_string(std::random_device()());
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(saved, 0);
  ASSERT_GE(out, 0);
  ASSERT_EQ(dup2(out, STDOUT_FILENO), STDOUT_FILENO);
  close(out);
  bool added = true;
  bool finished = false;
  bool besideStdout = false;  // a run made in /dev (which root may write)
  std::string error;
  {
    TSortedList list("/dev/stdout", 2);
    for (const char* line : {"3", "1", "4", "1", "5", "9", "2"}) {
      added = added && list.Add(line, error);
    }
    besideStdout = Exists("/dev/stdout.run0");
    finished = added && list.Finish(error);
  }
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_TRUE(added) << error;
  EXPECT_FALSE(besideStdout);
  EXPECT_TRUE(finished) << error;
  EXPECT_EQ(Read(file), "1\n1\n2\n3\n4\n5\n9\n");
  std::filesystem::remove(file);
}
#endif

}  // namespace
}  // namespace odls::io
