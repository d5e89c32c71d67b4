#include "schema/symmetry.h"

#include <algorithm>
#include <set>

namespace odls {

std::vector<TSymmetry> LineKeepingMaps() {
  // p is fixed by where it sends 0, 1, 2, 3: an ordering of the four
  // mirror pairs {i, 7 - i} and a side of each.
  std::vector<TSymmetry> maps;
  std::set<std::array<std::int8_t, 64>> seen;
  int order[4] = {0, 1, 2, 3};
  do {
    for (int flips = 0; flips < 16; ++flips) {
      int p[8];
      for (int i = 0; i < 4; ++i) {
        p[i] = ((flips >> i) & 1) != 0 ? 7 - order[i] : order[i];
        p[7 - i] = 7 - p[i];
      }
      for (int kind = 0; kind < 4; ++kind) {
        TSymmetry g;
        for (int r = 0; r < 8; ++r) {
          for (int c = 0; c < 8; ++c) {
            int row = (kind & 1) != 0 ? p[c] : p[r];
            int column = (kind & 1) != 0 ? p[r] : p[c];
            if ((kind & 2) != 0) column = 7 - column;
            g.To[static_cast<std::size_t>(r * 8 + c)] = static_cast<std::int8_t>(row * 8 + column);
          }
        }
        for (int v = 0; v < 8; ++v)
          g.Rename[static_cast<std::size_t>(v)] = static_cast<std::int8_t>(v);
        if (seen.insert(g.To).second) maps.push_back(g);
      }
    }
  } while (std::next_permutation(order, order + 4));
  return maps;
}

std::vector<TSymmetry> SchemaSymmetries(const Schema& schema) {
  int rank[64];
  int k = 0;
  for (int c = 0; c < 64; ++c) rank[c] = schema[static_cast<std::size_t>(c)] == c ? k++ : -1;
  std::vector<TSymmetry> maps = LineKeepingMaps();
  std::vector<TSymmetry> group;
  if (k != 8) {
    group.push_back(maps.front());
    return group;
  }
  for (TSymmetry g : maps) {
    bool commutes = true;
    for (int c = 0; c < 64 && commutes; ++c) {
      const int image = g.To[static_cast<std::size_t>(c)];
      commutes = g.To[static_cast<std::size_t>(schema[static_cast<std::size_t>(c)])] ==
                 schema[static_cast<std::size_t>(image)];
    }
    if (!commutes) continue;
    // A commuting map sends fixed cells to fixed cells; the k-th one holds k.
    for (int c = 0; c < 64; ++c) {
      if (rank[c] >= 0) {
        g.Rename[static_cast<std::size_t>(rank[c])] =
            static_cast<std::int8_t>(rank[g.To[static_cast<std::size_t>(c)]]);
      }
    }
    group.push_back(g);
  }
  return group;
}

void MoveSquare(const TSymmetry& symmetry, const std::int8_t* in, std::int8_t* out) {
  for (int c = 0; c < 64; ++c) {
    out[symmetry.To[static_cast<std::size_t>(c)]] =
        symmetry.Rename[static_cast<std::size_t>(in[c])];
  }
}

Schema ConjugateSchema(const Schema& schema, const TSymmetry& g) {
  Schema moved;
  for (int c = 0; c < 64; ++c) {
    moved[static_cast<std::size_t>(g.To[static_cast<std::size_t>(c)])] =
        g.To[static_cast<std::size_t>(schema[static_cast<std::size_t>(c)])];
  }
  return moved;
}

}  // namespace odls
