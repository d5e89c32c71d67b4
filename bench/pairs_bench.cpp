// Timing of the census of pairs: the main classes of an order alone (the
// classes' search, each class visited and dropped), then the whole census
// (the mates of each class too).
//
//   bench_pairs [--order N] [--workers W]
//
// --order N: 1..8 (default 8).  --workers W: threads (0: the calling
// thread alone; default one per hardware thread).  Any other argument
// prints this usage and exits with 2 before any search.
//
// Prints the compiler and flags, then for each of the two runs its wall
// time and the CPU time of the process during it, and the figures (squares,
// classes, nodes; with a mate, pairs); then the peak resident memory.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numeric>
#include <vector>

#include "build_info.h"
#include "census/census.h"
#include "census/latin_classes.h"
#include "mates/pairs.h"

namespace {

[[noreturn]] void Usage() {
  std::fprintf(stderr, "usage: bench_pairs [--order N] [--workers W]\n");
  std::exit(2);
}

bool ParseInt(const char* text, int low, int high, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

unsigned long long U(std::uint64_t x) { return static_cast<unsigned long long>(x); }

}  // namespace

int main(int argc, char** argv) {
  using namespace odls;
  int order = 8, workers = census::kAllCores;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--order") == 0 && k + 1 < argc &&
        ParseInt(argv[k + 1], 1, mates::kMaxPairsOrder, order)) {
      ++k;
    } else if (std::strcmp(argv[k], "--workers") == 0 && k + 1 < argc &&
               ParseInt(argv[k + 1], 0, 4096, workers)) {
      ++k;
    } else {
      Usage();
    }
  }
  std::printf("%s, %s\n", ODLS_BENCH_COMPILER, ODLS_BENCH_FLAGS);

  auto start = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  const census::TLatinClasses classes(order);
  std::vector<std::size_t> tasks(classes.Tasks());
  std::iota(tasks.begin(), tasks.end(), std::size_t{0});
  std::atomic<std::uint64_t> squares{0}, met{0}, nodes{0};
  const int threads = classes.Run(
      tasks, workers,
      [&](const census::TSquare&, std::uint64_t size, std::size_t, int) {
        squares.fetch_add(size, std::memory_order_relaxed);
        met.fetch_add(1, std::memory_order_relaxed);
      },
      [&](std::size_t, int, std::uint64_t n) { nodes.fetch_add(n, std::memory_order_relaxed); });
  std::printf(
      "classes alone: %.2f s on %d threads, %.1f s of CPU; %llu squares in %llu classes, "
      "%llu tasks, %llu nodes\n",
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), threads,
      CpuSeconds() - cpu, U(squares), U(met), U(classes.Tasks()),
      U(nodes + classes.NodesAboveTasks()));

  start = std::chrono::steady_clock::now();
  cpu = CpuSeconds();
  const mates::TPairsCensus pairs(order);
  std::vector<int> units(static_cast<std::size_t>(pairs.Units()));
  std::iota(units.begin(), units.end(), 0);
  mates::TPairsTally whole;
  pairs.Run(units, workers, [&](int, mates::TPairsTally&& tally) { whole.Add(tally); });
  std::printf(
      "census of pairs: %.2f s, %.1f s of CPU; %llu squares in %llu classes, %llu with a "
      "mate in %llu classes, %llu pairs, at most %llu mates\n",
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
      CpuSeconds() - cpu, U(whole.Dls), U(whole.DlsClasses), U(whole.WithMate),
      U(whole.WithMateClasses), U(whole.Pairs), U(whole.MaxMates()));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
