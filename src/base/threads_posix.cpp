// POSIX threads with a stack of a known size.
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

#include "base/threads.h"

namespace odls::platform {

struct TThread {
  pthread_t Id;
  void (*Run)(void*);
  void* Context;
};

namespace {
void* RunThread(void* thread) {
  const TThread& t = *static_cast<TThread*>(thread);
  t.Run(t.Context);
  return nullptr;
}
}  // namespace

TThread* StartThread(void (*run)(void*), void* context, std::size_t stackBytes) {
  // The stack size goes to pthread_attr_setstacksize rounded up to whole
  // pages; without it glibc would take RLIMIT_STACK as the size.
  const long page = sysconf(_SC_PAGESIZE);
  const std::size_t unit = page > 0 ? static_cast<std::size_t>(page) : 4096;
  const auto least = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  std::size_t bytes = stackBytes < least ? least : stackBytes;
  bytes = (bytes + unit - 1) / unit * unit;
  auto* thread = static_cast<TThread*>(std::malloc(sizeof(TThread)));
  if (thread == nullptr) return nullptr;
  thread->Run = run;
  thread->Context = context;
  pthread_attr_t attributes;
  bool started = false;
  if (pthread_attr_init(&attributes) == 0) {
    started = pthread_attr_setstacksize(&attributes, bytes) == 0 &&
              pthread_create(&thread->Id, &attributes, RunThread, thread) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (started) return thread;
  std::free(thread);
  return nullptr;
}

void JoinThread(TThread* thread) {
  pthread_join(thread->Id, nullptr);
  std::free(thread);
}

}  // namespace odls::platform
