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
  // When set: the squares found that are squares of this scheme too are
  // counted in TClassTally::Second.
  const TScheme* Second = nullptr;
  // One piece of the search: the tasks k (tasks.h) with k % Pieces ==
  // Piece alone, and the nodes above the tasks in piece 0 alone, so that
  // the pieces of one search add up to it, nodes included.
  int Piece = 0;
  int Pieces = 1;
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
  std::uint64_t Symmetries = 1;      // the centraliser searched by (1 unreduced)
  int Plan = 0;                      // the plan chosen, an index in CandidatePlans (plan.h)
  std::uint64_t EstimatedNodes = 0;  // its tree, from random paths (0: one plan, none estimated)
  std::uint64_t Tasks = 0;           // subtrees handed to the threads
};

// False for a scheme that is not a permutation of a valid order, and for a
// Latin request where the Latin solvers are not linked (they are in the
// library odls_census_latin, which only the tests link).
bool RunSearch(const TSearchRequest& request, TSearchOutcome& outcome,
               const TSquareSink& sink = {});

// RunCensusUnit (census.h), and the outcome of the unit's search (for the
// benchmark).
TUnitResult RunCensusUnit(const TCensusUnit& unit, const TSearchOptions& options,
                          TSearchOutcome& outcome);

}  // namespace odls::census::detail
