#include "schema/symmetry.h"

#include <algorithm>
#include <cstdint>

#include "base/contract.h"

namespace odls {

namespace {

// The 384 permutations p of 0..7 with p(7 - i) = 7 - p(i), the identity
// first.  p is fixed by where it sends 0, 1, 2, 3: an ordering of the four
// antipodal pairs {i, 7 - i} and a side of each.
struct TAntipodalPermutations {
  std::int8_t P[384][8];
  TAntipodalPermutations() {
    int order[4] = {0, 1, 2, 3};
    int n = 0;
    do {
      for (int flips = 0; flips < 16; ++flips) {
        for (int i = 0; i < 4; ++i) {
          const int to = ((flips >> i) & 1) != 0 ? 7 - order[i] : order[i];
          P[n][i] = static_cast<std::int8_t>(to);
          P[n][7 - i] = static_cast<std::int8_t>(7 - to);
        }
        ++n;
      }
    } while (std::next_permutation(order, order + 4));
    ODLS_ASSERT(n == 384);
    for (const std::int8_t* p : P) {
      unsigned seen = 0;
      for (int i = 0; i < 8; ++i) {
        ODLS_ASSERT(p[i] >= 0 && p[i] < 8 && p[7 - i] == 7 - p[i]);
        seen |= 1u << p[i];
      }
      ODLS_ASSERT(seen == 0xFFu);
    }
  }
};

const TAntipodalPermutations& AntipodalPermutations() {
  static const TAntipodalPermutations table;
  return table;
}

// The cell map of kind 0..3 with p: (p(r), p(c)), (p(c), p(r)),
// (p(r), 7 - p(c)), (p(c), 7 - p(r)).
inline int MapCell(const std::int8_t* p, int kind, int cell) {
  const int r = cell / 8;
  const int c = cell % 8;
  const int row = (kind & 1) != 0 ? p[c] : p[r];
  int column = (kind & 1) != 0 ? p[r] : p[c];
  if ((kind & 2) != 0) column = 7 - column;
  return row * 8 + column;
}

TSymmetry MakeMap(const std::int8_t* p, int kind) {
  TSymmetry g;
  for (int c = 0; c < 64; ++c)
    g.To[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(MapCell(p, kind, c));
  for (int v = 0; v < 8; ++v) g.Rename[static_cast<std::size_t>(v)] = static_cast<std::int8_t>(v);
  return g;
}

// In checked builds: g is a permutation of the cells that sends every row
// and column onto a row or a column and each diagonal onto a diagonal, that
// commutes with the schema, and whose renaming is a permutation of the
// symbols.
void CheckSymmetry(const Schema& schema, const TSymmetry& g) {
  if constexpr (kCheckInvariants) {
    std::uint64_t images = 0;
    for (int c = 0; c < 64; ++c) {
      const int to = g.To[static_cast<std::size_t>(c)];
      ODLS_ASSERT(to >= 0 && to < 64);
      ODLS_ASSERT(schema[static_cast<std::size_t>(c)] >= 0 &&
                  schema[static_cast<std::size_t>(c)] < 64);
      images |= std::uint64_t{1} << to;
      ODLS_ASSERT(g.To[static_cast<std::size_t>(schema[static_cast<std::size_t>(c)])] ==
                  schema[static_cast<std::size_t>(to)]);
    }
    ODLS_ASSERT(images == ~std::uint64_t{0});
    // Line k: row k, column k - 8, the diagonal (16) and the anti-diagonal
    // (17); its i-th cell, and the lines a cell lies on.
    const auto cellOf = [](int line, int i) {
      return line < 8     ? line * 8 + i
             : line < 16  ? i * 8 + line - 8
             : line == 16 ? i * 9
                          : i * 8 + 7 - i;
    };
    const auto onLine = [](int cell, int line) {
      const int r = cell / 8, c = cell % 8;
      return line < 8 ? r == line : line < 16 ? c == line - 8 : line == 16 ? r == c : r + c == 7;
    };
    for (int line = 0; line < 18; ++line) {
      bool kept = false;
      for (int onto = line < 16 ? 0 : 16; onto < (line < 16 ? 16 : 18) && !kept; ++onto) {
        kept = true;
        for (int i = 0; i < 8 && kept; ++i)
          kept = onLine(g.To[static_cast<std::size_t>(cellOf(line, i))], onto);
      }
      ODLS_ASSERT(kept);
    }
    unsigned symbols = 0;
    for (const std::int8_t v : g.Rename) {
      ODLS_ASSERT(v >= 0 && v < 8);
      symbols |= 1u << v;
    }
    ODLS_ASSERT(symbols == 0xFFu);
  } else {
    static_cast<void>(schema);
    static_cast<void>(g);
  }
}

// In checked builds: the group as SchemaSymmetries gives it (each map but
// the identity checked by CheckSymmetry as it is added): the identity
// first, no map twice, and a size that divides the 1536 line-keeping maps'
// (a subgroup's order divides the group's).
void CheckGroup(const std::vector<TSymmetry>& group) {
  if constexpr (kCheckInvariants) {
    ODLS_ASSERT(!group.empty() && 1536 % group.size() == 0);
    for (int c = 0; c < 64; ++c) ODLS_ASSERT(group[0].To[static_cast<std::size_t>(c)] == c);
    std::vector<std::array<std::int8_t, 64>> maps;
    for (const TSymmetry& g : group) maps.push_back(g.To);
    std::sort(maps.begin(), maps.end());
    ODLS_ASSERT(std::adjacent_find(maps.begin(), maps.end()) == maps.end());
  } else {
    static_cast<void>(group);
  }
}

}  // namespace

std::vector<TSymmetry> SchemaSymmetries(const Schema& schema) {
  int rank[64];
  int fixed[64];
  int k = 0;
  for (int c = 0; c < 64; ++c) {
    rank[c] = schema[static_cast<std::size_t>(c)] == c ? k : -1;
    if (rank[c] >= 0) fixed[k++] = c;
  }
  std::vector<TSymmetry> group;
  group.push_back(MakeMap(AntipodalPermutations().P[0], 0));
  if (k != 8) {
    CheckGroup(group);
    return group;
  }
  // Most maps fail at once: a commuting map sends fixed cells to fixed
  // cells, which is tested first.
  for (const auto& p : AntipodalPermutations().P) {
    for (int kind = 0; kind < 4; ++kind) {
      if (&p == &AntipodalPermutations().P[0] && kind == 0) continue;  // the identity, given
      bool commutes = true;
      for (int f = 0; f < 8 && commutes; ++f) commutes = rank[MapCell(p, kind, fixed[f])] >= 0;
      for (int c = 0; c < 64 && commutes; ++c) {
        commutes = MapCell(p, kind, schema[static_cast<std::size_t>(c)]) ==
                   schema[static_cast<std::size_t>(MapCell(p, kind, c))];
      }
      if (!commutes) continue;
      TSymmetry g = MakeMap(p, kind);
      // The k-th fixed cell holds k; its image is a fixed cell, and holds its rank.
      for (int f = 0; f < 8; ++f) {
        g.Rename[static_cast<std::size_t>(f)] =
            static_cast<std::int8_t>(rank[g.To[static_cast<std::size_t>(fixed[f])]]);
      }
      CheckSymmetry(schema, g);
      group.push_back(g);
    }
  }
  CheckGroup(group);
  return group;
}

void MoveSquare(const TSymmetry& symmetry, const std::int8_t* in, std::int8_t* out) {
  for (int c = 0; c < 64; ++c) {
    ODLS_ASSERT(in[c] >= 0 && in[c] < 8);
    out[symmetry.To[static_cast<std::size_t>(c)]] =
        symmetry.Rename[static_cast<std::size_t>(in[c])];
  }
}

}  // namespace odls
