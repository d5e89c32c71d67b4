// The run's generator: its exact draws for fixed seeds.  The expected values
// were computed apart from this code, from the published xoshiro128** and
// splitmix32 steps and Lemire's multiply-and-reject.
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace odls {
namespace {

std::vector<std::int32_t> Draws(std::uint32_t seed, const std::vector<std::int32_t>& bounds) {
  SeedRandomWith(seed);
  std::vector<std::int32_t> draws;
  for (std::int32_t n : bounds) draws.push_back(RandomBelow(n));
  return draws;
}

TEST(RandomTest, FixedSeedsGiveTheExactSequences) {
  struct TCase {
    const char* What;
    std::uint32_t Seed;
    std::vector<std::int32_t> Bounds;
    std::vector<std::int32_t> Draws;
  };
  std::vector<std::int32_t> schemaBounds;  // the random schema's 28 draws
  for (std::int32_t n = 55; n >= 1; n -= 2) schemaBounds.push_back(n);
  const TCase cases[] = {
      {"seed 1, twelve draws below 55",
       1,
       std::vector<std::int32_t>(12, 55),
       {31, 41, 48, 26, 25, 54, 19, 29, 18, 47, 27, 42}},
      {"seed 0, large bounds",
       0,
       std::vector<std::int32_t>(6, 1000000007),
       {263958985, 12474989, 32522144, 512987922, 24408058, 369570892}},
      {"seed DEADBEEF, the draws of a random schema",
       0xDEADBEEFu,
       schemaBounds,
       {29, 31, 14, 30, 25, 33, 7, 35, 24, 5, 32, 11, 1, 18,
        22, 0,  18, 17, 11, 11, 9, 12, 9,  1, 2,  1,  1, 0}},
      // A bound with 2^32 mod n = n - 2: about a third of the words are
      // rejected (20 words for these 12 draws).
      {"seed 7, bound 1431655766 with rejections",
       7,
       std::vector<std::int32_t>(12, 1431655766),
       {642691149, 247268742, 809844242, 510857704, 321439126, 809024603, 363760197, 285452789,
        882586416, 745551828, 308121628, 965024243}},
      // Bounds below 2 draw nothing: the word after them is the first one.
      {"seed DEADBEEF, bounds 1, 0 and -5 between draws",
       0xDEADBEEFu,
       {55, 1, 0, -5, 53, 51},
       {29, 0, 0, 0, 31, 14}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Draws(c.Seed, c.Bounds), c.Draws) << c.What;
  }
}

TEST(RandomTest, ReseedingStartsTheSequenceAgain) {
  const std::vector<std::int32_t> bounds(20, 1000);
  const std::vector<std::int32_t> first = Draws(12345, bounds);
  EXPECT_EQ(Draws(12345, bounds), first);
  EXPECT_NE(Draws(12346, bounds), first);
}

}  // namespace
}  // namespace odls
