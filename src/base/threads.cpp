// The team of threads: started in turn until one cannot start, joined
// together.
#include "base/threads.h"

#include "base/contract.h"

namespace odls {

void TThreadTeam::RunMember(void* member) {
  const TMember& m = *static_cast<TMember*>(member);
  std::fesetenv(&m.Team->environment_);
  m.Team->body_(m.Team->context_, m.Number);
}

int TThreadTeam::Start(int count, TBody body, void* context, std::size_t stackBytes) {
  ODLS_ASSERT(count >= 0 && body != nullptr && stackBytes > 0);
  ODLS_ASSERT(members_ == nullptr && started_ == 0);  // once per team
  if (count <= 0) return 0;
  body_ = body;
  context_ = context;
  std::fegetenv(&environment_);
  // Every member's slot before the first start: a running thread reads its
  // own slot, and nothing moves once a thread runs.
  members_.reset(new TMember[static_cast<std::size_t>(count)]);
  const int failing = gFailingThreadStart.load(std::memory_order_relaxed);
  for (int k = 0; k < count && k != failing; ++k) {
    TMember& member = members_[static_cast<std::size_t>(k)];
    member = TMember{this, k, nullptr};
    member.Thread = platform::StartThread(RunMember, &member, stackBytes);
    if (member.Thread == nullptr) break;
    ++started_;
  }
  return started_;
}

void TThreadTeam::Join() {
  for (int k = 0; k < started_; ++k) {
    TMember& member = members_[static_cast<std::size_t>(k)];
    ODLS_ASSERT(member.Thread != nullptr && member.Number == k);
    platform::JoinThread(member.Thread);
    member.Thread = nullptr;
  }
  started_ = 0;
  members_.reset();
}

std::atomic<int> gFailingThreadStart{-1};

}  // namespace odls
