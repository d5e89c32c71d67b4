// The fixed ODLS table and the random schema builder.
#include "schema/sources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/console_harness.h"
#include "runtime/random.h"
#include "schema/cells.h"
#include "support/text_match.h"

namespace {

using odls::CellPool;
using odls::Schema;

// "" when the schema satisfies S1..S4 with exactly the cells 0..7 fixed.
std::string CheckRowZeroSchema(const Schema& s) {
  std::set<int> images;
  for (int c = 0; c < 64; ++c) {
    if (s[c] < 0 || s[c] > 63) return "entry " + std::to_string(c) + " is " + std::to_string(s[c]);
    images.insert(s[c]);
  }
  if (images.size() != 64) return "not a permutation";
  for (int c = 0; c < 64; ++c) {
    if (s[s[c]] != c) return "not an involution at " + std::to_string(c);
    if ((s[c] == c) != (c < 8)) return "cell " + std::to_string(c) + " fixed wrongly";
  }
  return "";
}

TEST(FixedOdlsSchema, IsAnInvolutionFixingRowZero) {
  const Schema& s = odls::FixedOdlsSchema;
  EXPECT_EQ(CheckRowZeroSchema(s), "");
  EXPECT_EQ(s[8], 45);
  EXPECT_EQ(s[45], 8);
  EXPECT_EQ(s[24], 31);
  EXPECT_EQ(s[31], 24);
  EXPECT_EQ(s[63], 39);
  EXPECT_EQ(s[39], 63);
  const std::vector<std::pair<int, int>> pairs = {
      {8, 45},  {9, 40},  {10, 41}, {11, 44}, {12, 36}, {13, 47}, {14, 20},
      {15, 54}, {16, 46}, {17, 59}, {18, 55}, {19, 34}, {21, 38}, {22, 23},
      {24, 31}, {25, 27}, {26, 29}, {28, 30}, {32, 56}, {33, 42}, {35, 51},
      {37, 52}, {39, 63}, {43, 49}, {48, 53}, {50, 60}, {57, 58}, {61, 62}};
  for (auto [a, b] : pairs) {
    EXPECT_EQ(s[a], b) << a;
    EXPECT_EQ(s[b], a) << b;
  }
}

// A scripted generator: answers from a list, records every n asked for.
std::vector<std::int32_t> gAnswers;
std::vector<std::int32_t> gAsked;
std::int32_t Scripted(std::int32_t n) {
  const std::size_t k = gAsked.size();
  gAsked.push_back(n);
  return k < gAnswers.size() ? gAnswers[k] : 0;
}

// The first draw, one answer of RandomBelow(55) each: cell 8 (slot 0) pairs
// with the cell drawn, and the removals of both move cells from the end of
// the pool into their slots.
struct TFirstDraw {
  const char* Name;
  std::int32_t Answer;              // RandomBelow(55)
  std::int32_t Partner;             // of cell 8
  std::vector<std::int32_t> Slots;  // the pool after the draw, its first 54 slots
};

// Named in the test's listing by its name, not its bytes.
void PrintTo(const TFirstDraw& c, std::ostream* out) { *out << c.Name; }

std::vector<std::int32_t> Cells(std::int32_t first, std::int32_t last) {
  std::vector<std::int32_t> cells;
  for (std::int32_t c = first; c <= last; ++c) cells.push_back(c);
  return cells;
}
std::vector<std::int32_t> Then(std::vector<std::int32_t> a, const std::vector<std::int32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class RandomSchemaFirstDraw : public ::testing::TestWithParam<TFirstDraw> {};

TEST_P(RandomSchemaFirstDraw, PairsCellEightAndRefillsThePool) {
  const TFirstDraw& c = GetParam();
  gAnswers = {c.Answer};
  gAsked.clear();
  Schema s;
  s.fill(-1);
  CellPool pool;
  odls::FillCellPool(pool);
  odls::DrawPartnerPair(s, pool, 0, Scripted);
  EXPECT_EQ(gAsked, std::vector<std::int32_t>{55});
  EXPECT_EQ(s[8], c.Partner);
  EXPECT_EQ(s[c.Partner], 8);
  std::vector<std::int32_t> expected = c.Slots;
  expected.resize(64, -1);
  EXPECT_EQ(std::vector<std::int32_t>(pool.Slots, pool.Slots + 64), expected);
}

const TFirstDraw kFirstDraws[] = {
    // p = 4: cell 12 pairs with cell 8; removing 12 moves 63 into slot 4,
    // removing 8 moves 62 into slot 0.
    {"WorkedFirstDraw", 3, 12, Then(Then({62}, Cells(9, 11)), Then({63}, Cells(13, 61)))},
    // p = L - 1: the drawn cell's removal only clears slot 55.
    {"DrawOfTheLastSlot", 54, 63, Then({62}, Cells(9, 61))},
    // p = L - 2: cell 63 moves into slot 54, then on into slot 0.
    {"DrawOfTheNextToLastSlot", 53, 62, Then({63}, Cells(9, 61))},
};

INSTANTIATE_TEST_SUITE_P(RandomSchema, RandomSchemaFirstDraw, ::testing::ValuesIn(kFirstDraws),
                         [](const ::testing::TestParamInfo<TFirstDraw>& info) {
                           return std::string(info.param.Name);
                         });

TEST(RandomSchema, MakesTwentyEightDrawsAndEmptiesThePool) {
  // Always the last slot: draw k pairs slot 0 with slot L-1.
  for (bool last : {false, true}) {
    gAsked.clear();
    gAnswers.clear();
    for (int k = 0; k < 28; ++k) gAnswers.push_back(last ? 54 - 2 * k : 0);
    Schema s;
    odls::BuildRandomSchema(s, Scripted);
    std::vector<std::int32_t> expected;
    for (int k = 0; k < 28; ++k) expected.push_back(55 - 2 * k);
    EXPECT_EQ(gAsked, expected);
    EXPECT_EQ(CheckRowZeroSchema(s), "");
  }
  // The steps as the builder runs them: after draw 27 every slot is empty.
  gAsked.clear();
  gAnswers.assign(28, 0);
  Schema s;
  s.fill(-1);
  CellPool pool;
  odls::FillCellPool(pool);
  for (int k = 0; k < 28; ++k) odls::DrawPartnerPair(s, pool, k, Scripted);
  for (int slot = 0; slot < 64; ++slot) EXPECT_EQ(pool.Slots[slot], -1) << slot;
  for (int c = 8; c < 64; ++c) EXPECT_NE(s[c], -1) << c;
}

TEST(RandomSchema, EverySeedGivesAValidSchema) {
  // The run's generator, and a scripted uniform one; across many seeds cell 8
  // meets every possible partner.
  std::set<int> partnersOf8;
  std::mt19937 engine(12345);
  static std::mt19937* gEngine = nullptr;
  gEngine = &engine;
  for (std::uint32_t seed = 0; seed < 2000; ++seed) {
    Schema s;
    odls::SeedRandomWith(seed);
    odls::BuildRandomSchema(s);
    ASSERT_EQ(CheckRowZeroSchema(s), "") << "seed " << seed;
    partnersOf8.insert(s[8]);
    odls::BuildRandomSchema(s, [](std::int32_t n) {
      return std::uniform_int_distribution<std::int32_t>(0, n - 1)(*gEngine);
    });
    ASSERT_EQ(CheckRowZeroSchema(s), "") << "engine draw " << seed;
  }
  EXPECT_EQ(partnersOf8.size(), 55u);
  EXPECT_EQ(*partnersOf8.begin(), 9);
  EXPECT_EQ(*partnersOf8.rbegin(), 63);
}

// ---- The bookkeeping checks ------------------------------------------------

using odls::test::ReadFile;
using odls::test::RedirectStdoutTo;

std::int32_t OutOfRange(std::int32_t n) { return n; }  // one past the last slot
std::int32_t Negative(std::int32_t) { return -1; }     // would draw slot 0

TEST(RandomSchemaDeathTest, BookkeepingChecksStopWith227) {
  const std::string path = testing::TempDir() + "odls_random_schema.txt";
  const auto expectStop = [&](const char* name, void (*body)()) {
    EXPECT_EXIT(
        {
          RedirectStdoutTo(path);
          body();
        },
        testing::ExitedWithCode(227), "")
        << name;
    EXPECT_THAT(ReadFile(path), testing::Truly([](const std::string& s) {
                  return odls::test::IsRunErrorReport(s, 227);
                }))
        << name;
  };
  expectStop("drawn slot holds no cell", [] {
    Schema s;
    odls::BuildRandomSchema(s, OutOfRange);
  });
  expectStop("drawn slot 0", [] {
    Schema s;
    odls::BuildRandomSchema(s, Negative);
  });
  expectStop("value not in the pool", [] {
    CellPool pool;
    odls::FillCellPool(pool);
    odls::RemoveFromPool(pool, 5);
  });
  expectStop("empty pool", [] {
    CellPool pool;
    for (auto& slot : pool.Slots) slot = -1;
    odls::RemoveFromPool(pool, -1);
  });
}

TEST(RandomSchema, RemoveFromPoolKeepsTheOccupiedPrefix) {
  CellPool pool;
  odls::FillCellPool(pool);
  odls::RemoveFromPool(pool, 63);  // the last cell: its slot just empties
  EXPECT_EQ(pool.Slots[55], -1);
  EXPECT_EQ(pool.Slots[54], 62);
  odls::RemoveFromPool(pool, 20);  // slot 12 gets the last cell, 62
  EXPECT_EQ(pool.Slots[12], 62);
  EXPECT_EQ(pool.Slots[54], -1);
  for (int slot = 0; slot < 54; ++slot) EXPECT_GE(pool.Slots[slot], 8) << slot;
}

}  // namespace
