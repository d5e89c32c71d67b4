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
  // counted in TClassTally::Dsodls (the DSODLS of the search).
  const TScheme* SecondScheme = nullptr;
  // One piece of the search: the tasks k (cut.h) with k % Pieces ==
  // Piece alone, and the nodes above the tasks in piece 0 alone, so that
  // the pieces of one search add up to it, nodes included.
  int Piece = 0;
  int Pieces = 1;
  // The candidate plan searched (an index in CandidatePlans, plan.h), for
  // the benchmark; -1, the default, for the one of the smallest estimated
  // tree.  A plan given takes no choice or depth kept for the scheme.
  int Plan = -1;
  // When set, the piece is sampled rather than walked (TSampleRequest):
  // the outcome's Sample holds its figures, and its counts and classes
  // stay empty.
  const struct TSampleRequest* Sample = nullptr;
};

// A sample of a piece of a search.  Each task of the piece is walked whole
// when its subtree has fewer than LeafNodes nodes.  A larger one is cut one
// depth deeper, and one of the subtrees there, drawn at random, stands for
// all of them (its figures times their number), down to a subtree walked
// whole within the limit.  Whatever the draws, the expected figures are
// the piece's own: the piece's nodes and squares, and the processor time
// of its walk, each an unbiased estimate (exact where nothing was cut).
// The draws of a task depend on Seed and the task alone, not on the
// threads.
struct TSampleRequest {
  std::uint64_t LeafNodes = 0;  // >= 1
  std::uint64_t Seed = 0;
};

struct TClassTally {
  TSquare Canonical;
  std::uint64_t Squares = 0;
  std::uint64_t ClassSize = 0;
  std::uint64_t Dsodls = 0;
};

struct TSampleFigures {
  double Nodes = 0;
  double Squares = 0;
  double CpuSeconds = 0;     // each task's processor time per node walked, times its Nodes
  bool Exact = true;         // nothing was cut: the figures are the piece's own
  std::uint64_t Cuts = 0;    // subtrees given up on at the limit and cut deeper
  std::uint64_t Walked = 0;  // nodes the sample walked, those given up on included
  double CostSeconds = 0;    // processor time the sample took on its threads
};

struct TSearchOutcome {
  std::uint64_t Squares = 0;
  std::uint64_t Dsodls = 0;
  std::uint64_t Nodes = 0;
  double Seconds = 0;
  std::vector<TClassTally> Classes;  // sorted by canonical form
  // What the reduction used (for the benchmark and the tests).
  std::uint64_t Symmetries = 1;  // the centraliser searched by (1 unreduced)
  int Plan = 0;                  // the plan chosen, an index in CandidatePlans (plan.h)
  // Its tree as the choice estimated it: from random paths, or from order 9
  // on from a sample of it (choice.h); 0 for one plan, or a plan given.
  std::uint64_t EstimatedNodes = 0;
  std::uint64_t Tasks = 0;  // subtrees handed to the threads
  int TaskDepth = 0;        // the depth they start at
  TSampleFigures Sample;    // TSearchRequest::Sample's figures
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
