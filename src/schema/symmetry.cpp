#include "schema/symmetry.h"

#include <algorithm>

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
  if (k != 8) return group;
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
      group.push_back(g);
    }
  }
  return group;
}

void MoveSquare(const TSymmetry& symmetry, const std::int8_t* in, std::int8_t* out) {
  for (int c = 0; c < 64; ++c) {
    out[symmetry.To[static_cast<std::size_t>(c)]] =
        symmetry.Rename[static_cast<std::size_t>(in[c])];
  }
}

}  // namespace odls
