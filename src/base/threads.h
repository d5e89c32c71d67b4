// Threads with a stack of a known size, and the team of them that both
// engines' pools run on.
//
// The start and the join are the operating system's (threads_posix.cpp and
// threads_win32.cpp; the build links exactly one of them), below anything
// of the console, so that every program of the project can link them.  The
// team (threads.cpp) is the core the pools share: it starts up to a number
// of threads, each with an explicit stack, does without those that cannot
// start (down to none, the caller alone), and joins them.  What the threads
// do, how they take tasks and how a failure on one reaches the caller, is
// the pools' own (src/search/pool.h, src/census/pool.h).
#pragma once

#include <atomic>
#include <cfenv>
#include <cstddef>
#include <memory>

namespace odls {
namespace platform {

// A thread started by StartThread, until JoinThread releases it.
struct TThread;

// Starts run(context) on a new thread whose stack holds at least
// stackBytes, whatever the process's stack limit; nullptr when the thread
// cannot start (no thread, memory or address space for it), with nothing
// started.  Allocates nothing through operator new, so a failed start never
// reaches the new-handler.
TThread* StartThread(void (*run)(void* context), void* context, std::size_t stackBytes);

// Waits for the thread to end and releases it.
void JoinThread(TThread* thread);

}  // namespace platform

// Up to a number of threads started together and joined together.  A
// thread that cannot start costs only speed: the team is the threads
// started before it.  Each thread computes in the floating-point
// environment of the thread that started the team: on 32-bit x86 Windows a
// bare thread's x87 unit starts at 53 bits of precision, where the caller
// (and a thread of std::thread, whose runtime resets the unit) has 64.
class TThreadTeam {
 public:
  // What each thread of the team runs: body(context, member), with member
  // 0, 1, ... in the order the threads were started.
  using TBody = void (*)(void* context, int member);

  TThreadTeam() = default;
  TThreadTeam(const TThreadTeam&) = delete;
  TThreadTeam& operator=(const TThreadTeam&) = delete;
  ~TThreadTeam() { Join(); }

  // Starts up to `count` threads (count >= 0), each with a stack of at
  // least stackBytes, and returns the number started: `count`, or the
  // number started before the first start that failed.  Once per team.
  int Start(int count, TBody body, void* context, std::size_t stackBytes);

  // Waits for every started thread to end; the team is then empty.
  void Join();

 private:
  struct TMember {
    TThreadTeam* Team;
    int Number;
    platform::TThread* Thread;
  };
  static void RunMember(void* member);

  TBody body_ = nullptr;
  void* context_ = nullptr;
  std::fenv_t environment_{};
  std::unique_ptr<TMember[]> members_;
  int started_ = 0;
};

// The thread-start seam's setting, read by every team; only the tests set
// it, through the inline setter below, so that the program holds no code it
// never runs.
extern std::atomic<int> gFailingThreadStart;

// Tests: in every later team, and so in every later pool of either engine,
// the start of thread number k (0-based, in the order of the starts) fails
// as it does when the system has no thread or memory for it: k threads
// start, and the pool runs on them (on the caller alone for k = 0).  -1,
// the default, lets every start proceed.
inline void FailThreadStartAt(int k) { gFailingThreadStart.store(k, std::memory_order_relaxed); }

}  // namespace odls
