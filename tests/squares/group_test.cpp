// The group of an order and its conjugacy classes, against brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

#include "census/census.h"
#include "census/checker.h"

namespace odls::census {
namespace {

using Lines = std::set<std::set<int>>;

// Cells are numbered row-major, so (i, j) is i * n + j. A set of sets ignores the order of cells
// and merges equal lines: order 3 gives 8 lines, while at order 1 the row, the column and both
// diagonals are one.
Lines LinesOf(int n) {
  Lines lines;
  std::set<int> diag, anti;
  for (int i = 0; i < n; ++i) {
    std::set<int> row, col;
    for (int j = 0; j < n; ++j) {
      row.insert(i * n + j);
      col.insert(j * n + i);
    }
    lines.insert(row);
    lines.insert(col);
    diag.insert(i * n + i);
    anti.insert(i * n + n - 1 - i);
  }
  lines.insert(diag);
  lines.insert(anti);
  return lines;
}

// Sends cell x to map[x] and looks each image up among the lines. For a permutation this is enough
// for "onto": distinct lines have distinct images, so none can be missed. The map needs an entry
// for every cell of the lines.
bool MapsLinesOntoLines(const std::vector<int>& map, const Lines& lines) {
  for (const auto& line : lines) {
    std::set<int> image;
    for (int x : line) image.insert(map[x]);
    if (lines.count(image) == 0) return false;
  }
  return true;
}

TEST(CensusGroup, SizesFollowTheFormulaAndEveryMemberKeepsTheLines) {
  // Indexed by the order. Entry 0 only fills the place, and the table ends at order 10, so a
  // larger kMaxOrder needs more entries.
  const std::uint64_t expected[] = {0, 1, 8, 8, 32, 32, 192, 192, 1536, 1536, 15360};
  for (int n = 1; n <= kMaxOrder; ++n) {
    const auto& g = LineKeepingSchemes(n);
    EXPECT_EQ(g.size(), expected[n]) << "n = " << n;
    if (n >= 2) {  // at n = 1 the four forms are one map
      const int m = n / 2;
      // 4 * 2 * 4 * ... * 2m. Order 8 has m = 4 and gives 4 * 2 * 4 * 6 * 8 = 1536; order 9 has
      // the same m and so the same size.
      std::uint64_t formula = 4;
      for (int i = 1; i <= m; ++i) formula *= 2 * i;
      EXPECT_EQ(g.size(), formula) << "n = " << n;
    }
    // The identity 0, 1, 2, ... is the least permutation in lexicographic order, so it leads the
    // sorted list.
    EXPECT_EQ(g.front(), IdentityScheme(n));
    const Lines lines = LinesOf(n);
    std::set<std::vector<int>> distinct;
    for (const TScheme& p : g) {
      ASSERT_TRUE(IsPermutation(p));
      ASSERT_TRUE(MapsLinesOntoLines(testing::PlainMap(p), lines)) << "n = " << n;
      distinct.insert(testing::PlainMap(p));
    }
    // The sort check below would accept equal neighbours, so repeats are ruled out here.
    EXPECT_EQ(distinct.size(), g.size());
    EXPECT_TRUE(std::is_sorted(g.begin(), g.end(),
                               [](const TScheme& a, const TScheme& b) { return a.To < b.To; }));
  }
}

// Order 3: every permutation of the cells that keeps the lines is in the
// group.  At order 2 any two cells form a line, so all 24 permutations keep
// the lines; the group is the 8 maps of the construction among them.
TEST(CensusGroup, SmallOrdersHoldEveryLineKeepingPermutation) {
  for (int n : {2, 3}) {
    const Lines lines = LinesOf(n);
    std::vector<int> map(static_cast<std::size_t>(n * n));
    // next_permutation visits every arrangement only when it starts from the ascending one; at
    // order 3 that is 9! = 362880 maps.
    std::iota(map.begin(), map.end(), 0);
    std::set<std::vector<int>> keeping;
    do {
      if (MapsLinesOntoLines(map, lines)) keeping.insert(map);
    } while (std::next_permutation(map.begin(), map.end()));
    std::set<std::vector<int>> group;
    for (const TScheme& p : LineKeepingSchemes(n)) group.insert(testing::PlainMap(p));
    if (n == 3) {
      EXPECT_EQ(group, keeping);
    } else {
      EXPECT_EQ(keeping.size(), 24u);
      EXPECT_TRUE(std::includes(keeping.begin(), keeping.end(), group.begin(), group.end()));
    }
  }
}

TEST(CensusGroup, IsClosedUnderCompositionAndInverse) {
  // The fixed seed makes the engine's sequence repeat from run to run. The pairs are sampled, as
  // order 10 alone has 15360^2 of them, about 236 million.
  std::mt19937 random(15);
  for (int n = 1; n <= kMaxOrder; ++n) {
    const auto& g = LineKeepingSchemes(n);
    std::uniform_int_distribution<std::size_t> pick(0, g.size() - 1);
    for (int trial = 0; trial < 200; ++trial) {
      const TScheme& a = g[pick(random)];
      const TScheme& b = g[pick(random)];
      EXPECT_GE(SchemeIndex(Compose(a, b)), 0) << "n = " << n;
      EXPECT_GE(SchemeIndex(Inverse(a)), 0) << "n = " << n;
      EXPECT_EQ(Compose(a, Inverse(a)), IdentityScheme(n));
    }
  }
}

TEST(CensusGroup, LineKeepingIsRecognised) {
  // Starts at 3 because at order 2 the swap below is the transpose itself, which keeps the lines.
  for (int n = 3; n <= kMaxOrder; ++n) {
    EXPECT_TRUE(KeepsLines(TransposeScheme(n)));
    EXPECT_TRUE(KeepsLines(AntiTransposeScheme(n)));
    EXPECT_TRUE(KeepsLines(MirrorScheme(n)));
    TScheme swapped = IdentityScheme(n);
    // At order 3 the top row {0, 1, 2} becomes {0, 3, 2}, which is no line.
    std::swap(swapped.To[1], swapped.To[n]);  // (0, 1) <-> (1, 0) alone
    EXPECT_TRUE(IsPermutation(swapped));
    EXPECT_FALSE(KeepsLines(swapped));
    EXPECT_EQ(SchemeIndex(swapped), -1);
    EXPECT_EQ(SchemeClassOf(swapped), -1);
    TScheme broken = swapped;
    // Cells 0 and 1 now both go to n, and nothing goes to 0.
    broken.To[0] = broken.To[1];
    EXPECT_FALSE(IsPermutation(broken));
  }
}

// The classes against conjugation done in full: every member in exactly
// one class, the class of each member reached from its representative, the
// centraliser counted directly, the representative the least member.
TEST(CensusGroup, ClassesAreTheConjugacyClasses) {
  for (int n = 1; n <= 8; ++n) {
    const auto& g = LineKeepingSchemes(n);
    const auto& classes = SchemeClasses(n);
    std::uint64_t total = 0;
    // -1 marks a member that no class has claimed yet.
    std::vector<int> classOf(g.size(), -1);
    for (const TSchemeClass& cls : classes) {
      std::set<std::vector<int>> members;
      for (const TScheme& h : g) {
        // Different h can give the same conjugate, and the set keeps it once. For the transpose at
        // order 8, the 1536 choices of h give 2 members, 768 times each.
        members.insert(testing::PlainMap(Compose(Compose(Inverse(h), cls.Representative), h)));
      }
      EXPECT_EQ(members.size(), cls.Size) << "n = " << n << " class " << cls.Index;
      for (const auto& member : members) {
        TScheme p;
        p.Order = n;
        std::copy(member.begin(), member.end(), p.To.begin());
        const int i = SchemeIndex(p);
        // Has to stop the test here, since i indexes classOf next.
        ASSERT_GE(i, 0);
        // Still unclaimed, so no two classes share a member; with the total checked after the
        // loop, the classes cover the group.
        EXPECT_EQ(classOf[i], -1);
        classOf[i] = cls.Index;
        EXPECT_EQ(SchemeClassOf(p), cls.Index);
        EXPECT_GE(i, SchemeIndex(cls.Representative));  // the least member
        EXPECT_EQ(FixedCells(p), cls.Fixed);
        EXPECT_EQ(CycleType(p), cls.CycleType);
      }
      std::uint64_t commuting = 0;
      for (const TScheme& h : g) {
        commuting += Compose(h, cls.Representative) == Compose(cls.Representative, h);
      }
      EXPECT_EQ(commuting, cls.Centraliser);
      EXPECT_EQ(cls.Size * cls.Centraliser, g.size());
      total += cls.Size;
    }
    EXPECT_EQ(total, g.size());
    for (std::size_t k = 1; k < classes.size(); ++k) {
      EXPECT_LT(SchemeIndex(classes[k - 1].Representative), SchemeIndex(classes[k].Representative));
    }
    // Mirror, transpose, mirror again is the anti-transpose, so the two are conjugate.
    EXPECT_EQ(SchemeClassOf(TransposeScheme(n)), SchemeClassOf(AntiTransposeScheme(n)));
  }
}

TEST(CensusGroup, OrderEightHas62ClassesOf55WithAtMostEightFixedCells) {
  const auto& classes = SchemeClasses(8);
  EXPECT_EQ(classes.size(), 62u);
  EXPECT_EQ(std::count_if(classes.begin(), classes.end(),
                          [](const TSchemeClass& c) { return c.Fixed <= 8; }),
            55);
  const TSchemeClass& transpose = classes[SchemeClassOf(TransposeScheme(8))];
  // The 8 diagonal cells stay fixed and the other 56 change places in 28 pairs.
  EXPECT_EQ(transpose.CycleType, "1^8 2^28");
  EXPECT_EQ(transpose.Size, 2u);
  EXPECT_EQ(transpose.Centraliser, 768u);
  // The identity is conjugate only to itself and is the least member of the group, so its class
  // comes first.
  EXPECT_EQ(classes[0].CycleType, "1^64");
}

TEST(CensusGroup, CycleTypesAreWrittenByLength) {
  TScheme p = IdentityScheme(3);
  EXPECT_EQ(CycleType(p), "1^9");
  p.To = {1, 2, 0, 4, 5, 3, 7, 6, 8};  // two 3-cycles, a 2-cycle, a fixed cell
  // Lengths ascend and an exponent of 1 is left out: 1 + 2 + 2 * 3 = 9 cells.
  EXPECT_EQ(CycleType(p), "1 2 3^2");
  EXPECT_EQ(FixedCells(p), 1);
  EXPECT_EQ(CycleType(TransposeScheme(9)), "1^9 2^36");
}

}  // namespace
}  // namespace odls::census
