// The parts of the run-file library that no program's test pins alone: the
// draw of --verify and the parts of a merge.
#include "io/run_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace odls::io {
namespace {

// K of N distinct indexes below N, ascending, all of them from K = N on,
// and the same on every call: a merge run twice reruns the same units.
TEST(RunFileDraw, DrawsKDistinctIndexesTheSameEveryTime) {
  for (std::size_t count = 0; count <= 70; ++count) {
    for (std::size_t k = 0; k <= count + 1; ++k) {
      const std::vector<std::size_t> drawn = DrawForVerify(count, k);
      ASSERT_EQ(drawn.size(), std::min(k, count)) << count << " " << k;
      const std::set<std::size_t> distinct(drawn.begin(), drawn.end());
      EXPECT_EQ(distinct.size(), drawn.size()) << count << " " << k;
      EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end())) << count << " " << k;
      if (!drawn.empty()) {
        EXPECT_LT(drawn.back(), count) << count << " " << k;
      }
      EXPECT_EQ(DrawForVerify(count, k), drawn) << count << " " << k;
    }
  }
  // Not just the first units: over the 64 units of a census of pairs, the
  // default draw lands past the first two.
  EXPECT_NE(DrawForVerify(64, kMergeVerifyUnits), (std::vector<std::size_t>{0, 1}));
}

TEST(RunFileParts, EveryPartOfOneModOnce) {
  const struct {
    const char* name;
    std::vector<TPart> parts;
    std::string error;    // of the first Add refused
    std::string missing;  // once all are added
  } cases[] = {
      {"all", {{1, 2}, {0, 2}}, "", ""},
      {"one missing", {{0, 3}, {2, 3}}, "", "1/3"},
      {"two missing", {{1, 4}}, "", "0/4, 2/4, 3/4"},
      {"again", {{0, 2}, {1, 2}, {0, 2}}, "f2: part 0/2 again (also f0)", ""},
      {"another MOD", {{0, 2}, {1, 3}}, "f1: part 1/3, f0 is part 0/2: not parts of one run", ""},
  };
  for (const auto& c : cases) {
    TPartSet set;
    std::string error;
    bool added = true;
    for (std::size_t i = 0; i < c.parts.size() && added; ++i) {
      added = set.Add(c.parts[i], "f" + std::to_string(i), error);
    }
    EXPECT_EQ(error, c.error) << c.name;
    if (!c.error.empty()) continue;
    EXPECT_EQ(set.Missing(), c.missing) << c.name;
  }
  // In RES order, each the position of its Add.
  TPartSet set;
  std::string error;
  ASSERT_TRUE(set.Add({2, 3}, "a", error));
  ASSERT_TRUE(set.Add({0, 3}, "b", error));
  ASSERT_TRUE(set.Add({1, 3}, "c", error));
  EXPECT_EQ(set.ByRes(), (std::vector<std::size_t>{1, 2, 0}));
}

}  // namespace
}  // namespace odls::io
