// Timing of the diagonal mates (mates.h) beside the plain method
// (mates/plain/plain.h) on the same squares, in one run.
//
//   bench_mates [--order N] [--squares FILE] [--count K] [--threads T]
//               [--repeat R] [--seed S] [--no-baseline] [--split]
//
// The squares: FILE (one square per line, N*N digits, as odls-census
// --list squares writes them) or, without it, by order: 8, the 4608 ESODLS
// (every main class met by the census expanded to all its members); 9, the
// squares of the scheme class 50 (28320 in 336 main classes, half a second
// of census); other orders, seeded random diagonal Latin squares.
// --count K: the first K of them (default all; 300 random ones).  --threads
// T: the fast method also on T threads (default one per hardware thread;
// the baseline runs on one).  --repeat R: the fast method's runs, the best
// one reported (default 5).  --no-baseline: the fast method alone.
// --split: also the square with the most cover nodes alone, searched whole
// by one finder and split (FindMatesSplit) on 1 and T threads.  Any other
// argument prints this usage and exits with 2.
//
// Prints the compiler and flags, the squares' transversals and mates (the
// two methods must agree square by square, checked outside the timing),
// then per method and thread count the wall time, microseconds per square
// and the ratio to the baseline.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "build_info.h"
#include "census/census.h"
#include "mates/mates.h"
#include "mates/plain/plain.h"

namespace {

using odls::census::TSquare;

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: bench_mates [--order N] [--squares FILE] [--count K] [--threads T] "
               "[--repeat R] [--seed S] [--no-baseline] [--split]\n");
  std::exit(2);
}

bool ParseInt(const char* text, long& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > 100000000) return false;
  value = v;
  return true;
}

unsigned long long U(std::uint64_t x) { return static_cast<unsigned long long>(x); }

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every normalised member of the main classes that the census of order n
// meets in the given scheme classes (all when empty).
std::vector<TSquare> SchemeSquares(int n, const std::vector<int>& classes) {
  using namespace odls::census;
  std::set<TSquare> canonical;
  for (const TSchemeClass& cls : SchemeClasses(n)) {
    if (!classes.empty() && std::find(classes.begin(), classes.end(), cls.Index) == classes.end()) {
      continue;
    }
    if (cls.Fixed > n) continue;  // a fixed cell beyond n holds a pair (v, v)
    TSchemeResult result;
    SearchScheme(cls.Representative, TSearchOptions{}, result);
    for (const TMainClassCount& m : result.MainClasses) canonical.insert(m.Canonical);
  }
  std::set<TSquare> all;
  for (const TSquare& c : canonical) {
    for (const TScheme& g : LineKeepingSchemes(n)) all.insert(Normalised(Moved(c, g)));
  }
  return {all.begin(), all.end()};
}

// The squares of one scheme class, as the census finds them.
std::vector<TSquare> ClassSquares(int n, int index) {
  using namespace odls::census;
  std::vector<TSquare> squares;
  TSchemeResult result;
  SearchScheme(SchemeClasses(n)[index].Representative, TSearchOptions{}, result,
               [&](const TSquare& a) { squares.push_back(a); });
  std::sort(squares.begin(), squares.end());
  return squares;
}

// A random diagonal Latin square: cells in order, symbols in random order,
// a fresh start after too many steps.
TSquare RandomSquare(int n, std::mt19937_64& random) {
  for (;;) {
    TSquare a;
    a.Order = n;
    std::vector<std::vector<int>> choices(n * n);
    std::vector<int> at(n * n, 0);
    long steps = 0;
    int x = 0;
    const auto fits = [&](int cell, int v) {
      const int r = cell / n, c = cell % n;
      for (int y = 0; y < cell; ++y) {
        const int q = y / n, d = y % n;
        if (a.Cells[y] != v) continue;
        if (q == r || d == c || (q == d && r == c) || (q + d == n - 1 && r + c == n - 1)) {
          return false;
        }
      }
      return true;
    };
    while (x >= 0 && x < n * n && ++steps < 20000) {
      if (at[x] == 0) {
        choices[x].resize(n);
        for (int v = 0; v < n; ++v) choices[x][v] = v;
        std::shuffle(choices[x].begin(), choices[x].end(), random);
      }
      bool placed = false;
      while (at[x] < n) {
        const int v = choices[x][at[x]++];
        if (fits(x, v)) {
          a.Cells[x] = static_cast<std::uint8_t>(v);
          placed = true;
          break;
        }
      }
      if (placed) {
        ++x;
      } else {
        at[x] = 0;
        --x;
      }
    }
    if (x == n * n) return a;
  }
}

std::vector<TSquare> ReadSquares(const std::string& path, int& n) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "bench_mates: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::vector<TSquare> squares;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    const std::size_t space = line.rfind(' ');
    if (space != std::string::npos) line = line.substr(space + 1);  // "K digits" lines
    int order = 1;
    while (order * order < static_cast<int>(line.size())) ++order;
    TSquare a;
    if (!odls::census::SquareFromDigits(order, line, a) || !odls::census::IsDiagonalLatin(a) ||
        (n != 0 && order != n)) {
      std::fprintf(stderr, "bench_mates: %s: not a diagonal Latin square: %s\n", path.c_str(),
                   line.c_str());
      std::exit(1);
    }
    n = order;
    squares.push_back(a);
  }
  return squares;
}

struct TTotals {
  std::uint64_t Transversals = 0;
  std::uint64_t Mates = 0;
  std::uint64_t Nodes = 0;
};

// The fast method over all squares on `threads` threads; per square its
// counts in `out`.  Returns the wall time.
double RunFast(const std::vector<TSquare>& squares, int threads,
               std::vector<odls::mates::TMatesCount>& out) {
  out.assign(squares.size(), {});
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    odls::mates::TMateFinder finder;
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < squares.size();) {
      out[k] = finder.Find(squares[k]);
    }
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return Since(start);
}

// The square with the most cover nodes, whole on one finder and split on 1
// and `threads` threads, best of `repeat` runs each; the split must agree.
int RunSplit(const std::vector<TSquare>& squares, const std::vector<odls::mates::TMatesCount>& fast,
             int threads, long repeat) {
  std::size_t heaviest = 0;
  for (std::size_t k = 0; k < squares.size(); ++k) {
    if (fast[k].Nodes > fast[heaviest].Nodes) heaviest = k;
  }
  const TSquare& a = squares[heaviest];
  const odls::mates::TMatesCount& count = fast[heaviest];
  std::printf("\nthe heaviest square: %s\n", odls::census::SquareDigits(a).c_str());
  std::printf("diagonal transversals %llu; mates %llu; cover nodes %llu\n", U(count.Transversals),
              U(count.Mates), U(count.Nodes));
  odls::mates::TMateFinder finder;
  double whole = 1e300;
  for (long r = 0; r < repeat; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const odls::mates::TMatesCount again = finder.Find(a);
    whole = std::min(whole, Since(start));
    if (again != count) return 1;
  }
  std::printf("%-10s %8s %12s %8s %8s\n", "method", "threads", "wall s", "ran", "speed-up");
  std::printf("%-10s %8d %12.4f %8d %8s\n", "whole", 1, whole, 1, "1");
  for (int t : {1, threads}) {
    double best = 1e300;
    int ran = 0;
    for (long r = 0; r < repeat; ++r) {
      const auto start = std::chrono::steady_clock::now();
      const odls::mates::TMatesCount split = odls::mates::FindMatesSplit(a, t, {}, &ran);
      best = std::min(best, Since(start));
      if (split != count) {
        std::fprintf(stderr, "bench_mates: the split on %d threads disagrees\n", t);
        return 1;
      }
    }
    std::printf("%-10s %8d %12.4f %8d %8.2f\n", "split", t, best, ran, whole / best);
    if (t == threads) break;
  }
  const odls::mates::TMateSplit parts(
      a, static_cast<std::size_t>(threads) * odls::mates::kSplitPartsPerThread);
  std::printf("parts %zu at depth %d, %llu nodes above them\n", parts.Parts(), parts.Depth(),
              U(parts.Top().Nodes));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long order = 0, count = -1, repeat = 5, seed = 1;
  long threads = std::max(1u, std::thread::hardware_concurrency());
  std::string file;
  bool baseline = true, split = false;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--order" && k + 1 < argc) {
      if (!ParseInt(argv[++k], order) || !odls::census::IsValidOrder(static_cast<int>(order))) {
        Usage();
      }
    } else if (arg == "--squares" && k + 1 < argc) {
      file = argv[++k];
    } else if (arg == "--count" && k + 1 < argc) {
      if (!ParseInt(argv[++k], count)) Usage();
    } else if (arg == "--threads" && k + 1 < argc) {
      if (!ParseInt(argv[++k], threads) || threads < 1 || threads > 1024) Usage();
    } else if (arg == "--repeat" && k + 1 < argc) {
      if (!ParseInt(argv[++k], repeat) || repeat < 1) Usage();
    } else if (arg == "--seed" && k + 1 < argc) {
      if (!ParseInt(argv[++k], seed)) Usage();
    } else if (arg == "--no-baseline") {
      baseline = false;
    } else if (arg == "--split") {
      split = true;
    } else {
      Usage();
    }
  }
  std::printf("compiler %s; flags %s; hardware_concurrency %u\n", ODLS_BENCH_COMPILER,
              ODLS_BENCH_FLAGS, std::thread::hardware_concurrency());
  int n = static_cast<int>(order);
  std::vector<TSquare> squares;
  std::string what;
  if (!file.empty()) {
    squares = ReadSquares(file, n);
    what = file;
  } else if (n == 0 || n == 8) {
    n = 8;
    squares = SchemeSquares(8, {});
    what = "the ESODLS of order 8";
  } else if (n == 9) {
    squares = ClassSquares(9, 50);
    what = "the squares of scheme class 50 of order 9";
  } else if (n == 2 || n == 3) {
    std::fprintf(stderr, "bench_mates: order %d has no diagonal Latin square\n", n);
    return 2;
  } else {
    std::mt19937_64 random(static_cast<std::uint64_t>(seed));
    for (long k = 0; k < (count < 0 ? 300 : count); ++k) squares.push_back(RandomSquare(n, random));
    what = "random diagonal Latin squares (seed " + std::to_string(seed) + ")";
  }
  if (count >= 0 && static_cast<std::size_t>(count) < squares.size()) squares.resize(count);
  if (squares.empty()) {
    std::fprintf(stderr, "bench_mates: no squares\n");
    return 2;
  }

  std::vector<odls::mates::TMatesCount> fast;
  double best1 = 1e300, bestT = 1e300;
  for (long r = 0; r < repeat; ++r) best1 = std::min(best1, RunFast(squares, 1, fast));
  if (threads > 1) {
    std::vector<odls::mates::TMatesCount> parallel;
    for (long r = 0; r < repeat; ++r) bestT = std::min(bestT, RunFast(squares, threads, parallel));
    if (parallel != fast) {
      std::fprintf(stderr, "bench_mates: the threads disagree with one thread\n");
      return 1;
    }
  }
  TTotals totals;
  std::uint64_t largest = 0, withMate = 0;
  for (const auto& c : fast) {
    totals.Transversals += c.Transversals;
    totals.Mates += c.Mates;
    totals.Nodes += c.Nodes;
    largest = std::max(largest, c.Mates);
    withMate += c.Mates > 0 ? 1 : 0;
  }
  const double per = 1e6 / static_cast<double>(squares.size());
  std::printf("order %d: %zu squares, %s\n", n, squares.size(), what.c_str());
  std::printf(
      "diagonal transversals %llu (%.1f a square); mates %llu; with a mate %llu; "
      "most mates %llu; cover nodes %llu\n",
      U(totals.Transversals), static_cast<double>(totals.Transversals) / squares.size(),
      U(totals.Mates), U(withMate), U(largest), U(totals.Nodes));
  std::printf("%-10s %8s %12s %14s %8s\n", "method", "threads", "wall s", "us a square", "ratio");
  double plainSeconds = 0;
  if (baseline) {
    std::vector<odls::mates::plain::TPlainCount> plain(squares.size());
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < squares.size(); ++k) {
      plain[k] = odls::mates::plain::CountMates(squares[k]);
    }
    plainSeconds = Since(start);
    for (std::size_t k = 0; k < squares.size(); ++k) {
      if (plain[k].Transversals != fast[k].Transversals || plain[k].Mates != fast[k].Mates) {
        std::fprintf(stderr, "bench_mates: the methods disagree on square %zu: %s\n", k,
                     odls::census::SquareDigits(squares[k]).c_str());
        return 1;
      }
    }
    std::printf("%-10s %8d %12.3f %14.2f %8s\n", "baseline", 1, plainSeconds, plainSeconds * per,
                "1");
  }
  const auto ratio = [&](double s) {
    return baseline ? std::to_string(plainSeconds / s).substr(0, 6) : std::string("-");
  };
  std::printf("%-10s %8d %12.3f %14.2f %8s\n", "fast", 1, best1, best1 * per, ratio(best1).c_str());
  if (threads > 1) {
    std::printf("%-10s %8ld %12.3f %14.2f %8s\n", "fast", threads, bestT, bestT * per,
                ratio(bestT).c_str());
  }
  if (split) return RunSplit(squares, fast, static_cast<int>(threads), repeat);
  return 0;
}
