// The orbit tally (see tally.h).
#include "census/tally.h"

#include <algorithm>

namespace odls::census::detail {

void Complete(const TShared& shared, const std::uint8_t* a, TTally& tally) {
  const TPlan& plan = *shared.Plan;
  std::uint64_t stabiliser = 1;
  if (tally.UseTies) {
    for (int i : tally.Ties) {
      const int order = CompareImage(plan, i, a, plan.Cells);
      if (order < 0) return;
      stabiliser += order == 0;
    }
  } else {
    for (int i = 1; i < static_cast<int>(plan.Centraliser.size()); ++i) {
      const int order = CompareImage(plan, i, a, plan.Cells);
      if (order < 0) return;
      stabiliser += order == 0;
    }
  }
  // The stabiliser of A in C is a subgroup: its size divides |C|.
  ODLS_ASSERT(plan.Centraliser.size() % stabiliser == 0);
  const std::uint64_t orbit = plan.Centraliser.size() / stabiliser;
  TSquare x;
  x.Order = plan.N;
  std::copy(a, a + plan.Cells, x.Cells.begin());
  ODLS_ASSERT(IsDiagonalLatin(x));
  for (int i = 0; i < plan.N; ++i) ODLS_ASSERT(x.Cells[i * (plan.N + 1)] == i);
  tally.Squares += orbit;
  if (shared.Visit != nullptr) {
    (*shared.Visit)(a, orbit, tally);
    return;
  }
  const TSquare canonical = CanonicalForm(x);
  ODLS_ASSERT(IsNormalised(canonical));
  auto [it, added] = tally.Classes.try_emplace(canonical);
  TClassTally& cls = it->second;
  if (added) {
    cls.Canonical = canonical;
    cls.ClassSize = MainClassSize(canonical);
  }
  cls.Squares += orbit;
  ODLS_ASSERT(cls.Squares <= cls.ClassSize);  // squares of the class, normalised
  if (shared.CountDsodls) {
    // Each member of the orbit is Normalised(X o c) for |stabiliser| of the
    // c in C; it is a square of q when X is a square of c * q * c^-1.
    std::uint64_t hits = 0;
    for (const TScheme& q : shared.DsodlsConjugates) hits += Orthogonal(x, Moved(x, q));
    ODLS_ASSERT(hits % stabiliser == 0);
    tally.Dsodls += hits / stabiliser;
    cls.Dsodls += hits / stabiliser;
    ODLS_ASSERT(hits / stabiliser <= orbit);
  }
  if (*shared.Sink) {
    std::vector<TSquare> members;
    members.reserve(plan.Centraliser.size());
    for (int g : plan.Centraliser) members.push_back(Normalised(Moved(x, shared.Group->Maps[g])));
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    ODLS_ASSERT(members.size() == orbit);
    const std::lock_guard<std::mutex> hold(*shared.SinkLock);
    for (const TSquare& member : members) (*shared.Sink)(member);
  }
}

}  // namespace odls::census::detail
