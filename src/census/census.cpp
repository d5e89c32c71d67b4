// The search of one scheme and the census as units: the public face of the
// search in search.cpp.
#include "census/census.h"

#include <algorithm>
#include <map>
#include <set>

#include "census/orders.h"
#include "census/search.h"
#include "squares/group.h"

namespace odls::census {

namespace {

// The request of a one-scheme run of p.  The DSODLS: the squares of the
// transpose that are squares of the anti-transpose, or the other way
// round; `other` holds that scheme.  True when they are counted.
bool SchemeRequest(const TScheme& p, const TSearchOptions& options, detail::TSearchRequest& request,
                   TScheme& other) {
  // Filled in before any test: a false return says only that no DSODLS are counted, and whether p
  // can be searched is left to RunSearch.
  request.Scheme = p;
  request.Options = options;
  if (!IsValidOrder(p.Order)) return false;
  const TScheme transpose = TransposeScheme(p.Order);
  const TScheme antiTranspose = AntiTransposeScheme(p.Order);
  if (p != transpose && p != antiTranspose) return false;
  other = p == transpose ? antiTranspose : transpose;
  // The request keeps a pointer, so `other` must outlive the search; the callers hold both side by
  // side.
  request.SecondScheme = &other;
  return true;
}

// Filled by position: the order must stay that of TPieceEstimate's fields, as two doubles swapped
// would still compile.
TPieceEstimate EstimateOf(const detail::TSampleFigures& sample) {
  return {sample.Nodes, sample.Squares, sample.CpuSeconds,
          sample.Exact, sample.Walked,  sample.CostSeconds};
}

}  // namespace

bool SearchScheme(const TScheme& p, const TSearchOptions& options, TSchemeResult& result,
                  const TSquareSink& sink) {
  return SearchSchemePiece(p, 0, 1, options, result, sink);
}

bool SearchSchemePiece(const TScheme& p, int piece, int pieces, const TSearchOptions& options,
                       TSchemeResult& result, const TSquareSink& sink) {
  result = TSchemeResult{};
  detail::TSearchRequest request;
  TScheme other;
  result.CountsDsodls = SchemeRequest(p, options, request, other);
  request.Piece = piece;
  request.Pieces = pieces;
  detail::TSearchOutcome outcome;
  if (!detail::RunSearch(request, outcome, sink)) {
    // Cleared again, since CountsDsodls may already be set.
    result = TSchemeResult{};
    return false;
  }
  result.Squares = outcome.Squares;
  result.Dsodls = outcome.Dsodls;
  result.Nodes = outcome.Nodes;
  result.Seconds = outcome.Seconds;
  for (const detail::TClassTally& cls : outcome.Classes) {
    // Squares comes before ClassSize here, the other way round from TUnitClass; both are 64-bit
    // counts, so a mix-up would compile.
    result.MainClasses.push_back({cls.Canonical, cls.Squares, cls.ClassSize, cls.Dsodls});
  }
  return true;
}

int PiecesOf(int n) {
  // Any n gets an answer: below kMinOrder it is 1, above kMaxOrder that of kMaxOrder.
  return n < kMinOrder ? 1 : detail::SwitchesAt(std::min(n, kMaxOrder)).Pieces;
}

std::vector<TCensusUnit> CensusUnits(int n) {
  std::vector<TCensusUnit> units;
  if (!IsValidOrder(n)) return units;
  const int pieces = PiecesOf(n);
  for (const TSchemeClass& cls : SchemeClasses(n)) {
    // Classes outside, pieces inside: UnitPosition computes its index from this order, so the two
    // must change together.
    for (int piece = 0; piece < pieces; ++piece) units.push_back({n, cls.Index, piece, pieces});
  }
  return units;
}

std::size_t UnitPosition(const TCensusUnit& unit) {
  ODLS_ASSERT(IsCensusUnit(unit));
  // With 1024 pieces a class, piece 5 of class 2 is at 2 * 1024 + 5 = 2053.
  return static_cast<std::size_t>(unit.Class) * static_cast<std::size_t>(unit.Pieces) +
         static_cast<std::size_t>(unit.Piece);
}

bool IsCensusUnit(const TCensusUnit& unit) {
  const int n = unit.Order;
  if (!IsValidOrder(n)) return false;
  const int classes = static_cast<int>(SchemeClasses(n).size());
  // Pieces must be the census's own split: with 64 pieces a class, a unit of 32 is refused, as its
  // tasks (k % 32) would overlap those of the others.
  return unit.Class >= 0 && unit.Class < classes && unit.Pieces == PiecesOf(n) && unit.Piece >= 0 &&
         unit.Piece < unit.Pieces;
}

namespace {

bool IsUnitOf(int n, const TCensusUnit& unit) { return unit.Order == n && IsCensusUnit(unit); }

// A member g of G with g^-1 * p * g = target (both in one class).
TScheme Conjugator(const TScheme& p, const TScheme& target) {
  // Several g may fit. The first in list order is taken, so that every piece of the class counts
  // its DSODLS against the same second scheme.
  for (const TScheme& g : LineKeepingSchemes(p.Order)) {
    if (Compose(Compose(Inverse(g), p), g) == target) return g;
  }
  ODLS_ASSERT(false);
  return IdentityScheme(p.Order);
}

}  // namespace

TUnitResult RunCensusUnit(const TCensusUnit& unit, const TSearchOptions& options) {
  detail::TSearchOutcome outcome;
  return detail::RunCensusUnit(unit, options, outcome);
}

namespace {

// The request of the unit's search (a unit of its order), `second` the
// scheme whose squares are counted too; true when the unit's class holds
// the transpose.
bool UnitRequest(const TCensusUnit& unit, const TSearchOptions& options,
                 detail::TSearchRequest& request, TScheme& second) {
  const int n = unit.Order;
  // unit.Class is used as an index unchecked: callers test the unit with IsUnitOf first.
  const TScheme& p = SchemeClasses(n)[unit.Class].Representative;
  request.Scheme = p;
  request.Options = options;
  request.Piece = unit.Piece;
  request.Pieces = unit.Pieces;
  // The squares of the transpose T = g^-1 * p * g are the Normalised(A o g)
  // for the squares A of p; such an image is a square of the
  // anti-transpose U when A is a square of g * U * g^-1.
  const TScheme transpose = TransposeScheme(n);
  // For the other classes `second` stays as it was and the request names no second scheme.
  if (SchemeClassOf(transpose) != unit.Class) return false;
  const TScheme g = Conjugator(p, transpose);
  // When g is the identity, p is the transpose itself and this is plainly the anti-transpose.
  second = Compose(Compose(g, AntiTransposeScheme(n)), Inverse(g));
  request.SecondScheme = &second;
  return true;
}

}  // namespace

TUnitResult detail::RunCensusUnit(const TCensusUnit& unit, const TSearchOptions& options,
                                  TSearchOutcome& outcome) {
  TUnitResult result;
  // Set before the checks, so that even an empty result names its unit.
  result.Unit = unit;
  ODLS_ASSERT(IsUnitOf(unit.Order, unit));
  if (!IsUnitOf(unit.Order, unit)) return result;
  detail::TSearchRequest request;
  TScheme second;
  result.HoldsTranspose = UnitRequest(unit, options, request, second);
  // A unit's scheme is a permutation and its piece in range: the search
  // refuses neither.
  const bool searched = detail::RunSearch(request, outcome);
  ODLS_ASSERT(searched);
  if (!searched) return result;
  result.Squares = outcome.Squares;
  result.Dsodls = outcome.Dsodls;
  result.Nodes = outcome.Nodes;
  result.Seconds = outcome.Seconds;
  for (const detail::TClassTally& cls : outcome.Classes) {
    result.MainClasses.push_back(
        {SquareDigits(cls.Canonical), cls.ClassSize, cls.Squares, cls.Dsodls});
  }
  return result;
}

TPieceEstimate EstimateCensusUnit(const TCensusUnit& unit, const TSearchOptions& options,
                                  std::uint64_t leafNodes, std::uint64_t seed) {
  ODLS_ASSERT(IsUnitOf(unit.Order, unit) && leafNodes >= 1);
  if (!IsUnitOf(unit.Order, unit) || leafNodes == 0) return {};
  detail::TSearchRequest request;
  TScheme second;
  // The answer is not needed, as an estimate has no DSODLS figure; the call still sets up the same
  // request as RunCensusUnit's.
  UnitRequest(unit, options, request, second);
  const detail::TSampleRequest sample{leafNodes, seed};
  // A pointer to a local: `sample` has to live until RunSearch returns.
  request.Sample = &sample;
  detail::TSearchOutcome outcome;
  const bool searched = detail::RunSearch(request, outcome);
  ODLS_ASSERT(searched);  // as RunCensusUnit's
  if (!searched) return {};
  return EstimateOf(outcome.Sample);
}

bool EstimateSchemePiece(const TScheme& p, int piece, int pieces, const TSearchOptions& options,
                         std::uint64_t leafNodes, std::uint64_t seed, TPieceEstimate& estimate) {
  // A cleared estimate reads as zero nodes with Exact true, so only the return value tells a
  // refusal from an empty piece.
  estimate = TPieceEstimate{};
  if (leafNodes == 0) return false;
  detail::TSearchRequest request;
  TScheme other;
  SchemeRequest(p, options, request, other);
  request.Piece = piece;
  request.Pieces = pieces;
  const detail::TSampleRequest sample{leafNodes, seed};
  request.Sample = &sample;
  detail::TSearchOutcome outcome;
  if (!detail::RunSearch(request, outcome)) return false;
  estimate = EstimateOf(outcome.Sample);
  return true;
}

// Checks and adds the units in one pass. On a false return totals may hold the units before the
// bad one and is not to be used. A missing unit is no failure: it only leaves Complete false.
bool CombineCensus(int n, const std::vector<TUnitResult>& results, TCensusTotals& totals,
                   std::string* error) {
  auto fail = [error](const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
  };
  totals = TCensusTotals{};
  if (!IsValidOrder(n)) return fail("order " + std::to_string(n) + " is not 1 to 10");
  const auto& classes = SchemeClasses(n);
  totals.Order = n;
  totals.Schemes = LineKeepingSchemes(n).size();
  totals.SchemeClasses = classes.size();
  // Every class gets a row, whether or not a unit of it was given, so a checked u.Class is a valid
  // index into Rows.
  for (const TSchemeClass& cls : classes) totals.Rows.push_back({cls, false, 0, 0, 0, 0});

  const int transposeClass = SchemeClassOf(TransposeScheme(n));
  std::set<std::pair<int, int>> seen;  // (class, piece)
  // Sets, because pieces of one class can meet the same main class: pieces with {a, b} and {b, c}
  // make 3 main classes, not 4.
  std::vector<std::set<std::string>> rowClasses(classes.size());
  std::vector<int> pieces(classes.size(), 0);
  // Shared by all scheme classes. The size is that of the whole main class, so it goes in once: a
  // class of size 10 met under two schemes adds 10, not 20.
  std::map<std::string, std::uint64_t> esodls;  // canonical -> class size
  std::set<std::string> sodls, dsodls;
  for (const TUnitResult& r : results) {
    const TCensusUnit& u = r.Unit;
    const std::string name = "unit " + std::to_string(u.Class) + "." + std::to_string(u.Piece) +
                             "/" + std::to_string(u.Pieces);
    if (u.Order != n) {
      return fail(name + " is of order " + std::to_string(u.Order) + ", not " + std::to_string(n));
    }
    // Has to pass before u.Class indexes Rows, pieces and rowClasses below.
    if (!IsUnitOf(n, u))
      return fail(name + " is not a unit of the census of order " + std::to_string(n));
    // Refusing repeats also lets a plain count of pieces prove a class complete further down.
    if (!seen.emplace(u.Class, u.Piece).second) return fail(name + " comes twice");
    TCensusRow& row = totals.Rows[u.Class];
    row.Squares += r.Squares;
    row.Nodes += r.Nodes;
    row.Seconds += r.Seconds;
    totals.Nodes += r.Nodes;
    totals.Seconds += r.Seconds;
    ++pieces[u.Class];
    for (const TUnitClass& cls : r.MainClasses) {
      rowClasses[u.Class].insert(cls.Canonical);
      esodls.emplace(cls.Canonical, cls.ClassSize);
      if (u.Class == transposeClass) {
        sodls.insert(cls.Canonical);
        // One piece that finds a DSODLS in the main class is enough; the others may report 0 for
        // it.
        if (cls.Dsodls > 0) dsodls.insert(cls.Canonical);
      }
    }
    if (u.Class == transposeClass) {
      // The representative's squares stand for the transpose's: conjugate schemes have equally
      // many.
      totals.Sodls += r.Squares;
      totals.Dsodls += r.Dsodls;
    }
  }
  totals.Complete = true;
  for (std::size_t k = 0; k < classes.size(); ++k) {
    TCensusRow& row = totals.Rows[k];
    row.MainClasses = rowClasses[k].size();
    // The units counted are distinct and in range, so the count reaches PiecesOf(n) only when none
    // is missing: 63 of 64 leaves the row, and with it the whole census, incomplete.
    row.Complete = pieces[k] == PiecesOf(n);
    totals.Complete &= row.Complete;
  }
  // Summed at the end from the distinct main classes, since adding up the rows' squares would
  // count a square once for every scheme class that holds it.
  for (const auto& [canonical, size] : esodls) totals.Esodls += size;
  totals.EsodlsClasses = esodls.size();
  totals.SodlsClasses = sodls.size();
  totals.DsodlsClasses = dsodls.size();
  return true;
}

}  // namespace odls::census
