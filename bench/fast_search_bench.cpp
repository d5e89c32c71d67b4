// Timing of the whole transpose tree: the reference search, the fast engine
// on one thread and on a pool of hardware_concurrency() workers.
//
//   bench_fast_search [--no-reference] [--repeat N] [--workers W] [--unreduced]
//                     [--choices] [--others]
//
// --workers W times the fast engine on W workers only (0: the calling thread).
// --unreduced adds the engine with the symmetry reduction turned off.
// --choices times the reduced search with each cell set R it could use.
// --others times the fixed schema and random schemas (choices 2 and 1).
//
// Prints for each engine the wall time, the squares found, the rate in plain
// search steps per second (the reference tree's ExtendPair calls over the
// time) and the speed-up over the reference.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "schema/cells.h"
#include "schema/sources.h"
#include "schema/symmetry.h"
#include "search/engine.h"
#include "search/search.h"
#include "search/symmetric.h"

namespace {

// ExtendPair calls of the plain search over the whole transpose tree.
constexpr double kPlainSteps = 188.8e6;

std::int32_t gFound = 0;
void CountReference(odls::SearchState&) { ++gFound; }
void CountFast(const std::int8_t*, void* context) { ++*static_cast<std::int32_t*>(context); }

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void Line(const char* name, double seconds, std::int32_t found, double reference) {
  std::printf("%-30s %9.4f s  %5d squares  %12.0f steps/s", name, seconds, found,
              kPlainSteps / seconds);
  if (reference > 0) std::printf("  x%.1f", reference / seconds);
  std::printf("\n");
}

// The best of `repeat` runs of the engine; the squares of the last.
double TimeEngine(const odls::Schema& schema, int workers, bool reduce, int repeat,
                  std::int32_t& found, odls::fast::TSearchPath& path) {
  double best = 1e30;
  for (int r = 0; r < repeat; ++r) {
    found = 0;
    path = {};
    const auto start = std::chrono::steady_clock::now();
    odls::fast::EnumerateMatesWith(schema, workers, CountFast, &found, reduce, &path);
    best = std::min(best, Seconds(start));
  }
  return best;
}

// The reduced search with each R it could use on the transpose schema.
void TimeChoices(const odls::Schema& schema, const std::vector<int>& pools, int repeat) {
  using namespace odls::fast;
  TEngineTables tables;
  BuildEngineTables(schema, tables);
  TEngineState seeded;
  SeedState(schema, tables, seeded);
  const std::vector<odls::TSymmetry> group = odls::SchemaSymmetries(schema);
  const struct {
    const char* Name;
    int Line;
  } choices[] = {{"row 0 + partners", 0}, {"row 3 + partners", 3}, {"anti-diagonal", 17}};
  for (const auto& choice : choices) {
    TReduction plan;
    if (!PlanReduction(schema, group, LineWithPartners(schema, choice.Line), plan)) continue;
    std::vector<TRootNode> roots;
    TReductionStats stats;
    const auto start = std::chrono::steady_clock::now();
    ReducedRoots(tables, seeded, plan, roots, &stats);
    const double listing = Seconds(start);
    std::printf(
        "R = %-17s open %2zu, stabilizer %3zu: %7zu fillings, %5zu orbits, %5zu roots "
        "(listed in %.4f s)\n",
        choice.Name, plan.Open.size(), plan.Keep.size(), stats.Fillings, stats.Least, stats.Roots,
        listing);
    for (int workers : pools) {
      double best = 1e30;
      std::int32_t found = 0;
      TSearchPath path;
      for (int r = 0; r < repeat; ++r) {
        found = 0;
        path = {};
        const auto run = std::chrono::steady_clock::now();
        RunReducedSearch(tables, seeded, plan, workers, CountFast, &found, &path);
        best = std::min(best, Seconds(run));
      }
      std::printf(
          "    %2d workers: %9.4f s  %5d squares  %5zu subtrees  %9llu solver nodes  "
          "%4zu squares solved\n",
          workers, best, found, path.Solved, static_cast<unsigned long long>(path.SolverNodes),
          path.Found);
    }
  }
}

std::mt19937 gDraws;
std::int32_t SeededBelow(std::int32_t n) {
  return std::uniform_int_distribution<std::int32_t>(0, n - 1)(gDraws);
}

// Choices 2 and 1: the fixed schema and random ones (their groups are
// trivial, so the reduced entry only adds the computing of the group).
void TimeOthers(const std::vector<int>& pools, int repeat) {
  std::vector<std::pair<const char*, odls::Schema>> schemas = {{"fixed", odls::FixedOdlsSchema}};
  static const char* names[] = {"random 1", "random 2", "random 3", "random 4", "random 5"};
  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    gDraws.seed(seed);
    odls::Schema schema;
    odls::BuildRandomSchema(schema, SeededBelow);
    schemas.emplace_back(names[seed - 1], schema);
  }
  for (const auto& [name, schema] : schemas) {
    for (int workers : pools) {
      std::int32_t found = 0;
      odls::fast::TSearchPath path;
      const double with = TimeEngine(schema, workers, true, repeat, found, path);
      const double without = TimeEngine(schema, workers, false, repeat, found, path);
      std::printf("%-9s %2d workers: %9.5f s entry, %9.5f s unreduced  %3d squares  group %zu\n",
                  name, workers, with, without, found, path.GroupSize);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool reference = true;
  bool unreduced = false;
  bool choices = false;
  bool others = false;
  int repeat = 3;
  int only = -1;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--no-reference") == 0) reference = false;
    if (std::strcmp(argv[k], "--unreduced") == 0) unreduced = true;
    if (std::strcmp(argv[k], "--choices") == 0) choices = true;
    if (std::strcmp(argv[k], "--others") == 0) others = true;
    if (std::strcmp(argv[k], "--repeat") == 0 && k + 1 < argc)
      repeat = std::max(1, std::atoi(argv[++k]));
    if (std::strcmp(argv[k], "--workers") == 0 && k + 1 < argc)
      only = std::max(0, std::atoi(argv[++k]));
  }
  odls::Schema schema;
  odls::BuildTransposeSchema(schema);
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("transpose schema, whole tree; hardware_concurrency %u\n", cores);

  double referenceTime = 0;
  if (reference) {
    const auto start = std::chrono::steady_clock::now();
    odls::SearchState state;
    odls::SearchMatesWith(schema, state, CountReference);
    referenceTime = Seconds(start);
    Line("reference", referenceTime, gFound, 0);
  }
  const int all = static_cast<int>(cores == 0 ? 1 : cores);
  std::vector<int> pools = {only >= 0 ? only : 0};
  if (only < 0) pools.push_back(all);
  for (bool reduce : {true, false}) {
    if (!reduce && !unreduced) continue;
    for (int workers : pools) {
      std::int32_t found = 0;
      odls::fast::TSearchPath path;
      const double best = TimeEngine(schema, workers, reduce, repeat, found, path);
      char name[48];
      std::snprintf(name, sizeof name, "fast%s, %d workers", reduce ? "" : " unreduced", workers);
      if (workers == 0)
        std::snprintf(name, sizeof name, "fast%s, one thread", reduce ? "" : " unreduced");
      Line(name, best, found, referenceTime);
    }
  }
  if (choices) TimeChoices(schema, pools, repeat);
  if (others) TimeOthers(pools, repeat);
  return 0;
}
