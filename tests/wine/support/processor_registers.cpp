/*
 * Finds out whether a password filter routine preserves the registers its calling convention tells
 * it to keep. An assembly routine, one for each architecture, saves its caller's values, loads a
 * different pattern into each kept register, calls the filter, stores the verdict and then
 * compares every pattern, setting one bit per mismatch. RegistersChangedByCall turns that mask
 * into names. The second assembly routine, lexsieve_change_kept_registers, can be called like a
 * filter but overwrites kept registers and returns 1, which gives the check something to detect.
 */
#include "tests/wine/support/processor_registers.h"

// The call itself is in assembly: compiled code would keep its own values in those registers.
// It returns a mask with one bit per register that came back changed, in the order of kNames.
extern "C" unsigned CallWithPatterns(PasswordFilterRoutine routine, UNICODE_STRING *password,
                                     BOOLEAN *verdict) asm("lexsieve_call_with_patterns");

#if defined(__x86_64__)

namespace {
// Must follow the order in which each_kept numbers the registers: rbx is bit 0, xmm6 bit 8, xmm15
// bit 17. So xmm7, bit 9, is loaded with 0x5A5A5A5A5A5A5A09 twice, and
// lexsieve_change_kept_registers, which clears rbx and xmm7, gives the mask 0x201. The pattern
// macros use rdx as scratch, so the routine and the password are moved to r10 and r11 first. The
// 200 bytes of frame, after eight pushes and the return address, leave rsp a multiple of 16, as
// movaps and the call need.
const char *const kNames[] = {"rbx",  "rbp",  "rdi",  "rsi",   "r12",   "r13",   "r14",
                              "r15",  "xmm6", "xmm7", "xmm8",  "xmm9",  "xmm10", "xmm11",
                              "xmm12", "xmm13", "xmm14", "xmm15"};
}  // namespace

// Frame: 32 bytes of home space, xmm6 to xmm15 kept at 32 to 191, the verdict pointer at 192.
// Patterns: 0x5A5A5A5A5A5A5A00 plus the register's bit; an xmm register holds it twice.
asm(R"(
        .macro pattern reg, bit
        movabsq $0x5A5A5A5A5A5A5A00 + \bit, \reg
        .endm
        .macro xpattern xreg, bit
        pattern %rdx, \bit
        movq    %rdx, \xreg
        punpcklqdq \xreg, \xreg
        .endm
        .macro check reg, bit
        pattern %rdx, \bit
        cmpq    %rdx, \reg
        je      1f
        orl     $(1 << \bit), %eax
1:
        .endm
        .macro xcheck xreg, bit
        xpattern %xmm0, \bit
        pcmpeqb \xreg, %xmm0
        pmovmskb %xmm0, %edx
        cmpl    $0xFFFF, %edx
        je      1f
        orl     $(1 << \bit), %eax
1:
        .endm
        # Applies op to each kept register with its bit: the general ones, then the xmm ones.
        .macro each_kept gpr_op, xmm_op
        .set    kept_bit, 0
        .irp    reg, %rbx, %rbp, %rdi, %rsi, %r12, %r13, %r14, %r15
        \gpr_op \reg, kept_bit
        .set    kept_bit, kept_bit + 1
        .endr
        .irp    xreg, %xmm6, %xmm7, %xmm8, %xmm9, %xmm10, %xmm11, %xmm12, %xmm13, %xmm14, %xmm15
        \xmm_op \xreg, kept_bit
        .set    kept_bit, kept_bit + 1
        .endr
        .endm

        .text
        .p2align 4
        .globl  lexsieve_call_with_patterns
lexsieve_call_with_patterns:
        .seh_proc lexsieve_call_with_patterns
        .irp    reg, %rbx, %rbp, %rdi, %rsi, %r12, %r13, %r14, %r15
        pushq   \reg
        .seh_pushreg \reg
        .endr
        subq    $200, %rsp
        .seh_stackalloc 200
        .set    kept_offset, 32
        .irp    xreg, %xmm6, %xmm7, %xmm8, %xmm9, %xmm10, %xmm11, %xmm12, %xmm13, %xmm14, %xmm15
        movaps  \xreg, kept_offset(%rsp)
        .seh_savexmm \xreg, kept_offset
        .set    kept_offset, kept_offset + 16
        .endr
        .seh_endprologue
        movq    %r8, 192(%rsp)
        movq    %rcx, %r10
        movq    %rdx, %r11
        each_kept pattern, xpattern
        xorl    %ecx, %ecx
        xorl    %edx, %edx
        movq    %r11, %r8
        xorl    %r9d, %r9d
        callq   *%r10
        movq    192(%rsp), %rcx
        movb    %al, (%rcx)
        xorl    %eax, %eax
        each_kept check, xcheck
        .set    kept_offset, 32
        .irp    xreg, %xmm6, %xmm7, %xmm8, %xmm9, %xmm10, %xmm11, %xmm12, %xmm13, %xmm14, %xmm15
        movaps  kept_offset(%rsp), \xreg
        .set    kept_offset, kept_offset + 16
        .endr
        addq    $200, %rsp
        .irp    reg, %r15, %r14, %r13, %r12, %rsi, %rdi, %rbp, %rbx
        popq    \reg
        .endr
        retq
        .seh_endproc
        .purgem pattern
        .purgem xpattern
        .purgem check
        .purgem xcheck
        .purgem each_kept

        .p2align 4
        .globl  lexsieve_change_kept_registers
lexsieve_change_kept_registers:
        .seh_proc lexsieve_change_kept_registers
        .seh_endprologue
        xorl    %ebx, %ebx
        pxor    %xmm7, %xmm7
        movl    $1, %eax
        retq
        .seh_endproc
)");

#else

namespace {
// Bit order of the check lines below: ebx 0, esi 1, edi 2, ebp 3. Here
// lexsieve_change_kept_registers clears ebx alone, giving mask 1, and ends with ret $16 to pop its
// four arguments as stdcall requires; without that, 28(%esp) would no longer be the verdict
// pointer after the call.
const char *const kNames[] = {"ebx", "esi", "edi", "ebp"};
}  // namespace

// cdecl: after the four pushes, the routine is at 20(%esp), the password at 24, the verdict at
// 28. The routine is stdcall and takes its four arguments off the stack itself.
asm(R"(
        .macro check reg, bit
        cmpl    $0x5A5A5A00 + \bit, \reg
        je      1f
        orl     $(1 << \bit), %eax
1:
        .endm

        .text
        .p2align 4
        .globl  lexsieve_call_with_patterns
lexsieve_call_with_patterns:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    20(%esp), %eax
        movl    24(%esp), %ecx
        movl    $0x5A5A5A00, %ebx
        movl    $0x5A5A5A01, %esi
        movl    $0x5A5A5A02, %edi
        movl    $0x5A5A5A03, %ebp
        pushl   $0
        pushl   %ecx
        pushl   $0
        pushl   $0
        call    *%eax
        movl    28(%esp), %ecx
        movb    %al, (%ecx)
        xorl    %eax, %eax
        check %ebx, 0
        check %esi, 1
        check %edi, 2
        check %ebp, 3
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
        .purgem check

        .p2align 4
        .globl  lexsieve_change_kept_registers
lexsieve_change_kept_registers:
        xorl    %ebx, %ebx
        movl    $1, %eax
        ret     $16
)");

#endif

// The filter gets null for the account and the full name and FALSE for its last argument; verdict
// must be a valid pointer, since the assembly writes the result through it.
std::string RegistersChangedByCall(PasswordFilterRoutine routine, UNICODE_STRING *password,
                                   BOOLEAN *verdict) {
  const unsigned changed = CallWithPatterns(routine, password, verdict);
  std::string names;
  for (unsigned bit = 0; bit < sizeof kNames / sizeof kNames[0]; ++bit) {
    // Joins the names with single spaces in bit order: mask 0x201 gives "rbx xmm7" on x86-64, and
    // 0 gives an empty string.
    if (changed & (1u << bit)) names += (names.empty() ? "" : " ") + std::string(kNames[bit]);
  }
  return names;
}
