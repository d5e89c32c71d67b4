// The schemes by name, by index and by conjugacy class, and the schemes of
// a square (squares.h): what the census and its program read of G beside
// the group itself (group.cpp).  Library odls_schemes, which a program that
// only moves squares by G (odls-mates) does not link.
#include <algorithm>
#include <array>

#include "squares/group.h"
#include "squares/squares.h"

namespace odls::census {

using detail::GroupOf;

TScheme TransposeScheme(int n) {
  TScheme p;
  p.Order = n;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) p.To[r * n + c] = static_cast<std::uint8_t>(c * n + r);
  }
  return p;
}

TScheme AntiTransposeScheme(int n) {
  TScheme p;
  p.Order = n;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      p.To[r * n + c] = static_cast<std::uint8_t>((n - 1 - c) * n + (n - 1 - r));
    }
  }
  return p;
}

bool IsPermutation(const TScheme& p) {
  if (!IsValidOrder(p.Order)) return false;
  const int cells = p.Order * p.Order;
  std::array<bool, kMaxCells> seen{};
  for (int x = 0; x < cells; ++x) {
    if (p.To[x] >= cells || seen[p.To[x]]) return false;
    seen[p.To[x]] = true;
  }
  for (int x = cells; x < kMaxCells; ++x) {
    if (p.To[x] != 0) return false;
  }
  return true;
}

TScheme Compose(const TScheme& p, const TScheme& q) {
  TScheme pq;
  pq.Order = p.Order;
  for (int x = 0; x < p.Order * p.Order; ++x) pq.To[x] = p.To[q.To[x]];
  return pq;
}

bool KeepsLines(const TScheme& p) { return IsValidOrder(p.Order) && GroupOf(p.Order).Find(p) >= 0; }

int SchemeIndex(const TScheme& p) { return IsValidOrder(p.Order) ? GroupOf(p.Order).Find(p) : -1; }

const std::vector<TSchemeClass>& SchemeClasses(int n) { return GroupOf(n).Classes; }

int SchemeClassOf(const TScheme& p) {
  const int i = SchemeIndex(p);
  return i < 0 ? -1 : GroupOf(p.Order).ClassOf[i];
}

std::vector<int> SchemesOf(const TSquare& a) {
  std::vector<int> schemes;
  const auto& maps = LineKeepingSchemes(a.Order);
  for (int i = 0; i < static_cast<int>(maps.size()); ++i) {
    if (Orthogonal(a, Moved(a, maps[i]))) schemes.push_back(i);
  }
  return schemes;
}

}  // namespace odls::census
