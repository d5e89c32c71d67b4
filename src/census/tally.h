// The orbit tally of the search: a complete square is counted when it is
// the least member of its orbit under C, with the orbit's size, into its
// main class; and the image test that both the tally and the search's cuts
// use (see search.cpp for the reduction).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "base/contract.h"
#include "census/plan.h"
#include "census/search.h"

namespace odls::census::detail {

// Compares D(A o g) (renamed so that its diagonal reads 0..n-1) with A on
// the first k cells of the key order, g = Centraliser[i]: -1 smaller, 0 equal, 1
// greater.  A must hold the cells KeyMap[i][0..k-1] (the diagonal's images
// among them: the first n of the key order are the diagonal).
inline int CompareImage(const TPlan& plan, int i, const std::uint8_t* a, int k) {
  const std::uint8_t* map = plan.KeyMap[i].data();
  std::uint8_t rename[kMaxOrder] = {};
  for (int c = 0; c < plan.N; ++c) {
    ODLS_ASSERT(plan.Position[map[c]] < k);
    rename[a[map[c]]] = static_cast<std::uint8_t>(c);
  }
  for (int j = plan.N; j < k; ++j) {
    ODLS_ASSERT(plan.Position[map[j]] < k);
    const std::uint8_t v = rename[a[map[j]]];
    const std::uint8_t w = a[plan.Cell[j]];
    if (v != w) return v < w ? -1 : 1;
  }
  return 0;
}

struct TTally;

// Receives the least member A of each orbit, as its cells in cell order
// (the diagonal 0..n-1), with the orbit's size, and the tally of the
// solver that met it (its Task names the task).  Calls come on the
// solvers' threads, several at once.
using TLeastVisitor =
    std::function<void(const std::uint8_t* a, std::uint64_t orbit, TTally& tally)>;

// What every thread of one search reads.
struct TShared {
  const TGroup* Group = nullptr;
  const TPlan* Plan = nullptr;
  const TSquareSink* Sink = nullptr;
  std::mutex* SinkLock = nullptr;
  bool CountDsodls = false;
  std::vector<TScheme> DsodlsConjugates;  // c * q * c^-1 for every c in C
  // When set, each least member goes to the visitor (after the squares
  // are counted) instead of into its main class: Classes stays empty.
  const TLeastVisitor* Visit = nullptr;
};

// One thread's counts.
struct TTally {
  std::uint64_t Squares = 0;
  std::uint64_t Dsodls = 0;
  std::uint64_t Nodes = 0;
  std::map<TSquare, TClassTally> Classes;
  // For a visitor, set by the caller of the walk: the task walked and the
  // thread walking it.
  std::size_t Task = 0;
  int Thread = 0;
  // When UseTies, the members of C (positions in Centraliser) whose images may
  // equal the squares below the task: those that tie with it on a prefix
  // that all of C can compare (latin_classes.cpp).  The others give a
  // larger image on that prefix, so the test of a complete square reads
  // these alone.
  bool UseTies = false;
  std::vector<int> Ties;
};

// A complete square A (cells in cell order, the diagonal 0..n-1): counted
// when it is the least member of its orbit, handed on in the first-row
// form.
void Complete(const TShared& shared, const std::uint8_t* a, TTally& tally);

// The threads' tallies added up into the outcome's counts and classes
// (sorted by canonical form).  The outcome's counts start at 0.  In
// search.cpp, the one search that sorts squares into classes.
void AddTallies(std::vector<TTally>& tallies, TSearchOutcome& outcome);

}  // namespace odls::census::detail
