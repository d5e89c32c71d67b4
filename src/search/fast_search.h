// The fast search as a whole: the context that its paths share, the
// unreduced path (the whole tree split into roots, solved on the pool and
// handed on root by root), and EnumerateMatesWith, which picks the path.
//
// The paths.  A schema with symmetries takes the reduced path
// (symmetric.h) where it applies; every schema it gives way on, for the
// reasons listed there, takes the unreduced path, which streams its
// squares root by root, as does every schema without symmetries.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "schema/cells.h"
#include "search/engine.h"
#include "search/order.h"
#include "search/solver.h"
#include "search/state.h"

namespace odls::engine {

struct TReduction;  // symmetric.h

// What the listing of fillings of the reduced search found.
struct TReductionStats {
  std::size_t Fillings = 0;  // fillings of R
  std::size_t Orbits = 0;    // orbits of fillings under the stabilizer: one least filling each
  std::size_t Roots = 0;     // least fillings not proved dead
};

// What a search did, for the tests and the benchmark.
struct TSearchReport {
  bool Reduced = false;        // the reduced path ran (else the whole tree was solved)
  std::size_t GroupSize = 1;   // symmetries of the schema (left at 1 with the reduction off)
  std::size_t Stabilizer = 1;  // of R
  int Line = -1;               // the line R was grown from (LineWithPartners), reduced path
  TReductionStats Listing;     // reduced path only, as the rest below
  std::size_t Solved = 0;      // subtrees the tree was split into for the solver
  std::uint64_t SolverNodes = 0;
  std::size_t Found = 0;  // squares the solver found; the rest were made from them
};

// One search: the tables and the seeded state of the schema, the plan of
// the reduced path when it runs, the workers, the sink and what was done.
// Every function of both paths takes it by reference.
struct TSearch {
  TEngineTables Tables;
  TEngineState Seeded;
  const TReduction* Plan = nullptr;  // the reduced path's, while it runs
  int Workers = 0;                   // pool threads; 0: the caller alone
  TSquareSink Sink = nullptr;
  void* SinkContext = nullptr;
  TSearchReport Report;
};

// Fills the search for the schema, which must suit the fast search.
void StartSearch(const Schema& schema, int workers, TSquareSink sink, void* sinkContext,
                 TSearch& search);

// Hands one square to the search's sink.
inline void HandOn(const TSearch& search, const TSquare& square) {
  search.Sink(square.data(), search.SinkContext);
}

// A worker's storage for RunRoot, reserved once.
struct TRootScratch {
  TSolverScratch Solver;
  TOrderScratch Order;
};

// All completions below the root, in the plain search's order, appended to `out`.
void RunRoot(const TEngineTables& t, const TRootNode& root, TRootScratch& scratch,
             std::vector<TSquare>& out);

// Solves the roots (on the search's workers, or on the caller for 0) and
// hands their squares to the sink root by root, in order, on the caller.
// Stops with InvariantFailed at a last root with Fails set.
TFastOutcome RunRoots(TSearch& search, const std::vector<TRootNode>& roots);

// The roots of the unreduced path: enough that every worker stays busy to
// the end of a tree whose work is very unevenly spread, and few enough that
// their splitting costs little (measured in fast_search.cpp).
std::size_t RootTarget(int workers);

// Where EnumerateMatesFast writes what it did; set only by the tests,
// through the inline setter below (the program holds no code it never runs).
extern std::atomic<TSearchReport*> gEntryReport;

// Tests: EnumerateMatesFast (and with it SearchMatesFast, the program's
// entry) writes what it did to `report` from now on; nullptr, the default,
// stops it.
inline void ReportEntrySearchTo(TSearchReport* report) {
  gEntryReport.store(report, std::memory_order_relaxed);
}

// EnumerateMatesFast with the reduced path allowed or not, telling what it
// did in `report` (when given).
TFastOutcome EnumerateMatesWith(const Schema& schema, int workers, TSquareSink sink, void* context,
                                bool reduce, TSearchReport* report);

}  // namespace odls::engine
