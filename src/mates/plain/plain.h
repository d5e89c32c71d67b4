// The plain method for the diagonal mates of a square (the terms of
// mates/mates.h), written as directly as it goes: the transversals by
// row-by-row backtracking over the columns, with the diagonals counted and
// tested at the end; each transversal's cells as a 128-bit mask (two
// words); the mates by exact cover over the cells of the first row, (0, 0)
// then (0, 1) and so on, each taking a transversal through it disjoint from
// those taken.  The reference for the tests and the baseline of the
// benchmark; nothing of mates.cpp is shared.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "squares/squares.h"

namespace odls::mates::plain {

using census::TSquare;

struct TPlainCount {
  std::uint64_t Transversals = 0;
  std::uint64_t Mates = 0;
};

// The diagonal transversals of a (diagonal Latin, order 1..10), each as
// its column per row, in lexicographic order.
std::vector<std::vector<int>> Transversals(const TSquare& a);

// The transversals and mates of a; each mate (normalised) to the sink, in
// the order found, when there is one.
TPlainCount CountMates(const TSquare& a, const std::function<void(const TSquare&)>& sink = {});

}  // namespace odls::mates::plain
