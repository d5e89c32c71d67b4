// One search as the census's solvers see it (set up by RunSearch,
// search.cpp).  Not for other callers.
#pragma once

#include <memory>
#include <vector>

#include "census/cache.h"
#include "census/plan.h"
#include "census/search.h"
#include "census/tally.h"

namespace odls::census::detail {

struct TSearchRun {
  TShared Shared;  // Shared.Plan: the plan searched, set by Solve
  // The scheme (the identity for the Latin squares), the kind of search:
  // what the process's cache keeps this search's plans, choice and cut by.
  TSearchKey Key;
  // The candidates (CandidatePlans), shared with the later pieces of the
  // same scheme in this process (TSearchCache).
  std::shared_ptr<const std::vector<TPlan>> Plans;
  int Threads = 1;
  int Piece = 0, Pieces = 1;               // TSearchRequest's
  int Plan = -1;                           // TSearchRequest's
  const TSampleRequest* Sample = nullptr;  // TSearchRequest's
  TSearchOutcome* Outcome = nullptr;       // Plan, EstimatedNodes, Tasks, TaskDepth set by Solve
  std::vector<TTally> Tallies;             // every solver's, the nodes above the tasks included
};

// The search of the diagonal Latin squares (TSearchRequest::Latin), by
// solvers that only the tests run: the library odls_census_latin holds
// them and sets this when it is linked (latin.cpp); the shipped program
// carries none of them, and RunSearch refuses a Latin request without it.
extern void (*gSolveLatin)(TSearchRun& run);

}  // namespace odls::census::detail
