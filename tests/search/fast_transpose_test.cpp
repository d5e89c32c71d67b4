// The whole transpose tree: the fast engine, on one thread and on a pool,
// reports exactly the reference search's 1152 squares in its order.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "schema/cells.h"
#include "search/engine.h"
#include "search/search.h"

namespace odls {
namespace {

using TSquare = std::array<std::int8_t, 64>;
// Global because CollectReference is handed only the search state; it is appended to and not
// cleared, so the count of 1152 holds for one reference run.
std::vector<TSquare> gReference;

void CollectReference(SearchState& state) {
  TSquare square;
  // Row-major, the layout Collect stores too, so squares compare with ==: x = 10 reads A[1][2].
  for (int x = 0; x < 64; ++x) square[static_cast<std::size_t>(x)] = static_cast<std::int8_t>(state.A[x / 8][x % 8]);
  gReference.push_back(square);
}

// The context must point to the vector that receives the squares; the 64 cells are copied into it
// in call order.
void Collect(const std::int8_t* cells, void* context) {
  TSquare square;
  for (int x = 0; x < 64; ++x) square[static_cast<std::size_t>(x)] = cells[x];
  static_cast<std::vector<TSquare>*>(context)->push_back(square);
}

TEST(FastTranspose, WholeTreeMatchesTheReferenceSearch) {
  Schema schema;
  BuildTransposeSchema(schema);
  SearchState state;
  SearchMatesWith(schema, state, CollectReference);
  ASSERT_EQ(gReference.size(), 1152u);
  for (int workers : {0, 15}) {
    std::vector<TSquare> fast;
    EXPECT_EQ(EnumerateMatesFast(schema, workers, Collect, &fast), TFastOutcome::Exhausted);
    // Must stop the test on a mismatch, since the loop below indexes gReference by the positions
    // of fast.
    ASSERT_EQ(fast.size(), gReference.size()) << "workers " << workers;
    for (std::size_t k = 0; k < fast.size(); ++k) {
      ASSERT_EQ(fast[k], gReference[k]) << "square " << k << ", workers " << workers;
    }
  }
}

}  // namespace
}  // namespace odls
