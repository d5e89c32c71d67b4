// Shared pieces of the search tests: collecting the squares the reference
// search finds, through its found-square hook.
#pragma once

#include <string>
#include <vector>

#include "search/known_squares.h"
#include "search/mate_checker.h"
#include "search/reference/search.h"
#include "search/reference/state.h"

namespace odls::test {

struct TCollected {
  std::vector<TCells> Squares;
  std::vector<std::string> Errors;  // hook-time faults: B not A moved by the schema
};
inline TCollected& Collected() {
  static TCollected c;
  return c;
}

inline TCells CellsOf(const TLatinSquare& square) {
  TCells g{};
  for (std::size_t x = 0; x < 64; ++x) g[x] = square[x / 8][x % 8];
  return g;
}

// The found hook of the tests: records A, checks B against A moved by the
// schema, counts the square.
inline void CollectSquare(SearchState& state) {
  const TCells a = CellsOf(state.A);
  const TCells b = CellsOf(state.B);
  for (std::size_t x = 0; x < 64; ++x) {
    if (b[x] != a[static_cast<std::size_t>((*state.Mapping)[x])]) {
      Collected().Errors.push_back("square " + std::to_string(Collected().Squares.size() + 1) +
                                   ": B[" + std::to_string(x) + "] is not A[Schema[x]]");
      break;
    }
  }
  Collected().Squares.push_back(a);
  state.FoundCount = state.FoundCount + 1;
}

// What a whole reference search gave: its squares in order, how it ended and
// its ExtendPair calls.  Failed checks are recorded, not stopped at.
struct TReferenceRun {
  std::vector<TCells> Squares;
  std::vector<std::string> Errors;  // from CollectSquare
  TSearchOutcome Outcome = TSearchOutcome::Exhausted;
  std::uint64_t Steps = 0;
};

inline TReferenceRun RunReference(const Schema& schema) {
  Collected() = {};
  SearchState state;
  state.StopsOnFailure = false;
  TReferenceRun run;
  run.Outcome = SearchMatesWith(schema, state, CollectSquare);
  run.Steps = state.Steps;
  run.Squares = Collected().Squares;
  run.Errors = Collected().Errors;
  return run;
}

}  // namespace odls::test
