// Internals of the census engine: the group G of an order as a table, with
// lookups, inverses and conjugacy classes.  Not for other callers.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/contract.h"
#include "squares/squares.h"

namespace odls::census::detail {

// G of one order.  A member is named by its position in Maps (sorted by the
// maps, identity at 0).  A member of G is known by the image of row 0 alone
// (see group.cpp), which is what Find looks up.
struct TGroup {
  int Order = 0;
  int Cells = 0;
  std::vector<TScheme> Maps;
  std::vector<int> Inverse;                           // Maps[Inverse[i]] = Maps[i]^-1
  std::vector<std::pair<std::uint64_t, int>> ByRow0;  // row-0 key -> index, sorted by key
  std::vector<int> ClassOf;                           // class index of every member
  std::vector<TSchemeClass> Classes;

  // The index of the member whose row 0 goes to row0[0..Order-1], or -1.
  int FindByRow0(const std::uint8_t* row0) const;
  // The index of p, or -1 when p is not in G.
  int Find(const TScheme& p) const;
};

// Built on first use, kept for the run; n a valid order.
const TGroup& GroupOf(int n);

// The members g of G with g * p = p * g (p any permutation of the cells),
// as indices, identity first.
std::vector<int> CentraliserOf(const TGroup& group, const TScheme& p);

}  // namespace odls::census::detail
