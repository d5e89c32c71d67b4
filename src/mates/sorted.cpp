// The free functions of mates.h over finders of the call's own: the mates
// and transversals as sorted lists, and one square split among threads.  A
// library of their own (odls_mates_sorted): the tests and the benchmark
// call these, odls-mates keeps one finder per thread and never does, so it
// does not carry them.
#include <algorithm>
#include <memory>
#include <vector>

#include "base/contract.h"
#include "base/tasks.h"
#include "mates/mates.h"

namespace odls::mates {
namespace {

struct TSplitRun {
  const TMateSplit* Split = nullptr;
  bool Keep = false;
  std::vector<std::unique_ptr<TMateFinder>> Finders;
  std::vector<TMatesCount> Counts;
  std::vector<std::vector<TSquare>> Mates;
};

}  // namespace

TMatesCount FindMates(const TSquare& a, const TMateSink& sink) {
  TMateFinder finder;
  return finder.Find(a, sink);
}

std::vector<TTransversal> DiagonalTransversals(const TSquare& a) {
  TMateFinder finder;
  std::vector<TTransversal> found = finder.Transversals(a);
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<TSquare> DiagonalMates(const TSquare& a) {
  std::vector<TSquare> mates;
  FindMates(a, [&](const TSquare& b) { mates.push_back(b); });
  std::sort(mates.begin(), mates.end());
  return mates;
}

TMatesCount FindMatesSplit(const TSquare& a, int threads, const TMateSink& sink, int* threadsRan) {
  ODLS_ASSERT(threads >= 1);
  const TMateSplit split(a, static_cast<std::size_t>(threads) * kSplitPartsPerThread);
  TSplitRun run;
  run.Split = &split;
  run.Keep = static_cast<bool>(sink);
  run.Finders.resize(static_cast<std::size_t>(threads));
  run.Counts.resize(static_cast<std::size_t>(threads));
  if (run.Keep) run.Mates.resize(static_cast<std::size_t>(threads));
  const int ran = RunTasks(
      threads, split.Parts(),
      [&run](std::size_t k, int thread) {
        const auto t = static_cast<std::size_t>(thread);
        if (!run.Finders[t]) run.Finders[t] = std::make_unique<TMateFinder>();
        TMatesCount part;
        if (run.Keep) {
          std::vector<TSquare>& mates = run.Mates[t];
          part = run.Split->Search(k, *run.Finders[t],
                                   [&mates](const TSquare& b) { mates.push_back(b); });
        } else {
          part = run.Split->Search(k, *run.Finders[t]);
        }
        run.Counts[t].Mates += part.Mates;
        run.Counts[t].Nodes += part.Nodes;
      },
      detail::kThreadStackBytes);
  if (threadsRan != nullptr) *threadsRan = ran;
  TMatesCount result = split.Top();
  for (const TMatesCount& c : run.Counts) {
    result.Mates += c.Mates;
    result.Nodes += c.Nodes;
  }
  for (const std::vector<TSquare>& mates : run.Mates) {
    for (const TSquare& b : mates) sink(b);
  }
  return result;
}

}  // namespace odls::mates
