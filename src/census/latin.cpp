// The solvers of the diagonal Latin squares (TSearchRequest::Latin), which
// only the tests run: an object library of its own (odls_census_latin), so
// that the shipped program carries none of them.  Linked, it hands them to
// RunSearch before main.
#include "census/tasks.h"

namespace odls::census::detail {
namespace {

void SolveLatin(TSearchRun& run) { Solve<TSolver<true, false, false>>(run); }

[[maybe_unused]] const bool kLinked = (gSolveLatin = &SolveLatin, true);

}  // namespace
}  // namespace odls::census::detail
