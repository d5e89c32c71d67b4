// The line-keeping schemes of an order and their conjugacy classes: G as a
// table (TGroup), built once per order.
#include "squares/group.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

namespace odls::census {
namespace detail {

namespace {

// The row-0 key: the images of cells 0..n-1, 7 bits each (cells < 128),
// packed in 64 bits after folding: 10 cells need 70 bits, so the key is the
// images of cells 0..8 (63 bits) and the last one is checked by Find.
std::uint64_t Row0Key(const std::uint8_t* row0, int n) {
  std::uint64_t key = 0;
  for (int c = 0; c < std::min(n, 9); ++c) key = (key << 7) | row0[c];
  return key;
}

// The permutations s of 0..n-1 with s(n-1-i) = n-1-s(i): s is chosen on
// 0..n/2-1, the rest follows, the centre of an odd n stays put.
void SymmetricPermutations(int n, int i, std::array<int, kMaxOrder>& s,
                           std::array<bool, kMaxOrder>& used,
                           std::vector<std::array<int, kMaxOrder>>& out) {
  if (i == n / 2) {
    if (n % 2 == 1) s[n / 2] = n / 2;
    out.push_back(s);
    return;
  }
  for (int v = 0; v < n; ++v) {
    if (used[v] || v == n - 1 - v) continue;
    used[v] = used[n - 1 - v] = true;
    s[i] = v;
    s[n - 1 - i] = n - 1 - v;
    SymmetricPermutations(n, i + 1, s, used, out);
    used[v] = used[n - 1 - v] = false;
  }
}

void BuildGroup(int n, TGroup& group) {
  group.Order = n;
  group.Cells = n * n;
  std::vector<std::array<int, kMaxOrder>> perms;
  std::array<int, kMaxOrder> s{};
  std::array<bool, kMaxOrder> used{};
  SymmetricPermutations(n, 0, s, used, perms);
  for (const auto& t : perms) {
    for (int form = 0; form < 4; ++form) {
      TScheme g;
      g.Order = n;
      for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
          int rr = t[r], cc = t[c];
          if (form & 1) std::swap(rr, cc);  // then the transpose
          if (form & 2) cc = n - 1 - cc;    // then the mirror
          g.To[r * n + c] = static_cast<std::uint8_t>(rr * n + cc);
        }
      }
      group.Maps.push_back(g);
    }
  }
  std::sort(group.Maps.begin(), group.Maps.end(),
            [](const TScheme& a, const TScheme& b) { return a.To < b.To; });
  group.Maps.erase(std::unique(group.Maps.begin(), group.Maps.end()), group.Maps.end());
  const int size = static_cast<int>(group.Maps.size());

  group.ByRow0.reserve(size);
  for (int i = 0; i < size; ++i) group.ByRow0.emplace_back(Row0Key(group.Maps[i].To.data(), n), i);
  std::sort(group.ByRow0.begin(), group.ByRow0.end());
  // The image of row 0 names a member: it is a row or a column (s(0) fixed
  // by where it lies), read forwards or backwards, which gives s and the
  // form.  The keys of different members therefore differ (n <= 9: the key
  // is the whole image; n = 10: cells 0..8 give s on 0..8 and so s(9)).
  for (int i = 1; i < size; ++i) ODLS_ASSERT(group.ByRow0[i - 1].first != group.ByRow0[i].first);

  group.Inverse.assign(size, -1);
  for (int i = 0; i < size; ++i) group.Inverse[i] = group.Find(Inverse(group.Maps[i]));

  // Classes: the members in order; the first one not yet met opens a class
  // and all its conjugates g^-1 * p * g join it.  Only row 0 of a conjugate
  // is computed: it names the member.
  group.ClassOf.assign(size, -1);
  for (int i = 0; i < size; ++i) {
    if (group.ClassOf[i] >= 0) continue;
    const int index = static_cast<int>(group.Classes.size());
    const TScheme& p = group.Maps[i];
    std::uint64_t members = 0;
    for (int k = 0; k < size; ++k) {
      const TScheme& g = group.Maps[k];
      const TScheme& gi = group.Maps[group.Inverse[k]];
      std::uint8_t row0[kMaxOrder];
      for (int c = 0; c < n; ++c) row0[c] = gi.To[p.To[g.To[c]]];
      const int j = group.FindByRow0(row0);
      ODLS_ASSERT(j >= 0);
      if (group.ClassOf[j] < 0) {
        group.ClassOf[j] = index;
        ++members;
      }
    }
    TSchemeClass cls;
    cls.Index = index;
    cls.Representative = p;
    cls.Size = members;
    cls.Fixed = FixedCells(p);
    cls.CycleType = CycleType(p);
    cls.Centraliser = static_cast<std::uint64_t>(size) / members;
    group.Classes.push_back(std::move(cls));
  }
}

}  // namespace

int TGroup::FindByRow0(const std::uint8_t* row0) const {
  const std::uint64_t key = Row0Key(row0, Order);
  const auto it = std::lower_bound(ByRow0.begin(), ByRow0.end(), std::make_pair(key, -1));
  if (it == ByRow0.end() || it->first != key) return -1;
  for (int c = 9; c < Order; ++c) {
    if (Maps[it->second].To[c] != row0[c]) return -1;
  }
  return it->second;
}

int TGroup::Find(const TScheme& p) const {
  if (p.Order != Order) return -1;
  const int i = FindByRow0(p.To.data());
  return i >= 0 && Maps[i] == p ? i : -1;
}

const TGroup& GroupOf(int n) {
  ODLS_ASSERT(IsValidOrder(n));
  static std::array<std::once_flag, kMaxOrder + 1> once;
  static std::array<TGroup, kMaxOrder + 1> groups;
  std::call_once(once[n], [n] { BuildGroup(n, groups[n]); });
  return groups[n];
}

std::vector<int> CentraliserOf(const TGroup& group, const TScheme& p) {
  std::vector<int> members;
  const int size = static_cast<int>(group.Maps.size());
  for (int i = 0; i < size; ++i) {
    const TScheme& g = group.Maps[i];
    bool commutes = true;
    for (int x = 0; x < group.Cells && commutes; ++x) commutes = g.To[p.To[x]] == p.To[g.To[x]];
    if (commutes) members.push_back(i);
  }
  return members;  // the identity, index 0, commutes with everything
}

}  // namespace detail

using detail::GroupOf;

// ---- Schemes ----------------------------------------------------------------

namespace {
TScheme MapOf(int n, int (*f)(int n, int r, int c)) {
  TScheme p;
  p.Order = n;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) p.To[r * n + c] = static_cast<std::uint8_t>(f(n, r, c));
  }
  return p;
}
}  // namespace

TScheme IdentityScheme(int n) {
  return MapOf(n, [](int n, int r, int c) { return r * n + c; });
}
TScheme Inverse(const TScheme& p) {
  TScheme inverse;
  inverse.Order = p.Order;
  for (int x = 0; x < p.Order * p.Order; ++x) inverse.To[p.To[x]] = static_cast<std::uint8_t>(x);
  return inverse;
}

int FixedCells(const TScheme& p) {
  int fixed = 0;
  for (int x = 0; x < p.Order * p.Order; ++x) fixed += p.To[x] == x;
  return fixed;
}

std::string CycleType(const TScheme& p) {
  const int cells = p.Order * p.Order;
  std::map<int, int> lengths;
  std::array<bool, kMaxCells> seen{};
  for (int x = 0; x < cells; ++x) {
    if (seen[x]) continue;
    int length = 0;
    for (int y = x; !seen[y]; y = p.To[y]) {
      seen[y] = true;
      ++length;
    }
    ++lengths[length];
  }
  std::string type;
  for (const auto& [length, count] : lengths) {
    if (!type.empty()) type += ' ';
    type += std::to_string(length);
    if (count > 1) type += '^' + std::to_string(count);
  }
  return type;
}

const std::vector<TScheme>& LineKeepingSchemes(int n) { return GroupOf(n).Maps; }

}  // namespace odls::census
