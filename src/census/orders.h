// What the census's search switches on by order: one table, and the solver
// instance that serves each order.  Not for other callers.
//
// Every switch of the table comes on at order 9, each for a measured
// reason given where it acts: the pair cover (solver.h, search.cpp), the
// plan chosen by its sampled tree (choice.h), the depth of the tasks that
// looks past the narrows ahead (cut.h), and the classes searched in pieces
// (PiecesOf, census.h).  Below order 9 each of them cost more than it saved
// on trees that take well under a second, and the pins of order 8
// (tests/census) hold the search as it was measured without them.
#pragma once

#include <array>
#include <type_traits>

#include "squares/squares.h"

namespace odls::census::detail {

struct TOrderSwitches {
  bool PairCover = false;      // involutions tested by the pair cover (solver.h)
  bool SampledChoice = false;  // the plan chosen by sampled trees, not random paths (choice.h)
  bool LookAhead = false;      // the depth of the tasks moved below the narrows ahead (cut.h)
  int Pieces = 1;              // the pieces of a class's search in the census (PiecesOf)
};

// By order, 0 to kMaxOrder (0 unused).
inline constexpr std::array<TOrderSwitches, kMaxOrder + 1> kOrderSwitches = {{
    {},  // 0
    {},  // 1
    {},  // 2
    {},  // 3
    {},  // 4
    {},  // 5
    {},  // 6
    {},  // 7
    {},  // 8
    {true, true, true, 64},
    {true, true, true, 1024},
}};

constexpr const TOrderSwitches& SwitchesAt(int n) {
  return kOrderSwitches[static_cast<std::size_t>(n)];
}

// One solver instance serves the orders up to this one (see solver.h);
// each larger order has its own.
constexpr int kSmallOrders = 7;

// f(std::integral_constant<int, M>{}) for M the largest order of the solver
// instance that serves order n.
template <class F>
void ForSolverOrder(int n, F&& f) {
  if (n <= kSmallOrders) {
    f(std::integral_constant<int, kSmallOrders>{});
  } else if (n == 8) {
    f(std::integral_constant<int, 8>{});
  } else if (n == 9) {
    f(std::integral_constant<int, 9>{});
  } else {
    f(std::integral_constant<int, 10>{});
  }
}

// The solver instance of the small orders switches alike for all of them.
constexpr bool SmallOrdersAlike() {
  for (int n = 1; n <= kSmallOrders; ++n) {
    if (SwitchesAt(n).PairCover != SwitchesAt(kSmallOrders).PairCover) return false;
  }
  return true;
}
static_assert(SmallOrdersAlike(), "one solver instance serves the small orders");

}  // namespace odls::census::detail
