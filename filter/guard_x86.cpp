// The x86 guard: a registration record on this frame, linked at the head of the thread's
// handler chain (fs:[0]). Its handler unwinds every frame above the record and resumes at the
// point saved with __builtin_setjmp, the way __except resumes after its filter accepts.
#include <windows.h>

#include "filter/guard.h"

namespace {

// The first two fields are the layout the system walks; the resume point belongs to the guard.
struct GuardRecord {
  GuardRecord *next;
  void *handler;
  void *resume[5];
};

// RtlUnwind may return with ebx, esi, edi and ebp changed, and the handler still needs its own.
void UnwindTo(GuardRecord *record, EXCEPTION_RECORD *exception) {
  asm volatile(
      "pushl %%ebp\n\t"
      "pushl %%ebx\n\t"
      "pushl %%esi\n\t"
      "pushl %%edi\n\t"
      "pushl $0\n\t"
      "pushl %1\n\t"
      "pushl $0\n\t"
      "pushl %0\n\t"
      "call _RtlUnwind@16\n\t"
      "popl %%edi\n\t"
      "popl %%esi\n\t"
      "popl %%ebx\n\t"
      "popl %%ebp"
      :
      : "r"(record), "r"(exception)
      : "eax", "ecx", "edx", "memory", "cc");
}

extern "C" EXCEPTION_DISPOSITION __cdecl CatchEverything(EXCEPTION_RECORD *exception,
                                                         void *establisher, CONTEXT *, void *) {
  // The unwinding passes, ours included, call the handler again: let them through.
  if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
    return ExceptionContinueSearch;
  }
  GuardRecord *record = static_cast<GuardRecord *>(establisher);
  UnwindTo(record, exception);
  __builtin_longjmp(record->resume, 1);
}

}  // namespace

bool RunGuarded(GuardedRoutine routine, void *context) {
  GuardRecord record;
  volatile bool completed = false;
  record.handler = reinterpret_cast<void *>(&CatchEverything);
  asm volatile("movl %%fs:0, %0" : "=r"(record.next) : : "memory");
  if (__builtin_setjmp(record.resume) == 0) {
    asm volatile("movl %0, %%fs:0" : : "r"(&record) : "memory");
    routine(context);
    completed = true;
  }
  // Both ways out arrive here: the normal return, and the resume after an unwind.
  asm volatile("movl %0, %%fs:0" : : "r"(record.next) : "memory");
  return completed;
}
