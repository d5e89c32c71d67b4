// The reference search: one whole search tree of the fixed ODLS schema, and
// the choice of the next cell at the state after the first step.
#include <benchmark/benchmark.h>

#include "schema/sources.h"
#include "search/reference/search.h"

namespace {

void CountOnly(odls::SearchState& state) { state.FoundCount = state.FoundCount + 1; }

void BM_ReferenceSearchFixedSchema(benchmark::State& bench) {
  odls::SearchState state;
  for (auto _ : bench) {
    odls::SearchMatesWith(odls::FixedOdlsSchema, state, CountOnly);
    benchmark::DoNotOptimize(state.FoundCount);
  }
}
BENCHMARK(BM_ReferenceSearchFixedSchema)->Unit(benchmark::kMillisecond);

void BM_ChooseNextCellAfterSetUp(benchmark::State& bench) {
  odls::SearchState state;
  odls::SetUpSearch(odls::FixedOdlsSchema, state);
  for (auto _ : bench) benchmark::DoNotOptimize(odls::ChooseNextCell(state));
}
BENCHMARK(BM_ChooseNextCellAfterSetUp);

}  // namespace

BENCHMARK_MAIN();
