// The census of pairs (pairs.h).
#include "mates/pairs.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/contract.h"
#include "census/latin_classes.h"
#include "mates/mates.h"

namespace odls::mates {

std::uint64_t TPairsTally::MaxMates() const {
  return Spectrum.empty() ? 0 : Spectrum.rbegin()->first;
}

void TPairsTally::Count(const TSquare& canonical, std::uint64_t size, std::uint64_t mates) {
  Dls += size;
  ++DlsClasses;
  TSpectrumLine& line = Spectrum[mates];
  ++line.Classes;
  line.Squares += size;
  if (mates == 0) return;
  WithMate += size;
  ++WithMateClasses;
  Pairs += size * mates;
  const auto at =
      std::lower_bound(Classes.begin(), Classes.end(), canonical,
                       [](const TMateClass& c, const TSquare& s) { return c.Canonical < s; });
  ODLS_ASSERT(at == Classes.end() || at->Canonical != canonical);  // each class met once
  Classes.insert(at, TMateClass{canonical, size, mates});
}

void TPairsTally::Add(const TPairsTally& other) {
  Dls += other.Dls;
  DlsClasses += other.DlsClasses;
  WithMate += other.WithMate;
  WithMateClasses += other.WithMateClasses;
  Pairs += other.Pairs;
  Nodes += other.Nodes;
  for (const auto& [mates, line] : other.Spectrum) {
    TSpectrumLine& mine = Spectrum[mates];
    mine.Classes += line.Classes;
    mine.Squares += line.Squares;
  }
  std::vector<TMateClass> merged;
  merged.reserve(Classes.size() + other.Classes.size());
  std::merge(Classes.begin(), Classes.end(), other.Classes.begin(), other.Classes.end(),
             std::back_inserter(merged),
             [](const TMateClass& a, const TMateClass& b) { return a.Canonical < b.Canonical; });
  Classes.swap(merged);
}

TPairsCensus::TPairsCensus(int n) {
  ODLS_ASSERT(n >= 1 && n <= kMaxPairsOrder);
  Classes_ = std::make_unique<census::TLatinClasses>(n);
  // At least one unit, empty where the search has no task (orders 2 and 3).
  Units_ = static_cast<int>(std::clamp<std::size_t>(Classes_->Tasks(), 1, kMaxPairsUnits));
}

TPairsCensus::~TPairsCensus() = default;

int TPairsCensus::Order() const { return Classes_->Order(); }
int TPairsCensus::Units() const { return Units_; }
std::size_t TPairsCensus::Tasks() const { return Classes_->Tasks(); }

void TPairsCensus::Run(const std::vector<int>& units, int workers, const TUnitDone& done) const {
  const std::size_t units_ = static_cast<std::size_t>(Units_);
  // The tasks of the units, unit by unit, so that the first units end
  // first; each task's figures apart, added up by the thread that ends the
  // unit's last task (the others' writes are seen through `left`).
  std::vector<std::size_t> tasks;
  std::vector<std::size_t> unitOf;  // by position in `tasks`: the position of its unit in `units`
  std::vector<std::size_t> position(Classes_->Tasks(), 0);
  std::vector<std::size_t> first(units.size() + 1, 0);
  for (std::size_t u = 0; u < units.size(); ++u) {
    ODLS_ASSERT(units[u] >= 0 && units[u] < Units_);
    first[u] = tasks.size();
    for (std::size_t k = static_cast<std::size_t>(units[u]); k < Classes_->Tasks(); k += units_) {
      position[k] = tasks.size();
      tasks.push_back(k);
      unitOf.push_back(u);
    }
  }
  first[units.size()] = tasks.size();
  std::vector<TPairsTally> tallies(tasks.size());
  std::unique_ptr<std::atomic<std::size_t>[]> left(new std::atomic<std::size_t>[units.size()]);
  for (std::size_t u = 0; u < units.size(); ++u) left[u] = first[u + 1] - first[u];
  std::vector<std::unique_ptr<TMateFinder>> finders(
      static_cast<std::size_t>(census::TLatinClasses::ThreadsFor(workers, tasks.size())));
  for (auto& finder : finders) finder = std::make_unique<TMateFinder>();
  std::mutex doneLock;
  bool failed = false;  // a call of done threw: no unit is handed on after it (guarded by doneLock)
  const auto visit = [&](const TSquare& member, std::uint64_t size, std::size_t task, int thread) {
    const std::uint64_t mates = finders[static_cast<std::size_t>(thread)]->Find(member).Mates;
    // The canonical form only for the classes with a mate, which are kept.
    tallies[position[task]].Count(mates > 0 ? census::CanonicalForm(member) : TSquare{}, size,
                                  mates);
  };
  const auto finished = [&](std::size_t task, int, std::uint64_t nodes) {
    const std::size_t at = position[task];
    tallies[at].Nodes += nodes;
    const std::size_t u = unitOf[at];
    if (left[u].fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    TPairsTally unit;
    for (std::size_t q = first[u]; q < first[u + 1]; ++q) {
      unit.Add(tallies[q]);
      tallies[q] = TPairsTally{};
    }
    const std::lock_guard<std::mutex> hold(doneLock);
    if (failed) return;  // the run is ending on that exception
    try {
      done(units[u], std::move(unit));
    } catch (...) {
      failed = true;
      throw;
    }
  };
  // A unit ends in `finished` after its last task; one without a task (the
  // one unit of an order whose search has none) ends here.
  for (std::size_t u = 0; u < units.size(); ++u) {
    if (first[u] == first[u + 1]) done(units[u], TPairsTally{});
  }
  Classes_->Run(tasks, workers, visit, finished);
}

}  // namespace odls::mates
