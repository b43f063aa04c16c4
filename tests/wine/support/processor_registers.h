// What a call must give back to its caller: the registers the calling convention says it keeps.
// A guard that resumes after a fault restores them from what the unwinding found; a wrong unwind
// hands the LSA back a changed register, and the LSA goes on with it.
#pragma once

#include <string>

#include "tests/wine/support/module_under_test.h"

// Calls routine(nullptr, nullptr, password, FALSE) with a distinct pattern in each register the
// caller keeps (x86: ebx, esi, edi, ebp; x64: rbx, rbp, rdi, rsi, r12 to r15, xmm6 to xmm15)
// and names those that came back changed, or returns "" when all came back.
std::string RegistersChangedByCall(PasswordFilterRoutine routine, UNICODE_STRING *password,
                                   BOOLEAN *verdict);

// A filter that accepts and changes the first register the check watches (ebx on x86; rbx and
// xmm7 on x64): proof that the check sees a change.
extern "C" BOOLEAN NTAPI ChangeKeptRegisters(PUNICODE_STRING, PUNICODE_STRING, PUNICODE_STRING,
                                            BOOLEAN) asm("lexsieve_change_kept_registers");
