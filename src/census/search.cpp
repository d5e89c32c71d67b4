// The search of one scheme p: every normalised diagonal Latin square A with
// A orthogonal to A o p, by backtracking over the cells in a fixed order,
// reduced by the centraliser C of p in G.  Its parts: the plan (plan.h: the
// order and the cuts), the orbit tally (tally.h), the solver (solver.h),
// the plan choice (choice.h), the sampling of the estimate (sampling.h),
// the tasks (cut.h), what a process keeps for the next piece (cache.h);
// here the dispatch to the solver of
// the order and the kind of scheme.
//
// The search's normalisation.  Inside the search a square's symbols are
// named by its diagonal, which reads 0..n-1, not by its first row: renaming
// the symbols is a bijection between the two kinds (a diagonal Latin
// square holds n symbols on either line), it commutes with moving the
// cells, and orthogonality does not see it.  So the squares found, their
// orbits and their sizes are the same; the squares are handed on and
// classified in the first-row form.  Why the diagonal: every member of G
// sends the diagonal onto one of the two diagonals, so the cells of both
// diagonals are kept by all of C, and the first cut below, at the end of
// the anti-diagonal, uses the whole of C.  With row 0 in its place (which C
// sends to any of 2n lines) the cut used only the few members keeping row
// 0 and the lines after it: 919 million nodes for the census of order 8
// against 73.5 million then (62.0 million with the partner checks below).
//
// The order.  The diagonal first (its values are forced), then whole lines
// (rows, columns, the anti-diagonal) one after the other: each time the
// line whose union with the cells so far has the largest stabiliser in C,
// among the lines whose cells see their pairs, and among those the one
// whose cells have the most partners (p(x) or p^-1(x)) placed by then, so
// that the value pairs (A[x], A[p(x)]) are known early; then the remaining
// cells one by one, by a weighted sum of their known pairs and the placed
// cells on their lines (BuildPlan).  Squares are compared cell by cell in
// this order (the key order).  Several rules for the lines are tried, and
// the plan with the smallest estimated tree is searched (choice.h).
//
// The reduction.  C acts on the squares of p by A -> D(A o g), D the
// renaming by the diagonal.  At the end of a line, with P the cells so far
// and H the members of C that send P onto P, a partial square is cut when
// some h in H gives its cells on P a smaller image in the key order.  The
// image on P is known: A o h on P reads A on h(P) = P, and the renaming
// reads A on h(diagonal), inside P.  Every orbit keeps its least member X
// under these cuts: were the image of X's prefix under h smaller, D(X o h)
// would be a smaller member of the orbit, as P comes first in the key
// order.  At a complete square the same comparison over all of C keeps only
// the least member of its orbit, which is counted with the orbit's size,
// |C| / |stabiliser|.  So every orbit is counted once, from its least
// member, and nothing but the per-class tallies is kept.
//
// The state.  Free values per line of A (and of B = A o p where p is not
// in G, which alone can break B's lines), the used pairs as masks, and A's
// cells; placed and undone with the same XORs.  No allocation below the
// tasks.  One solver instance (per kind of scheme) serves the orders 1 to
// 7, and 8, 9 and 10 have one each (solver.h).  With an instance per order
// and kind (40 of them, 679 KB of code, 397 KB of it for orders 1 to 7,
// which run in milliseconds) the census program held 0.54 MB more code
// than with this split, and one instance for every order would hold 0.16
// MB less (measured then).  Now the Release program (g++ 12, x86-64) has
// 1.82 MB of text (`size`), 0.58 MB of it the solvers and the templates
// over them, 0.14 MB of that the instance of orders 1 to 7.  On one thread the
// three ran as fast (seconds of CPU, the least of 3 to 10 runs on the
// shared machine: the census of order 8, 1.64, 1.64 and 1.59; order 9's
// class 14, an involution, 13.8, 13.7 and 13.2; its class 6, 3-cycles,
// 7.2, 7.0 and 7.1), but on 15 threads the census of order 8 took 0.75 s
// with the one instance against 0.69 and 0.70 s (medians of 15 runs): its
// states, sized for order 10, are a third larger to copy into the tasks.
//
// Involutions (p * p the identity: the transpose, the anti-transpose and
// the heaviest classes of order 9).  The first cell x of a pair {x, p(x)}
// takes only the values v that leave its partner a value (free in the
// partner's lines, with (v, u) not yet held), and none that the next cell
// on its lines holds alone: a third fewer nodes for the transpose of order
// 9, the checks a few vector operations.  The second cell of a pair takes
// none that the next cell on its lines holds alone either: 7.6% fewer
// nodes for the transpose of order 9 (4.60e10), 2.2% fewer for the census
// of order 8 (60.6 million), at a like time: a node costs more by about
// as much (on the shared machine, a quarter of the transpose's pieces ran
// 2 to 3% faster, the whole of it 4 to 8% slower, two runs each).
//
// The pair cover (from order 9 on; solver.h).  Every pair {a, b} of values
// not yet held must still fit a pair of cells not yet filled, and every
// such pair of cells must still take one; and as many pairs (a, a) must be
// left as cells that p keeps.  Tested at every third depth, it left the
// transpose of order 9 3.4 times fewer nodes than the partner checks alone
// (1.15e10 in place of 3.89e10), and 27 to 29 s on 15 threads in place of
// 52 to 54.  How often: a sixteenth of that class (2.47e9 nodes, 50 s of
// CPU without the test) tested at every first to sixth depth walked 5.5e8,
// 6.5e8, 7.3e8, 8.2e8, 9.3e8 and 9.3e8 nodes in 53, 41, 37, 37, 34 and 37 s
// (the test's first version; at every depth a node cost about 95 ns).
// Order 9's class 27, the heaviest involution of the census, went from
// 2.74e9 nodes to 3.5e8 (4.1 s to 1.6 s), and the four classes whose p
// keeps one cell (1 2^40), 9.8e9 nodes in all, to 3 nodes each.  At order
// 8 it does not pay: the census walked 54.3 million nodes in place of 60.6
// million, but took 2.56 s on one thread in place of 1.90 s.
#include "census/search.h"

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>

#include "census/plan.h"
#include "census/run.h"
#include "census/solve.h"
#include "census/tally.h"
#include "squares/group.h"

namespace odls::census::detail {

void (*gSolveLatin)(TSearchRun& run) = nullptr;

namespace {

// The candidate plans of run's scheme, kept by the process's cache for the
// next search of the same scheme: building them takes 14 ms at order 9 (the
// stabilisers of every line in C), which was most of the time of a light
// piece and, piece after piece, a minute of the census of order 9 on one
// thread while the others waited.
std::shared_ptr<const std::vector<TPlan>> PlansOf(const TGroup& group, const TSearchKey& key) {
  return TSearchCache::OfProcess().Plans(
      key, [&] { return CandidatePlans(group, key.P, key.Latin, key.Reduce); });
}

}  // namespace

void AddTallies(std::vector<TTally>& tallies, TSearchOutcome& outcome) {
  std::map<TSquare, TClassTally> classes;
  for (TTally& tally : tallies) {
    outcome.Squares += tally.Squares;
    outcome.Dsodls += tally.Dsodls;
    outcome.Nodes += tally.Nodes;
    for (auto& [canonical, cls] : tally.Classes) {
      auto [it, added] = classes.try_emplace(canonical, cls);
      if (!added) {
        ODLS_ASSERT(it->second.ClassSize == cls.ClassSize);
        it->second.Squares += cls.Squares;
        it->second.Dsodls += cls.Dsodls;
      }
    }
  }
  std::uint64_t squares = 0, dsodls = 0;
  for (auto& [canonical, cls] : classes) {
    ODLS_ASSERT(cls.Dsodls <= cls.Squares && cls.Squares <= cls.ClassSize);
    squares += cls.Squares;
    dsodls += cls.Dsodls;
    outcome.Classes.push_back(cls);
  }
  ODLS_ASSERT(squares == outcome.Squares && dsodls == outcome.Dsodls);
}

bool RunSearch(const TSearchRequest& request, TSearchOutcome& outcome, const TSquareSink& sink) {
  const auto start = std::chrono::steady_clock::now();
  outcome = TSearchOutcome{};
  if (!IsPermutation(request.Scheme) || (request.Latin && gSolveLatin == nullptr)) return false;
  const int n = request.Scheme.Order;
  const TGroup& group = GroupOf(n);
  TSearchRun run;
  run.Key = {request.Latin ? IdentityScheme(n) : request.Scheme, request.Latin,
             request.Options.Reduce};
  run.Plans = PlansOf(group, run.Key);
  run.Threads = ThreadsFor(request.Options.Workers);
  if (request.Pieces < 1 || request.Piece < 0 || request.Piece >= request.Pieces) return false;
  run.Piece = request.Piece;
  run.Pieces = request.Pieces;
  if (request.Plan >= static_cast<int>(run.Plans->size())) return false;
  run.Plan = request.Plan;
  if (request.Sample != nullptr && request.Sample->LeafNodes == 0) return false;
  run.Sample = request.Sample;
  run.Outcome = &outcome;
  std::mutex sinkLock;
  TShared& shared = run.Shared;
  shared.Group = &group;
  const std::vector<TPlan>& plans = *run.Plans;
  shared.Plan = &plans[0];
  shared.Sink = &sink;
  shared.SinkLock = &sinkLock;
  if (request.SecondScheme != nullptr) {
    shared.CountDsodls = true;
    for (int c : plans[0].Centraliser) {  // every plan has the same C
      const TScheme& g = group.Maps[c];
      shared.DsodlsConjugates.push_back(
          Compose(Compose(g, *request.SecondScheme), group.Maps[group.Inverse[c]]));
    }
  }
  // The solver for the order and the kind of scheme: B's lines checked
  // where p is not in G, which alone can break them; the pairs of an
  // involution held as one symmetric relation.
  const bool checkImage = group.Find(run.Key.P) < 0;
  const bool involution = Compose(run.Key.P, run.Key.P) == IdentityScheme(n);
  const auto solve = [&](auto maxN) {
    constexpr int kMaxN = decltype(maxN)::value;
    if (checkImage && involution) {
      Solve<TSolver<kMaxN, false, true, true>>(run);
    } else if (checkImage) {
      Solve<TSolver<kMaxN, false, true, false>>(run);
    } else if (involution) {
      Solve<TSolver<kMaxN, false, false, true>>(run);
    } else {
      Solve<TSolver<kMaxN, false, false, false>>(run);
    }
  };
  if (request.Latin) {
    gSolveLatin(run);
  } else {
    ForSolverOrder(n, solve);
  }
  AddTallies(run.Tallies, outcome);
  outcome.Symmetries = plans[0].Centraliser.size();
  outcome.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

}  // namespace odls::census::detail
