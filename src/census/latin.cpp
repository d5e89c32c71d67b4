// The solvers of the diagonal Latin squares (TSearchRequest::Latin), which
// only the tests run: an object library of its own (odls_census_latin), so
// that the shipped program carries none of them.  Linked, it hands them to
// RunSearch before main.
#include <type_traits>

#include "census/solve.h"

namespace odls::census::detail {
namespace {

void SolveLatin(TSearchRun& run) {
  const auto solve = [&](auto maxN) {
    Solve<TSolver<decltype(maxN)::value, true, false, false>>(run);
  };
  ForSolverOrder(run.Key.P.Order, solve);
}

[[maybe_unused]] const bool kLinked = (gSolveLatin = &SolveLatin, true);

}  // namespace
}  // namespace odls::census::detail
