// The schemas that neither search may run, each with why: one table for the
// reference search and the fast engine alike.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "schema/cells.h"
#include "schema/sources.h"

namespace odls::test {

// Builds the table of schemas that a search must refuse, each a name for messages, the 64 partner
// entries and a flag telling a wrong number of fixed cells from the other faults. Most rows are
// small edits of FixedOdlsSchema made through Modified, so a row stays close to a schema in use.
struct TBadSchema {
  std::string Name;
  Schema Table;
  bool WrongFixedCount;  // false: 8 fixed cells, but no involution or cell (1, 0) fixed
};

// Writes just the listed entries of a copy, without range checks on cell or partner. A pair that
// should stay an involution needs both directions, as in {6, 7}, {7, 6}.
inline Schema Modified(const Schema& base, const std::vector<std::pair<int, int>>& entries) {
  Schema s = base;
  for (auto [cell, partner] : entries) s[static_cast<std::size_t>(cell)] = partner;
  return s;
}

inline std::vector<TBadSchema> BadSchemas() {
  Schema identity{};
  for (int c = 0; c < 64; ++c) identity[static_cast<std::size_t>(c)] = c;
  Schema noneFixed{};
  for (int c = 0; c < 64; ++c) noneFixed[static_cast<std::size_t>(c)] = c ^ 1;
  // Flipping the lowest bit swaps neighbours, such as 6 and 7, so this is an involution that fixes
  // nothing.
  const Schema& fixed = FixedOdlsSchema;
  // Index 8 is cell (1, 0).
  const int partner = fixed[8];
  return {
      {"64 fixed cells", identity, true},
      {"no fixed cell", noneFixed, true},
      {"6 fixed cells", Modified(fixed, {{6, 7}, {7, 6}}), true},
      {"10 fixed cells", Modified(fixed, {{22, 22}, {23, 23}}), true},
      {"10 fixed cells, cell (1, 0) and its partner among them",
       Modified(fixed, {{8, 8}, {partner, partner}}), true},
      {"8 fixed cells, not an involution", Modified(fixed, {{8, 40}, {40, 45}, {45, 9}, {9, 8}}),
       false},
      {"8 fixed cells, two entries swapped", Modified(fixed, {{8, fixed[9]}, {9, fixed[8]}}),
       false},
      {"8 fixed cells, cell (1, 0) among them", Modified(fixed, {{0, 1}, {1, 0}, {8, 8}, {45, 45}}),
       false},
      {"8 fixed cells, cell (1, 0) and its partner fixed for 0 and 1",
       Modified(fixed, {{0, 1}, {1, 0}, {8, 8}, {partner, partner}}), false},
      {"an entry outside the grid", Modified(fixed, {{63, 64}}), false},
      {"a negative entry", Modified(fixed, {{39, -1}}), false},
  };
}

}  // namespace odls::test
