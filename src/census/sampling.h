// The sampled walk of the census's search: one walk below a state, whole
// where its subtree is light and followed down one heavy child at a time
// where it is not, generic over what it adds up: the estimate's figures
// (SampleBelow, in doubles) or the plan choice's nodes (SampledNodes, in
// integers that saturate).  Not for other callers.
#pragma once

#include <cstdint>
#include <vector>

#include "base/cpu_time.h"
#include "base/random.h"
#include "census/search.h"
#include "census/solver.h"

namespace odls::census::detail {

// The walk below s, a state at depth `depth` whose prefix test is passed.
// A subtree that ends within `leaf` nodes is walked whole.  A larger one
// is cut one depth deeper, and each state there is walked whole within the
// limit too: those that end are counted as they are, and of those that do
// not (the heavy ones), one is drawn to stand for them all, and cut in
// turn.  So the figures are exact but for the spread among heavy siblings,
// which are few: a tree whose weight lies in a few rare subtrees (the
// transpose's of order 10, whose random paths come out a millionth of it)
// is followed down to them, where one random child per depth would end in
// the light ones nearly always.
//
// What it adds up is `sum`'s: sum.Walked(nodes) for every walk, ended or
// given up on; sum.Whole(nodes, squares) for each subtree that ended within
// the limit and sum.Above(nodes) for the walk of each cut, both to be taken
// with the weight so far; sum.Cut() for each cut; sum.Weigh(heavy) when
// one of `heavy` states is drawn to stand for them.  The solver's tally
// keeps the nodes of the walks; its squares and DSODLS are left as they
// were, its classes cleared.  s is left at the last state drawn.
template <class TSolverT, class TSum>
void SampleWalk(TSolverT& solver, typename TSolverT::TState& s, int depth, int cells,
                std::uint64_t leaf, std::uint64_t draws, TSum& sum) {
  using TState = typename TSolverT::TState;
  TTally& tally = solver.Tally();
  // The subtree below t at depth k walked within the limit: false when it
  // does not end.
  const auto whole = [&](TState& t, int k) {
    const std::uint64_t squares = tally.Squares, dsodls = tally.Dsodls, nodes = tally.Nodes;
    const bool ended = solver.template Walk<true>(t, k, cells, nullptr, leaf);
    sum.Walked(tally.Nodes - nodes);
    if (ended) sum.Whole(tally.Nodes - nodes, tally.Squares - squares);
    tally.Squares = squares;
    tally.Dsodls = dsodls;
    tally.Classes.clear();
    return ended;
  };
  if (whole(s, depth)) return;
  std::vector<TState> next, heavy;
  for (;;) {  // s is heavy
    sum.Cut();
    next.clear();
    const std::uint64_t above = tally.Nodes;
    solver.Walk(s, depth, depth + 1, &next);
    sum.Walked(tally.Nodes - above);
    sum.Above(tally.Nodes - above);
    heavy.clear();
    for (TState& child : next) {
      if (!whole(child, depth + 1)) heavy.push_back(child);
    }
    if (heavy.empty()) return;
    sum.Weigh(heavy.size());
    s = heavy[SplitMix64(draws) % heavy.size()];
    ++depth;
  }
}

// The sample of the estimate (TSampleRequest) below s, as SampleWalk walks
// it.  The processor time is the task's, read twice, at its start and end,
// and spread over its walks by their nodes: the clock is a system call (24
// us under Wine), which read around every walk took most of the time of
// small trees.
template <class TSolverT>
TSampleFigures SampleBelow(TSolverT& solver, typename TSolverT::TState& s, int depth, int cells,
                           std::uint64_t leaf, std::uint64_t draws) {
  struct TFigures {
    TSampleFigures& F;
    double Weight = 1;
    void Walked(std::uint64_t nodes) { F.Walked += nodes; }
    void Whole(std::uint64_t nodes, std::uint64_t squares) {
      F.Nodes += Weight * static_cast<double>(nodes);
      F.Squares += Weight * static_cast<double>(squares);
    }
    void Above(std::uint64_t nodes) { F.Nodes += Weight * static_cast<double>(nodes); }
    void Cut() {
      F.Exact = false;
      ++F.Cuts;
    }
    void Weigh(std::size_t heavy) { Weight *= static_cast<double>(heavy); }
  };
  TSampleFigures figures;
  TFigures sum{figures};
  const double start = platform::ThreadCpuSeconds();
  SampleWalk(solver, s, depth, cells, leaf, draws, sum);
  figures.CostSeconds = platform::ThreadCpuSeconds() - start;
  figures.CpuSeconds = figures.Walked == 0 ? figures.CostSeconds
                                           : figures.CostSeconds * figures.Nodes /
                                                 static_cast<double>(figures.Walked);
  return figures;
}

// The nodes of the tree below s as SampleWalk samples them, in integers
// that saturate, so that every build and every count of threads gets the
// same figure (the plan choice, choice.h).
template <class TSolverT>
std::uint64_t SampledNodes(TSolverT& solver, typename TSolverT::TState s, int depth, int cells,
                           std::uint64_t leaf, std::uint64_t draws) {
  struct TNodes {
    std::uint64_t Nodes = 0, Weight = 1;
    void Walked(std::uint64_t) {}
    void Whole(std::uint64_t nodes, std::uint64_t) { Above(nodes); }
    void Above(std::uint64_t nodes) {
      Nodes = SaturatingAdd(Nodes, SaturatingMultiply(Weight, nodes));
    }
    void Cut() {}
    void Weigh(std::size_t heavy) { Weight = SaturatingMultiply(Weight, heavy); }
  };
  TNodes sum;
  SampleWalk(solver, s, depth, cells, leaf, draws, sum);
  return sum.Nodes;
}

}  // namespace odls::census::detail
