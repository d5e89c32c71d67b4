// Shared pieces of the search tests: collecting the squares the reference
// search finds, through its found-square hook, and the seeded random
// schemas every search test draws.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "schema/sources.h"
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

// Seeded draws for BuildRandomSchema, which takes a plain function.
inline std::mt19937& Draws() {
  static std::mt19937 draws;
  return draws;
}
inline std::int32_t SeededBelow(std::int32_t n) {
  return std::uniform_int_distribution<std::int32_t>(0, n - 1)(Draws());
}

// The random schema that the draws seeded with `seed` build.
inline Schema RandomSchema(std::uint32_t seed) {
  Draws().seed(seed);
  Schema schema;
  BuildRandomSchema(schema, SeededBelow);
  return schema;
}

}  // namespace odls::test
