#include "tests/wine/support/resource_checks.h"

#include <malloc.h>

#include "tools/common/owners.h"

namespace {

const size_t kDepth = 64 * 1024;

inline __attribute__((always_inline)) unsigned char *StackPointer() {
  unsigned char *pointer;
#if defined(__x86_64__)
  asm volatile("movq %%rsp, %0" : "=r"(pointer));
#else
  asm volatile("movl %%esp, %0" : "=r"(pointer));
#endif
  return pointer;
}

}  // namespace

HandleSnapshot TakeHandleSnapshot() {
  // Only the probe's value is kept: the slot it took is free again when the snapshot is taken.
  const HANDLE probe = UniqueHandle(CreateEventA(nullptr, FALSE, FALSE, nullptr)).get();
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return {probe, count};
}

void PrintTo(const HandleSnapshot &snapshot, std::ostream *out) {
  *out << "probe " << snapshot.probe << ", " << snapshot.count << " handles";
}

__attribute__((noinline)) void ScrubDeadStack() {
  volatile unsigned char *area = static_cast<unsigned char *>(alloca(kDepth));
  for (size_t i = 0; i < kDepth; ++i) area[i] = 0;
}

__attribute__((noinline)) size_t LeftoversOfCall(PasswordFilterRoutine routine,
                                                 UNICODE_STRING *password, const void *needle,
                                                 size_t length, BOOLEAN *verdict,
                                                 UNICODE_STRING *account) {
  *verdict = routine(account, nullptr, password, FALSE);
  // Everything below the stack pointer is what the call left. Nothing may be called from here
  // on: a call would overwrite what it is to look at.
  unsigned char *top = StackPointer();
  unsigned char *bottom =
      static_cast<unsigned char *>(reinterpret_cast<NT_TIB *>(NtCurrentTeb())->StackLimit);
  if (static_cast<size_t>(top - bottom) > kDepth) bottom = top - kDepth;
  const unsigned char *bytes = static_cast<const unsigned char *>(needle);
  size_t found = 0;
  for (unsigned char *at = bottom; at + length <= top; ++at) {
    size_t i = 0;
    while (i < length && at[i] == bytes[i]) ++i;
    if (i == length) ++found;
  }
  return found;
}
