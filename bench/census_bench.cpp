// Timing of the census: every conjugacy class of an order (or the ones
// named), one unit after the other, each on the pool.
//
//   bench_census [--order N] [--workers W] [--classes K,K,...] [--unreduced]
//                [--plans S]
//
// --order N: 1..10 (default 8).  --workers W: threads per unit (0: the
// calling thread alone; default one per hardware thread).  --classes: only
// these conjugacy classes (indices of the table), e.g. the transpose's for
// the SODLS and DSODLS of order 9.  --unreduced: the whole tree of every
// representative, without the centraliser's cut.  Any other argument
// prints this usage and exits with 2 before any search.  --plans S: in
// place of the units, every candidate plan of each class (forced), on S of
// its pieces evenly spaced (S dividing the pieces of the order), one line
// per plan with its nodes and seconds scaled up to the whole class.
//
// Prints the compiler and flags, one line per class (index, cycle type,
// centraliser, squares, main classes, nodes, seconds; then the plan the
// search chose, its estimated nodes, from the random paths or the sample
// it chose by, and the tasks it was cut into), then the totals of the classes run
// (complete only when all ran), the wall time and the peak resident
// memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "build_info.h"
#include "census/census.h"
#include "census/search.h"

namespace {

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: bench_census [--order N] [--workers W] [--classes K,K,...] "
               "[--unreduced] [--plans S]\n");
  std::exit(2);
}

bool ParseInt(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < -1 || v > 100000) return false;
  value = static_cast<int>(v);
  return true;
}

unsigned long long U(std::uint64_t x) { return static_cast<unsigned long long>(x); }

// --plans: every candidate plan of the classes, on `sample` of their pieces.
int ComparePlans(int order, const odls::census::TSearchOptions& options,
                 const std::vector<int>& only, int sample) {
  using namespace odls::census;
  const int pieces = PiecesOf(order);
  if (pieces % sample != 0) Usage();
  const auto& classes = SchemeClasses(order);
  std::printf("%5s  %-24s %4s %14s %10s %6s  (%d of %d pieces, scaled)\n", "class", "cycle type",
              "plan", "nodes", "seconds", "tasks", sample, pieces);
  for (const TSchemeClass& cls : classes) {
    if (!only.empty() && std::find(only.begin(), only.end(), cls.Index) == only.end()) continue;
    detail::TSearchOutcome chosen;
    detail::TSearchRequest request;
    request.Scheme = cls.Representative;
    request.Options = options;
    request.Pieces = pieces;
    detail::RunSearch(request, chosen);
    for (int plan = 0;; ++plan) {
      request.Plan = plan;
      std::uint64_t nodes = 0, tasks = 0;
      double seconds = 0;
      bool ran = true;
      for (int piece = 0; piece < pieces && ran; piece += pieces / sample) {
        request.Piece = piece;
        detail::TSearchOutcome outcome;
        ran = detail::RunSearch(request, outcome);
        nodes += outcome.Nodes;
        seconds += outcome.Seconds;
        tasks = outcome.Tasks;
      }
      if (!ran) break;
      const double scale = static_cast<double>(pieces) / sample;
      std::printf("%5d  %-24s %4d %14.4g %10.3f %6llu%s\n", cls.Index, cls.CycleType.c_str(), plan,
                  static_cast<double>(nodes) * scale, seconds * scale, U(tasks),
                  plan == chosen.Plan ? "  (chosen)" : "");
      std::fflush(stdout);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace odls::census;
  int order = 8;
  TSearchOptions options;
  std::vector<int> only;
  int plansSample = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--order" && k + 1 < argc) {
      if (!ParseInt(argv[++k], order) || !IsValidOrder(order)) Usage();
    } else if (arg == "--workers" && k + 1 < argc) {
      if (!ParseInt(argv[++k], options.Workers) || options.Workers < 0) Usage();
    } else if (arg == "--classes" && k + 1 < argc) {
      std::string list = argv[++k];
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        int index = 0;
        if (!ParseInt(list.substr(at, comma - at).c_str(), index) || index < 0) Usage();
        only.push_back(index);
        at = comma + 1;
      }
    } else if (arg == "--plans" && k + 1 < argc) {
      if (!ParseInt(argv[++k], plansSample) || plansSample < 1) Usage();
    } else if (arg == "--unreduced") {
      options.Reduce = false;
    } else {
      Usage();
    }
  }
  const auto& classes = SchemeClasses(order);
  for (int index : only) {
    if (index >= static_cast<int>(classes.size())) Usage();
  }
  std::printf("compiler %s; flags %s\n", ODLS_BENCH_COMPILER, ODLS_BENCH_FLAGS);
  if (plansSample > 0) return ComparePlans(order, options, only, plansSample);
  std::printf("order %d: %zu schemes in %zu classes; hardware_concurrency %u; workers %s%s\n",
              order, LineKeepingSchemes(order).size(), classes.size(),
              std::thread::hardware_concurrency(),
              options.Workers == kAllCores ? "all" : std::to_string(options.Workers).c_str(),
              options.Reduce ? "" : "; unreduced");
  std::printf("%5s  %-24s %6s %12s %7s %14s %10s %4s %10s %6s\n", "class", "cycle type", "cent",
              "squares", "mains", "nodes", "seconds", "plan", "estimate", "tasks");
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  std::vector<TUnitResult> results;
  for (const TCensusUnit& unit : CensusUnits(order)) {
    if (!only.empty() && std::find(only.begin(), only.end(), unit.Class) == only.end()) continue;
    detail::TSearchOutcome outcome;
    results.push_back(detail::RunCensusUnit(unit, options, outcome));
    const TUnitResult& r = results.back();
    const TSchemeClass& cls = classes[unit.Class];
    std::printf("%5d  %-24s %6llu %12llu %7zu %14llu %10.3f %4d %10.3g %6llu%s\n", unit.Class,
                cls.CycleType.c_str(), U(cls.Centraliser), U(r.Squares), r.MainClasses.size(),
                U(r.Nodes), r.Seconds, outcome.Plan, static_cast<double>(outcome.EstimatedNodes),
                U(outcome.Tasks), r.HoldsTranspose ? "  (transpose)" : "");
    std::fflush(stdout);
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  TCensusTotals totals;
  CombineCensus(order, results, totals);
  std::printf("%s: esodls %llu in %llu main classes; sodls %llu in %llu; dsodls %llu in %llu\n",
              totals.Complete ? "census" : "classes run", U(totals.Esodls), U(totals.EsodlsClasses),
              U(totals.Sodls), U(totals.SodlsClasses), U(totals.Dsodls), U(totals.DsodlsClasses));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("nodes %llu; wall %.3f s; cpu %.3f s; peak memory %ld MiB\n", U(totals.Nodes), wall,
              static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec * 1e-6,
              usage.ru_maxrss / 1024);
  return 0;
}
