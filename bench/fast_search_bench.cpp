// Timing of the whole transpose tree: the reference search, the fast engine
// on one thread and on a pool of hardware_concurrency() workers.
//
//   bench_fast_search [--no-reference] [--repeat N] [--workers W] [--unreduced]
//                     [--choices] [--others]
//
// --workers W times the fast engine on W workers only (0: the calling thread).
// --unreduced adds the engine with its symmetry reduction off.
// --choices times the reduced search from each cell set R it could use.
// --others times the fixed schema and random schemas (choices 2 and 1),
// whose groups are trivial, through the entry and with the reduction off.
// Any other argument, or a count that is not a number, prints this usage and
// exits with 2 before any search starts.
//
// Prints the compiler and flags, then for each engine the wall time, the
// squares found, the rate in plain search steps per second (the ExtendPair
// calls the reference counts over the tree, over the time; without the
// reference no rate) and the speed-up over the reference.  Exits with 1 when
// an engine finds other than the 1152 squares of the tree.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "build_info.h"
#include "schema/cells.h"
#include "schema/sources.h"
#include "schema/symmetry.h"
#include "search/engine.h"
#include "search/fast_search.h"
#include "search/reference/search.h"
#include "search/symmetric.h"

namespace {

// The squares of the whole transpose tree.
constexpr std::int32_t kTransposeSquares = 1152;

// ExtendPair calls of the reference over the tree; 0 until it has run.
double gPlainSteps = 0;

std::int32_t gFound = 0;
void CountReference(odls::SearchState&) { ++gFound; }
void CountFast(const std::int8_t*, void* context) { ++*static_cast<std::int32_t*>(context); }

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// One line of figures; false when the count is wrong.
bool Line(const char* name, double seconds, std::int32_t found, double reference) {
  std::printf("%-28s %9.4f s  %5d squares", name, seconds, found);
  if (gPlainSteps > 0) std::printf("  %12.0f steps/s", gPlainSteps / seconds);
  if (reference > 0) std::printf("  x%.1f", reference / seconds);
  const bool right = found == kTransposeSquares;
  if (!right) std::printf("  WRONG COUNT, expected %d", kTransposeSquares);
  std::printf("\n");
  return right;
}

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--no-reference] [--repeat N] [--workers W] [--unreduced] [--choices] "
               "[--others]\n",
               program);
  return 2;
}

// A whole decimal count in [minimum, 4096]; false for anything else.
bool ParseCount(const char* text, int minimum, int& value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || parsed < minimum || parsed > 4096) return false;
  value = static_cast<int>(parsed);
  return true;
}

// The best of `repeat` runs of the engine, with the squares and the path
// of the last; found is -1 when a run does not end Exhausted.
double TimeEngine(const odls::Schema& schema, int workers, bool reduce, int repeat,
                  std::int32_t& found, odls::engine::TSearchReport& path) {
  double best = 1e30;
  for (int r = 0; r < repeat; ++r) {
    found = 0;
    path = {};
    const auto start = std::chrono::steady_clock::now();
    if (odls::engine::EnumerateMatesWith(schema, workers, CountFast, &found, reduce, &path) !=
        odls::TFastOutcome::Exhausted)
      found = -1;
    best = std::min(best, Seconds(start));
  }
  return best;
}

// The reduced search on the transpose from each R it could use.
bool TimeChoices(const odls::Schema& schema, const std::vector<int>& pools, int repeat) {
  using namespace odls::engine;
  TSearch search;
  std::int32_t found = 0;
  StartSearch(schema, 0, CountFast, &found, search);
  const std::vector<odls::TSymmetry> group = odls::SchemaSymmetries(schema);
  const struct {
    const char* Name;
    int Line;
  } choices[] = {{"row 0 + partners", 0}, {"row 3 + partners", 3}, {"anti-diagonal", kAntiSlot}};
  bool right = true;
  for (const auto& choice : choices) {
    TReduction plan;
    if (!PlanReduction(schema, group, LineWithPartners(schema, choice.Line), plan)) continue;
    search.Plan = &plan;
    std::vector<TRootNode> roots;
    TReductionStats stats;
    const auto start = std::chrono::steady_clock::now();
    ReducedRoots(search, roots, &stats);
    const double listing = Seconds(start);
    std::printf(
        "R = %-17s open %2zu, stabilizer %3zu: %7zu fillings, %5zu orbits, %5zu roots "
        "(listed in %.4f s)\n",
        choice.Name, plan.Open.size(), plan.Stabilizer.size(), stats.Fillings, stats.Orbits,
        stats.Roots, listing);
    for (int workers : pools) {
      double best = 1e30;
      search.Workers = workers;
      for (int r = 0; r < repeat; ++r) {
        found = 0;
        search.Report = {};
        const auto run = std::chrono::steady_clock::now();
        if (!RunReducedSearch(search)) found = -1;
        best = std::min(best, Seconds(run));
      }
      const TSearchReport& report = search.Report;
      std::printf(
          "    %2d workers: %9.4f s  %5d squares  %5zu subtrees  %9llu solver nodes  "
          "%4zu squares solved\n",
          workers, best, found, report.Solved, static_cast<unsigned long long>(report.SolverNodes),
          report.Found);
      right = right && found == kTransposeSquares;
    }
    search.Plan = nullptr;
  }
  return right;
}

std::mt19937 gDraws;
std::int32_t SeededBelow(std::int32_t n) {
  return std::uniform_int_distribution<std::int32_t>(0, n - 1)(gDraws);
}

// Choices 2 and 1: the fixed schema and random ones, through the entry (the
// group is computed, found trivial) and with the reduction off.
void TimeOthers(const std::vector<int>& pools, int repeat) {
  std::vector<std::pair<const char*, odls::Schema>> schemas = {{"fixed", odls::FixedOdlsSchema}};
  static const char* const names[] = {"random 1", "random 2", "random 3", "random 4", "random 5"};
  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    gDraws.seed(seed);
    odls::Schema schema;
    odls::BuildRandomSchema(schema, SeededBelow);
    schemas.emplace_back(names[seed - 1], schema);
  }
  for (const auto& [name, schema] : schemas) {
    for (int workers : pools) {
      std::int32_t found = 0;
      odls::engine::TSearchReport path;
      const double with = TimeEngine(schema, workers, true, repeat, found, path);
      const std::size_t group = path.GroupSize;
      const double without = TimeEngine(schema, workers, false, repeat, found, path);
      std::printf("%-9s %2d workers: %9.5f s entry, %9.5f s unreduced  %3d squares  group %zu\n",
                  name, workers, with, without, found, group);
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
    const bool hasValue = k + 1 < argc;
    if (std::strcmp(argv[k], "--no-reference") == 0) {
      reference = false;
    } else if (std::strcmp(argv[k], "--unreduced") == 0) {
      unreduced = true;
    } else if (std::strcmp(argv[k], "--choices") == 0) {
      choices = true;
    } else if (std::strcmp(argv[k], "--others") == 0) {
      others = true;
    } else if (std::strcmp(argv[k], "--repeat") == 0 && hasValue) {
      if (!ParseCount(argv[++k], 1, repeat)) return Usage(argv[0]);
    } else if (std::strcmp(argv[k], "--workers") == 0 && hasValue) {
      if (!ParseCount(argv[++k], 0, only)) return Usage(argv[0]);
    } else {
      return Usage(argv[0]);
    }
  }
  odls::Schema schema;
  odls::BuildTransposeSchema(schema);
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("compiler %s; flags %s\n", ODLS_BENCH_COMPILER, ODLS_BENCH_FLAGS);
  std::printf("transpose schema, whole tree; hardware_concurrency %u\n", cores);

  bool right = true;
  double referenceTime = 0;
  if (reference) {
    const auto start = std::chrono::steady_clock::now();
    odls::SearchState state;
    odls::SearchMatesWith(schema, state, CountReference);
    referenceTime = Seconds(start);
    gPlainSteps = static_cast<double>(state.Steps);
    std::printf("reference: %llu ExtendPair calls\n", static_cast<unsigned long long>(state.Steps));
    right = Line("reference", referenceTime, gFound, 0) && right;
  }
  const int all = static_cast<int>(cores == 0 ? 1 : cores);
  std::vector<int> pools = {only >= 0 ? only : 0};
  if (only < 0) pools.push_back(all);
  for (bool reduce : {true, false}) {
    if (!reduce && !unreduced) continue;
    for (int workers : pools) {
      std::int32_t found = 0;
      odls::engine::TSearchReport path;
      const double best = TimeEngine(schema, workers, reduce, repeat, found, path);
      char name[48];
      if (workers == 0) {
        std::snprintf(name, sizeof name, "fast%s, one thread", reduce ? "" : " unreduced");
      } else {
        std::snprintf(name, sizeof name, "fast%s, %d workers", reduce ? "" : " unreduced", workers);
      }
      right = Line(name, best, found, referenceTime) && right;
    }
  }
  if (choices) right = TimeChoices(schema, pools, repeat) && right;
  if (others) TimeOthers(pools, repeat);
  return right ? 0 : 1;
}
