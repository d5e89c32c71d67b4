// The whole search tree of the transpose schema: every self-orthogonal
// diagonal Latin square of order 8 with 0..7 on the main diagonal, found by
// the reference search, and the fast engine (one thread and a pool, with
// its symmetry reduction and without) giving exactly the same squares in
// the same order, which is the order committed in data/transpose_order.txt.  The reference takes
// minutes and runs once; labelled `slow`.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "schema/cells.h"
#include "search/engine.h"
#include "search/engine_support.h"
#include "search/fast_search.h"
#include "search/mate_checker.h"
#include "search/reference/search.h"
#include "search/search_support.h"
#include "search/transpose_order.h"

namespace {

using odls::test::TCells;

TEST(SearchMatesTranspose, Finds1152SquaresEachOnce) {
  odls::Schema transpose{};
  odls::BuildTransposeSchema(transpose);
  odls::test::Collected() = {};
  odls::SearchState state;
  EXPECT_EQ(odls::SearchMatesWith(transpose, state, odls::test::CollectSquare),
            odls::TSearchOutcome::Exhausted);
  for (const std::string& e : odls::test::Collected().Errors) ADD_FAILURE() << e;
  const std::vector<TCells>& squares = odls::test::Collected().Squares;

  ASSERT_EQ(squares.size(), 1152u);
  EXPECT_EQ(state.FoundCount, 1152);
  // The steps of the plain tree: any change to the cell choice, the value
  // order or the pruning moves them.
  EXPECT_EQ(state.Steps, 188765421u);
  EXPECT_EQ(squares[0], odls::test::kFirstTransposeSquare) << odls::test::CellsText(squares[0]);
  const std::vector<TCells> committed = odls::test::TransposeOrder();
  ASSERT_EQ(committed.size(), squares.size());
  for (std::size_t k = 0; k < squares.size(); ++k) {
    ASSERT_EQ(squares[k], committed[k]) << "square " << k + 1 << " is not the committed one";
  }

  std::set<TCells> seen;
  for (std::size_t k = 0; k < squares.size(); ++k) {
    EXPECT_EQ(odls::test::CheckMatePair(squares[k], transpose), "") << "square " << k + 1;
    EXPECT_TRUE(seen.insert(squares[k]).second) << "square " << k + 1 << " found twice";
  }
  // A is orthogonal to its transpose exactly when the transpose is orthogonal
  // to A, with the same diagonal: the set found is closed under transposition.
  for (const TCells& s : squares) {
    TCells t{};
    for (int x = 0; x < 64; ++x) t[x] = s[(x % 8) * 8 + x / 8];
    EXPECT_EQ(seen.count(t), 1u);
  }

  // Back to the set-up: the diagonal holds 0..7, every other cell is empty,
  // and only the pairs (k, k) are marked.
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      EXPECT_EQ(state.A[r][c], r == c ? r : -1);
      EXPECT_EQ(state.B[r][c], r == c ? r : -1);
      EXPECT_EQ(state.Pairs[r][c], r == c ? 1 : 0);
    }
  }
  odls::SearchState fresh;
  odls::SetUpSearch(transpose, fresh);
  EXPECT_TRUE(state.FlagsA == fresh.FlagsA);
  EXPECT_TRUE(state.FlagsB == fresh.FlagsB);

  const odls::test::TSquares want = odls::test::SquaresOf(squares);
  for (int workers : {0, 15}) {
    odls::test::TSquares fast;
    EXPECT_EQ(odls::EnumerateMatesFast(transpose, workers, odls::test::Collect, &fast),
              odls::TFastOutcome::Exhausted);
    ASSERT_EQ(fast.size(), squares.size()) << "workers " << workers;
    for (std::size_t k = 0; k < fast.size(); ++k) {
      ASSERT_EQ(fast[k], want[k]) << "square " << k + 1 << ", workers " << workers;
    }
  }
  // With the symmetry reduction (the program's path) and without it.
  for (bool reduce : {true, false}) {
    for (int workers : {0, 15}) {
      odls::test::TSquares fast;
      odls::engine::TSearchReport path;
      EXPECT_EQ(odls::engine::EnumerateMatesWith(transpose, workers, odls::test::Collect, &fast,
                                                 reduce, &path),
                odls::TFastOutcome::Exhausted);
      EXPECT_EQ(path.Reduced, reduce);
      ASSERT_EQ(fast.size(), squares.size()) << "workers " << workers << ", reduce " << reduce;
      for (std::size_t k = 0; k < fast.size(); ++k) {
        ASSERT_EQ(fast[k], want[k])
            << "square " << k + 1 << ", workers " << workers << ", reduce " << reduce;
      }
    }
  }
}

}  // namespace
