// Timing of the whole transpose tree: the reference search, the fast engine
// on one thread and on a pool of hardware_concurrency() workers.
//
//   bench_fast_search [--no-reference] [--repeat N] [--workers W]
//
// --workers W times the fast engine on W workers only (0: the calling thread).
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
#include <thread>

#include "schema/cells.h"
#include "search/engine.h"
#include "search/reference/search.h"

namespace {

// The squares of the whole transpose tree.
constexpr std::int32_t kTransposeSquares = 1152;

#if defined(__clang__)
#define ODLS_BENCH_COMPILER "clang++ " __VERSION__
#elif defined(__GNUC__)
#define ODLS_BENCH_COMPILER "g++ " __VERSION__
#else
#define ODLS_BENCH_COMPILER "unknown compiler"
#endif

#ifndef ODLS_BENCH_FLAGS
#define ODLS_BENCH_FLAGS "(not given)"
#endif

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
  std::printf("%-22s %9.3f s  %5d squares", name, seconds, found);
  if (gPlainSteps > 0) std::printf("  %12.0f steps/s", gPlainSteps / seconds);
  if (reference > 0) std::printf("  x%.1f", reference / seconds);
  const bool right = found == kTransposeSquares;
  if (!right) std::printf("  WRONG COUNT, expected %d", kTransposeSquares);
  std::printf("\n");
  return right;
}

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--no-reference] [--repeat N] [--workers W]\n", program);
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

}  // namespace

int main(int argc, char** argv) {
  bool reference = true;
  int repeat = 3;
  int only = -1;
  for (int k = 1; k < argc; ++k) {
    const bool hasValue = k + 1 < argc;
    if (std::strcmp(argv[k], "--no-reference") == 0) {
      reference = false;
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
  const int pool = static_cast<int>(cores == 0 ? 1 : cores);
  for (int workers : {only >= 0 ? only : 0, only >= 0 ? -1 : pool}) {
    if (workers < 0) continue;
    double best = 1e30;
    std::int32_t found = 0;
    for (int r = 0; r < repeat; ++r) {
      found = 0;
      const auto start = std::chrono::steady_clock::now();
      if (odls::EnumerateMatesFast(schema, workers, CountFast, &found) !=
          odls::TFastOutcome::Exhausted)
        found = -1;
      best = std::min(best, Seconds(start));
    }
    char name[40];
    std::snprintf(name, sizeof name, workers == 0 ? "fast, one thread" : "fast, %d workers",
                  workers);
    right = Line(name, best, found, referenceTime) && right;
  }
  return right ? 0 : 1;
}
