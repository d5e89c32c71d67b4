// Timing of the whole transpose tree: the reference search, the fast engine
// on one thread and on a pool of hardware_concurrency() workers.
//
//   bench_fast_search [--no-reference] [--repeat N] [--workers W]
//
// --workers W times the fast engine on W workers only (0: the calling thread).
//
// Prints for each engine the wall time, the squares found, the rate in plain
// search steps per second (the reference tree's ExtendPair calls over the
// time) and the speed-up over the reference.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "schema/cells.h"
#include "search/engine.h"
#include "search/reference/search.h"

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
  std::printf("%-22s %9.3f s  %5d squares  %12.0f steps/s", name, seconds, found,
              kPlainSteps / seconds);
  if (reference > 0) std::printf("  x%.1f", reference / seconds);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool reference = true;
  int repeat = 3;
  int only = -1;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--no-reference") == 0) reference = false;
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
  const int pool = static_cast<int>(cores == 0 ? 1 : cores);
  for (int workers : {only >= 0 ? only : 0, only >= 0 ? -1 : pool}) {
    if (workers < 0) continue;
    double best = 1e30;
    std::int32_t found = 0;
    for (int r = 0; r < repeat; ++r) {
      found = 0;
      const auto start = std::chrono::steady_clock::now();
      odls::EnumerateMatesFast(schema, workers, CountFast, &found);
      best = std::min(best, Seconds(start));
    }
    char name[40];
    std::snprintf(name, sizeof name, workers == 0 ? "fast, one thread" : "fast, %d workers",
                  workers);
    Line(name, best, found, referenceTime);
  }
  return 0;
}
