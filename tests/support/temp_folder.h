// A fixture for tests that run a program on files: a fresh folder for each
// test (mkdtemp under the test's temporary folder), removed with all it
// holds when the test ends.  POSIX only.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace odls::test {

class TTempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "odls-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir_ = pattern;
  }
  void TearDown() override {
    if (!Dir_.empty()) std::system(("rm -rf '" + Dir_ + "'").c_str());
  }

  std::string Path(const std::string& name) const { return Dir_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string Dir_;
};

}  // namespace odls::test
