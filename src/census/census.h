// The census engine: the squares of one scheme (all normalised diagonal
// Latin squares orthogonal to their image under the scheme), sorted into
// their main classes, and the census over every line-keeping scheme as
// units of work that can be run apart and combined.  The schemes, the
// squares and their classes are those of squares.h.
//
// Threads.  Every function may be called from any thread at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "squares/squares.h"

namespace odls::census {

// ---- The search of one scheme -----------------------------------------------

constexpr int kAllCores = -1;

struct TSearchOptions {
  // Search threads: kAllCores for one per hardware thread, 0 or 1 for the
  // caller alone, k > 1 for k threads in all (the caller and k - 1 started
  // for the call).  A thread that cannot start
  // is done without: the work goes to those that did (or to the caller).
  int Workers = kAllCores;
  // Search one representative of every orbit of the centraliser (in G) of
  // the scheme and count whole orbits, rather than the whole tree.  Gives
  // the same squares; only the nodes and the time differ.
  bool Reduce = true;
};

// The squares of one scheme in one main class.
struct TMainClassCount {
  TSquare Canonical;            // the class's canonical form
  std::uint64_t Squares = 0;    // squares of the scheme in the class
  std::uint64_t ClassSize = 0;  // normalised squares in the whole class
  std::uint64_t Dsodls = 0;     // of them, squares of both diagonal transposes (see below)
};

struct TSchemeResult {
  std::uint64_t Squares = 0;  // squares of the scheme
  // The scheme is the transpose or the anti-transpose: Dsodls (and the
  // classes' Dsodls) count its squares that are squares of the other one
  // too, the DSODLS.
  bool CountsDsodls = false;
  std::uint64_t Dsodls = 0;
  std::vector<TMainClassCount> MainClasses;  // sorted by canonical form
  std::uint64_t Nodes = 0;                   // search nodes (cells placed)
  double Seconds = 0;                        // wall clock of the call
};

// Receives squares of the scheme, normalised.  Calls come one at a time
// (never two at once), on any thread, in no particular order.
using TSquareSink = std::function<void(const TSquare&)>;

// All squares of p, counted and sorted into main classes; with a sink, each
// square is handed to it once (the reduced search makes the orbits of those
// it finds for the sink; memory stays bounded by the largest orbit, not by
// the squares).  p: any permutation of the cells of a valid order; for a p
// outside G the image A o p is checked to be diagonal Latin.  False (result
// cleared) when p is not a permutation.
bool SearchScheme(const TScheme& p, const TSearchOptions& options, TSchemeResult& result,
                  const TSquareSink& sink = {});

// One piece of the search of p, for a search run in parts: the search is
// cut into tasks as the census's units cut a class's (the same tasks for
// any number of threads), and piece q of `pieces` holds the tasks k with
// k % pieces == q, with the nodes above the tasks in piece 0 alone.  So
// the pieces 0..pieces-1 of p add up exactly to SearchScheme(p): their
// squares, DSODLS and nodes are sums, and a main class's squares and
// DSODLS are the sums of its counts in the pieces that meet it.  Seconds:
// the piece's wall clock.  Pieces 0 of 1 is SearchScheme.  False (result
// cleared) when p is not a permutation or not 0 <= piece < pieces.
bool SearchSchemePiece(const TScheme& p, int piece, int pieces, const TSearchOptions& options,
                       TSchemeResult& result, const TSquareSink& sink = {});

// ---- The census as units of work --------------------------------------------
//
// The census of order n: every scheme of G, through one representative per
// conjugacy class.  ESODLS are the squares of at least one scheme of G (a
// union of main classes, counted once however many schemes hold a square);
// SODLS the squares of the transpose; DSODLS those of both the transpose
// and the anti-transpose (conjugate schemes: the unit of their class
// searches its representative and moves its squares onto the transpose).
//
// A unit is one piece of one class's search: CensusUnits gives, for every
// class in index order, its pieces 0..Pieces-1, Pieces = PiecesOf(n).  The
// search of a class is cut into tasks at the first depth with enough
// states (cut.h); piece q holds the tasks k with k % Pieces == q, so the
// pieces of a class carry like shares of its work, and CombineCensus adds
// them up.  The list depends on n alone, so runs split by position in it
// (--part) agree on it; with Pieces a multiple of MOD, part RES of MOD
// holds the same share of every class.

struct TCensusUnit {
  int Order = 0;
  int Class = 0;  // index in SchemeClasses(Order)
  int Piece = 0;  // 0..Pieces-1
  int Pieces = 1;
  friend bool operator==(const TCensusUnit&, const TCensusUnit&) = default;
};

// The pieces of every class of order n: 1 up to order 8 (the whole census
// of order 8 takes a second), 64 at order 9 (its heaviest class, 708 s of
// CPU, comes in pieces of about 11 s), 1024 at order 10.
int PiecesOf(int n);

std::vector<TCensusUnit> CensusUnits(int n);

// True when unit is one of CensusUnits(unit.Order), without listing them.
bool IsCensusUnit(const TCensusUnit& unit);

// The index of a unit (IsCensusUnit) in CensusUnits(unit.Order): so that
// the 92,160 units of order 10 are found without a search per unit.
std::size_t UnitPosition(const TCensusUnit& unit);

// A main class met by a unit: plain data, so that results can be written
// out and read back (canonical forms as SquareDigits strings).
struct TUnitClass {
  std::string Canonical;        // SquareDigits of the canonical form
  std::uint64_t ClassSize = 0;  // normalised squares in the whole main class
  std::uint64_t Squares = 0;    // squares of the class's representative in it (this piece)
  std::uint64_t Dsodls = 0;     // DSODLS in it found by this piece (transpose's class only)
  friend bool operator==(const TUnitClass&, const TUnitClass&) = default;
};

struct TUnitResult {
  TCensusUnit Unit;
  std::uint64_t Squares = 0;  // squares of the representative (this piece)
  // The transpose is in this unit's class: Dsodls and the Dsodls of the
  // classes are filled (the squares of the transpose that are squares of the
  // anti-transpose too).
  bool HoldsTranspose = false;
  std::uint64_t Dsodls = 0;
  std::vector<TUnitClass> MainClasses;  // sorted by Canonical
  std::uint64_t Nodes = 0;
  double Seconds = 0;
  friend bool operator==(const TUnitResult&, const TUnitResult&) = default;
};

// Runs one unit.  The unit must be one of CensusUnits(unit.Order).
TUnitResult RunCensusUnit(const TCensusUnit& unit, const TSearchOptions& options);

// ---- Samples of pieces ------------------------------------------------------
//
// What a piece would cost and find, from a sample of its tree: each of its
// subtrees (the tasks) is walked whole when it ends within leafNodes nodes;
// a larger one is cut one depth deeper and one of the subtrees there, drawn
// at random, stands for all of them, down to one that ends within the
// limit.  Every figure is an unbiased estimate of the piece's own, exact
// where nothing was cut; the draws depend on the seed and the piece alone,
// not on the threads.

struct TPieceEstimate {
  double Nodes = 0;
  double Squares = 0;
  double CpuSeconds = 0;     // processor time of the piece's walk, over its threads
  bool Exact = true;         // nothing was cut: the piece's own figures
  std::uint64_t Walked = 0;  // nodes the sample walked (those given up on included)
  double CostSeconds = 0;    // processor time the sample took
};

// A sample of the unit (one of CensusUnits(unit.Order)), its search as
// RunCensusUnit's; leafNodes >= 1.
TPieceEstimate EstimateCensusUnit(const TCensusUnit& unit, const TSearchOptions& options,
                                  std::uint64_t leafNodes, std::uint64_t seed);

// A sample of piece `piece` of `pieces` (0 <= piece < pieces) of the search
// SearchScheme(p, options) walks.  False when p is not a permutation or
// the piece is not one of them.
bool EstimateSchemePiece(const TScheme& p, int piece, int pieces, const TSearchOptions& options,
                         std::uint64_t leafNodes, std::uint64_t seed, TPieceEstimate& estimate);

// One row per conjugacy class.
struct TCensusRow {
  TSchemeClass Class;
  bool Complete = false;          // every piece of the class is in the results
  std::uint64_t Squares = 0;      // squares of the representative (of every member)
  std::uint64_t MainClasses = 0;  // main classes they fall in
  std::uint64_t Nodes = 0;
  double Seconds = 0;
};

struct TCensusTotals {
  int Order = 0;
  std::uint64_t Schemes = 0;        // |G|
  std::uint64_t SchemeClasses = 0;  // conjugacy classes of G
  std::uint64_t Esodls = 0;         // normalised squares of at least one scheme
  std::uint64_t EsodlsClasses = 0;  // their main classes
  std::uint64_t Sodls = 0;
  std::uint64_t SodlsClasses = 0;
  std::uint64_t Dsodls = 0;
  std::uint64_t DsodlsClasses = 0;
  bool Complete = false;         // every unit of CensusUnits(n) was given
  std::vector<TCensusRow> Rows;  // every class, in index order
  std::uint64_t Nodes = 0;
  double Seconds = 0;  // sum of the units' seconds
};

// Adds up the results of any set of distinct units of order n (a part of
// the census, or all of it): the same totals whatever the units were split
// into or run in.  Esodls is the sum of the class sizes of the distinct
// main classes met; the SODLS/DSODLS figures come from the transpose's
// class (0 while it is missing).  False, with a message, when a result is
// not of order n, is not a unit of CensusUnits(n), or comes twice.
bool CombineCensus(int n, const std::vector<TUnitResult>& results, TCensusTotals& totals,
                   std::string* error = nullptr);

}  // namespace odls::census
