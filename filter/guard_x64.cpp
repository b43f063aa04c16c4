// The x64 guard. Exceptions on x64 are found through the unwind tables of the image, so the
// handler belongs to a frame whose unwind information names it: a small routine in assembly
// (compiled code could move the call into its epilogue, where the system calls no handler).
// Its handler unwinds every frame above it and resumes at the return address of the guarded
// call, the way __except resumes after its filter accepts. A return address is a place the
// processor's shadow stack already knows, so the resume needs no further permission.
#include <windows.h>

#include "filter/guard.h"

namespace {

// The guard's frame: 32 bytes of home space for the routine, then the outcome, which the call
// sets to 1 before it starts and the handler to 0 before it unwinds.
const SIZE_T kOutcomeOffset = 32;

}  // namespace

extern "C" bool GuardedCall(GuardedRoutine routine, void *context);

asm(R"(
        .text
        .p2align 4
GuardedCall:
        .seh_proc GuardedCall
        .seh_handler CatchEverything, @except
        subq    $40, %rsp
        .seh_stackalloc 40
        .seh_endprologue
        movb    $1, 32(%rsp)
        movq    %rcx, %rax
        movq    %rdx, %rcx
        callq   *%rax
        movzbl  32(%rsp), %eax
        addq    $40, %rsp
        retq
        .seh_endproc
)");

extern "C" __attribute__((used)) EXCEPTION_DISPOSITION
CatchEverything(EXCEPTION_RECORD *exception, void *establisher, CONTEXT *,
                DISPATCHER_CONTEXT *dispatch) {
  // Registered for the search pass only; an unwinding pass would mean someone else's unwind.
  if (exception->ExceptionFlags & EXCEPTION_UNWIND) return ExceptionContinueSearch;
  static_cast<volatile BYTE *>(establisher)[kOutcomeOffset] = 0;
  // ControlPc is where the guard's frame stands: just after its call. Does not return.
  RtlUnwindEx(establisher, reinterpret_cast<void *>(dispatch->ControlPc), exception, NULL,
              dispatch->ContextRecord, dispatch->HistoryTable);
  return ExceptionContinueSearch;
}

bool RunGuarded(GuardedRoutine routine, void *context) { return GuardedCall(routine, context); }
