// Internals of the census engine: the one search behind SearchScheme, the
// census units and the diagonal Latin squares of the tests.  Not for other
// callers.
#pragma once

#include <cstdint>
#include <vector>

#include "census/census.h"

namespace odls::census::detail {

struct TSearchRequest {
  TScheme Scheme;      // p: any permutation of the cells
  bool Latin = false;  // diagonal Latin squares only (p unused, no orthogonality)
  TSearchOptions Options;
  // Only the tasks k with k % Pieces == Piece; the task list depends on the
  // scheme alone, not on the threads.
  int Piece = 0;
  int Pieces = 1;
  // When set: the squares found that are squares of this scheme too are
  // counted in TClassTally::Second.
  const TScheme* Second = nullptr;
  // Choose the plan and estimate its tree (TSearchOutcome::EstimatedNodes)
  // without searching it.
  bool EstimateOnly = false;
};

struct TClassTally {
  TSquare Canonical;
  std::uint64_t Squares = 0;
  std::uint64_t ClassSize = 0;
  std::uint64_t Second = 0;
};

struct TSearchOutcome {
  std::uint64_t Squares = 0;
  std::uint64_t Second = 0;
  std::uint64_t Nodes = 0;
  double Seconds = 0;
  std::vector<TClassTally> Classes;  // sorted by canonical form
  // What the reduction used (for the benchmark and the tests).
  std::uint64_t Symmetries = 1;  // the centraliser searched by (1 unreduced)
  std::uint64_t Tasks = 0;       // subtrees handed to the threads (all pieces)
  double EstimatedNodes = 0;     // of the chosen plan, from random paths
};

// False for a scheme that is not a permutation of a valid order.
bool RunSearch(const TSearchRequest& request, TSearchOutcome& outcome,
               const TSquareSink& sink = {});

}  // namespace odls::census::detail
