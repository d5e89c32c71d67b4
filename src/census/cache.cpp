// The searches' cache (cache.h): one lock for the table, one more to count
// a depth once.
#include "census/cache.h"

#include <tuple>
#include <utility>

#include "base/contract.h"

namespace odls::census::detail {

bool operator<(const TSearchKey& a, const TSearchKey& b) {
  return std::tie(a.P.Order, a.P.To, a.Latin, a.Reduce) <
         std::tie(b.P.Order, b.P.To, b.Latin, b.Reduce);
}

TSearchCache& TSearchCache::OfProcess() {
  static TSearchCache cache;
  return cache;
}

std::shared_ptr<const std::vector<TPlan>> TSearchCache::Plans(
    const TSearchKey& key, const std::function<std::vector<TPlan>()>& build) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (plans_.Plans != nullptr && plans_.Key == key) return plans_.Plans;
  }
  // Built outside the lock: pieces side by side that miss it each build
  // (the plans are the same) and the last one keeps its own.
  auto plans = std::make_shared<const std::vector<TPlan>>(build());
  const std::lock_guard<std::mutex> hold(lock_);
  plans_ = TLast{key, plans, 0, nullptr, nullptr};
  return plans;
}

bool TSearchCache::Choice(const TSearchKey& key, TPlanChoice& choice) const {
  const std::lock_guard<std::mutex> hold(lock_);
  const auto it = choices_.find(key);
  if (it == choices_.end()) return false;
  choice = it->second.Choice;
  return true;
}

void TSearchCache::KeepChoice(const TSearchKey& key, const TPlanChoice& choice) {
  const std::lock_guard<std::mutex> hold(lock_);
  choices_[key].Choice = choice;
}

int TSearchCache::Depth(const TSearchKey& key, const std::function<int()>& count) {
  const std::lock_guard<std::mutex> once(counting_);
  {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto it = choices_.find(key);
    ODLS_ASSERT(it != choices_.end());  // the depth is of the plan chosen
    if (it->second.Depth >= 0) return it->second.Depth;
  }
  const int depth = count();
  ODLS_ASSERT(depth >= 0);
  const std::lock_guard<std::mutex> hold(lock_);
  choices_[key].Depth = depth;
  return depth;
}

std::shared_ptr<const void> TSearchCache::Cut(const TSearchKey& key, std::size_t plan,
                                              const void* kind) const {
  const std::lock_guard<std::mutex> hold(lock_);
  if (cut_.Cut == nullptr || !(cut_.Key == key) || cut_.Plan != plan || cut_.Kind != kind) {
    return nullptr;
  }
  return cut_.Cut;
}

void TSearchCache::KeepCut(const TSearchKey& key, std::size_t plan, const void* kind,
                           std::shared_ptr<const void> cut) {
  const std::lock_guard<std::mutex> hold(lock_);
  cut_ = TLast{key, nullptr, plan, kind, std::move(cut)};
}

}  // namespace odls::census::detail
