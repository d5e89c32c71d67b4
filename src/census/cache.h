// What the searches of one process keep for the next search of the same
// scheme: its candidate plans, the plan chosen, the depth of its tasks and
// its cut.  Not for other callers.
//
// The key is the scheme searched, whether the search is of the Latin
// squares and whether it is reduced (TSearchKey): the plans, the choice,
// the depth and the cut are functions of it (and of the plan searched)
// alone, not of the threads or the piece, so every piece that finds them
// here walks as it would have without.  The lifetime: the choice and the
// depth (a few bytes) are kept for every scheme met, for the life of the
// process, so that pieces of several classes run side by side (--estimate)
// choose once each; the plans and the cut (a few MB at order 10) of the
// last scheme alone, as the pieces of a class follow each other in the
// census.  Reset forgets everything (the tests, to start as a fresh
// process does).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "census/plan.h"
#include "squares/squares.h"

namespace odls::census::detail {

struct TSearchKey {
  TScheme P;  // the scheme searched (the identity for the Latin squares)
  bool Latin = false;
  bool Reduce = true;
  friend bool operator==(const TSearchKey&, const TSearchKey&) = default;
  friend bool operator<(const TSearchKey& a, const TSearchKey& b);
};

// The plan chosen for a scheme and the estimate of its tree (Solve).
struct TPlanChoice {
  std::size_t Chosen = 0;
  std::uint64_t Estimate = 0;
};

class TSearchCache {
 public:
  // The one of this process, which every search reads.
  static TSearchCache& OfProcess();

  // The candidate plans of key's scheme: those kept, or build()'s, kept
  // then.  One object for the pieces of a search, so that its address
  // stays valid while a piece holds it.
  std::shared_ptr<const std::vector<TPlan>> Plans(const TSearchKey& key,
                                                  const std::function<std::vector<TPlan>()>& build);

  // The choice kept for key's scheme; false when none is.
  bool Choice(const TSearchKey& key, TPlanChoice& choice) const;
  void KeepChoice(const TSearchKey& key, const TPlanChoice& choice);

  // The depth of the tasks of key's scheme with its chosen plan (kept by
  // KeepChoice first): the one kept, or count()'s, kept then.  Pieces side
  // by side count once: count runs under a lock of its own, and a piece
  // that waits for it takes its figure.
  int Depth(const TSearchKey& key, const std::function<int()>& count);

  // The cut of key's search with plan `plan`, of the solver whose cuts are
  // told apart by `kind` (CutKind): a TCut of that solver (cut.h), or null
  // when another search's cut is kept.
  std::shared_ptr<const void> Cut(const TSearchKey& key, std::size_t plan, const void* kind) const;
  void KeepCut(const TSearchKey& key, std::size_t plan, const void* kind,
               std::shared_ptr<const void> cut);

  // Forgets every plan, choice, depth and cut.  In the header, so that
  // the program, which never calls it, holds none of it.
  void Reset() {
    const std::lock_guard<std::mutex> once(counting_);
    const std::lock_guard<std::mutex> hold(lock_);
    choices_.clear();
    plans_ = TLast{};
    cut_ = TLast{};
  }

 private:
  struct TEntry {
    TPlanChoice Choice;
    int Depth = -1;  // -1 until counted
  };
  struct TLast {
    TSearchKey Key;
    std::shared_ptr<const std::vector<TPlan>> Plans;
    std::size_t Plan = 0;
    const void* Kind = nullptr;
    std::shared_ptr<const void> Cut;
  };
  mutable std::mutex lock_;  // guards what follows
  std::map<TSearchKey, TEntry> choices_;
  TLast plans_, cut_;    // the last scheme's plans and the last search's cut
  std::mutex counting_;  // held while a depth is counted (Depth)
};

// The tag that tells the cuts of one solver from those of another.
template <class TSolverT>
const void* CutKind() {
  static const char kTag = 0;
  return &kTag;
}

}  // namespace odls::census::detail
