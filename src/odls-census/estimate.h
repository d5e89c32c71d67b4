// --estimate K: what a census (or the search of one scheme) would cost and
// find, projected from K of its pieces drawn at random, with 95% intervals.
//
// The pieces are sampled by stratum: a stratum is a conjugacy class of the
// census (every class has the same pieces, PiecesOf(n)), or the one scheme.
// Every stratum first gets two pieces (all of them when it has fewer), so
// that its spread can be measured; the rest of K go to the strata in
// proportion to N_h s_h / sqrt(c_h) (N_h its pieces, s_h the spread of its
// pieces' processor time, c_h the processor time a piece of it took to
// sample): the allocation that makes the interval of the time narrowest
// for a given cost.  Within a stratum the pieces are drawn without
// replacement, in an order fixed by the seed, so an estimate can be run
// again to the same figures.  A piece is run as EstimateCensusUnit runs it
// (census.h): whole, or with its largest subtrees sampled in turn.
//
// The projection of a figure y (nodes, processor seconds, squares) is
// Y = sum_h N_h mean_h(y), unbiased; its variance sum_h N_h^2 (1 - f_h)
// s_h^2 / n_h, f_h = n_h / N_h where every piece of the stratum drawn was
// walked whole (else 0: a sampled piece's own error is then in the spread
// only as the draws of other pieces show it), and the interval Y +- t
// sqrt(variance), t Student's for Satterthwaite's degrees of freedom.  The
// low end is never below what the pieces walked whole found; the squares'
// high end, where no piece drawn of a stratum held one, is the draw's own
// bound (TNoSquares).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "census/census.h"

namespace odls::census::app {

// A figure projected: the estimate and its 95% interval.
struct TProjected {
  double Value = 0;
  double Low = 0;
  double High = 0;
};

// One stratum: its pieces, and the estimates of those drawn.  The strata
// of one class are consecutive.
struct TStratum {
  int Class = -1;  // the class's index in SchemeClasses(n); -1 for a one-scheme run
  int Pieces = 1;  // the pieces First..First + Pieces - 1 of the class's search
  int First = 0;
  std::vector<int> Drawn;                 // the pieces drawn, in the order they were run
  std::vector<TPieceEstimate> Estimates;  // one per piece drawn
};

// Where no piece drawn held a square, the squares' interval cannot come
// from their spread (there is none).  For such a stratum of N pieces, n
// drawn, the pieces that hold squares are at most M, the largest M for
// which n pieces drawn without replacement miss all M with a chance of at
// least 5%: C(N - M, n) / C(N, n) >= 0.05 (the exact one-sided 95% bound;
// about (1 - 0.05^(1/n)) N, near 3 N / n), 0 where every piece was drawn.
// Each of them is taken to hold at most B squares, B the most squares any
// piece drawn in the run held, or where none held one the most nodes any
// piece drawn walked (a square is a node of its piece's tree): the
// interval's high end gains M B.
struct TNoSquares {
  bool None = false;        // no piece drawn held a square
  std::int64_t Pieces = 0;  // the pieces it covers, and drawn
  std::int64_t Drawn = 0;
  std::int64_t Upper = 0;    // pieces with squares at most this, of Pieces (95%)
  double PerPiece = 0;       // B
  bool SquaresSeen = false;  // B counts squares (some piece drawn held one), not nodes
};

struct TClassProjection {
  int Class = -1;
  TProjected Nodes, CpuSeconds, Squares;
  bool Exact = false;    // every piece drawn and walked whole: the figures are the class's own
  TNoSquares NoSquares;  // None: no piece drawn of the class held a square, and not Exact
};

struct TProjection {
  TProjected Nodes, CpuSeconds, Squares;
  bool Exact = false;
  std::vector<TClassProjection> Classes;  // the strata's classes, in their order
  TNoSquares NoSquares;  // None: no piece drawn of the run held a square, and not Exact
};

// The M above: pieces of `pieces` that can hold squares, at 95%, when
// `drawn` of them (drawn <= pieces) drawn without replacement held none.
std::int64_t PiecesWithSquaresUpper(std::int64_t pieces, std::int64_t drawn);

// The least K for these strata: two pieces of each (all, of a smaller one).
std::size_t LeastSample(const std::vector<TStratum>& strata);

// The pieces of a stratum in the order they are drawn: a permutation of
// 0..pieces-1 fixed by the seed and the stratum's position.
std::vector<int> DrawOrder(std::uint64_t seed, std::size_t stratum, int pieces);

// How many more pieces each stratum gets, of `more`, after the first ones
// (the strata's Estimates so far), as the header says; never more than a
// stratum has left.
std::vector<std::size_t> Allocate(const std::vector<TStratum>& strata, std::size_t more);

// Draws `wanted` pieces (LeastSample <= wanted <= the pieces of the
// strata) as the header says: first two of each stratum, then the rest by
// Allocate, each stratum's in its DrawOrder.  run(h, piece, workers) runs
// piece `piece` of stratum h on `workers` threads (TSearchOptions'
// Workers); its estimate is kept in the stratum.  The pieces run one after
// another on the caller's thread, each on all `threads` (at least 1): the
// run never has more than `threads` threads walking, and the figures do
// not depend on them.  The strata come without estimates.
using TPieceRun = std::function<TPieceEstimate(std::size_t h, int piece, int workers)>;
void DrawSample(std::vector<TStratum>& strata, std::size_t wanted, std::uint64_t seed, int threads,
                const TPieceRun& run);

// The projection of the strata's estimates.  Every stratum holds at least
// one estimate.  The squares' high ends include TNoSquares' M B for every
// stratum whose pieces drawn held no square.
TProjection Project(const std::vector<TStratum>& strata);

// An estimate as the program reports it.
struct TEstimateRun {
  int Order = 0;
  // The census (every class a stratum), or one scheme: its name as given
  // ("transpose", "antitranspose", a class index, a --schema file).
  bool Census = true;
  std::string Scheme;
  bool SchemeIsIndex = false;
  std::uint64_t Seed = 0;
  std::uint64_t LeafNodes = 0;
  int Threads = 1;  // the threads the pieces ran on
  std::vector<TStratum> Strata;
  TProjection Projection;
  double Seconds = 0;  // wall clock of the estimate
};

// The pieces of the run, and those drawn.
std::size_t PiecesIn(const TEstimateRun& run);
std::size_t SampledIn(const TEstimateRun& run);

// One JSON object: order, scheme (one-scheme runs), seed, pieces, sampled,
// exact, nodes, cpu_seconds, squares, each with its _interval [low, high],
// leaf_nodes, walked_nodes, cost_cpu_seconds, seconds, and for the census
// the classes (index, cycle_type, pieces, sampled, exact and the figures).
std::string EstimateJsonText(const TEstimateRun& run);

// The readable estimate: a row per class (for the census), then the totals.
std::string EstimateTableText(const TEstimateRun& run);

// Student's t for a two-sided 95% interval with `df` degrees of freedom
// (df >= 1; fractional df round down).
double StudentT975(double df);

}  // namespace odls::census::app
