// What a process keeps for the next search of a scheme (census/cache.h):
// each thing under its own key, the last scheme's plans and cut alone, and
// a reset that forgets everything.
#include "census/cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "census/cut.h"
#include "census/solver.h"

namespace odls::census::detail {
namespace {

TSearchKey KeyOf(const TScheme& p, bool latin = false, bool reduce = true) {
  return {p, latin, reduce};
}

TEST(SearchCache, EachThingUnderItsOwnKeyUntilReset) {
  TSearchCache cache;
  const TSearchKey transpose = KeyOf(TransposeScheme(7));
  const TSearchKey latin = KeyOf(IdentityScheme(7), true);
  const TSearchKey identity = KeyOf(IdentityScheme(7));
  const TSearchKey unreduced = KeyOf(TransposeScheme(7), false, false);
  TPlanChoice choice;
  EXPECT_FALSE(cache.Choice(transpose, choice));
  cache.KeepChoice(transpose, {3, 1000});
  cache.KeepChoice(latin, {0, 7});
  ASSERT_TRUE(cache.Choice(transpose, choice));
  EXPECT_EQ(choice.Chosen, 3u);
  EXPECT_EQ(choice.Estimate, 1000u);
  EXPECT_FALSE(cache.Choice(identity, choice));   // the Latin squares' is not the identity's
  EXPECT_FALSE(cache.Choice(unreduced, choice));  // nor the reduced search's the unreduced one's

  // A depth is counted once per key.
  int counted = 0;
  const auto count = [&] { return ++counted + 20; };
  EXPECT_EQ(cache.Depth(transpose, count), 21);
  EXPECT_EQ(cache.Depth(transpose, count), 21);
  EXPECT_EQ(cache.Depth(latin, count), 22);
  EXPECT_EQ(counted, 2);

  // The plans of the last scheme alone, one object for its searches.
  int built = 0;
  const auto build = [&] {
    ++built;
    return std::vector<TPlan>(2);
  };
  const auto plans = cache.Plans(transpose, build);
  EXPECT_EQ(cache.Plans(transpose, build), plans);
  EXPECT_NE(cache.Plans(identity, build), plans);
  EXPECT_NE(cache.Plans(transpose, build), plans);
  EXPECT_EQ(built, 3);

  // The cut of one plan of one search, of one kind of solver.
  const void* kind = CutKind<TSolver<7, false, false, true>>();
  const void* other = CutKind<TSolver<7, false, false, false>>();
  ASSERT_NE(kind, other);
  const auto cut = std::make_shared<const int>(5);
  cache.KeepCut(transpose, 3, kind, cut);
  EXPECT_EQ(cache.Cut(transpose, 3, kind), cut);
  EXPECT_EQ(cache.Cut(transpose, 2, kind), nullptr);
  EXPECT_EQ(cache.Cut(transpose, 3, other), nullptr);
  EXPECT_EQ(cache.Cut(unreduced, 3, kind), nullptr);
  cache.KeepCut(latin, 0, kind, std::make_shared<const int>(6));
  EXPECT_EQ(cache.Cut(transpose, 3, kind), nullptr);  // the last search's alone

  cache.Reset();
  EXPECT_FALSE(cache.Choice(transpose, choice));
  EXPECT_FALSE(cache.Choice(latin, choice));
  EXPECT_EQ(cache.Cut(latin, 0, kind), nullptr);
  cache.KeepChoice(transpose, {3, 1000});
  EXPECT_EQ(cache.Depth(transpose, count), 23);
  cache.Plans(transpose, build);
  EXPECT_EQ(built, 4);
}

}  // namespace
}  // namespace odls::census::detail
