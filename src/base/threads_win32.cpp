// Win32 threads with a stack of a known size.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

#include "base/threads.h"

namespace odls::platform {

struct TThread {
  HANDLE Handle;
  void (*Run)(void*);
  void* Context;
};

namespace {
DWORD WINAPI RunThread(LPVOID thread) {
  const TThread& t = *static_cast<TThread*>(thread);
  t.Run(t.Context);
  return 0;
}
}  // namespace

TThread* StartThread(void (*run)(void*), void* context, std::size_t stackBytes) {
  auto* thread = static_cast<TThread*>(std::malloc(sizeof(TThread)));
  if (thread == nullptr) return nullptr;
  thread->Run = run;
  thread->Context = context;
  // The size reserves the stack (the executable's default is not used).
  thread->Handle = CreateThread(nullptr, stackBytes, RunThread, thread,
                                STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread->Handle != nullptr) return thread;
  std::free(thread);
  return nullptr;
}

void JoinThread(TThread* thread) {
  WaitForSingleObject(thread->Handle, INFINITE);
  CloseHandle(thread->Handle);
  std::free(thread);
}

}  // namespace odls::platform
